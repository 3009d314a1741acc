// The date-format check; see vhckdtfm.h.
//
// The engine reads and writes every date and time part of the mask language; a mask it cannot
// use is one that names the same part twice (two years, two months, two fractions, ...), since
// the value of that part would be ambiguous.
#include "engine/definitions/vhckdtfm.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateMaskElement.h"

namespace {

// The date/time part a keyword code gives (0 day, 1 day name, 2 month, 3 year, 4 hour, 5 minute,
// 6 second, 7 fraction, 8 AM/PM marker); -1 for an unknown code.
int partOf(int kind, int code) {
  if (kind == 3) return 7;
  switch (code) {
    case 0: case 1: case 5: return 0;
    case 2: case 3: return 1;
    case 6: case 7: case 8: case 9: case 10: return 2;
    case 11: case 12: return 3;
    case 13: case 14: case 15: case 16: return 4;
    case 17: case 18: return 5;
    case 19: case 20: return 6;
    case 21: case 22: return 7;
    case 23: case 24: return 8;
    default: return -1;
  }
}

}  // namespace

int vhckdtfm(const DateMaskElement* elements) {
  if (elements == nullptr) reportInternalError("vhckdtfm", 59);
  unsigned seen = 0;
  for (const DateMaskElement* e = elements; e != nullptr; e = e->next) {
    if (e->kind == 1) continue;
    const int part = partOf(e->kind, e->value);
    if (part < 0) return 0;
    if ((seen & (1u << part)) != 0) return 0;
    seen |= 1u << part;
  }
  return 1;
}
