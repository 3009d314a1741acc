// The source statements /INFILE and /FILE: one grammar, two semantic actions.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /INFILE and /FILE (built from grammars/infile.y); /FILE's set-up fills the
// same tables.
void vhgrammar_infile_init(GrammarDescriptor* descriptor);
void vhgrammar_file_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). Both build one file source
// in the task's currentInput; /INFILE appends it to the task's sources, /FILE to its file
// definitions. Answer 1 at the end of the statement, 3 after an error, 2 otherwise.
int vhsainf(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
int vhsafil(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
