// The statement /DELIMITEDRECORDLAYOUT: the fields of a delimited record in order, each field,
// group or filler taking the next field numbers; groups in braces and fields may repeat. The
// fields are layout fields with delimited parts, appended to the task's layout fields and entered
// at their group levels; field numbers are assigned when the statement ends, unless an item
// failed. The action follows the driver's protocol: 1 from the start rule, 3 after a fault, 2
// otherwise.
#pragma once

#include "engine/language/vhparse.h"

// The grammar (built from grammars/delimitedrecordlayout.y).
void vhgrammar_delimitedrecordlayout_init(GrammarDescriptor* descriptor);

int vhsadrl(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
