// The /COLLECT statement: the collect count, a bulk record selection.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /COLLECT (built from grammars/collect.y).
void vhgrammar_collect_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). An integer above 0, also
// one beyond 32 bits, becomes the task's collect count; 0 or less, or a value no double holds, is
// message 56; a number with a fraction or an exponent, or no number, message 235. Answers 1 at
// the end of the statement, 3 after a refused value, 2 otherwise.
int vhsacol(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
