// The /GROUPBY statement: makes the task a multi-level aggregate task (the dispatcher sets the
// task type) and names the dimension set that drives it.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /GROUPBY (built from grammars/groupby.y).
void vhgrammar_groupby_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). Clears the task's group-by
// record, then keeps the set's name as a name reference with its place and PREAGGREGATED; a
// qualified name is message 472, no name message 120 (the reference stays empty). Answers 1 at
// the end of the statement, 3 after a refused name, 2 otherwise.
int vhsagrp(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
