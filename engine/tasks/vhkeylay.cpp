// The layout of a key's fixed part; see vhkeylay.h.
#include "engine/tasks/vhkeylay.h"

#include <cstring>

#include "engine/definitions/vhkeydsc.h"

namespace {

bool isVariable(uint32_t kind) {
  return kind == kKeyPartVariable || kind == kKeyPartVariableNumberText ||
         kind == kKeyPartVariableCollated;
}

bool isCopied(uint32_t kind) {
  switch (kind) {
    case kKeyPartThroughDescriptor:
    case kKeyPartConverted:
    case kKeyPartCollated:
    case kKeyPartInputNumber:
    case kKeyPartSequenceNumber:
    case kKeyPartInRecordWithSlot:
    case kKeyPartReferenced:
    case kKeyPartReferencedWithLength:
      return true;
    default:
      return false;
  }
}

}  // namespace

void vh_layout_key_parts(KeyNode* list, int32_t groups, KeyLayout* layout) {
  std::memset(layout, 0, sizeof *layout);
  int32_t nullParts = 0;
  for (KeyNode* part = list; part != nullptr; part = part->next) {
    // Counted before the kind is looked at, so variable parts and parts that get no slot are
    // included.
    if (part->nullKind == 2) ++nullParts;
    if (isVariable(part->kind)) {
      // The position counts from the start of the variable slots, not of the key: the third
      // variable part gets 16.
      part->position = layout->variableSlots * 8;
      ++layout->variableSlots;
      layout->variableMaximum += part->kind == kKeyPartVariable ? part->dataLength + 1
                                                                 : part->keyLength;
      continue;
    }
    if (!isCopied(part->kind)) continue;
    // A slot length already set is taken as it stands, so a second pass over the list keeps the
    // padding worked out by the first.
    if (part->slotLength == -1) {
      const int32_t n = part->keyLength;
      if (n <= 1) {
        part->slotLength = n;
      } else if (n == 2 || n == 4 || n == 8 || n == 16) {
        // The padding in front belongs to the slot: after 5 bytes, a 4-byte key starts at 8 and
        // its slot is 7 long, ending at 12.
        const int32_t start = (layout->slotLength + n - 1) / n * n;
        part->slotLength = start - layout->slotLength + n;
      } else {
        part->slotLength = n;
      }
    }
    layout->slotLength += part->slotLength;
  }
  // Three such parts give 4 bytes, none give 0.
  layout->nullStateLength = (nullParts + 1) & ~1;
  if (groups > 1) layout->groupArea = 4;
}
