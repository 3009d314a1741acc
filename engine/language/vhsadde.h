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

#include "engine/language/vhparse.h"

// The grammar (built from grammars/datadictionary.y).
void vhgrammar_datadictionary_init(GrammarDescriptor* descriptor);

int vhsadde(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
