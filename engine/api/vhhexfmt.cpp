// Hexadecimal forms of bytes in messages.
#include "engine/api/vhhexfmt.h"

#include "engine/api/vhmem.h"

void vhhex_literal_text(const void* bytes, int length, char** text, int* textLength) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const int n = length > 0 ? length : 0;
  auto* out = static_cast<char*>(vhgtmef(2 * static_cast<std::int64_t>(n) + 3));
  // Read as unsigned so the shift below gives 0..15; a negative char would index before the digit
  // table.
  const auto* in = static_cast<const unsigned char*>(bytes);
  out[0] = 'X';
  out[1] = '\'';
  for (int i = 0; i < n; ++i) {
    // High half first: byte 0x4F at i = 1 puts '4' in out[4] and 'F' in out[5].
    out[2 + 2 * i] = kDigits[in[i] >> 4];
    out[3 + 2 * i] = kDigits[in[i] & 15];
  }
  out[2 + 2 * n] = '\'';
  *text = out;
  *textLength = 2 * n + 3;
}

void vhhex_dump_size(const void* data, int length, char** buffer, int* size, int* hex) {
  const int n = length > 0 ? length : 0;
  const auto* in = static_cast<const unsigned char*>(data);
  int printable = 1;
  // Stops at the first unprintable byte; an empty record stays printable and needs 0 bytes.
  for (int i = 0; i < n && printable; ++i) printable = in[i] >= 32 && in[i] <= 126;
  // The division rounds up: 25 bytes give 48 / 24 = 2 lines, so 158.
  const int needed = printable ? n : (n + 23) / 24 * 79;
  *hex = printable ? 0 : 1;
  if (*size < needed) *buffer = static_cast<char*>(vhgtmef(needed));
  *size = needed;
}
