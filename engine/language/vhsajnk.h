// The join statements: /JOINKEYS (the join fields of the side that the sources given since the
// last side form) and /JOIN (which unpaired records the join keeps). Each is the semantic action
// of its grammar (target: the TaskDefinition), with the driver's protocol: 1 from the start rule
// after handing the terminator back to the lexer, 3 after a fault, 2 otherwise; a rule outside
// the grammar is an internal error.
#pragma once

#include "engine/language/vhparse.h"

// The grammars (built from grammars/joinkeys.y and join.y).
void vhgrammar_joinkeys_init(GrammarDescriptor* descriptor);
void vhgrammar_join_init(GrammarDescriptor* descriptor);

int vhsajnk(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);

int vhsajno(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
