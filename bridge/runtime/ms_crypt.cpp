// Password scrambling. Kind 2 is Sapphire II: the set-up shuffles a permutation of the 256 byte
// values with draws keyed by the caller's text; each byte then advances five indices and mixes
// through the permutation. All arithmetic is on bytes (modulo 256).
#include "bridge/runtime/ms_crypt.h"

#include <cstring>

namespace {

// One draw for the limit: the key-driven running sum masked to the limit's bit width, reduced
// modulo the limit from the 12th try on, until it is not above the limit.
unsigned char draw(MS_CRYPT* s, unsigned int limit, unsigned char& rsum, int& keyPos) {
  unsigned int mask = 1;
  while (mask < limit) mask = (mask << 1) + 1;
  unsigned int u;
  int tries = 0;
  do {
    rsum = static_cast<unsigned char>(s->cards[rsum] + s->key[keyPos++]);
    if (keyPos >= s->key_length) {
      keyPos = 0;
      rsum = static_cast<unsigned char>(rsum + s->key_length);
    }
    u = mask & rsum;
    if (++tries > 11) u = limit == 0 ? 0 : u % limit;
  } while (u > limit);
  return static_cast<unsigned char>(u);
}

unsigned char step(MS_CRYPT* s, unsigned char b, bool encoding) {
  unsigned char* c = s->cards;
  s->ratchet = static_cast<unsigned char>(s->ratchet + c[s->rotor++]);
  unsigned char t = c[s->last_cipher];
  c[s->last_cipher] = c[s->ratchet];
  c[s->ratchet] = c[s->last_plain];
  c[s->last_plain] = c[s->rotor];
  c[s->rotor] = t;
  s->avalanche = static_cast<unsigned char>(s->avalanche + c[t]);
  unsigned char out = static_cast<unsigned char>(
      b ^ c[(c[s->ratchet] + c[s->rotor]) & 0xFF] ^
      c[c[(c[s->last_plain] + c[s->last_cipher] + c[s->avalanche]) & 0xFF]]);
  if (encoding) {
    s->last_plain = b;
    s->last_cipher = out;
  } else {
    s->last_plain = out;
    s->last_cipher = b;
  }
  return out;
}

void copy(unsigned char* output, const unsigned char* input, int length) {
  if (output != input && length > 0) std::memmove(output, input, static_cast<size_t>(length));
}

}  // namespace

int ms_crypt_init(MS_CRYPT* s, int kind, const char* key, int key_length) {
  std::memset(s, 0, sizeof *s);
  s->key = reinterpret_cast<const unsigned char*>(key);
  s->key_length = key_length;
  if (kind != 1 && kind != 2) return 0;
  if (key == nullptr || key_length <= 0) return -1;  // kind 0: nothing to key the cipher with
  s->kind = kind;
  if (kind == 1) return 0;
  for (int i = 0; i < 256; ++i) s->cards[i] = static_cast<unsigned char>(i);
  unsigned char rsum = 0;
  int keyPos = 0;
  for (int i = 255; i >= 0; --i) {
    unsigned char j = draw(s, static_cast<unsigned int>(i), rsum, keyPos);
    unsigned char t = s->cards[i];
    s->cards[i] = s->cards[j];
    s->cards[j] = t;
  }
  s->rotor = s->cards[1];
  s->ratchet = s->cards[3];
  s->avalanche = s->cards[5];
  s->last_plain = s->cards[7];
  s->last_cipher = s->cards[rsum];
  return 0;
}

void xor_crypt(MS_CRYPT* s, unsigned char* output, const unsigned char* input, int length) {
  for (int i = 0; i < length; ++i) {
    output[i] = static_cast<unsigned char>(input[i] ^ s->key[s->key_position]);
    if (++s->key_position >= s->key_length) s->key_position = 0;
  }
}

void ms_encode(MS_CRYPT* s, unsigned char* output, const unsigned char* input, int length) {
  if (s->kind == 1) return xor_crypt(s, output, input, length);
  if (s->kind != 2) return copy(output, input, length);
  for (int i = 0; i < length; ++i) output[i] = step(s, input[i], true);
}

void ms_decode(MS_CRYPT* s, unsigned char* output, const unsigned char* input, int length) {
  if (s->kind == 1) return xor_crypt(s, output, input, length);
  if (s->kind != 2) return copy(output, input, length);
  for (int i = 0; i < length; ++i) output[i] = step(s, input[i], false);
}
