// Character and token helpers of the mask lexers; see vhmasklex.h.
#include "engine/language/vhmasklex.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhscan.h"

namespace {
// Gives the mask lexers one-character look-ahead, a growing token buffer and the small results
// their actions return. A token is started, filled byte by byte and then either kept as a
// permanent copy or freed; both ways release the buffer and leave the token empty. Locations are
// taken from the reader's position before and after a token. A mask held in a separate string is
// wrapped in a one-line reader, so the same routines serve it.
constexpr int32_t kFirstTokenCapacity = 32;
}  // namespace

int vhmask_peek(TaskTextReader* reader) {
  int c = vhread_getc(reader);
  // The end of input was not taken, so putting it back would move the reader one character too
  // far.
  if (c != kEndOfInput) vhread_ungetc(reader);
  return c;
}

int vhmask_take(TaskTextReader* reader) { return vhread_getc(reader); }

int vhmask_at_end(int character) { return character == kEndOfInput || character == 0 ? 1 : 0; }

int vhmask_is_letter(int character) {
  return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ? 1 : 0;
}

void vhmask_token_init(MaskToken* token) {
  token->bytes = static_cast<char*>(vhgtmef(kFirstTokenCapacity));
  token->length = 0;
  token->capacity = kFirstTokenCapacity;
}

void vhmask_token_add(MaskToken* token, int character, const TokenLocation* location) {
  // The buffer doubles when full, from 32 to 64 and on to 32768. At that size one more byte is
  // refused, and the buffer is freed first because severity 1024 raises and does not come back
  // here.
  if (token->length == token->capacity) {
    if (token->capacity >= kMaskTokenLimit) {
      vhmask_token_free(token);
      vhperr(208, 1024, location, 0);
      return;
    }
    auto* larger = static_cast<char*>(vhgtmef(token->capacity * 2));
    std::memcpy(larger, token->bytes, token->length);
    void* old = token->bytes;
    vhfrmef(&old);
    token->bytes = larger;
    token->capacity *= 2;
  }
  token->bytes[token->length++] = static_cast<char>(character);
}

char* vhmask_token_keep(MaskToken* token) {
  char* kept = nullptr;
  if (token->length > 0) {
    // The copy has no terminator, so its reader needs the length as well.
    kept = static_cast<char*>(vhgtmps(token->length));
    std::memcpy(kept, token->bytes, token->length);
  }
  vhmask_token_free(token);
  return kept;
}

void vhmask_token_free(MaskToken* token) {
  void* bytes = token->bytes;
  if (bytes != nullptr) vhfrmef(&bytes);
  token->bytes = nullptr;
  token->length = 0;
  token->capacity = 0;
}

int vhmask_read_quoted(TaskTextReader* reader, MaskToken* token, const TokenLocation* location) {
  for (;;) {
    int c = vhmask_peek(reader);
    // The token stays with the caller when the closing quote is missing, and the caller must still
    // free it.
    if (vhmask_at_end(c)) return 0;
    vhmask_take(reader);
    if (c == '"') {
      // Only the character after a quote tells whether it closes the text: a""b" yields a"b, since
      // the second quote is taken and one is appended.
      if (vhmask_peek(reader) != '"') return 1;
      vhmask_take(reader);
    }
    vhmask_token_add(token, c, location);
  }
}

void vhmask_literal_value(ParserValue* value, MaskToken* token) {
  value->kind = kValueString;
  value->lexerKind = kValueString;
  // The length must be stored before the text is kept, because keeping resets the token to length
  // 0.
  value->second.integer = token->length;
  value->first.text = vhmask_token_keep(token);
}

void vhmask_mark_start(const TaskTextReader* reader, TokenLocation* location) {
  location->startLine = reader->current;
  location->startColumn = reader->column;
}

void vhmask_mark_end(const TaskTextReader* reader, TokenLocation* location) {
  location->endLine = reader->current;
  // The reader already stands on the next character, hence one less.
  location->endColumn = reader->column - 1;
}

void vhmask_set_none(ParserValue* result) {
  result->kind = kValueNone;
  result->first.pointer = nullptr;
}

void vhmask_set_integer(ParserValue* result, int32_t value) {
  result->kind = kValueInteger;
  // The wide member is cleared first so that no bytes of an earlier value remain beside the 32-bit
  // integer.
  result->first.wide = 0;
  result->first.integer = value;
}

void vhmask_report_syntax(int number, const TokenLocation* location, int* reportErrors) {
  if (*reportErrors == 0) return;
  vhperr(number, 32, location, 0);
  *reportErrors = 0;
}

// Unlike vhmask_report_syntax this leaves the flag alone: the parser driver switches reports off
// itself on the error answer.
int vhmask_reject(int number, const TokenLocation* location, const int* reportErrors) {
  if (*reportErrors != 0) vhperr(number, 32, location, 0);
  return kActionError;
}

// The reader points into the caller's line, so the line must outlive it. The length leaves out the
// terminator and the capacity counts it.
void vhmask_text_reader(TaskTextReader* reader, TaskTextLine* line, const char* text,
                        int32_t length) {
  std::memset(line, 0, sizeof(*line));
  line->text = static_cast<char*>(vhgtmef(length + 1));
  std::memcpy(line->text, text, length);
  line->text[length] = '\0';
  line->length = length;
  line->capacity = length + 1;
  line->startColumn = 1;
  line->sourceType = kSourceNestedText;
  line->sequenceNumber = 1;
  std::memset(reader, 0, sizeof(*reader));
  reader->first = line;
  reader->current = line;
  reader->column = 1;
}

void vhmask_text_reader_free(TaskTextLine* line) {
  void* text = line->text;
  if (text != nullptr) vhfrmef(&text);
  line->text = nullptr;
}
