// The statement /RECORDLAYOUT: the fields of a record as named layout fields with data types and
// lengths, nested groups that may repeat, fillers and bit fields, each with an optional
// collating sequence, encoding and null indication. The fields are appended to the task's layout
// fields at their nesting levels and entered in the symbol table; a group's size is the sum of
// its members'; start positions are assigned from byte 1, bit 1 when the layout ends. The action
// follows the driver's protocol: 1 from the start rule, 3 after a fault, 2 otherwise.
#pragma once

#include "engine/language/vhparse.h"

// The grammar (built from grammars/recordlayout.y).
void vhgrammar_recordlayout_init(GrammarDescriptor* descriptor);

int vhsardc(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
