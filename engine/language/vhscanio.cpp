// Character source and token texts of the lexer; see vhscanio.h.
#include "engine/language/vhscanio.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscan.h"

namespace {

// Feeds the lexer characters, skips whitespace and comments, records positions and collects token
// text. A scanner can skip to a first character, mark the start, put characters one by one and
// mark the end. The reader's position is shared state, so each mark depends on what was read or
// pushed back before it.
constexpr int kOpenComment = 190;  // UNTCM

}  // namespace

int vhscan_getc(TaskTextReader* reader) { return vhread_getc(reader); }

void vhscan_ungetc(TaskTextReader* reader, int c) {
  // A 4 that is a real byte before the end of the text still moves the reader back.
  if (c == kScanEnd && vhread_past_end(reader)) return;
  vhread_ungetc(reader);
}

bool vhscan_is_space(int c) { return c == 0 || (c >= 9 && c <= 13) || c == 32; }

int vhscan_skip_space(TaskTextReader* reader, int* count, bool report) {
  int read = 0;
  for (;;) {
    int c = vhscan_getc(reader);
    ++read;
    if (vhscan_is_space(c)) continue;
    if (c == '/') {
      int next = vhscan_getc(reader);
      ++read;
      if (next != '*') {
        vhscan_ungetc(reader, next);
        // The pushed-back character is not counted but the returned slash is: two blanks, a slash
        // and an x take four reads and add 3.
        --read;
        if (count != nullptr) *count += read;
        return c;
      }
      TokenLocation where{};
      vhscan_mark_start(reader, &where);
      // The opening star is not remembered, so a slash right after it does not close the comment.
      int previous = 0;
      for (;;) {
        int d = vhscan_getc(reader);
        ++read;
        if (d == kScanEnd) {  // the end of the text, or a byte 4 in it
          vhscan_mark_end(reader, &where);
          if (report) vhperr(kOpenComment, 32, &where, 0);
          if (count != nullptr) *count += read;
          return kScanEnd;
        }
        if (d == '/' && previous == '*') break;
        previous = d;
      }
      continue;
    }
    if (count != nullptr) *count += read;
    return c;
  }
}

void vhscan_mark_start(TaskTextReader* reader, TokenLocation* location) {
  location->startLine = reader->current;
  location->startColumn = reader->column - 1;
  location->endLine = reader->current;
  location->endColumn = reader->column - 1;
}

void vhscan_mark_end(TaskTextReader* reader, TokenLocation* location) {
  location->endLine = reader->current;
  location->endColumn = reader->column - 1;
}

void vhscan_text_start(TokenText* text, const TokenLocation* where) {
  text->data = static_cast<char*>(vhgtmps(kTokenTextFirst));
  text->length = 0;
  text->capacity = kTokenTextFirst;
  text->where = where;
}

void vhscan_text_put(TokenText* text, char c) {
  // Ten doublings lead from 32 to 32768, so character 32769 is the first refused. Growing moves
  // the buffer, so pointers into data may not survive a put.
  if (text->length == text->capacity) {
    if (text->capacity >= kTokenTextLimit) {
      vhperr(kTokenTooLong, 1024, text->where, 0);
      return;  // only when the message mode dropped the message: the text stays cut
    }
    const std::int32_t capacity = text->capacity * 2;
    auto* grown = static_cast<char*>(vhgtmps(capacity));
    std::memcpy(grown, text->data, text->length);
    void* old = text->data;
    vhfrmps(&old);
    text->data = grown;
    text->capacity = capacity;
  }
  text->data[text->length++] = c;
}
