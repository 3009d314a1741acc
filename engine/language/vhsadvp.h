// The /DEVELOPEDON statement: a free text kept with the task.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /DEVELOPEDON (built from grammars/developedon.y).
void vhgrammar_developedon_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). The string is kept as the
// lexer delivered it; a second /DEVELOPEDON is message 87, no string message 1040. Answers 1 at
// the end of the statement, 3 after a refused value, 2 otherwise.
int vhsadvp(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
