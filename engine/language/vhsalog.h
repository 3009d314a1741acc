// The statement /LOGOPTIONS: what the job log of a task shows (statistics, status messages,
// the task identification, time masks, documentation lines and the warning limit). Each option
// overwrites its fields of the TaskDefinition; DOCUMENTATION is accepted once per task. The
// action follows the driver's protocol: 1 from the start rule, 3 after a fault, 2 otherwise.
#pragma once

#include "engine/language/vhparse.h"

// The grammar (built from grammars/logoptions.y).
void vhgrammar_logoptions_init(GrammarDescriptor* descriptor);

int vhsalog(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
