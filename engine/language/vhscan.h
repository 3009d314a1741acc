// Records of the task-language lexer shared with the task-text reader and the message issue.
#pragma once

#include <cstdint>

struct TaskTextLine;
struct TaskTextReader;

// Where a token stands in the task text: 1-based columns of its first and last character.
struct TokenLocation {
  TaskTextLine* startLine;
  int32_t startColumn;
  TaskTextLine* endLine;
  int32_t endColumn;
};

struct ParserValue;
struct QualifiedNamePart;

// One segment of a single-quoted string that holds back-references: literal text (kind 0, its
// length and a pointer into the string's text) or a reference (kind 1, length = the number 1-9).
struct StringSegment {
  int32_t kind;
  int32_t length;
  const char* text;
  StringSegment* next;
};

// The lexer's state of an invocation: one pushed-back token, the number of free items still to
// read (file names after the file-taking keywords) and the one-token regular-expression request.
struct LexerState;

// Token numbers the lexer yields for characters it does not treat otherwise: the byte itself.
constexpr int kTokenDot = 46;
constexpr int kTokenSlash = 47;

// Encoding ids of string values.
constexpr int32_t kStringEncodingDefault = 9;
constexpr int32_t kStringEncodingUtf8 = 0;
constexpr int32_t kStringEncodingLocale = 7;

// The lexer of the task language (the parser's lexer callback): the next token number, its value
// and its location. reader is the TaskTextReader, sources the reader's source stack.
int vhscan_next_token(void* reader, void* sources, ParserValue* value, TokenLocation* location);

// Creates the invocation's lexer state on first use; clears the pending token, the free-item count
// and the regular-expression request.
void vhscan_init();

// Hands one token back: the next vhscan_next_token returns it unchanged. A second push-back while
// one is pending is an internal error.
void vhlxa_push_back(const ParserValue* value, const TokenLocation* location, int token);
// The next token is read as a regular-expression literal when it starts with "/".
void vhlxa_expect_regex();
// The next token is read as a free item (a file name delimited by whitespace).
void vhlxa_raise_list_count();

// The text of a word (kind 7) as written in the task text; its length is the value's. A value of
// another kind is an internal error.
const char* vhtokid(const ParserValue* value, const TokenLocation* location);

// The scanning routines under vhscan_next_token, each over the reader. vhscan_token reads one
// ordinary token; vhscan_name a word, qualified name or subscripted name (prefix: characters
// already read that begin the word); vhscan_word one word part (1 when a word was read).
// Characters as the lexers class them: ASCII letters and digits, a byte upper-cased, the value of
// a hexadecimal digit (-1 for any other character).
inline bool vhscan_is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool vhscan_is_digit(int c) { return c >= '0' && c <= '9'; }
char vhscan_upper(int c);
inline int vhscan_hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Packs up to 31 significant digits into a 16-byte packed decimal with the sign nibble C.
void vhscan_pack_digits(const char* digits, int count, unsigned char* packed);

int vhscan_token(TaskTextReader* reader, ParserValue* value, TokenLocation* location);
void vhscan_name(TaskTextReader* reader, const char* prefix, int prefixLength, ParserValue* value,
                 TokenLocation* location);
int vhscan_word(TaskTextReader* reader, const char* prefix, int prefixLength, ParserValue* value,
                TokenLocation* location);
// Reads an optional subscript list "[n, m, ...]" after a name part; each subscript is prepended
// to *parts. 1 when a list was read, 0 when none follows (the position is left unchanged), -1
// after a malformed list (reported).
int vhscan_subscripts(TaskTextReader* reader, QualifiedNamePart** parts, TokenLocation* location);

// Delimited tokens: the body of "..." (the opening quote read; 1 when closed), of '...' (raw for
// L'...'; 0 when an escape was invalid), a regular-expression literal after the request (token
// 266, or the first character as its own token) and a free item (token 262).
int vhscan_dquoted_text(TaskTextReader* reader, ParserValue* value, TokenLocation* location);
int vhscan_squoted_string(TaskTextReader* reader, int raw, ParserValue* value,
                          TokenLocation* location);
int vhscan_byte_literal(TaskTextReader* reader, int letter, ParserValue* value,
                        TokenLocation* location);
int vhscan_regex_literal(TaskTextReader* reader, ParserValue* value, TokenLocation* location);
int vhscan_free_item(TaskTextReader* reader, ParserValue* value, TokenLocation* location);
