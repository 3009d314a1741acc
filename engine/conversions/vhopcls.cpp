// Classes of engine data types and the initial state of value attributes.
#include "engine/conversions/vhopcls.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"

#include "engine/definitions/ValueAttributes.h"

// Maps data type codes to class bits by a fixed switch and puts value attributes into their
// undefined starting state.
int vhopcls(int32_t dataType) {
  switch (dataType) {
    case 0: return kClassCharacter;
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 18: return kClassDecimal;
    case 8: case 9: case 13: case 14: return kClassInteger;
    case 10: case 11: case 17: return kClassFloat;
    case 16: return kClassEdited;
    case 19: return kClassBit;
    case 15: return kClassDatetime;
    case 20: return kClassNull;
    case 21: return kClassLargeObject;
    case 22: return kClassScientific;
    // Type 12 ends here too, so freshly initialised attributes cannot be classed until another
    // type is set.
    default: reportInternalError("vhopcls", 1);
  }
}

void vh_init_field_attributes(ValueAttributes* attributes) {
  // The clearing must come first, or it would wipe the non-zero defaults below.
  std::memset(static_cast<void*>(attributes), 0, sizeof(ValueAttributes));
  attributes->dataType = 12;
  attributes->digits = -1;
  attributes->decimals = -1;
  attributes->occurrence = 1;
  attributes->constant.constantKind = 12;
  attributes->constant.constantDecimals = -1;
  attributes->encoding = 9;
}
