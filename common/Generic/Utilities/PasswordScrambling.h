// Passwords are stored and shown in a scrambled printable form (digits and lower-case letters)
// and turned back just before use: the blank-padded text is enciphered with Blowfish in CBC mode
// under one key schedule for the whole process, written in a five-bit alphabet, and closed by a
// letter "a" + the number of blanks added. It keeps passwords from being read at a glance; it
// does not protect them against anyone who has the library and the key.
//
// The key is a setting: kDefaultPasswordScramblingKey until password_scrambling_set_key names
// another; texts scrambled under one key are read back only under the same key.
#pragma once

#include <cstdint>
#include <string>

// The key every process starts with.
inline constexpr const char kDefaultPasswordScramblingKey[] = "libtalvane password scrambling";

// An expanded Blowfish key: the P-array and the four S-boxes.
struct BlowfishSchedule {
  uint32_t p[18];
  uint32_t s[4][256];
};

// Expands key (1-56 bytes) into schedule with the standard Blowfish key set-up.
void blowfish_expand_key(const unsigned char* key, int length, BlowfishSchedule* schedule);
// CBC with a zero initial vector over length bytes (a multiple of 8), big-endian words.
void blowfish_cbc_encrypt(const BlowfishSchedule* schedule, const unsigned char* in,
                          unsigned char* out, int length);
void blowfish_cbc_decrypt(const BlowfishSchedule* schedule, const unsigned char* in,
                          unsigned char* out, int length);

// Makes key (1-56 bytes) the scrambling key of the process; false for a length out of range.
bool password_scrambling_set_key(const char* key, int length);

// Length of the scrambled form of n plain bytes.
int scrambled_text_length(const char* text, int n);
// Scrambles n bytes into output; capacity in, length written out. Returns the scrambled length;
// with too small a capacity nothing is written and the length becomes 0.
int scramble_text(const char* text, int n, char* output, int* length);
// Upper bound of the plain length of k scrambled characters: k.
int unscrambled_length_bound(const char* scrambled, int k);
// Turns k scrambled characters back; capacity in, plain length out. False when the padding
// letter claims more blanks than there are bytes.
bool unscramble_text(const char* scrambled, int k, char* output, int* length);

std::string scramble_string(const std::string& text);
std::string unscramble_string(const std::string& scrambled);

// The five-bit text of n bytes (ceiling(8n/5) characters) and its reverse (floor(5k/8) bytes).
void encode_five_bit_text(const unsigned char* bytes, int n, char* text);
void decode_five_bit_text(const char* text, int k, unsigned char* bytes);
