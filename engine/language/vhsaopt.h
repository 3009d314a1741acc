// Small option statements: /MERGE (merge input streams), /MEMORY (memory limit), /NULLIF (empty
// values read as null), /OUTRECORDCOUNT (records written), /PADRECORD (record pad character),
// /RUNTIMEVARIABLES (run-time variable substitution), /SUMMARIZE (summary functions),
// /WORKSPACE (sortwork directories) and /WARNINGS (warning limit). Each action sets its fields
// of the TaskDefinition, with the driver's protocol: 1 from the start rule after handing the
// terminator back to the lexer, 3 after a fault in a value, 2 otherwise; a rule outside its
// grammar is an internal error with the action's name.
#pragma once

#include "engine/language/vhparse.h"

// The grammars (built from grammars/merge.y, memory.y, nullif.y, outrecordcount.y, padrecord.y,
// runtimevariables.y, summarize.y, workspace.y and warnings.y).
void vhgrammar_merge_init(GrammarDescriptor* descriptor);
void vhgrammar_memory_init(GrammarDescriptor* descriptor);
void vhgrammar_nullif_init(GrammarDescriptor* descriptor);
void vhgrammar_outrecordcount_init(GrammarDescriptor* descriptor);
void vhgrammar_padrecord_init(GrammarDescriptor* descriptor);
void vhgrammar_runtimevariables_init(GrammarDescriptor* descriptor);
void vhgrammar_summarize_init(GrammarDescriptor* descriptor);
void vhgrammar_workspace_init(GrammarDescriptor* descriptor);
void vhgrammar_warnings_init(GrammarDescriptor* descriptor);

#define VHSA_ACTION(name)                                                                     \
  int name(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,        \
           int* reportErrors, ParserValue* result, void* reader, void* lexerState)
VHSA_ACTION(vhsamrg);
VHSA_ACTION(vhsamsz);
VHSA_ACTION(vhsanlf);
VHSA_ACTION(vhsanor);
VHSA_ACTION(vhsarpb);
VHSA_ACTION(vhsartv);
VHSA_ACTION(vhsasum);
VHSA_ACTION(vhsawrk);
VHSA_ACTION(vhsawar);
#undef VHSA_ACTION
