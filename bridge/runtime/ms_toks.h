// Byte-order hooks of the token layout. Every 8-byte field of a token passes through one of them
// on writing and on reading; they decide once that the host order is kept and never swap.
#pragma once

#include "bridge/runtime/tessexport.h"

extern "C" {
// The token codec's flag: -1 until decided, then 0 (keep the host order).
TESS_EXPORT extern short tk_big_flag;

// Decides the token codec's flag (sets it to 0); returns 0.
TESS_EXPORT int tk_assign_big_flag(void);
// Decides the stream class's flag (sets it to 0); returns 0.
TESS_EXPORT int tk_assign_big_flag2(void);
// Passes an 8-byte double through the token codec's hook; returns 0.
TESS_EXPORT int TOK_swap_double(void* value);
// Passes an 8-byte integer through the token codec's hook; returns 0.
TESS_EXPORT int TOK_swap_vlong(void* value);
// Passes a long long through the stream class's hook; returns 0.
TESS_EXPORT int TOK_swap_jlong(long long* value);
// Rewrites the 16-bit value at text in big-endian order, always; returns 0.
TESS_EXPORT int TOK_bigendian_short(char* text);
}

// The token codec: the runtime's message families write and read the token layout of the stream
// class (type byte, packed payload, host byte order) through a cursor, the address of a byte
// pointer that every successful call moves past its token. Writers are given the end of the
// buffer (one past its last usable byte) and refuse to run past it; a writer that fails after its
// type byte leaves a partial token, and the caller drops the whole buffer. Readers check the type
// byte and move nothing when it is not the kind they expect (-1).
//
// Strings here have only the 16-bit length: a signed count of the bytes that follow, with no
// escape and no added zero. The stream class writes texts of 32767 bytes and more with the escape
// 0xFFFF and a 32-bit length, which these readers take as the length -1 (-2, no string): both
// forms stay on the wire as peers send them.
//
// The X_TOK_ forms take a member name first; above debug level 2 they trace the value through the
// debug value traces (ms_memor.h) and answer 0, or -1 when the wrapped call failed.
extern "C" {
enum {
  TOK_KEYWORD = 1, TOK_SHORT = 2, TOK_LONG = 3, TOK_STRING = 4, TOK_ADDRESS = 5, TOK_CHAR = 7,
  TOK_REPLTOK = 8, TOK_DOUBLE = 9, TOK_VLONG = 10
};

TESS_EXPORT short TOK_putkeyword(char** cursor, char* end, int value);
TESS_EXPORT short TOK_putshort(char** cursor, char* end, int value);
TESS_EXPORT short TOK_putlong(char** cursor, char* end, int value);
TESS_EXPORT short TOK_putaddress(char** cursor, char* end, int value);
TESS_EXPORT short TOK_putchar(char** cursor, char* end, int value);
TESS_EXPORT short TOK_putdouble(char** cursor, char* end, double value);
TESS_EXPORT short TOK_putvlong(char** cursor, char* end, const void* value);
TESS_EXPORT short TOK_putrepltok(char** cursor, char* end, int key);
// -1 for a negative length (reported), -2 / -3 / -4 no room for the type, the length, the bytes.
TESS_EXPORT short TOK_putstring(char** cursor, char* end, const char* bytes, int length);
// A string of the bytes and one added zero, counted; 9000 + errno without scratch memory.
TESS_EXPORT short TOK_putblob(char** cursor, char* end, const char* bytes, int length);

TESS_EXPORT short TOK_getkeyword(char** cursor, short* value);
TESS_EXPORT short TOK_getshort(char** cursor, short* value);
TESS_EXPORT short TOK_getushort(char** cursor, unsigned short* value);
TESS_EXPORT short TOK_getlong(char** cursor, int* value);
TESS_EXPORT short TOK_getulong(char** cursor, unsigned int* value);
TESS_EXPORT short TOK_gettime(char** cursor, int* value);
TESS_EXPORT short TOK_getaddress(char** cursor, int* value);
TESS_EXPORT short TOK_getchar(char** cursor, char* value);
TESS_EXPORT short TOK_getdouble(char** cursor, double* value);
TESS_EXPORT short TOK_getvlong(char** cursor, void* value);
// The bytes inside the buffer (null for length 0); -2 and null for a negative length.
TESS_EXPORT short TOK_getstring(char** cursor, char** bytes, short* length);
// As TOK_getstring, the length less the added zero.
TESS_EXPORT short TOK_getblob(char** cursor, char** bytes, short* length);
// A copy on the tracked list (not zero-ended; null for length 0); -1 no memory, -2 a negative
// length (nothing allocated).
TESS_EXPORT short TOK_getstring_alloc(char** cursor, char** block, short* length, int list);
// Copies length bytes into a new tracked block pushed on list; -1 when either step fails.
TESS_EXPORT short TOK_grabstring(int list, char** block, const char* bytes, short length);
// Moves the cursor past count tokens; -1 (cursor one past it) at a type byte of no kind.
TESS_EXPORT short TOK_skipnitems(char** cursor, int count);
// Rewrites every REPLTOK of key between start and end into an ADDRESS of value; the number
// rewritten, or -1 at a type byte of no kind (or a token cut by the end).
TESS_EXPORT short TOK_scanrepltoksub(char* start, char* end, int key, int value);
TESS_EXPORT short TOK_atoi(const char* text, int count);
// The decimal text of value; -1 when it needs size bytes or more.
TESS_EXPORT short TOK_itoa(int value, char* buffer, int size);

TESS_EXPORT short X_TOK_putkeyword(const char* name, char** cursor, char* end, int value);
TESS_EXPORT short X_TOK_getkeyword(const char* name, char** cursor, short* value);
TESS_EXPORT short X_TOK_putshort(const char* name, char** cursor, char* end, int value);
TESS_EXPORT short X_TOK_getshort(const char* name, char** cursor, short* value);
TESS_EXPORT short X_TOK_putlong(const char* name, char** cursor, char* end, int value);
TESS_EXPORT short X_TOK_getlong(const char* name, char** cursor, int* value);
TESS_EXPORT short X_TOK_putflags(const char* name, char** cursor, char* end, int value);
TESS_EXPORT short X_TOK_getflags(const char* name, char** cursor, int* value);
TESS_EXPORT short X_TOK_putdouble(const char* name, char** cursor, char* end, double value);
TESS_EXPORT short X_TOK_getdouble(const char* name, char** cursor, double* value);
TESS_EXPORT short X_TOK_putvlong(const char* name, char** cursor, char* end, const void* value);
TESS_EXPORT short X_TOK_getvlong(const char* name, char** cursor, void* value);
TESS_EXPORT short X_TOK_putchar(const char* name, char** cursor, char* end, int value);
TESS_EXPORT short X_TOK_getchar(const char* name, char** cursor, char* value);
TESS_EXPORT short X_TOK_putstring(const char* name, char** cursor, char* end, const char* bytes, int length);
TESS_EXPORT short X_TOK_getstring(const char* name, char** cursor, char** bytes, short* length);
TESS_EXPORT short X_TOK_putblob(const char* name, char** cursor, char* end, const char* bytes, int length);
TESS_EXPORT short X_TOK_getblob(const char* name, char** cursor, char** bytes, short* length);
}

namespace tessrt {
// Whether the bytes from start hold whole tokens of known kinds that end exactly at length.
bool tokensWithin(const char* start, int length);
}  // namespace tessrt
