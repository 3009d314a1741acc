// The statement /DBCOLUMNSEXTRACT: a database table named after TABLE and its columns, each with
// the data type to extract it as. Its grammar is the column-extraction grammar (vhdcx07.h) with
// TABLE where /EXTRACTAS has SOURCE; the columns go to the task's columnExtractions list, where
// the database sources of the table find them before the run.
#pragma once

#include "engine/language/vhparse.h"

// The grammar (built from grammars/dbcolumnsextract.y).
void vhgrammar_dbcolumnsextract_init(GrammarDescriptor* descriptor);

// The semantic action (the driver's protocol): 1 from the start rule, 3 after a fault, 2
// otherwise. A rule number outside the grammar is internal error 20 with the trace id "vhsadcx".
int vhsadcx(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
