// The catalogue of the task language's grammars and the grammars built from grammar files.
//
// Every grammar runs on vhparse: the task grammar, one grammar per statement and the grammars of
// the sub-languages. The catalogue names each with what selects it, the sizes of its tables and
// its semantic action. Each file engine/language/grammars/<name>.y becomes, at build time, the
// set-up routine vhgrammar_<name>_init and an entry of the list of generated grammars.
#pragma once

#include <cstdint>

#include "engine/language/vhparse.h"

struct GrammarCatalogueEntry {
  const char* grammar;      // the statement ("/PADBYTE") or the language ("date mask")
  const char* selectedBy;   // the statement keywords, or the entry routine
  std::int16_t states;
  std::int16_t terminals;   // including end of input, error and the unused-code class
  std::int16_t rules;
  std::int16_t nonterminals;
  const char* action;       // the semantic action
};

// The catalogue, in alphabetical order of actions after the task grammar.
extern const GrammarCatalogueEntry vhgrammar_catalogue[];
extern const int vhgrammar_catalogue_size;

// A grammar built from a grammar file: its file name without ".y", its set-up routine and the
// number of its rules.
struct GeneratedGrammar {
  const char* file;
  GrammarSetup setup;
  std::int16_t rules;
};

// The grammars built from engine/language/grammars, ending with a null entry.
const GeneratedGrammar* const* vhgrammar_generated();

// The task grammar: the task text as statement keywords, each with its trailing errors.
void vhgrammar_task_init(GrammarDescriptor* descriptor);

// The date-mask language: literal texts, date/time keywords and fractions of seconds.
void vhgrammar_date_mask_init(GrammarDescriptor* descriptor);

// The edit-mask language: digit positions, signs, the implied decimal point and literal texts.
void vhgrammar_edit_mask_init(GrammarDescriptor* descriptor);

// The value-format language: a type keyword with its length, encoding and nullability.
void vhgrammar_value_format_init(GrammarDescriptor* descriptor);
