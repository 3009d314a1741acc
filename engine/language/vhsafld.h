// The /FIELDS statement: named fields of the record layout, appended to the task's layout fields
// and entered in the symbol table.
#pragma once

#include "engine/language/vhparse.h"

struct TaskDefinition;
struct FieldDefinition;
struct PositionPart;

// The grammar of /FIELDS (built from grammars/fields.y).
void vhgrammar_fields_init(GrammarDescriptor* descriptor);

// The semantic action of the /FIELDS grammar (target: the TaskDefinition). Returns 1 from the
// start rule, after handing the statement's terminator back to the lexer; 3 after a fault; 2
// otherwise. A rule outside the grammar is internal error 20 of "vhsafld".
int vhsafld(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);

// A new kind-2 field holding the position part, appended at the tail of the task's layout fields.
FieldDefinition* vhsafld_append_layout_field(TaskDefinition* task, PositionPart* part);

// An unnamed layout field written in place of a field's name (report statements): the result is
// phrase `phraseKind` with second word 1 and, when `spec` holds a position part, the new field as
// its first word (null after a faulty spec). The field's name location is `at`.
void vhsafld_inline_field_result(TaskDefinition* task, const ParserValue* spec,
                                 const SourceLocation* at, std::int32_t phraseKind,
                                 ParserValue* result);
