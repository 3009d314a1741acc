// The /AGGREGATE statement: one named aggregate (a kind-0 field of the task's aggregate list,
// entered among the field names) that report lines print: a total, running total, maximum,
// minimum or average over a field by name or written in place, or a count, with an optional result
// format (a data type and length, or an edit mask).
#pragma once

#include "engine/language/vhparse.h"

// The /AGGREGATE grammar (engine/language/grammars/aggregate.y).
void vhgrammar_aggregate_init(GrammarDescriptor* descriptor);

// The semantic action of the /AGGREGATE grammar (target: the TaskDefinition): 1 from the start
// rule, 3 after a reported error, 2 otherwise. A rule outside 1-101 is internal error "vhsaagg".
int vhsaagg(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
