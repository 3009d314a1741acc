// Start positions of structured layouts; see vhdfldpos.h.
#include "engine/conversions/vhdfldpos.h"

#include <algorithm>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"

namespace {

// Walks a flat list of layout fields tagged with levels and derives positions, field numbers or
// parent links. vhdfldpn and vhdfldns call themselves for a deeper field and resume at the field
// the call returns. Members start where their group starts and do not move the outer position; the
// group's own size does. Each field visited needs a position part, since its level is read without
// a test.
FieldDefinition* nextOf(FieldDefinition* field) { return field->layout.nextLayoutField; }
int32_t levelOf(const FieldDefinition* field) { return field->layout.positionPart->level; }

}  // namespace

FieldDefinition* vhdfldpn(FieldDefinition* first, int32_t level, int32_t byte, int32_t bit) {
  int32_t b = byte;
  int32_t c = bit;
  int64_t d = 0;  // bits taken by the previous element at this level
  FieldDefinition* field = first;
  while (field != nullptr) {
    const int32_t fieldLevel = levelOf(field);
    if (fieldLevel < level) return field;
    if (fieldLevel > level + 1) vhinterr("VHDFLDPN", 1);
    if (fieldLevel == level + 1) {
      // Members of the group just placed: they start where the group starts.
      field = vhdfldpn(field, level + 1, b, c);
      continue;
    }
    PositionPart* part = field->layout.positionPart;
    // Moves past the previous element. After 12 bits from byte 1, bit 1, b is 2 and h is 4: a bit
    // field starts at bit 5 of byte 2, a byte field at byte 3.
    b += static_cast<int32_t>((c + d - 1) / 8);
    const int32_t h = static_cast<int32_t>((c + d - 1) % 8);
    if (part->subKind == 1) {
      if (h > 0) ++b;
      c = 1;
      part->positional.startPosition = b;
      // The size is kept in bits, in 64-bit arithmetic; an occurrence count of 0 counts as one.
      d = static_cast<int64_t>(std::max(part->positional.occurrenceCount, 1)) *
          part->positional.length * 8;
    } else if (part->subKind == 0) {
      c = h + 1;
      part->bit.bytePosition = b;
      part->bit.bitLocation = c;
      d = static_cast<int64_t>(part->bit.bitCount) * std::max(part->bit.occurrenceCount, 1);
    } else {
      vhinterr("VHDFLDPN", 2);
    }
    field = nextOf(field);
  }
  return nullptr;
}

FieldDefinition* vhdfldns(FieldDefinition* first, int32_t level, int32_t start) {
  int32_t number = start;
  int32_t groupStart = start;
  FieldDefinition* field = first;
  while (field != nullptr) {
    const int32_t fieldLevel = levelOf(field);
    if (fieldLevel < level) return field;
    if (fieldLevel > level + 1) vhinterr("VHDFLDNS", 1);
    if (fieldLevel == level + 1) {
      field = vhdfldns(field, level + 1, groupStart);
      continue;
    }
    auto& d = field->layout.positionPart->delimited;
    // Saved before the number advances, for the members that may follow. With number 3, two fields
    // and three occurrences, the field spans 3 to 4, its members start at 3 and the next field at
    // 9.
    groupStart = number;
    d.startField = number;
    d.endField = d.fieldCount == 0 ? 0 : number + d.fieldCount - 1;
    number += std::max(d.occurrenceCount, 1) * d.fieldCount;
    field = nextOf(field);
  }
  return nullptr;
}

void vh_link_layout_parents(FieldDefinition* first) {
  // The last field seen at each level: a field one level deeper than it is its member.
  std::vector<FieldDefinition*> lastAt;
  for (FieldDefinition* field = first; field != nullptr; field = nextOf(field)) {
    const int32_t level = levelOf(field);
    if (level < 1) break;
    if (static_cast<size_t>(level) > lastAt.size() + 1) vhinterr("VHDFLDPR", 1);
    // Dropping the deeper entries keeps a later member from being linked to a group that has
    // ended: in levels 1, 2, 1, 2 the last field gets the second level 1 field as parent.
    lastAt.resize(static_cast<size_t>(level));
    field->layout.parent = level > 1 ? lastAt[static_cast<size_t>(level) - 2] : nullptr;
    lastAt[static_cast<size_t>(level) - 1] = field;
  }
}
