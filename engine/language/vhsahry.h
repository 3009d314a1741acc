// The /HIERARCHY statement: a named hierarchy of parent values, each with its children (single
// values or LOW ... HIGH ranges, optionally skipping levels), which aggregation dimensions map
// their values through.
#pragma once

#include "engine/language/vhparse.h"

// The grammar of /HIERARCHY (built from grammars/hierarchy.y).
void vhgrammar_hierarchy_init(GrammarDescriptor* descriptor);

// Called by vhparse for every reduction (target: the TaskDefinition). Appends a
// HierarchyDefinition to the task's hierarchies and enters its name (symbol kind 10). Messages:
// 120 no name, 472 a qualified name, 132 a bad parent entry, 2221 no constant after PARENT, 2205
// OFFSPRING or HIGH missing, 2223 no value after OFFSPRING, 207 an empty bit literal, 235 a skip
// count that is no integer. Answers 1 at the end of the statement, 3 after a refused phrase, 2
// otherwise.
int vhsahry(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
