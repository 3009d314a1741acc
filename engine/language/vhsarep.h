// The /REPORT statement: the page settings of the last target's report (page length, first page
// number, column headings and spacing, detail lines).
#pragma once

#include "engine/language/vhparse.h"

// The /REPORT grammar (engine/language/grammars/report.y).
void vhgrammar_report_init(GrammarDescriptor* descriptor);

// The semantic action of the /REPORT grammar (target: the TaskDefinition): 1 from the start rule,
// 3 after a reported error, 2 otherwise. A rule outside 1-20 is internal error "vhsarep".
int vhsarep(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
