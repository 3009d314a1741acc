// The statement /COLLATINGSEQUENCE: an alternate collating sequence made of a base order (ASCII,
// EBCDIC, multinational, the locale's, or explicit characters and ranges), modifications, the
// null character, the place of characters not listed and folding. A named sequence is entered
// in the symbol table (kind 3); the one named DEFAULT becomes the task's default sequence. The
// action follows the driver's protocol: 1 from the start rule, 3 after a fault, 2 otherwise.
#pragma once

#include "engine/language/vhparse.h"

// The grammar (built from grammars/collatingsequence.y).
void vhgrammar_collatingsequence_init(GrammarDescriptor* descriptor);

int vhsaseq(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
