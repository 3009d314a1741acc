// The target statement /OUTFILE.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /OUTFILE (built from grammars/outfile.y).
void vhgrammar_outfile_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). Appends one file target to
// the task's targets once its name and open mode are read; the options fill the task's last
// target. Answer 1 at the end of the statement, 3 after a refused operand, 2 otherwise.
int vhsaopf(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
