// Password scrambling; see PasswordScrambling.h.
#include "common/Generic/Utilities/PasswordScrambling.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Pi's fraction: the Blowfish cipher's initial P-array and S-boxes.
constexpr uint32_t kPiWords[18 + 4 * 256] = {
#include "common/Generic/Utilities/BlowfishInitialState.inc"
};

// Exactly 32 characters, one per five-bit value; g, l, o and q are left out. The position is the
// value, so reordering would make existing scrambled texts unreadable.
constexpr char kAlphabet[] = "0123456789abcdefhijkmnprstuvwxyz";

// The additions rely on uint32_t wrapping modulo 2^32.
uint32_t feistel(const BlowfishSchedule* k, uint32_t x) {
  return ((k->s[0][x >> 24] + k->s[1][(x >> 16) & 0xff]) ^ k->s[2][(x >> 8) & 0xff]) +
         k->s[3][x & 0xff];
}

// Each pass does two rounds with the roles of l and r exchanged, which saves the swap between
// rounds. That is why the halves are stored crosswise at the end.
void encryptBlock(const BlowfishSchedule* k, uint32_t& left, uint32_t& right) {
  uint32_t l = left, r = right;
  for (int i = 0; i < 16; i += 2) {
    l ^= k->p[i];
    r ^= feistel(k, l);
    r ^= k->p[i + 1];
    l ^= feistel(k, r);
  }
  l ^= k->p[16];
  r ^= k->p[17];
  left = r;
  right = l;
}

// Same network as encryptBlock with the subkeys taken backwards: 17 down to 2 in the rounds, then
// 1 and 0.
void decryptBlock(const BlowfishSchedule* k, uint32_t& left, uint32_t& right) {
  uint32_t l = left, r = right;
  for (int i = 17; i > 1; i -= 2) {
    l ^= k->p[i];
    r ^= feistel(k, l);
    r ^= k->p[i - 1];
    l ^= feistel(k, r);
  }
  l ^= k->p[1];
  r ^= k->p[0];
  left = r;
  right = l;
}

uint32_t load(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void store(uint32_t v, unsigned char* p) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// The process's schedule. A new key installs a new schedule; the old ones stay alive so that a
// scrambling running at that moment never reads freed memory.
std::mutex keyMutex;
// Call with keyMutex held, because the vector has no locking of its own.
std::vector<BlowfishSchedule*>& schedules() {
  static auto* all = new std::vector<BlowfishSchedule*>;  // kept for the life of the process
  return *all;
}
std::atomic<const BlowfishSchedule*> current{nullptr};

// The usual path takes no lock: the acquire load pairs with the release stores, so a thread that
// sees the pointer also sees the filled tables.
const BlowfishSchedule* activeSchedule() {
  const BlowfishSchedule* k = current.load(std::memory_order_acquire);
  if (k != nullptr) return k;
  std::lock_guard<std::mutex> guard(keyMutex);
  // Looks again under the lock, since another thread may have installed a key meanwhile and the
  // default must not replace it.
  k = current.load(std::memory_order_acquire);
  if (k == nullptr) {
    auto* made = new BlowfishSchedule;
    blowfish_expand_key(reinterpret_cast<const unsigned char*>(kDefaultPasswordScramblingKey),
                        static_cast<int>(sizeof kDefaultPasswordScramblingKey - 1), made);
    schedules().push_back(made);
    current.store(made, std::memory_order_release);
    k = made;
  }
  return k;
}

// Rounds up to whole 8-byte blocks: 5 gives 8, 8 stays 8, 0 stays 0.
int paddedLength(int n) { return n + (8 - n % 8) % 8; }

}  // namespace

// The length must be at least 1, since it is the divisor that wraps the key index.
void blowfish_expand_key(const unsigned char* key, int length, BlowfishSchedule* schedule) {
  std::memcpy(schedule->p, kPiWords, sizeof schedule->p);
  std::memcpy(schedule->s, kPiWords + 18, sizeof schedule->s);
  int at = 0;
  for (uint32_t& word : schedule->p) {
    uint32_t data = 0;
    for (int i = 0; i < 4; ++i) {
      // The key repeats cyclically until all 18 words (72 bytes) have been mixed in.
      data = data << 8 | key[at];
      at = (at + 1) % length;
    }
    word ^= data;
  }
  // Each encryption runs with the entries replaced so far, and l and r carry on from the P-array
  // into the S-boxes. The order of these loops is therefore part of the result.
  uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    encryptBlock(schedule, l, r);
    schedule->p[i] = l;
    schedule->p[i + 1] = r;
  }
  for (auto& box : schedule->s) {
    for (int i = 0; i < 256; i += 2) {
      encryptBlock(schedule, l, r);
      box[i] = l;
      box[i + 1] = r;
    }
  }
}

// Input and output may be the same buffer, because each block is loaded before it is stored. Bytes
// after the last whole block are not processed.
void blowfish_cbc_encrypt(const BlowfishSchedule* schedule, const unsigned char* in,
                          unsigned char* out, int length) {
  uint32_t previousLeft = 0, previousRight = 0;
  for (int at = 0; at + 8 <= length; at += 8) {
    uint32_t l = load(in + at) ^ previousLeft;
    uint32_t r = load(in + at + 4) ^ previousRight;
    encryptBlock(schedule, l, r);
    store(l, out + at);
    store(r, out + at + 4);
    previousLeft = l;
    previousRight = r;
  }
}

void blowfish_cbc_decrypt(const BlowfishSchedule* schedule, const unsigned char* in,
                          unsigned char* out, int length) {
  uint32_t previousLeft = 0, previousRight = 0;
  for (int at = 0; at + 8 <= length; at += 8) {
    // Keeps the cipher words, because the next block is chained to them and an in-place store
    // overwrites them.
    uint32_t cipherLeft = load(in + at), cipherRight = load(in + at + 4);
    uint32_t l = cipherLeft, r = cipherRight;
    decryptBlock(schedule, l, r);
    store(l ^ previousLeft, out + at);
    store(r ^ previousRight, out + at + 4);
    previousLeft = cipherLeft;
    previousRight = cipherRight;
  }
}

bool password_scrambling_set_key(const char* key, int length) {
  if (key == nullptr || length < 1 || length > 56) return false;
  auto* made = new BlowfishSchedule;
  // Expanded before the lock is taken, so other threads wait only for the pointer switch.
  blowfish_expand_key(reinterpret_cast<const unsigned char*>(key), length, made);
  std::lock_guard<std::mutex> guard(keyMutex);
  schedules().push_back(made);
  current.store(made, std::memory_order_release);
  return true;
}

void encode_five_bit_text(const unsigned char* bytes, int n, char* text) {
  uint32_t bits = 0;
  int held = 0;
  int out = 0;
  for (int i = 0; i < n; ++i) {
    // Older bits drift upwards and are masked off later; only the low held bits still count.
    bits = bits << 8 | bytes[i];
    held += 8;
    while (held >= 5) {
      held -= 5;
      text[out++] = kAlphabet[(bits >> held) & 31];
    }
  }
  // Left-aligns the remaining bits in a last character. The single byte 0xff gives 31 and then 111
  // padded to 28, written "zw".
  if (held > 0) text[out++] = kAlphabet[(bits << (5 - held)) & 31];
}

void decode_five_bit_text(const char* text, int k, unsigned char* bytes) {
  uint32_t bits = 0;
  int held = 0;
  int out = 0;
  for (int i = 0; i < k; ++i) {
    // Searching 32 characters keeps the terminating NUL from matching. A character outside the
    // alphabet counts as value 0.
    const char* found = static_cast<const char*>(std::memchr(kAlphabet, text[i], 32));
    uint32_t value = found != nullptr ? static_cast<uint32_t>(found - kAlphabet) : 0;
    bits = bits << 5 | value;
    held += 5;
    if (held >= 8) {
      held -= 8;
      bytes[out++] = static_cast<unsigned char>(bits >> held);
    }
  }
}

// For n = 5 the padded 8 bytes are 64 bits, so 13 characters plus the closing letter make 14.
// Empty text takes 1.
int scrambled_text_length(const char*, int n) { return (8 * paddedLength(n) + 4) / 5 + 1; }

int scramble_text(const char* text, int n, char* output, int* length) {
  int needed = scrambled_text_length(text, n);
  if (*length < needed) {
    *length = 0;
    return needed;
  }
  int m = paddedLength(n);
  std::vector<unsigned char> work(static_cast<size_t>(m), ' ');
  if (n > 0) std::memcpy(work.data(), text, static_cast<size_t>(n));
  // Enciphers in place, which blowfish_cbc_encrypt allows.
  blowfish_cbc_encrypt(activeSchedule(), work.data(), work.data(), m);
  encode_five_bit_text(work.data(), m, output);
  // Records the padding so that blanks belonging to the text survive: 5 bytes get 3 blanks and the
  // letter "d".
  output[needed - 1] = static_cast<char>('a' + (m - n));
  *length = needed;
  return needed;
}

int unscrambled_length_bound(const char*, int k) { return k; }

bool unscramble_text(const char* scrambled, int k, char* output, int* length) {
  if (k <= 0 || *length < k) {
    *length = 0;
    return true;
  }
  // The closing letter is not part of the five-bit text. With k = 14, 5 * 13 / 8 gives 8 bytes,
  // which is below k and so fits the checked capacity.
  int decoded = 5 * (k - 1) / 8;
  std::vector<unsigned char> work(static_cast<size_t>(decoded) + 8);
  decode_five_bit_text(scrambled, k - 1, work.data());
  blowfish_cbc_decrypt(activeSchedule(), work.data(), reinterpret_cast<unsigned char*>(output),
                       decoded);
  int plain = decoded - (scrambled[k - 1] - 'a');
  // A letter beyond the decoded size makes plain negative, and a character below "a" makes it
  // exceed decoded. Output has already been written by then, so only the zero length marks it as
  // void.
  if (plain < 0 || plain > decoded) {
    *length = 0;
    return false;
  }
  *length = plain;
  return true;
}

// Sizes the buffer with scrambled_text_length, so the capacity check in scramble_text passes. An
// empty string becomes "a".
std::string scramble_string(const std::string& text) {
  int n = static_cast<int>(text.size());
  std::string out(static_cast<size_t>(scrambled_text_length(text.data(), n)), '\0');
  int length = static_cast<int>(out.size());
  scramble_text(text.data(), n, out.data(), &length);
  out.resize(static_cast<size_t>(length));
  return out;
}

std::string unscramble_string(const std::string& scrambled) {
  int k = static_cast<int>(scrambled.size());
  std::string out(static_cast<size_t>(unscrambled_length_bound(scrambled.data(), k)), '\0');
  int length = static_cast<int>(out.size());
  // A rejected padding letter yields an empty string, the same result as a scrambled empty text.
  if (!unscramble_text(scrambled.data(), k, out.data(), &length)) return std::string();
  out.resize(static_cast<size_t>(length));
  return out;
}
