// The front end of the COBOL copybook reader: the lines of a copybook in fixed reference format
// (sequence area in columns 1-6, indicator in column 7, text in columns 8-72) made ready for the
// lexer, and the copybook lexer with its own keyword table.
//
// Line preparation removes comment lines (indicator "*", "/" or a letter, fewer than 8
// characters, or nothing but blanks in columns 8-72) and the listing directives EJECT, SKIP1,
// SKIP2 and SKIP3, cuts every line at column 72, expands tabs to the next multiple of 8, and joins
// a continuation line (indicator "-") to the line before it. Every kept line starts reading at
// column 8. When nothing is left the reader holds one empty line, so a parse sees only the end.
//
// The lexer yields one token a call: the level tokens 266-268 (an integer 1, 66 or 88), the
// keywords 269-322, numbers (260), strings and hexadecimal literals (261), data names and picture
// strings (262), and other characters as their own codes ("." the entry's period). After PIC or
// PICTURE (and an optional IS) the next token is read as a picture string.
#pragma once

#include <cstdint>

#include "engine/language/vhparse.h"

struct TaskTextLine;
struct TextLineBuffer;

// Token codes of the copybook language besides the keywords.
constexpr int kCopybookEnd = 258;
constexpr int kCopybookNumber = 260;
constexpr int kCopybookString = 261;
constexpr int kCopybookWord = 262;
constexpr int kCopybookLevel01 = 266;
constexpr int kCopybookLevel66 = 267;
constexpr int kCopybookLevel88 = 268;
constexpr int kCopybookPic = 270;
constexpr int kCopybookIs = 283;

constexpr int kCopybookTextColumn = 8;   // the first column of the text area
constexpr int kCopybookLastColumn = 72;  // the last column read

// The reader of the copybook lexer: the prepared lines and the position in them, and whether
// the next token is a picture string.
struct CopybookReader {
  TaskTextLine* first;
  TaskTextLine* current;
  int32_t column;        // 1-based column of the next character in the current line
  int32_t pictureMode;   // 1 while the token after PIC or PICTURE is to be a picture string
  void* parse;           // the state of the copybook parse reading these lines
};

// Prepares the lines of a copybook file (as the file reader gives them: NUL-terminated, the NUL
// counted in the length) into reader lines in the permanent area, and sets the reader at the
// first one. Comments and listing directives are gone; continuations are joined.
void vhcbl_prepare_lines(const TextLineBuffer* buffers, CopybookReader* reader);

// The same over lines given as texts (without line ends).
void vhcbl_prepare_texts(const char* const* texts, int count, CopybookReader* reader);

// The copybook lexer (the parser's lexer interface; reader is a CopybookReader). Messages: 24,
// 50, 207, 444, 459, 461, 468, 567 at the token's location.
int vhcbl_next_token(void* reader, void* lexerState, ParserValue* value, SourceLocation* location);

// The token of an upper-case copybook keyword, or -1. Only the forms listed in the table are
// accepted (no abbreviations).
int vhcbl_keyword(int length, const char* text);
