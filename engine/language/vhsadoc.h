// The /DOCUMENTATION statement: lines of text and line breaks kept with the task.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /DOCUMENTATION (built from grammars/documentation.y).
void vhgrammar_documentation_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition, whose documentation record
// the dispatcher made). Each item, a string or NEWLINE with an optional repeat count, becomes a
// documentation line in written order; anything else is message 973. Answers 1 at the end of
// the statement, 3 after a reported error, 2 otherwise.
int vhsadoc(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
