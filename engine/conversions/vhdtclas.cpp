// Type classes of engine data types; see vhdtclas.h.
#include "engine/conversions/vhdtclas.h"

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhdtypes.h"

// Maps a type code to its class. The range test comes first because the default branch takes each
// unlisted code as numeric; a new code below kEngineTypeCount is therefore numeric until it gets a
// case.
int vhdtclas(int32_t dataType) {
  if (dataType < 0 || dataType >= kEngineTypeCount) vhinterr("VHDTCLAS", 1);
  switch (dataType) {
    case kTypeCharacter: return kTypeClassCharacter;
    case kTypeDatetime: return kTypeClassDatetime;
    case kTypeBit: return kTypeClassBit;
    case kTypeUndefined: case kTypeNull: return kTypeClassUndefined;
    case kTypeLargeObject: return kTypeClassLargeObject;
    default: return kTypeClassNumeric;  // 1-11, 13, 14, 16, 17, 18, 22
  }
}
