// The key compare code of a data type; see vhiktyp.h.
#include "engine/definitions/vhiktyp.h"

#include "engine/api/vherrframe.h"

namespace {

// Maps a data type and length to a compare code; types 8 and 9 add the length's index, 0 for 1
// byte up to 4 for 16, to a base of 2 or 7.
int lengthIndex(int32_t length) {
  switch (length) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    default: vhinterr("VHIKTYP", 2);
  }
}

}  // namespace

int16_t vhiktyp(uint32_t dataType, int32_t length) {
  switch (dataType) {
    case 0:
    case 1:
    case 20:
      return 0;
    case 6:
      return 1;
    case 8:
      return static_cast<int16_t>(2 + lengthIndex(length));
    case 9:
      return static_cast<int16_t>(7 + lengthIndex(length));
    case 10:
      // Any length from 1 to 4 shares code 12, so a length of 3 passes here although lengthIndex
      // would refuse it.
      if (length > 0 && length <= 4) return 12;
      if (length == 8) return 14;
      if (length == 16) return 15;
      vhinterr("VHIKTYP", 3);
    case 11:
      return 13;
    case 19:
      return 25;
    default:
      vhinterr("VHIKTYP", 1);
  }
}
