// Byte-order hooks of the token layout. The flags start undecided (-1); the first 8-byte field
// decides them (0: host order), and nothing else writes them, so no hook ever reverses a value.
// Every deciding thread stores the same 0, so the flags need no lock.
#include "bridge/runtime/ms_toks.h"

#include <algorithm>
#include <cstring>

short tk_big_flag = -1;

namespace {
int stream_big_flag = -1;

void reverse8(void* value) {
  auto* bytes = static_cast<unsigned char*>(value);
  std::reverse(bytes, bytes + 8);
}
}  // namespace

int tk_assign_big_flag(void) {
  tk_big_flag = 0;
  return 0;
}

int tk_assign_big_flag2(void) {
  stream_big_flag = 0;
  return 0;
}

int TOK_swap_double(void* value) {
  if (tk_big_flag == -1) tk_assign_big_flag();
  if (tk_big_flag != 0) reverse8(value);
  return 0;
}

int TOK_swap_vlong(void* value) {
  if (tk_big_flag == -1) tk_assign_big_flag();
  if (tk_big_flag != 0) reverse8(value);
  return 0;
}

int TOK_swap_jlong(long long* value) {
  if (stream_big_flag == -1) tk_assign_big_flag2();
  if (stream_big_flag != 0) reverse8(value);
  return 0;
}

int TOK_bigendian_short(char* text) {
  unsigned short v;
  std::memcpy(&v, text, 2);
  text[0] = static_cast<char>(v >> 8);
  text[1] = static_cast<char>(v & 0xFF);
  return 0;
}
