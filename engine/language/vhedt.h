// The edit-mask language: how a number is shown as text ("ZZ,ZZ9.99", "+++9", "9[5]V99"). A
// mask is parsed by a parse of its own on the statement's reader, with the lexer and the action of
// this module, into the edit-mask record's list of MaskNode elements (permanent area).
#pragma once

#include <cstdint>

#include "engine/language/vhparse.h"

struct MaskHolder;
struct TaskTextReader;

// Element kinds of an edit mask.
constexpr int32_t kEditLiteral = 1;
constexpr int32_t kEditNines = 2;
constexpr int32_t kEditZees = 3;
constexpr int32_t kEditStars = 4;
constexpr int32_t kEditSign = 5;
constexpr int32_t kEditFloatingSign = 6;
constexpr int32_t kEditEss = 7;
constexpr int32_t kEditFloatingEss = 8;
constexpr int32_t kEditDecimalPoint = 9;

// Token codes of the edit-mask lexer besides the characters it returns as their own codes
// ("%", "*", "+", "-", "9", "[", "]" and the upper-case letters C, D, E, P, S, V, Z).
constexpr int kEditTokenEnd = 258;
constexpr int kEditTokenNumber = 260;   // a count inside brackets; -1 when it overflows
constexpr int kEditTokenLiteral = 261;

// The lexer: 258 end of mask (the end of the text or a ")" that stays unread).
int vhedt_next_token(void* reader, void* lexerState, ParserValue* value,
                     SourceLocation* location);

// Puts the lexer outside brackets (its mode word is made on first use).
void vhedt_reset_lexer();

// The semantic action of the edit-mask grammar; target is a MaskHolder.
int vhsaedt(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);

// Parses a mask from the reader's position into the holder (inside a task text the mask ends
// before its ")"). Faults are issued at severity 32; an invalid mask leaves the list null.
void vhedt_parse(MaskHolder* mask, TaskTextReader* reader);

// Moves the reader past a mask whose kind is not known yet: up to the next ")" outside double
// quotes, which stays to be read. An unterminated string gives message 50.
void vhskpmsk(TaskTextReader* reader);
