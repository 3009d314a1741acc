// The statement /OUTPROCEDURE.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /OUTPROCEDURE (built from grammars/outprocedure.y).
void vhgrammar_outprocedure_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). Appends a target whose
// records the calling program fetches one at a time; the operands fill it. Answer 1 at the end of
// the statement, 3 after a refused operand, 2 otherwise.
int vhsaopc(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
