// The /DIMENSIONSET statement: a named set of groupings of dimension fields (a CUBE or ROLLUP of
// one group, or SUBCUBE groups), each dimension optionally mapped through hierarchies with
// pruned levels, the labels of the all-values rows (ALLVALUELABELS) and the handling of values
// that no hierarchy leaf matches (ORPHANVALUES).
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /DIMENSIONSET (built from grammars/dimensionset.y).
void vhgrammar_dimensionset_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). Appends a DimensionSet to
// the task's sets once its name is read (symbol kind 9) and fills it as the statement goes on;
// at its end numbers the groups and, when the set has named groups, enters the set's name and
// the groups' names as aggregation groups (kind 11, the groups scoped under the set). Messages:
// 88 ALLVALUELABELS or ORPHANVALUES twice, 105 a group without "(", 120 a name missing, 132 an
// unexpected token, 235 a level that is no integer, 472 a qualified name, 2229 an invalid level,
// and those of the label expressions. Answers 1 at the end of the statement, 3 after a refused
// phrase, 2 otherwise.
int vhsadim(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
