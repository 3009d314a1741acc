// The statement /DATADICTIONARY: links a data dictionary into the task. A file of task-language
// statements (VARNHOLT) is read in a linked invocation and all its definitions, or those listed
// by kind after INCLUDE, become definitions of the task; a COBOL copybook (COBOL, ANSI COBOL,
// VSCOBOL, ACUCOBOL) brings all of its records. The file name resolves against the saved-task
// directory, which is the dictionary's own while it is read. A dictionary already being linked
// (directly or through others) is not linked again (message 2172); a /DATADICTIONARY inside a
// dictionary is followed only when the outer statement says RECURSIVE (or the task has derived
// layouts). The action follows the driver's protocol: 1 from the start rule, 3 after a fault,
// 2 otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "common/Generic/Utilities/CountedText.h"

#include "engine/language/vhparse.h"

struct DictionarySelection;
struct IncludeItem;
struct NameRecord;
struct ServerConnectionReference;
struct TaskDefinition;
struct TextLineBuffer;

// The grammar (built from grammars/datadictionary.y).
void vhgrammar_datadictionary_init(GrammarDescriptor* descriptor);

int vhsadde(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);

// The selection of one element kind (a keyword's token code) from the INCLUDE items, the last
// made first: ALL ends the walk with "all" and no names; otherwise the names of every item of the
// kind gather. A kind no item names selects nothing. No items at all is an internal error.
void vhdatadictionary_collect_names(const IncludeItem* last, std::int32_t kind,
                                    DictionarySelection* selection);

// Reads the dictionary's lines into *lines, locally or through the server connection. False
// after the message, at severity 32, that it cannot be opened: 2160 naming the file, or 2262
// naming the file and the connection.
bool vhdatadictionary_open(const NameRecord& file, ServerConnectionReference* server,
                           const SourceLocation* at, TextLineBuffer** lines);

// The texts of the lines read for a dictionary, in order: each line's bytes without the NUL that
// ends it, and their count.
std::vector<CountedText> vhdatadictionary_file_pieces(const TextLineBuffer* lines);

// Whether a /DATADICTIONARY statement is followed: at the top level of a task text, inside a
// dictionary linked with RECURSIVE (the two switches of the calling thread's linking), or when
// the task has derived layouts.
bool vhdatadictionary_import_wanted(const TaskDefinition* task);
