// Weight tables of the standard collating sequences.
#include "engine/conversions/vhstdsq.h"

#include <array>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/conversions/vhgettbl.h"

namespace {


constexpr int kCodePage500 = 5;  // the translation table of IBM 500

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

// EBCDIC: the code page 500 form of each ASCII byte ('|' weighs 0x6A), 0x3F for the bytes
// 128-254 and 0xFF for 255. Folded, a-z weigh as A-Z.
WeightTable ebcdic(bool folded) {
  const unsigned char* cp500 = vhgettbl(kCodePage500, 0);
  WeightTable t{};
  for (int b = 0; b < 128; ++b) t[b] = cp500[b];
  t['|'] = 0x6A;
  for (int b = 128; b < 255; ++b) t[b] = 0x3F;
  t[255] = 0xFF;
  if (folded) {
    for (int b = 'a'; b <= 'z'; ++b) t[b] = t[b - 32];
  }
  return t;
}

}  // namespace

void vhstdsq(int32_t number, const uint8_t** table, int32_t* width) {
  switch (number) {
    case 1:
      *table = nullptr;
      *width = 0;
      return;
    case 2: {
      static const WeightTable weights = ebcdic(false);
      *table = weights.data();
      *width = 1;
      return;
    }
    case 3:
      *table = foldedAscii().data();
      *width = 1;
      return;
    case 4: {
      static const WeightTable weights = ebcdic(true);
      *table = weights.data();
      *width = 1;
      return;
    }
    case 5:
      // The multinational sequence is a composite of three levels (vh_standard_collation(5)):
      // no one-byte table, four bytes of weight per input byte.
      *table = nullptr;
      *width = 4;
      return;
    default:
      reportInternalError("VHSTDSQ", 1);
  }
}
