// String buffers and quoted strings (see sbuff.h).
#include "bridge/runtime/sbuff.h"

#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// These values reach callers as plain numbers. The string tree hands 40, 41 and 42 on unchanged
// under constants of its own, so both sets have to agree.
constexpr short kNoRoom = 40, kNoMemory = 41, kMalformed = 42;

// The short escapes: the byte and the letter after the backslash.
constexpr char kEscapes[][2] = {{'\a', 'a'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\v', 'v'}, {'\f', 'f'},
                                {'\r', 'r'}, {'"', '"'},  {'\'', '\''}, {'?', '?'},  {'\\', '\\'}};
}  // namespace

isbuff* isbuff_new(const char* text, int length) {
  auto* b = static_cast<isbuff*>(std::malloc(sizeof(isbuff)));
  if (b == nullptr) return nullptr;
  b->start = b->cursor = text;
  // The end lies one past the terminating zero, which therefore counts as readable: a text of 3
  // characters gives a window of 4 bytes.
  b->end = text + length + 1;
  return b;
}

int isbuff_delete(isbuff* buffer) {
  std::free(buffer);
  return 0;
}

// The characters consumed so far, not the length of the text.
int isbuff_get_len(const isbuff* buffer) { return static_cast<int>(buffer->cursor - buffer->start); }

short isbuff_get_qstr(isbuff* buffer, char* out, int capacity, int* length) {
  assert(buffer != nullptr);
  const char*& p = buffer->cursor;
  while (p < buffer->end && (*p == ' ' || *p == '\t')) ++p;
  if (p >= buffer->end || *p != '"') return kMalformed;
  ++p;
  // The closing quote has to turn up within capacity rounds, so at most capacity - 1 bytes fit:
  // with capacity 4, "abc" is read and "abcd" gives 40. On a failure length is not set, though out
  // may already hold the leading bytes.
  for (int n = 0; n < capacity; ++n) {
    if (p >= buffer->end) return kMalformed;
    char c = *p++;
    if (c == '"') {
      *length = n;
      return 0;
    }
    if (c == '\\') {
      if (p >= buffer->end) return kMalformed;
      char e = *p++;
      if (e >= '0' && e <= '7') {
        // Both further characters must lie in the window before p[0] and p[1] are looked at.
        if (p + 2 > buffer->end) return kMalformed;
        // Three characters after the backslash, read as an octal number up to the first that is
        // not an octal digit; all three are consumed.
        int v = e - '0';
        // For \101 the value goes 1, then 1 * 8 + 0 = 8, then 8 * 8 + 1 = 65, the letter A.
        for (int k = 0; k < 2 && p[k] >= '0' && p[k] <= '7' && (k == 0 || (p[0] >= '0' && p[0] <= '7')); ++k)
          v = v * 8 + (p[k] - '0');
        p += 2;
        c = static_cast<char>(v & 0xFF);
      } else {
        // A letter outside the table stands for itself, so \q is read as q.
        c = e;
        for (const auto& esc : kEscapes)
          if (esc[1] == e) c = esc[0];
      }
    }
    out[n] = c;
  }
  return kNoRoom;
}

osbuff* osbuff_new(char* array, int size) {
  auto* b = static_cast<osbuff*>(std::malloc(sizeof(osbuff)));
  if (b == nullptr) return nullptr;
  b->start = b->cursor = array;
  b->end = array + size + 1;
  return b;
}

int osbuff_delete(osbuff* buffer) {
  std::free(buffer);
  return 0;
}

int osbuff_get_len(const osbuff* buffer) { return static_cast<int>(buffer->cursor - buffer->start); }

// Room for n characters and the zero within the array of size end - start - 1.
static inline bool room(const osbuff* b, long n) { return b->cursor + n + 1 <= b->end - 1; }

short osbuff_put_char(osbuff* buffer, char c) {
  // Tested before a byte is written: an array of size 4 takes three characters and the zero, and a
  // fourth character gives 40 with the text unchanged.
  if (!room(buffer, 1)) return kNoRoom;
  *buffer->cursor++ = c;
  *buffer->cursor = 0;
  return 0;
}

short osbuff_put_strn(osbuff* buffer, const char* text, int length) {
  if (!room(buffer, length)) return kNoRoom;
  std::memcpy(buffer->cursor, text, static_cast<size_t>(length));
  buffer->cursor += length;
  *buffer->cursor = 0;
  return 0;
}

// Appends piece by piece, so when room runs out the array keeps the pieces already written,
// without the closing quote.
short osbuff_put_qstr(osbuff* buffer, const char* data, int length) {
  if (short rc = osbuff_put_char(buffer, '"')) return rc;
  for (int i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    char piece[5];
    int n = 0;
    for (const auto& esc : kEscapes)
      if (static_cast<unsigned char>(esc[0]) == c) {
        piece[0] = '\\';
        piece[1] = esc[1];
        n = 2;
      }
    if (n == 0) {
      // The comparison with 128 keeps higher bytes in octal whatever the locale counts as
      // printable.
      if (c < 128 && std::isprint(c)) {
        piece[0] = static_cast<char>(c);
        n = 1;
      } else {
        // Three digits are written even for small values because the reader consumes three
        // characters after the backslash: byte 1 becomes \001.
        std::snprintf(piece, sizeof piece, "\\%3.3o", c);
        n = 4;
      }
    }
    if (short rc = osbuff_put_strn(buffer, piece, n)) return rc;
  }
  return osbuff_put_char(buffer, '"');
}

short buff_get_qstr(const char* text, int text_length, char* out, int capacity, int* length) {
  isbuff* in = isbuff_new(text, text_length);
  if (in == nullptr) return kNoMemory;
  short rc = isbuff_get_qstr(in, out, capacity, length);
  isbuff_delete(in);
  return rc;
}

short buff_put_qstr(char* array, int size, const char* data, int length) {
  osbuff* out = osbuff_new(array, size);
  if (out == nullptr) return kNoMemory;
  short rc = osbuff_put_qstr(out, data, length);
  osbuff_delete(out);
  return rc;
}

int cistrcmp(const char* a, const char* b) {
  while (*a && std::toupper(static_cast<unsigned char>(*a)) == std::toupper(static_cast<unsigned char>(*b))) {
    ++a;
    ++b;
  }
  // The difference is taken from the bytes as they stand, not from their upper-case forms, so only
  // zero or non-zero is independent of case: "b" against "C" gives 98 - 67 = 31.
  return static_cast<signed char>(*a) - static_cast<signed char>(*b);
}
