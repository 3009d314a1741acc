// The token codec (see ms_toks.h). Every writer checks its room against the end before it stores
// a byte; readers check the type byte. Lengths read from a buffer are checked for their sign
// before they move the cursor or size a block.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bridge/runtime/ms_list.h"
#include "bridge/runtime/ms_memor.h"
#include "bridge/runtime/ms_tokinline.h"
#include "bridge/runtime/ms_toks.h"
#include "bridge/runtime/qrnmsg.h"

using namespace tessrt::tok;

namespace {
// Whether the tracing forms trace: the cold path stays out of the hot one.
inline bool tracing() { return __builtin_expect(tess_vhdebug_local > 2, 0); }
}  // namespace

// The exported forms.
short TOK_putkeyword(char** cursor, char* end, int value) { return k_TOK_putkeyword(cursor, end, value); }
// These exported forms pass straight to the k_ functions, which the tracing forms below call as
// well, so both families write and read the same tokens.
short TOK_putshort(char** cursor, char* end, int value) { return k_TOK_putshort(cursor, end, value); }
short TOK_putlong(char** cursor, char* end, int value) { return k_TOK_putlong(cursor, end, value); }
short TOK_putaddress(char** cursor, char* end, int value) { return k_TOK_putaddress(cursor, end, value); }
short TOK_putchar(char** cursor, char* end, int value) { return k_TOK_putchar(cursor, end, value); }
short TOK_putdouble(char** cursor, char* end, double value) { return k_TOK_putdouble(cursor, end, value); }
short TOK_putvlong(char** cursor, char* end, const void* value) { return k_TOK_putvlong(cursor, end, value); }
short TOK_putrepltok(char** cursor, char* end, int key) { return k_TOK_putrepltok(cursor, end, key); }
short TOK_putstring(char** cursor, char* end, const char* bytes, int length) {
  return k_TOK_putstring(cursor, end, bytes, length);
}
short TOK_putblob(char** cursor, char* end, const char* bytes, int length) {
  return k_TOK_putblob(cursor, end, bytes, length);
}
short TOK_getkeyword(char** cursor, short* value) { return k_TOK_getkeyword(cursor, value); }
short TOK_getshort(char** cursor, short* value) { return k_TOK_getshort(cursor, value); }
short TOK_getushort(char** cursor, unsigned short* value) { return k_TOK_getushort(cursor, value); }
short TOK_getlong(char** cursor, int* value) { return k_TOK_getlong(cursor, value); }
short TOK_getulong(char** cursor, unsigned int* value) { return k_TOK_getulong(cursor, value); }
short TOK_gettime(char** cursor, int* value) { return k_TOK_gettime(cursor, value); }
short TOK_getaddress(char** cursor, int* value) { return k_TOK_getaddress(cursor, value); }
short TOK_getchar(char** cursor, char* value) { return k_TOK_getchar(cursor, value); }
short TOK_getdouble(char** cursor, double* value) { return k_TOK_getdouble(cursor, value); }
short TOK_getvlong(char** cursor, void* value) { return k_TOK_getvlong(cursor, value); }
short TOK_getstring(char** cursor, char** bytes, short* length) { return k_TOK_getstring(cursor, bytes, length); }
short TOK_getblob(char** cursor, char** bytes, short* length) { return k_TOK_getblob(cursor, bytes, length); }

// Reads a string token, a type byte and a two-byte length followed by the text, into a new block
// obtained for the given list. A wrong type byte returns -1 with the cursor unmoved. After success
// the cursor stands behind the token: a length of 5 moves it 8 bytes. No terminating zero is
// added, so callers must use the length.
short TOK_getstring_alloc(char** cursor, char** block, short* length, int list) {
  char* p = *cursor;
  if (*p != TOK_STRING) return -1;
  short n;
  // Copied bytewise because the length follows the type byte and may lie at an odd address.
  std::memcpy(&n, p + 1, 2);
  p += 3;
  *cursor = p;
  if (n < 0) {
    // A length no writer makes: refused before anything is allocated or copied.
    *block = nullptr;
    *length = 0;
    // The cursor has already passed the three header bytes here, unlike after a wrong type byte.
    return -2;
  }
  *length = n;
  // An empty string is a success with a null block, so a null block alone does not mean failure.
  if (n == 0) {
    *block = nullptr;
    return 0;
  }
  void* copy = nullptr;
  // If this allocation fails, the cursor stands at the text and the length is set, but the block
  // pointer is not written.
  if (MEM_malloc_list(n, &copy, list) != 0) return -1;
  std::memcpy(copy, p, static_cast<size_t>(n));
  *block = static_cast<char*>(copy);
  *cursor = p + n;
  return 0;
}

// Copies bytes into a block that is entered in the list. A length of 0 succeeds with a null block;
// a negative one also sets null but returns -1.
short TOK_grabstring(int list, char** block, const char* bytes, short length) {
  if (length <= 0) {
    *block = nullptr;
    return length == 0 ? 0 : -1;
  }
  void* copy = MEM_malloc(length);
  if (copy == nullptr) return -1;
  // Entered in the list before the copy is handed out; if that fails, the block is freed here, as
  // nothing else refers to it.
  if (list_push(list, copy) != 0) {
    MEM_free(copy);
    return -1;
  }
  std::memcpy(copy, bytes, static_cast<size_t>(length));
  *block = static_cast<char*>(copy);
  return 0;
}

// Steps over count tokens by their sizes; 0 or less moves nothing. There is no end pointer, so the
// caller must know that this many tokens are present.
short TOK_skipnitems(char** cursor, int count) {
  for (int i = 0; i < count; ++i) {
    int size = tokenSize(*cursor);
    // An unknown type moves the cursor one byte on before the failure is returned, while the
    // tokens already passed stay skipped.
    if (size < 0) {
      *cursor += 1;
      return -1;
    }
    *cursor += size;
  }
  return 0;
}

// Turns each replacement token that carries the key into an address token holding value, in place,
// and returns how many were changed. A malformed token, or one reaching past end, gives -1, but
// replacements made before it remain.
short TOK_scanrepltoksub(char* start, char* end, int key, int value) {
  short done = 0;
  for (char* p = start; p < end;) {
    int size = tokenSize(p);
    if (size < 0 || p + size > end) return -1;
    if (*p == TOK_REPLTOK) {
      short k;
      std::memcpy(&k, p + 1, 2);
      // The key is narrowed as the stored one is, to 16 bits, so both sides compare alike.
      if (k == static_cast<short>(key)) {
        *p = TOK_ADDRESS;
        // The four value bytes overwrite the key and what follows it. The step below still uses
        // the size taken before the change, which requires both token kinds to be equally long.
        std::memcpy(p + 1, &value, 4);
        ++done;
      }
    }
    p += size;
  }
  return done;
}

// Reads exactly count characters and does not test them, so the caller passes digits only: "123"
// builds up 1, 12, 123. The result is a short and holds values up to 32767.
short TOK_atoi(const char* text, int count) {
  short value = 0;
  for (int i = 0; i < count; ++i) value = static_cast<short>(value * 10 + (text[i] - '0'));
  return value;
}

// Writes the digits from the lowest up, adds the sign, then turns the text round: -123 is stored
// as "321-" and becomes "-123". The size includes the terminating zero, so this needs 5. It must
// be at least 1, since a digit is stored before the room is checked.
short TOK_itoa(int value, char* buffer, int size) {
  // Widened before negation, because the smallest int has no positive counterpart in an int.
  long long v = value < 0 ? -static_cast<long long>(value) : value;
  int n = 0;
  do {
    buffer[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
    // Keeps one byte free for the zero. On this failure the buffer holds reversed digits without
    // an end mark.
    if (n >= size) return -1;
  } while (v > 0);
  if (value < 0) {
    buffer[n++] = '-';
    if (n >= size) return -1;
  }
  buffer[n] = 0;
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    char c = buffer[i];
    buffer[i] = buffer[j];
    buffer[j] = c;
  }
  return 0;
}

// ---- the tracing forms ----

#define X_PUT(name_, wrapped, type, trace_)                                            \
  short name_(const char* name, char** cursor, char* end, type value) {                \
    if (k_##wrapped(cursor, end, value) != 0) return -1;                                   \
    if (tracing()) trace_;                                                             \
    return 0;                                                                          \
  }
// The traced value exists only once the read has succeeded, so a failure returns before the trace
// expression is evaluated.
#define X_GET(name_, wrapped, type, trace_)                                            \
  short name_(const char* name, char** cursor, type* value) {                          \
    if (k_##wrapped(cursor, value) != 0) return -1;                                        \
    if (tracing()) trace_;                                                             \
    return 0;                                                                          \
  }

// The flags pair uses the same long token as the putlong and getlong pair; only the trace call
// differs, so either side may read what the other wrote.
X_PUT(X_TOK_putkeyword, TOK_putkeyword, int, vh_debug_msg_ushort_cat(name, static_cast<ushort_vr>(value), debug_buf))
X_GET(X_TOK_getkeyword, TOK_getkeyword, short, vh_debug_msg_ushort_cat(name, static_cast<ushort_vr>(*value), debug_buf))
X_PUT(X_TOK_putshort, TOK_putshort, int, vh_debug_msg_ushort_cat(name, static_cast<ushort_vr>(value), debug_buf))
X_GET(X_TOK_getshort, TOK_getshort, short, vh_debug_msg_ushort_cat(name, static_cast<ushort_vr>(*value), debug_buf))
X_PUT(X_TOK_putlong, TOK_putlong, int, vh_debug_msg_ulong_cat(name, static_cast<ulong_vr>(value), debug_buf))
X_GET(X_TOK_getlong, TOK_getlong, int, vh_debug_msg_ulong_cat(name, static_cast<ulong_vr>(*value), debug_buf))
X_PUT(X_TOK_putflags, TOK_putlong, int, vh_debug_msg_flags_cat(name, static_cast<ulong_vr>(value), debug_buf))
X_GET(X_TOK_getflags, TOK_getlong, int, vh_debug_msg_flags_cat(name, static_cast<ulong_vr>(*value), debug_buf))
X_PUT(X_TOK_putdouble, TOK_putdouble, double, vh_debug_msg_double_cat(name, value, debug_buf))
X_GET(X_TOK_getdouble, TOK_getdouble, double, vh_debug_msg_double_cat(name, *value, debug_buf))
X_PUT(X_TOK_putvlong, TOK_putvlong, const void*,
      vh_debug_msg_vlong_cat(name, static_cast<const vlong_vr*>(value), debug_buf))
X_GET(X_TOK_getvlong, TOK_getvlong, void, vh_debug_msg_vlong_cat(name, static_cast<const vlong_vr*>(value), debug_buf))
X_PUT(X_TOK_putchar, TOK_putchar, int, vh_debug_msg_char_cat(name, static_cast<char>(value), debug_buf))
X_GET(X_TOK_getchar, TOK_getchar, char, vh_debug_msg_char_cat(name, *value, debug_buf))
#undef X_PUT
#undef X_GET

short X_TOK_putstring(const char* name, char** cursor, char* end, const char* bytes, int length) {
  if (k_TOK_putstring(cursor, end, bytes, length) != 0) return -1;
  if (tracing()) vh_debug_msg_str_cat(name, bytes, length, 48, debug_buf);
  return 0;
}

short X_TOK_getstring(const char* name, char** cursor, char** bytes, short* length) {
  if (k_TOK_getstring(cursor, bytes, length) != 0) return -1;
  // The pointer and length are followed only here, after the read has filled them.
  if (tracing()) vh_debug_msg_str_cat(name, *bytes, *length, 48, debug_buf);
  return 0;
}

// Writes the blob as TOK_putblob does, so that a member traced this way also reaches the peer.
short X_TOK_putblob(const char* name, char** cursor, char* end, const char* bytes, int length) {
  if (k_TOK_putblob(cursor, end, bytes, length) != 0) return -1;
  if (tracing()) vh_debug_msg_blob_cat(name, reinterpret_cast<const unsigned char*>(bytes), length, 48, debug_buf);
  return 0;
}

short X_TOK_getblob(const char* name, char** cursor, char** bytes, short* length) {
  if (k_TOK_getblob(cursor, bytes, length) != 0) return -1;
  if (tracing()) vh_debug_msg_blob_cat(name, reinterpret_cast<const unsigned char*>(*bytes), *length, 48, debug_buf);
  return 0;
}

namespace tessrt {
// Walks the tokens and succeeds only if the last one ends exactly at length; a length of 0 is
// accepted.
bool tokensWithin(const char* start, int length) {
  int at = 0;
  while (at < length) {
    // A string's size depends on its two length bytes, so the three header bytes must be present
    // before tokenSize looks at them.
    if (start[at] == TOK_STRING && length - at < 3) return false;
    int size = tokenSize(start + at);
    // Comparing with the remainder avoids adding size to at, which could overflow. With 10 bytes,
    // an 8-byte token leaves 2, so a following 5-byte token is refused.
    if (size < 0 || size > length - at) return false;
    at += size;
  }
  return true;
}
}  // namespace tessrt
