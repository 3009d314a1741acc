// The statement /OMIT.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /OMIT (built from grammars/omit.y).
void vhgrammar_omit_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). Opens an omitted record group
// named by a condition: on the task's last target when it has one, else on the task. Answer 1 at
// the end of the statement, 3 after a refused operand, 2 otherwise.
int vhsaomt(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
