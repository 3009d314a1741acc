// The statements /DERIVEDFIELD and /CONVERTEDFIELD: one named value field each, computed from an
// expression, a choice on a named condition, the record or page number or today's date, with an
// optional result type, length handling, collating sequence, extraction or substring. The field
// is appended to the task's value fields and its name entered at level 1. The action follows the
// driver's protocol: 1 from the start rule, 3 after a fault, 2 otherwise.
#pragma once

#include "engine/language/vhparse.h"

// The grammar (built from grammars/derived_and_converted_fields.y).
void vhgrammar_derived_and_converted_fields_init(GrammarDescriptor* descriptor);

int vhsacaf(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
