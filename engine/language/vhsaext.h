// The statement /EXTRACTAS: a source named after SOURCE and its columns, each with the data type
// to extract it as. Its grammar is the column-extraction grammar (vhdcx07.h) with SOURCE where
// /DBCOLUMNSEXTRACT has TABLE; the columns go to the task's columnExtractions list.
#pragma once

#include "engine/language/vhparse.h"

// The grammar (built from grammars/extractas.y).
void vhgrammar_extractas_init(GrammarDescriptor* descriptor);

// The semantic action (the driver's protocol): 1 from the start rule, 3 after a fault, 2
// otherwise. A rule number outside the grammar is internal error 20 with the trace id "vhsaext".
int vhsaext(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
