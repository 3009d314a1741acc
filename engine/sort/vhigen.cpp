// The key comparison set-up of a run; see vhigen.h.
//
// Least form until the key-generation context is built: the invocation's comparison context is
// made from the key layout, the located kinds get the part lengths the comparisons expect, and
// any kind the comparisons do not know is refused.
#include "engine/sort/vhigen.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhkeycmp.h"

void vhigen(KeyDescList* keys, int32_t recordLength, int32_t) {
  if (keys == nullptr) vh_raise_not_built("not built: sorts without a key description");
  for (int i = 0; i < keys->partCount; ++i) {
    KeyPart& part = keys->parts[i];
    switch (part.kind) {
      case kKeyLocated16:
      case kKeyRoutine16:
        part.length = -1;
        break;
      case kKeyLengthFirst16:
        part.length = 0;
        break;
      case kKeyBytes: case kKeyPacked: case kKeySignedByte: case kKeyUnsignedByte:
      case kKeyBytesToEnd: case kKeyRoutineToEnd: case kKeyLocated32: case kKeyRoutine32:
      case kKeyLengthFirst32: case kKeyBits: case kKeyRoutineFixed:
        break;
      default:
        reportInternalError("VHIGEN", 1);
    }
  }
  auto* context = static_cast<KeyCompareContext*>(vhgtmef(sizeof(KeyCompareContext)));
  std::memset(context, 0, sizeof *context);
  context->keys = keys;
  context->fixedLength = recordLength;
  // Variable records carry their length in the two bytes before the data.
  context->lengthPrefixDistance = recordLength == 0 ? 2 : 0;
  context->lengthAdjustment = recordLength == 0 ? 2 : 0;
  vhctx()->keyCompareContext = context;
}

KeyDescList* vhigen_key_set() {
  const KeyCompareContext* context = vhctx()->keyCompareContext;
  return context != nullptr ? context->keys : nullptr;
}
