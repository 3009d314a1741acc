// The statement /CONDITION: a named condition, a tree of AND, OR, comparisons, values used as
// conditions, references to other named conditions, ALIAS tests and the pairing tests of joined
// records, hung on a new NamedCondition of the task. Names inside the condition stay name
// references for the checks before a run. The action follows the driver's protocol: 1 from the
// start rule, 3 after a fault, 2 otherwise.
#pragma once

#include "engine/language/vhparse.h"

// The grammar (built from grammars/condition.y).
void vhgrammar_condition_init(GrammarDescriptor* descriptor);

int vhsacnd(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
