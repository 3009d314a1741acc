// The /SECTION statement: a control break of the last target's report on a field by name or
// written in place, with the action after its footer (a new page, or skipped lines).
#pragma once

#include "engine/language/vhparse.h"

// The /SECTION grammar (engine/language/grammars/section.y).
void vhgrammar_section_init(GrammarDescriptor* descriptor);

// The semantic action of the /SECTION grammar (target: the TaskDefinition): 1 from the start
// rule, 3 after a reported error, 2 otherwise. A rule outside 1-81 is internal error "vhsasct".
int vhsasct(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
