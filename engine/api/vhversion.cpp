// The library's version text and the banner line.
#include "engine/api/vhversion.h"

#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhwarn.h"

namespace {

constexpr char kVersion[] = "6.3";
constexpr char kVersionText[] = "6.3            ";  // 15 characters
constexpr char kPlatform[] = "Linux 2.4 x86_64 64-bit";
constexpr char kReleaseYear[] = "2026";

// 15 characters and the NUL: vhversion_text copies the whole array and reports 15, so its buffer
// needs at least 16 bytes.
static_assert(sizeof kVersionText == 16);

}  // namespace

void vhversion_text(char* buffer, int* length) {
  std::memcpy(buffer, kVersionText, sizeof kVersionText);
  *length = 15;
}

void vhbanner() {
  RuntimeServices& rt = vhctx()->runtime;
  if (rt.bannerWritten) return;
  // Set before printing, so a further call during the output does not write the banner again.
  rt.bannerWritten = 1;
  // The lengths 3 and 4 are written out by hand and must follow any change to kVersion or
  // kReleaseYear.
  vhperr_print_info(1502, nullptr, 3, kInsertText, kVersion, 3, kInsertText, kPlatform,
                    static_cast<int>(sizeof kPlatform - 1), kInsertText, kReleaseYear, 4);
}
