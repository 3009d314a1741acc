// The key statements: /KEYS (the sort or merge keys of the task or of the last record group),
// /PADKEY (the byte that pads short keys) and /CHECKSEQUENCE (a sequence check of the input or
// the output). Each is the semantic action of its grammar (target: the TaskDefinition), with
// the driver's protocol: 1 from the start rule after handing the terminator back to the lexer,
// 3 after a fault, 2 otherwise; a rule outside the grammar is an internal error.
#pragma once

#include "engine/language/vhparse.h"

// The grammars (built from grammars/keys.y, padkey.y and checksequence.y).
void vhgrammar_keys_init(GrammarDescriptor* descriptor);
void vhgrammar_padkey_init(GrammarDescriptor* descriptor);
void vhgrammar_checksequence_init(GrammarDescriptor* descriptor);

int vhsakey(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);

int vhsakpb(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);

int vhsacks(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
