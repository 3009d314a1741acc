// The statement /XMLEXTRACT: a named extraction layout of XML sources, a tree of elements (leaves
// with an alias, type, nullability and normalisation; groups with their own elements), appended
// to the task's XML extraction layouts. The action follows the driver's protocol: 1 from the
// start rule, 3 after a fault, 2 otherwise.
#pragma once

#include "engine/language/vhparse.h"

// The grammar (built from grammars/xmlextract.y).
void vhgrammar_xmlextract_init(GrammarDescriptor* descriptor);

int vhsaxml(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
