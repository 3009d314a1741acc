// Date and time parts of a date mask; see vhgdtpc.h.
#include "common/ValueHandling/vhgdtpc.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateMaskElement.h"

int32_t vhgtdkc(int32_t tokenCode) {
  switch (tokenCode) {
    case 0: case 1: case 5: return 1;
    case 2: case 3: return 2;
    case 6: case 7: case 8: case 9: case 10: return 4;
    case 11: case 12: return 8;
    case 13: case 14: return 48;
    case 15: case 16: return 16;
    case 17: case 18: return 64;
    case 19: case 20: case 21: case 22: return 128;
    case 23: case 24: return 32;
    default: reportInternalError("VHGTDKC", 1);
  }
}

int32_t vhgdtpc(const DateMaskElement* elements) {
  if (elements == nullptr) reportInternalError("vhgdtpc", 60);
  int32_t parts = 0;
  for (const DateMaskElement* e = elements; e != nullptr; e = e->next) {
    if (e->kind == 2) {
      parts |= vhgtdkc(e->value);
    } else if (e->kind == 3) {
      if (e->value != 128) reportInternalError("vhgdtpc", 79);
      parts |= 128;
    }
  }
  if ((parts & 13) == 13) parts |= 2;
  return parts;
}
