// The column-extraction grammar that /EXTRACTAS and /DBCOLUMNSEXTRACT share: a name, then the
// columns, each with EXTRACTAS and a data type (and its encoding and TREATAS ASCII), ALIAS and
// NULLABLE or NOTNULLABLE. The columns go into a ColumnExtractionTable entry of the task's
// columnExtractions list, one entry per name compared ignoring the case of ASCII letters;
// EXTRACTAS also makes a kind-2 field named like the column at the tail of the task's layout
// fields (its name is not entered in the symbol table).
//
// The two statements' grammars are the same apart from the keyword before the name (SOURCE or
// TABLE), so their rules have the same numbers: those of grammars/extractas.y. A statement's
// action runs its keyword rules itself and hands every other rule to vhdcx07.
#pragma once

#include "engine/language/vhparse.h"

struct TaskDefinition;

// The keyword rules of the statements (source_keyword or table_keyword: the keyword, error).
constexpr int kColumnExtractionKeywordRule = 7;
constexpr int kColumnExtractionKeywordErrorRule = 8;
constexpr int kColumnExtractionLastRule = 119;

// Runs the effect of rule `rule` with the driver's arguments for the statement whose action is
// `traceId`. Returns 1 from the start rule, 3 after a fault it reported (while *reportErrors is
// set) or a duplicate option, 2 otherwise. A rule outside 1-119, or one of the keyword rules, is
// an internal error with the trace id.
int vhdcx07(TaskDefinition* task, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, const char* traceId);
