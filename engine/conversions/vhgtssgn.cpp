// Sign classification; see vhgtssgn.h.
#include "engine/conversions/vhgtssgn.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"

namespace {

// The four-bit sign table: '+', '-' or 0 (no sign) by half-byte.
char fourBitSign(int halfByte) {
  switch (halfByte) {
    case 0xA: case 0xC: case 0xE: case 0xF: return '+';
    case 0xB: case 0xD: return '-';
    default: return 0;
  }
}

}  // namespace

// The half-byte is stored before the level is looked at, so a rejected one comes back as it was.
// Level 3 rejects the minus signs too: 0xD gives '-' at level 2 but returns 0 at level 3.
int vhMVSDecimalFourBitSign(int level, int halfByte, char* sign) {
  *sign = static_cast<char>(halfByte);
  const char meaning = fourBitSign(halfByte);
  if (level == 2) {
    if (meaning == 0) return 0;
    *sign = meaning;
    return 1;
  }
  if (level == 3) {
    if (meaning != '+') return 0;
    *sign = '+';
    return 1;
  }
  reportInternalError("vhMVSDecimalFourBitSign", __LINE__);
}

int vhgtssgn(int signValue, int signWidth, int level) {
  if (signWidth == 4) {
    // Level 1 bypasses the four-bit table: 0xF is invalid here, although levels 2 and 3 take it as
    // plus.
    if (level == 1) return signValue == 0xD ? 0 : signValue == 0xC ? 1 : 2;
    char sign = 0;
    if (vhMVSDecimalFourBitSign(level, signValue, &sign) == 0) return 2;
    if (sign == '+') return 1;
    if (sign == '-') return 0;
    reportInternalError("vhgtssgn", __LINE__);
  }
  if (signWidth == 8) {
    if (signValue == '+') return 1;
    if (signValue == '-') return 0;
    if (signValue == ' ') return level == 2 ? 1 : 2;
    // Only bytes other than '+', '-' and blank get here: a '5' is positive at levels 3 and 4,
    // invalid at 1 and 2.
    return level == 3 || level == 4 ? 1 : 2;
  }
  vhinterr("vhgtssgn", 3);
}
