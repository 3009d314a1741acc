// Padding of output fields; see Padding.h.
#include "engine/layouts/Padding.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/records/vhoutfmt.h"

namespace {

// Turns a pad character into the bytes of a target encoding and hands fill requests on to
// padding_fill. An ASCII target needs no conversion and so gets no pattern.
constexpr int32_t kPaddingEncodingAscii = 8;
constexpr int32_t kPaddingEncodingDefaultAscii = 9;

}  // namespace

void padding_character_in_encoding(char pad, int32_t encoding, const char** bytes,
                                   int32_t* length) {
  *bytes = nullptr;
  *length = 0;
  if (encoding == kPaddingEncodingDefaultAscii) reportInternalError("Padding", 58);
  if (encoding == kPaddingEncodingAscii) return;
  const auto byte = static_cast<unsigned char>(pad);
  int converted = 0;
  unsigned char* made =
      vhfileencodingspec_convert(&byte, 1, kPaddingEncodingAscii, encoding, &converted);
  // Both outputs were cleared on entry, so a conversion that yields nothing answers null and 0,
  // the same as an ASCII target does.
  if (made == nullptr || converted <= 0) return;
  *bytes = reinterpret_cast<const char*>(made);
  *length = converted;
}

void padding_fill_with(uint8_t fill, const char* pattern, int32_t patternLength, char* buffer,
                       int64_t length) {
  padding_fill(buffer, length, pattern, patternLength, fill);
}
