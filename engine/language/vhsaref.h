// The statement /REFORMAT: how output records are rebuilt, as a list of fields written one after
// another (the record number, fields by name with an optional join side, or fields written in
// place by the field sub-grammar) or as a named layout with optional mappings. The records are
// those of engine/definitions/ReformatRecords.h; a field written in place becomes an unnamed
// layout field of the task. The action follows the driver's protocol: 1 from the start rule, 3
// after a fault, 2 otherwise.
#pragma once

#include "engine/language/vhparse.h"

// The grammar (built from grammars/reformat.y).
void vhgrammar_reformat_init(GrammarDescriptor* descriptor);

int vhsaref(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
