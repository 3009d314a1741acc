// The /CENTURYWINDOWSTART statement: the first year of the century window in which two-digit
// years are read.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /CENTURYWINDOWSTART (built from grammars/centurywindowstart.y).
void vhgrammar_centurywindowstart_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). A year from 1900 to 9900
// is kept and becomes the invocation's century window; another integer is message 1397, another
// number or none message 235. Answers 1 at the end of the statement, 3 after a refused value, 2
// otherwise.
int vhsactw(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
