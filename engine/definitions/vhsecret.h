// Secrets of a task (passwords and key set names of connections) kept masked in memory: the
// clear text is never stored in a definition record, so neither a dump of the records nor a
// message built from them shows it. The mask is a random pad made once per process.
#pragma once

#include <cstdint>

struct ProtectedSecret {
  int32_t length;
  unsigned char* masked;  // permanent area; none when the length is 0
};

// Masks `length` bytes of `text` into a new secret (permanent area) and wipes `text`, which the
// caller owns and no longer needs.
ProtectedSecret* vh_secret_protect(char* text, int32_t length);

// Writes the clear text into `out` (capacity bytes) for the moment it is needed; returns the
// length, or -1 when it does not fit. The caller wipes `out` after use.
int32_t vh_secret_reveal(const ProtectedSecret* secret, char* out, int32_t capacity);
