// Character and token helpers shared by the lexers of the date-mask and edit-mask languages.
//
// Both lexers read the task-text reader one character at a time, look at a character before
// taking it (a ")" that ends a mask stays for the statement's lexer), collect a token's bytes in a
// buffer that grows from 32 to at most 32768 bytes, and hand literal texts over in the
// invocation's permanent area, where the mask elements that point at them live.
#pragma once

#include <cstdint>

#include "engine/language/vhparse.h"
#include "engine/language/vhread.h"

// The largest token a mask lexer collects; a longer one ends the task with message 208.
constexpr int32_t kMaskTokenLimit = 32768;

// The bytes of one token being collected (general area).
struct MaskToken {
  char* bytes;
  int32_t length;
  int32_t capacity;
};

// The next character without taking it; kEndOfInput at the end of the text.
int vhmask_peek(TaskTextReader* reader);
// Takes the next character; kEndOfInput (not taken) at the end of the text.
int vhmask_take(TaskTextReader* reader);
// 1 for the end of the text: the reader's end of input or the NUL that closes a task-text line.
int vhmask_at_end(int character);
// 1 for an ASCII letter.
int vhmask_is_letter(int character);

// Starts an empty token.
void vhmask_token_init(MaskToken* token);
// Appends one byte; beyond kMaskTokenLimit bytes it issues message 208 at severity 1024 (raises).
void vhmask_token_add(MaskToken* token, int character, const TokenLocation* location);
// A permanent copy of the token's bytes (null for an empty token); frees the buffer.
char* vhmask_token_keep(MaskToken* token);
// Frees the buffer.
void vhmask_token_free(MaskToken* token);

// After an opening double quote: appends the quoted characters (two adjacent quotes stand for
// one) and takes the closing quote. 1 when it was found, 0 when the text ended first.
int vhmask_read_quoted(TaskTextReader* reader, MaskToken* token, const TokenLocation* location);
// Makes the token a literal-text value (kind 4: the bytes in the permanent area and their count).
void vhmask_literal_value(ParserValue* value, MaskToken* token);

// Sets the start of a location to the next character's column, or its end to the column of the
// last character taken (the columns of a token's first and last character).
void vhmask_mark_start(const TaskTextReader* reader, TokenLocation* location);
void vhmask_mark_end(const TaskTextReader* reader, TokenLocation* location);

// Results of the mask actions: no value, or a 32-bit integer.
void vhmask_set_none(ParserValue* result);
void vhmask_set_integer(ParserValue* result, int32_t value);

// An error production's message at severity 32, issued while reports are enabled; it then
// disables them.
void vhmask_report_syntax(int number, const TokenLocation* location, int* reportErrors);
// A rejected value's message at severity 32, issued while reports are enabled; returns the
// error answer of an action.
int vhmask_reject(int number, const TokenLocation* location, const int* reportErrors);

// A reader over a mask given as a separate text: one line holding a private copy of the text.
// The line belongs to the caller (usually on its stack); vhmask_text_reader_free frees the copy.
void vhmask_text_reader(TaskTextReader* reader, TaskTextLine* line, const char* text,
                        int32_t length);
void vhmask_text_reader_free(TaskTextLine* line);
