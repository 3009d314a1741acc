// The statement /DYNAMICLAYOUT: a layout derived at run time from base layouts (with aliases,
// composites and modifications) or from a list of values, with the form it is written in
// (positional, delimited or XML). One specification per statement is appended to the task's
// derived layouts. The action follows the driver's protocol: 1 from the start rule, 3 after a
// fault, 2 otherwise.
#pragma once

#include "engine/language/vhparse.h"

// The grammar (built from grammars/dynamiclayout.y).
void vhgrammar_dynamiclayout_init(GrammarDescriptor* descriptor);

int vhsatrl(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
