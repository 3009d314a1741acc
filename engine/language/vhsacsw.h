// The /COMPRESSWORKFILES statement: its grammar and semantic action.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /COMPRESSWORKFILES (built from grammars/compressworkfiles.y).
void vhgrammar_compressworkfiles_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). ON, OFF and DYNAMIC set
// the task's work-file compression to 1, 2 and 3; another word is message 132. Answers 1 at the
// end of the statement, 3 after a reported error, 2 otherwise.
int vhsacsw(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
