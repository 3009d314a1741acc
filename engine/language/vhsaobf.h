// The statement /OUTBUFFER.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /OUTBUFFER (built from grammars/outbuffer.y).
void vhgrammar_outbuffer_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). Appends a target whose
// records are written into a buffer of the calling program; the operands fill it. Answer 1 at the
// end of the statement, 3 after a refused operand, 2 otherwise.
int vhsaobf(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
