// SHA-0 (FIPS PUB 180). The compression is the standard one, except that the message schedule is
// W[t] = W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16] with no rotation, the difference from SHA-1. Block
// words are big-endian as the standard reads them: sha_update reverses each word of a block
// before the transform, on this little-endian target always.
#include "bridge/runtime/ms_sha.h"

#include <cstring>

namespace {
// Computes SHA-0 digests over memory or an open file, keeping all progress in a SHA_INFO owned by
// the caller. The order is sha_init, sha_update for the data, then sha_final, which pads and
// leaves the digest in the state words. sha_transform takes the block as numbers, so hashBlock and
// sha_final reverse its bytes beforehand. The one-call forms run this sequence on a local context
// and differ only in the byte order they store.
inline uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void hashBlock(SHA_INFO* c, const unsigned char* block) {
  // Works on a copy, so the caller's bytes stay unchanged and need no alignment.
  std::memcpy(c->data, block, 64);
  byte_reverse(c->data, 64);
  sha_transform(c);
}

int oneCall(int length, const unsigned char* data, unsigned char* out, bool standardOrder) {
  if (length < 0) return -1;
  SHA_INFO c;
  sha_init(&c);
  sha_update(&c, data, length);
  sha_final(&c);
  if (standardOrder) byte_reverse(c.digest, 20);
  std::memcpy(out, c.digest, 20);
  return 0;
}
}  // namespace

// The count is in bytes: 20 reverses five words, and a remainder below four is left alone.
void byte_reverse(uint32_t* buffer, int count) {
  for (int i = 0; i < count / 4; ++i) buffer[i] = __builtin_bswap32(buffer[i]);
}

void sha_init(SHA_INFO* c) {
  c->digest[0] = 0x67452301u;
  c->digest[1] = 0xefcdab89u;
  c->digest[2] = 0x98badcfeu;
  c->digest[3] = 0x10325476u;
  c->digest[4] = 0xc3d2e1f0u;
  c->count_lo = 0;
  c->count_hi = 0;
  std::memset(c->data, 0, sizeof c->data);
}

void sha_transform(SHA_INFO* c) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) w[t] = c->data[t];
  for (int t = 16; t < 80; ++t) w[t] = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];
  uint32_t a = c->digest[0], b = c->digest[1], cc = c->digest[2], d = c->digest[3], e = c->digest[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) { f = (b & cc) | (~b & d); k = 0x5a827999u; }
    else if (t < 40) { f = b ^ cc ^ d; k = 0x6ed9eba1u; }
    else if (t < 60) { f = (b & cc) | (b & d) | (cc & d); k = 0x8f1bbcdcu; }
    else { f = b ^ cc ^ d; k = 0xca62c1d6u; }
    uint32_t temp = rol(a, 5) + f + e + w[t] + k;
    e = d;
    d = cc;
    cc = rol(b, 30);
    b = a;
    a = temp;
  }
  c->digest[0] += a;
  c->digest[1] += b;
  c->digest[2] += cc;
  c->digest[3] += d;
  c->digest[4] += e;
}

void sha_update(SHA_INFO* c, const unsigned char* data, int length) {
  if (length <= 0) return;
  uint64_t bits = static_cast<uint64_t>(length) << 3;
  uint32_t lo = c->count_lo + static_cast<uint32_t>(bits);
  // A sum smaller than the old low word means it wrapped, so one is carried. The length's own bits
  // above 32 are added separately: 536870912 bytes are 2^32 bits, adding 0 to the low word and 1
  // to the high one.
  if (lo < c->count_lo) ++c->count_hi;
  c->count_lo = lo;
  c->count_hi += static_cast<uint32_t>(bits >> 32);
  while (length >= 64) {
    hashBlock(c, data);
    data += 64;
    length -= 64;
  }
  // The tail stays in message byte order; sha_final reverses it after padding.
  std::memcpy(c->data, data, static_cast<size_t>(length));
}

void sha_final(SHA_INFO* c) {
  auto* bytes = reinterpret_cast<unsigned char*>(c->data);
  int n = static_cast<int>((c->count_lo >> 3) & 0x3f);
  bytes[n++] = 0x80;
  // The bit count needs the last 8 bytes. A 55-byte tail plus 0x80 just fits; a 56-byte tail gives
  // 57 and needs a second block.
  if (n > 56) {
    std::memset(bytes + n, 0, static_cast<size_t>(64 - n));
    byte_reverse(c->data, 64);
    sha_transform(c);
    std::memset(bytes, 0, 56);
  } else {
    std::memset(bytes + n, 0, static_cast<size_t>(56 - n));
  }
  byte_reverse(c->data, 64);
  // Stored after the reversal because the counts are already numbers; for "abc", word 15 is 24.
  c->data[14] = c->count_hi;
  c->data[15] = c->count_lo;
  sha_transform(c);
}

// fread fills the whole piece, 128 blocks, until the data ends, so only the last update can carry
// a partial block.
void sha_stream(SHA_INFO* c, FILE* file) {
  unsigned char piece[8192];
  sha_init(c);
  size_t got;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) sha_update(c, piece, static_cast<int>(got));
  sha_final(c);
}

void sha_print(SHA_INFO* c) {
  std::printf("%08lx %08lx %08lx %08lx %08lx\n", static_cast<unsigned long>(c->digest[0]),
              static_cast<unsigned long>(c->digest[1]), static_cast<unsigned long>(c->digest[2]),
              static_cast<unsigned long>(c->digest[3]), static_cast<unsigned long>(c->digest[4]));
}

int ms_sha(int length, const unsigned char* data, unsigned char* out) { return oneCall(length, data, out, false); }
int ms_sha_se(int length, const unsigned char* data, unsigned char* out) { return oneCall(length, data, out, true); }
int ms_sha_pi(int length, const unsigned char* data, unsigned char* out) { return oneCall(length, data, out, true); }
