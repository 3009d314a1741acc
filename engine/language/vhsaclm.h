// The /COLUMNS statement: the columns of the last target's report, each a field by name or
// written in place, with its spacing, width and heading texts.
#pragma once

#include "engine/language/vhparse.h"

// The /COLUMNS grammar (engine/language/grammars/columns.y).
void vhgrammar_columns_init(GrammarDescriptor* descriptor);

// The semantic action of the /COLUMNS grammar (target: the TaskDefinition, whose last target has
// a report): 1 from the start rule, 3 after a reported error, 2 otherwise. A rule outside 1-136 is
// internal error "vhsaclm".
int vhsaclm(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
