// Retyping of key parts for the records of one memory load: a part that lies wholly within the
// shortest record compares its bytes directly, one that may run past a record's end compares up
// to the end with the pad rule.
#include "engine/sort/vhkeyfit.h"

#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhmpptype.h"

void vh_key_parts_fit_records(int32_t shortestRecord, KeyCompareContext* context) {
  if (vh_get_mpp_type() != 0) return;
  KeyDescList* keys = context->keys;
  const int32_t userParts = keys->partCount - keys->hiddenPartCount;
  for (int32_t i = 0; i < userParts; ++i) {
    KeyPart& part = keys->parts[i];
    // Part offsets count from the key address, which is the record's data address.
    const int64_t end = static_cast<int64_t>(part.offset) + part.length;
    const bool fits = shortestRecord >= end;
    if (part.kind == kKeyBytes || part.kind == kKeyBytesToEnd) {
      part.kind = fits ? kKeyBytes : kKeyBytesToEnd;
    } else if (part.kind == kKeyRoutineToEnd && fits) {
      part.kind = kKeyRoutineFixed;
    }
  }
}
