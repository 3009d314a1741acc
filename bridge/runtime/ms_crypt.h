// Password scrambling: a small cipher state set up from a caller's key, with encode and decode.
// Kind 1 is a repeating-key XOR, kind 2 the Sapphire II stream cipher; any other kind copies.
// The state advances with every byte, so a message is decoded by a state set up with the same
// key and fed the same bytes in the same order. Nothing is allocated.
#pragma once

#include <cstdint>

#include "bridge/runtime/tessexport.h"

extern "C" {

struct MS_CRYPT {
  int kind;                  // 0 copy, 1 XOR, 2 stream cipher
  const unsigned char* key;  // the caller's key (kind 1 reads it while the state is used)
  int key_length;
  int64_t key_position;      // kind 1
  unsigned char cards[256];  // kind 2: a permutation of the byte values
  unsigned char rotor, ratchet, avalanche, last_plain, last_cipher;
};

// Records the key and sets the state up for kind 1 or 2; other kinds give kind 0. A key of length
// 0 (or none) cannot set up kinds 1 and 2: the state copies (kind 0) and -1 is answered; else 0.
TESS_EXPORT int ms_crypt_init(MS_CRYPT* state, int kind, const char* key, int key_length);
// Encodes length bytes from input to output (the two may be the same area).
TESS_EXPORT void ms_encode(MS_CRYPT* state, unsigned char* output, const unsigned char* input, int length);
// Decodes length bytes; for kinds 0 and 1 the same as ms_encode.
TESS_EXPORT void ms_decode(MS_CRYPT* state, unsigned char* output, const unsigned char* input, int length);
// The kind 1 transform.
TESS_EXPORT void xor_crypt(MS_CRYPT* state, unsigned char* output, const unsigned char* input, int length);
}
