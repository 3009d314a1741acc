// COBOL copybooks read as record layouts: each 01-level entry opens a record whose entries
// become kind-2 fields with positional parts, appended in copybook order to the task's layout
// fields; level-88 entries become named conditions on their field, level-66 entries fields that
// span other fields (RENAMES). The data type and length of an elementary item follow from its
// PICTURE, USAGE and SIGN clauses and the task's COBOL dialect (the rules of vhcobol.h); when a
// record is complete vh_cobol_layout gives its items their start positions.
//
// The grammar is grammars/cobol_copybook.y, read with the copybook lexer (vhcbllex.h); the action
// is vhsacbl.
#pragma once

#include <cstdint>

#include "engine/language/vhparse.h"

struct CopybookSettings;
struct FieldDefinition;
struct NameRecord;
struct TaskDefinition;
struct TaskTextLine;
struct TextLineBuffer;

// The grammar (built from grammars/cobol_copybook.y).
void vhgrammar_cobol_copybook_init(GrammarDescriptor* descriptor);

// The semantic action (target: the task; reader: the CopybookReader). Returns 1 from the start
// rule and after a bad record entry, 3 after a fault that starts error recovery, 2 otherwise. A
// rule outside 1-166 is internal error 20 with the trace id "vhsacbl".
int vhsacbl(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);

// Places the items of one record, from its level-1 field to the end of the task's layout
// fields: start positions from 1, group lengths, alignment padding, the slack of repeated
// groups, REDEFINES items where the item they redefine starts, and the span of RENAMES items.
// The REDEFINES and RENAMES markers in the list are replaced by their fields. A record longer
// than 65535 bytes gets message 270. Returns the record's length.
std::int64_t vh_cobol_layout(TaskDefinition* task, FieldDefinition* record,
                             FieldDefinition* before);

// Parses the copybook lines (as the file reader gives them) into the task's layout fields and
// named conditions. Returns 42.
int vhparse_cobol_copybook_lines(TaskDefinition* task, const TextLineBuffer* lines);

// Reads the named copybook file and parses it as above. Returns 42, or the file reader's code
// when the file cannot be read.
int vhparse_cobol_copybook(TaskDefinition* task, const NameRecord* file);
