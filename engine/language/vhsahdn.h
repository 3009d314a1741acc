// The statements /HEADER (a named header of a number of records, with the record that holds the
// field names and its layout) and /DATASIZE (the size of the sources' data in bytes or records).
// The actions follow the driver's protocol: 1 from the start rule, 3 after a fault, 2 otherwise.
#pragma once

#include "engine/language/vhparse.h"

// The grammars (built from grammars/header.y and grammars/datasize.y).
void vhgrammar_header_init(GrammarDescriptor* descriptor);
void vhgrammar_datasize_init(GrammarDescriptor* descriptor);

int vhsahdn(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
int vhsafsz(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
