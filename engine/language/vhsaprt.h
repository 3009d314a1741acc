// The statement /PARTITION: a named partition scheme (records spread at random, by field or by
// conditions) with an optional partition size or count, kept on the task and entered in the
// symbol table. The action follows the driver's protocol: 1 from the start rule, 3 after a
// fault, 2 otherwise.
#pragma once

#include "engine/language/vhparse.h"

// The grammar (built from grammars/partition.y).
void vhgrammar_partition_init(GrammarDescriptor* descriptor);

int vhsaprt(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
