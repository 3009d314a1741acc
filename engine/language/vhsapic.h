// PICTURE strings of COBOL copybook entries: the parse that decides whether a picture string is
// accepted and fills its PictureInfo (class, positions, scaling positions and decimal digits).
// The lexer reads the string one character a token ("CR" and "DB" one token each); the grammar
// is grammars/picture_string.y; the action vhsapic counts the positions of every phrase.
#pragma once

#include <cstdint>

#include "engine/language/vhparse.h"

struct PictureInfo;

// The grammar (built from grammars/picture_string.y).
void vhgrammar_picture_string_init(GrammarDescriptor* descriptor);

// The reader of the picture lexer: the string, and the place of the next character.
struct PictureReader {
  const char* text;
  int32_t length;
  int32_t position;
  SourceLocation location;  // where the string stands; every message of the parse goes there
};

constexpr int kPictureEnd = 258;
constexpr int kPictureCr = 266;
constexpr int kPictureDb = 267;

// The picture lexer (the parser's lexer interface; reader is a PictureReader).
int vhpic_next_token(void* reader, void* lexerState, ParserValue* value, SourceLocation* location);

// The semantic action (target: the PictureInfo). Returns 1 from the start rule, 3 after a bad
// repeat count, 2 otherwise; rule 0 or above 287 is internal error 20 with the trace id "vhsapic".
int vhsapic(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);

// Parses one picture string (upper case) into *info, whose pictureLocation says where it stands.
// Messages 447, 462 and 463 are issued there.
void vhparse_picture(PictureInfo* info, const char* text, int32_t length,
                     const SourceLocation* location);
