// The single date part of a date mask; see vhiseldt.h.
#include "engine/conversions/vhiseldt.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "common/ValueHandling/vhgdtpc.h"

int32_t vhiseldt(const DateMaskElement* elements) {
  if (elements == nullptr) reportInternalError("modules/vhiseldt", 53);
  int32_t count = 0;
  int32_t parts = 0;
  int32_t previous = 0;  // the part of the previous date/time element
  for (const DateMaskElement* e = elements; e != nullptr; e = e->next) {
    int32_t part;
    if (e->kind == 2) {
      part = vhgtdkc(e->value);
    } else if (e->kind == 3) {
      part = 128;
    } else {
      continue;
    }
    bool joinsHour = (previous == 16 && part == 32) || (previous == 32 && part == 16);
    if (!joinsHour) ++count;
    parts |= part;
    previous = joinsHour ? 0 : part;
  }
  if (count != 1 || parts == 32) return 0;
  return parts;
}
