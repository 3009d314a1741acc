// Type classes of engine data types.
#include "engine/definitions/vhdtclas.h"

#include "engine/api/vherrframe.h"

// Maps a data type code to its type class; codes from 0 to 22 without a case of their own are
// numeric, others an internal error.
int vhdtclas(int32_t dataType) {
  switch (dataType) {
    case 0: return kTypeClassCharacter;
    case 15: return kTypeClassDatetime;
    case 19: return kTypeClassBit;
    case 12: case 20: return kTypeClassUndefined;
    case 21: return kTypeClassLargeObject;
    default:
      if (dataType < 0 || dataType > 22) vhinterr("VHDTCLAS", 1);
      return kTypeClassNumeric;
  }
}
