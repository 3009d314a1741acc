// The token codec's writers and readers as inline functions, for the codec's own exported forms
// and the message families, which write and read their fields without a call per token. The
// rules are those of ms_toks.h.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bridge/runtime/ms_toks.h"
#include "bridge/runtime/qrnmsg.h"

namespace tessrt::tok {

// Stores the type byte and the payload of a fixed-size token of size bytes.
inline short putFixed(char** cursor, char* end, char type, const void* payload, int payloadSize) {
  // The cursor is moved as each part is stored, so a failed write still shows the caller how far
  // it got.
  char* p = *cursor;
  if (p + 1 > end) return -1;
  *p = type;
  *cursor = p + 1;
  // A 4-byte payload with only 3 bytes left after the type byte fails here: the type is already
  // stored and the cursor stands one past it, so the buffer holds a partial token.
  if (p + 1 + payloadSize > end) return -1;
  std::memcpy(p + 1, payload, static_cast<size_t>(payloadSize));
  *cursor = p + 1 + payloadSize;
  return 0;
}

// There is no end pointer here, so the whole token must already lie inside the buffer. On another
// type byte neither the cursor nor out is touched, and the caller may try a different kind.
inline short getFixed(char** cursor, char type, void* out, int payloadSize) {
  char* p = *cursor;
  if (*p != type) return -1;
  std::memcpy(out, p + 1, static_cast<size_t>(payloadSize));
  *cursor = p + 1 + payloadSize;
  return 0;
}

// The size of the token at p (STRING by its length), or -1 for a type byte of no kind or a
// negative string length.
inline int tokenSize(const char* p) {
  // Sizes count the type byte: 3 is 1 + 2, 5 is 1 + 4, 9 is 1 + 8.
  switch (*p) {
    case TOK_KEYWORD:
    case TOK_SHORT:
      return 3;
    case TOK_LONG:
    case TOK_ADDRESS:
    // Same size as an ADDRESS, which lets a REPLTOK be turned into one in place without moving
    // later tokens.
    case TOK_REPLTOK:
      return 5;
    case TOK_CHAR:
      return 2;
    case TOK_DOUBLE:
    case TOK_VLONG:
      return 9;
    case TOK_STRING: {
      short n;
      std::memcpy(&n, p + 1, 2);
      // A string of 3 bytes takes 6, an empty one 3. Length bytes 0xFFFF read as -1 and give -1.
      return n < 0 ? -1 : 3 + n;
    }
    default:
      return -1;
  }
}


}  // namespace tessrt::tok

namespace tessrt::tok {

inline short k_TOK_putkeyword(char** cursor, char* end, int value) {
  // Keeps the low 16 bits: 70000 goes out as 4464.
  short v = static_cast<short>(value);
  return putFixed(cursor, end, TOK_KEYWORD, &v, 2);
}

inline short k_TOK_putshort(char** cursor, char* end, int value) {
  short v = static_cast<short>(value);
  return putFixed(cursor, end, TOK_SHORT, &v, 2);
}

inline short k_TOK_putlong(char** cursor, char* end, int value) { return putFixed(cursor, end, TOK_LONG, &value, 4); }

inline short k_TOK_putaddress(char** cursor, char* end, int value) { return putFixed(cursor, end, TOK_ADDRESS, &value, 4); }

inline short k_TOK_putchar(char** cursor, char* end, int value) {
  char v = static_cast<char>(value);
  return putFixed(cursor, end, TOK_CHAR, &v, 1);
}

inline short k_TOK_putdouble(char** cursor, char* end, double value) {
  TOK_swap_double(&value);
  return putFixed(cursor, end, TOK_DOUBLE, &value, 8);
}

inline short k_TOK_putvlong(char** cursor, char* end, const void* value) {
  // The hook takes a writable pointer, so it works on a copy and the caller's const value stays as
  // it is.
  unsigned char copy[8];
  std::memcpy(copy, value, 8);
  TOK_swap_vlong(copy);
  return putFixed(cursor, end, TOK_VLONG, copy, 8);
}

inline short k_TOK_putrepltok(char** cursor, char* end, int key) {
  char* p = *cursor;
  if (p + 1 > end) return -1;
  *p = TOK_REPLTOK;
  *cursor = p + 1;
  // Room for all 5 bytes is required though only the type and the key are written, because readers
  // step over the token as 5.
  if (p + 5 > end) return -1;
  short k = static_cast<short>(key);
  std::memcpy(p + 1, &k, 2);  // the two bytes after the key stay as they are
  *cursor = p + 5;
  return 0;
}

inline short k_TOK_putstring(char** cursor, char* end, const char* bytes, int length) {
  // The length is narrowed before the sign test: 40000 becomes -25536 and is reported as bad.
  short n = static_cast<short>(length);
  if (n < 0) {
    ms_msg_error("TOK_putstring: bad strlen(%d)", n);
    return -1;
  }
  // Each stage moves the cursor before the next is tested. After -2 it has not moved, after -3 it
  // is past the type byte, after -4 past the type and the length.
  char* p = *cursor;
  if (p + 1 > end) return -2;
  *p++ = TOK_STRING;
  *cursor = p;
  if (p + 2 > end) return -3;
  std::memcpy(p, &n, 2);
  p += 2;
  *cursor = p;
  // An empty string ends here, so bytes is not read and may be null.
  if (n == 0) return 0;
  if (p + n > end) return -4;
  std::memcpy(p, bytes, static_cast<size_t>(n));
  *cursor = p + n;
  return 0;
}

inline short k_TOK_putblob(char** cursor, char* end, const char* bytes, int length) {
  short n = static_cast<short>(length);
  // 32767 bytes plus the added zero would be 32768, which a short cannot hold. Passing -1 instead
  // makes k_TOK_putstring report it and fail.
  if (n < 0 || n == 32767) return k_TOK_putstring(cursor, end, bytes, n < 0 ? n : -1);
  char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
  if (copy == nullptr) return static_cast<short>(errno + 9000);
  if (n > 0) std::memcpy(copy, bytes, static_cast<size_t>(n));
  copy[n] = 0;
  // Text and zero must go out as one counted string: 2 bytes are sent with length 3.
  short rc = k_TOK_putstring(cursor, end, copy, n + 1);
  std::free(copy);
  // The separate no-room codes of k_TOK_putstring are folded into -1.
  return rc != 0 ? -1 : 0;
}

inline short k_TOK_getkeyword(char** cursor, short* value) { return getFixed(cursor, TOK_KEYWORD, value, 2); }
inline short k_TOK_getshort(char** cursor, short* value) { return getFixed(cursor, TOK_SHORT, value, 2); }
// Signed and unsigned readers accept the same type byte; only the caller's variable decides how
// the bits are seen.
inline short k_TOK_getushort(char** cursor, unsigned short* value) { return getFixed(cursor, TOK_SHORT, value, 2); }
inline short k_TOK_getlong(char** cursor, int* value) { return getFixed(cursor, TOK_LONG, value, 4); }
inline short k_TOK_getulong(char** cursor, unsigned int* value) { return getFixed(cursor, TOK_LONG, value, 4); }
inline short k_TOK_gettime(char** cursor, int* value) { return getFixed(cursor, TOK_LONG, value, 4); }
inline short k_TOK_getaddress(char** cursor, int* value) { return getFixed(cursor, TOK_ADDRESS, value, 4); }
inline short k_TOK_getchar(char** cursor, char* value) { return getFixed(cursor, TOK_CHAR, value, 1); }

inline short k_TOK_getdouble(char** cursor, double* value) {
  // The hook runs only after a successful read, so a failed one leaves value untouched.
  if (getFixed(cursor, TOK_DOUBLE, value, 8) != 0) return -1;
  TOK_swap_double(value);
  return 0;
}

inline short k_TOK_getvlong(char** cursor, void* value) {
  if (getFixed(cursor, TOK_VLONG, value, 8) != 0) return -1;
  TOK_swap_vlong(value);
  return 0;
}

inline short k_TOK_getstring(char** cursor, char** bytes, short* length) {
  char* p = *cursor;
  if (*p != TOK_STRING) return -1;
  short n;
  std::memcpy(&n, p + 1, 2);
  p += 3;
  *length = n;
  // The cursor ends just past the 3 header bytes, since a negative length cannot say how much
  // follows.
  if (n < 0) {
    *bytes = nullptr;
    *length = 0;
    *cursor = p;
    ms_msg_info("TOK_getstring: resetting bad strlen(%d) to 0", n);
    return -2;
  }
  *bytes = n > 0 ? p : nullptr;
  *cursor = p + n;
  return 0;
}

inline short k_TOK_getblob(char** cursor, char** bytes, short* length) {
  short rc = k_TOK_getstring(cursor, bytes, length);
  // An empty blob was stored with length 1, so it comes back as length 0 with a non-null pointer,
  // unlike an empty string.
  if (rc == 0 && *length > 0) --*length;
  return rc;
}

}  // namespace tessrt::tok
