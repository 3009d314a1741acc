// The Secure Hash Algorithm in its first published form (FIPS PUB 180, 1993: SHA-0, the schedule
// without SHA-1's rotation), with the runtime's framing: a caller-owned context, one-call digests
// and a stream digest of an open file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "bridge/runtime/tessexport.h"

extern "C" {

struct SHA_INFO {
  uint32_t digest[5];  // the running state; the digest as numbers after sha_final
  uint32_t count_lo;   // message bits hashed so far, low word
  uint32_t count_hi;   // and high word
  uint32_t data[16];   // the block being assembled
};

// Sets the initial state and a zero bit count.
TESS_EXPORT void sha_init(SHA_INFO* context);
// Counts length bytes and hashes their whole 64-byte blocks; the rest starts the next block. Every
// call but the last passes whole blocks (no partial block is kept between calls).
TESS_EXPORT void sha_update(SHA_INFO* context, const unsigned char* data, int length);
// Compresses the assembled block into the state.
TESS_EXPORT void sha_transform(SHA_INFO* context);
// Pads the last block with the bit count; the state then holds the digest.
TESS_EXPORT void sha_final(SHA_INFO* context);
// Reverses the four bytes of each of count / 4 words in place.
TESS_EXPORT void byte_reverse(uint32_t* buffer, int count);
// Digests a whole open file, read in pieces of 8192 bytes.
TESS_EXPORT void sha_stream(SHA_INFO* context, FILE* file);
// Prints the five state words as "%08lx %08lx %08lx %08lx %08lx\n".
TESS_EXPORT void sha_print(SHA_INFO* context);

// One-call digests of length bytes into 20 bytes at out; return 0. ms_sha stores the state words
// in host order, ms_sha_se and ms_sha_pi as the standard digest (each word byte-reversed). The
// length is a whole int: messages of 32768 bytes and more are digested whole; a negative one
// digests nothing and answers -1.
TESS_EXPORT int ms_sha(int length, const unsigned char* data, unsigned char* out);
TESS_EXPORT int ms_sha_se(int length, const unsigned char* data, unsigned char* out);
TESS_EXPORT int ms_sha_pi(int length, const unsigned char* data, unsigned char* out);
}
