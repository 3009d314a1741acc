// Masked secrets; see vhsecret.h.
#include "engine/definitions/vhsecret.h"

#include <mutex>
#include <random>

#include "engine/api/vhmem.h"

namespace {

// Masks bytes by XOR with one random pad shared by the whole process, so applying the same pad a
// second time restores them.
constexpr int kPadLength = 64;
unsigned char gPad[kPadLength];
std::once_flag gPadMade;

// Concurrent first callers wait until the pad is filled. It must not change afterwards, or secrets
// masked earlier could no longer be revealed.
const unsigned char* pad() {
  std::call_once(gPadMade, [] {
    std::random_device source;
    for (unsigned char& byte : gPad) byte = static_cast<unsigned char>(source());
  });
  return gPad;
}

}  // namespace

ProtectedSecret* vh_secret_protect(char* text, int32_t length) {
  auto* secret = static_cast<ProtectedSecret*>(vhgtmps(sizeof(ProtectedSecret)));
  if (text == nullptr || length <= 0) return secret;
  const unsigned char* mask = pad();
  secret->masked = static_cast<unsigned char*>(vhgtmps(length));
  secret->length = length;
  // Nothing here reads the text again, so without volatile the compiler could drop the zeroing as
  // dead stores.
  volatile char* wiped = text;
  for (int32_t i = 0; i < length; ++i) {
    secret->masked[i] = static_cast<unsigned char>(text[i]) ^ mask[i % kPadLength];
    wiped[i] = 0;
  }
  return secret;
}

int32_t vh_secret_reveal(const ProtectedSecret* secret, char* out, int32_t capacity) {
  if (secret == nullptr) return 0;
  // Checked before the loop, so a secret that does not fit leaves the output untouched.
  if (secret->length > capacity) return -1;
  const unsigned char* mask = pad();
  for (int32_t i = 0; i < secret->length; ++i) {
    out[i] = static_cast<char>(secret->masked[i] ^ mask[i % kPadLength]);
  }
  return secret->length;
}
