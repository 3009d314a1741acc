// Weight tables of the standard collating sequences.
#include "engine/definitions/vhstdsq.h"

#include <array>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"

namespace {

constexpr int kNotBuilt = 1402;  // CALLNOTAPPLICABLE

using WeightTable = std::array<uint8_t, 256>;

// Folded ASCII: a-z weigh as A-Z, the Latin-1 lower-case letters as their capitals.
const WeightTable& foldedAscii() {
  static const WeightTable table = [] {
    WeightTable t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<uint8_t>(b);
    for (int b = 'a'; b <= 'z'; ++b) t[b] = static_cast<uint8_t>(b - 32);
    for (int b = 224; b <= 254; ++b) {
      if (b != 247) t[b] = static_cast<uint8_t>(b - 32);
    }
    return t;
  }();
  return table;
}

}  // namespace

void vhstdsq(int32_t number, const uint8_t** table, int32_t* width) {
  switch (number) {
    case 1:
      *table = nullptr;
      *width = 0;
      return;
    case 3:
      *table = foldedAscii().data();
      *width = 1;
      return;
    case 2:
    case 4:
    case 5:
      // The EBCDIC and multinational weight tables are not built yet.
      vhperr_raise(kNotBuilt, 1024, 0);
    default:
      reportInternalError("VHSTDSQ", 1);
  }
}
