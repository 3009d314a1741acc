// The statement /INBUFFER.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /INBUFFER (built from grammars/inbuffer.y).
void vhgrammar_inbuffer_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). Builds a source whose records
// the calling program hands over in buffers and appends it to the task's sources. Answer 1 at the
// end of the statement, 3 after a refused operand, 2 otherwise.
int vhsaibf(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
