// Keys built into an area before the record; see vhkeyarea.h.
#include "engine/sort/vhkeyarea.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/fields/vhdelimfld.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhsrtcore.h"

KeyAreaPlan* vh_plan_key_area(KeyCompareContext* context, int variable) {
  if (context == nullptr || context->keys == nullptr) return nullptr;
  KeyDescList* keys = context->keys;
  const int32_t userParts = keys->partCount - keys->hiddenPartCount;
  int32_t located = 0;
  for (int32_t i = 0; i < userParts; ++i) {
    const KeyPart& part = keys->parts[i];
    if (vh_located_key_routine(part.routine, part.parameter) != nullptr) ++located;
  }
  if (located == 0) return nullptr;
  auto* plan = static_cast<KeyAreaPlan*>(vhgtmef(sizeof(KeyAreaPlan)));
  *plan = KeyAreaPlan{};
  plan->slots = static_cast<KeyAreaSlot*>(vhgtmef(sizeof(KeyAreaSlot) * located));
  plan->length = located * kKeyAreaSlotBytes;
  plan->valueShift = context->lengthPrefixDistance - context->lengthAdjustment;
  const int32_t lengthWord = variable != 0 ? 2 : 0;
  // The area ends where the length word (or the data) begins.
  const int32_t areaOffset = -(plan->length + lengthWord);
  for (int32_t i = 0; i < userParts; ++i) {
    KeyPart& part = keys->parts[i];
    const KeyCompareRoutine routine = vh_located_key_routine(part.routine, part.parameter);
    if (routine == nullptr) continue;
    KeyAreaSlot& slot = plan->slots[plan->slotCount];
    slot.locator = part.parameter;
    slot.slot = plan->slotCount * kKeyAreaSlotBytes;
    ++plan->slotCount;
    part.kind = kKeyRoutine32;
    part.offset = areaOffset + slot.slot;
    part.length = 0;
    part.routine = routine;
  }
  // The hidden sequence part leads the stored record.
  for (int32_t i = userParts; i < keys->partCount; ++i) {
    KeyPart& part = keys->parts[i];
    if (part.kind == kKeyBytes && part.length == kSequenceBytes &&
        part.offset == -(kSequenceBytes + lengthWord))
      part.offset = -(kSequenceBytes + plan->length + lengthWord);
  }
  return plan;
}

void vh_build_key_area(const KeyAreaPlan* plan, unsigned char* area, const unsigned char* data,
                       int32_t length) {
  for (int32_t i = 0; i < plan->slotCount; ++i) {
    const KeyAreaSlot& slot = plan->slots[i];
    int32_t pair[2];
    vh_delimited_key_span(slot.locator, data, length, &pair[0], &pair[1]);
    pair[0] += plan->valueShift;
    std::memcpy(area + slot.slot, pair, sizeof pair);
  }
}
