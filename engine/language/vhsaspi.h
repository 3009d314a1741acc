// The statement /SAPINPUT: a source that calls a SAP function module over a named connection,
// passing import parameters (values, tables of rows, fields) and extracting parameters as
// records. The source is appended to the task's sources and its alias entered in the symbol
// table. The action follows the driver's protocol: 1 from the start rule, 3 after a fault, 2
// otherwise.
#pragma once

#include "engine/language/vhparse.h"

// The grammar (built from grammars/sapinput.y).
void vhgrammar_sapinput_init(GrammarDescriptor* descriptor);

int vhsaspi(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);

struct FunctionModuleSpec;
struct InputEntry;
struct NameReference;
struct SapExtractParameter;
struct ImportParameterSpec;

// Whether two text lists hold the same texts, ignoring case: as many texts, equal pair by pair.
bool vhtextlist_equal_ignoring_case(const NameReference* a, const NameReference* b);
// Whether an extract parameter of the chain has the name by vhtextlist_equal_ignoring_case;
// false for an empty chain.
bool vhtextlist_in_chain(const NameReference* list, const SapExtractParameter* chain);
// Whether an import parameter of the chain has the name, each written as its qualified text and
// compared ignoring case; false for an empty chain.
bool vhsymbollist_in_chain(const NameReference* list, const ImportParameterSpec* chain);

// Finds the source a function module called repeatedly takes its parameters from: its
// PARAMETERFILE name resolved as a /FILE or source alias, then looked for among the sources
// from `firstSource` on. Found, the source's entries become the function's parameter files.
// Message 2826 (severity 32) when no parameter file is named, 2818 when no source uses the
// definition named; nothing when it was located before. `at` places the messages.
void vhsapfunction_locate_parameter_file(FunctionModuleSpec* function, InputEntry* firstSource,
                                         const SourceLocation* at);
