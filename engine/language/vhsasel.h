// Record selection and pad character statements: /INCLUDE (a record group by condition name, or
// the catch-all group ALL), /SKIPRECORD, /STOPAFTER and /IGNORE (record counts) and /PADBYTE (the
// byte that pads records). Each is the semantic action of its grammar (target: the
// TaskDefinition), with the driver's protocol: 1 from the start rule after handing the terminator
// back to the lexer, 3 after a fault, 2 otherwise; a rule outside the grammar is an internal
// error.
#pragma once

#include <cstdint>

#include "engine/language/vhparse.h"

// The grammars (built from grammars/include.y, skiprecord.y, stopafter.y, ignore.y and
// padbyte.y).
void vhgrammar_include_init(GrammarDescriptor* descriptor);
void vhgrammar_skiprecord_init(GrammarDescriptor* descriptor);
void vhgrammar_stopafter_init(GrammarDescriptor* descriptor);
void vhgrammar_ignore_init(GrammarDescriptor* descriptor);
void vhgrammar_padbyte_init(GrammarDescriptor* descriptor);

int vhsainc(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
int vhsaasr(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
int vhsaasa(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
int vhsaign(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
int vhsaapb(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);

// The rules every short statement grammar ends with, after its operand rules: trailing_errors
// empty (trailingError - 1), trailing_errors error (trailingError: message 132), and the two
// statement_end rules (the terminator's value). Returns 2.
int vhsa_frame_rule(int trailingError, int rule, ParserValue* valueTop,
                    SourceLocation* locationTop, int* reportErrors, ParserValue* result);

// The rules of /PADBYTE and /PADKEY: the start rule (1), pad_character: STRING (2: a string of
// exactly one byte into *byte with *given set to 1; any other length gives message 127 and 3),
// pad_character: error (3: message 127), then the frame; another rule is an internal error.
int vhsa_pad_statement(int rule, ParserValue* valueTop, SourceLocation* locationTop,
                       int* reportErrors, ParserValue* result, char* byte, std::int32_t* given,
                       const char* traceId);
