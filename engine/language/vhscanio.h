// Character source and token text of the lexer's scanning routines (internal to the lexer).
//
// Characters come from the task-text reader; the value 4 stands for the end of input. Pushing
// back the end of input itself leaves the position alone. Token texts live in the invocation's
// permanent area and grow from 32 bytes by doubling up to 32768; more raises 208 (MLIMT).
#pragma once

#include <cstdint>

struct TaskTextReader;
struct TokenLocation;

constexpr int kScanEnd = 4;
constexpr int kTokenTextFirst = 32;
constexpr int kTokenTextLimit = 32768;
constexpr int kTokenTooLong = 208;  // MLIMT

int vhscan_getc(TaskTextReader* reader);
// Pushes back the character c just read (nothing for the end of input at the end of the text).
void vhscan_ungetc(TaskTextReader* reader, int c);
// Whitespace of the language: the bytes 0, 9-13 and 32.
bool vhscan_is_space(int c);
// Skips whitespace and comments; returns the next other character (read), counting every
// character read in *count when count is given. An open comment at the end reports 190, unless
// report is false: a look-ahead that goes back over what it skipped leaves the report to the
// token that reads the comment for good.
int vhscan_skip_space(TaskTextReader* reader, int* count = nullptr, bool report = true);
// Marks the start of a token at the character just read, and the end at the last character read.
void vhscan_mark_start(TaskTextReader* reader, TokenLocation* location);
void vhscan_mark_end(TaskTextReader* reader, TokenLocation* location);

// A token's text while it is collected.
struct TokenText {
  char* data;
  std::int32_t length;
  std::int32_t capacity;
  const TokenLocation* where;  // for message 208
};

void vhscan_text_start(TokenText* text, const TokenLocation* where);
void vhscan_text_put(TokenText* text, char c);
