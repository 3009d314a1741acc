// The /COPY statement: its grammar and semantic action.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /COPY (built from grammars/copy.y).
void vhgrammar_copy_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). A plain /COPY sets the copy
// order 2 (keep the input order); ALLOWREORDERING sets 1, unless a /COPY was accepted before
// (warning 226 at that /COPY, answer 3). Answers 1 at the end of the statement, 2 otherwise.
int vhsacpy(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
