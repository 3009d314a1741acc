// The printable form of a numeric report field; see vhprtfld.h.
#include "engine/definitions/vhprtfld.h"

#include "engine/definitions/vhckmsg.h"
#include "engine/conversions/vhdtypes.h"

namespace {

constexpr int kMsgMissingMask = 670;  // MISSINGMASK
constexpr int32_t kPrintableType = 16;  // edited numeric

}  // namespace

int vh_printable_numeric_field(int32_t* dataType, int32_t* length, int32_t scale,
                               const TextPosition* location) {
  switch (*dataType) {
    // vhscllen needs the old type, so the length is converted before *dataType is overwritten with
    // 16.
    case 6:
    case 8:
    case 9:
      *length = vhscllen(*dataType, *length, scale, kPrintableType);
      *dataType = kPrintableType;
      return 1;
    case 10:
    case 11:
    case 17:
    case 22:
      // Type and length are left untouched here, so after -1 the caller still holds the original
      // field description.
      vhck_report(kMsgMissingMask, 32, location);
      return -1;
    default:
      return 0;
  }
}
