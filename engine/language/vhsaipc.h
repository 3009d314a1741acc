// The statement /INPROCEDURE.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /INPROCEDURE (built from grammars/inprocedure.y).
void vhgrammar_inprocedure_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). Builds a source whose records
// the calling program releases one at a time and appends it to the task's sources. Answer 1 at the
// end of the statement, 3 after a refused operand, 2 otherwise.
int vhsaipc(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
