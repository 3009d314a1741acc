// The report line statements: /TITLE, /PAGEHEADER and /SECTIONHEADER share the headings grammar
// and the action vhsahdr; /TRAILER, /PAGEFOOTER and /SECTIONFOOTER the footings grammar and
// vhsaftr. Each makes a list of report line items (LayoutItem records, in the order written)
// into the task's reportLineTarget; the statement entry moves them into the report.
//
// The items as the report set-up reads them:
//   a field by name       itemValue: a field value whose ValueNode holds the NameReference (2)
//   a field in place      itemValue: a field value whose ValueNode holds the kind-2 field (1)
//   TRUNCATE              itemValue: a reference to a value field (kind 3) over the field's
//                         value with derivationKind 1 and derivationArgument 2
//   n 'text'              a value field whose value is the string constant, repeat count n
//   n NEWLINE, n NEWPAGE  no itemValue; itemWords[0] points at the LineItem (action 2 or 1)
//   PAGENUMBER            a value field of the page number (value kind 4), derivationKind 3,
//                         derivationArgument the report's page-number mask
//   TODAY                 a value field of today's date (constant kind 7), derivationKind 4
#pragma once

#include "engine/language/vhparse.h"

// The grammars (engine/language/grammars/headings.y and footings.y).
void vhgrammar_headings_init(GrammarDescriptor* descriptor);
void vhgrammar_footings_init(GrammarDescriptor* descriptor);

// The semantic actions (target: the TaskDefinition, whose reportLineTarget receives the lines):
// 1 from the start rule, 3 after a reported error, 2 otherwise. A rule outside 1-133 is internal
// error "vhsahdr" or "vhsaftr".
int vhsahdr(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
int vhsaftr(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
