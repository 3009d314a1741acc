// Subscripted references to the fields of structured record layouts; see vhsubfld.h.
//
// Layout positions are absolute: a group's members start where its first occurrence starts
// (vhdfldpn, vhdfldns). So the place of an occurrence is the field's own place plus, for each
// repeated level, the distance of the chosen occurrence from the first, in the field's own unit
// (bytes, field numbers or bits).
#include "engine/records/vhsubfld.h"

#include <algorithm>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"

namespace {

constexpr int32_t kBitPart = 0;
constexpr int32_t kPositionalPart = 1;
constexpr int32_t kDelimitedPart = 2;

int32_t occurrencesOf(const PositionPart* part) {
  switch (part->subKind) {
    case kPositionalPart: return part->positional.occurrenceCount;
    case kDelimitedPart: return part->delimited.occurrenceCount;
    default: return part->bit.occurrenceCount;
  }
}

// The distance between two occurrences of a level, in the unit of the referenced field's kind:
// field numbers for delimited layouts, bits for bit fields, bytes for positional fields.
int64_t strideOf(const PositionPart* level, int32_t unitKind) {
  if (unitKind == kDelimitedPart) {
    return level->subKind == kDelimitedPart ? level->delimited.fieldCount : 0;
  }
  int64_t bits = 0;
  if (level->subKind == kPositionalPart) {
    bits = 8LL * (static_cast<int64_t>(level->positional.length) +
                  level->positional.occurrenceSlack);
  } else if (level->subKind == kBitPart) {
    bits = level->bit.bitCount;
  }
  return unitKind == kBitPart ? bits : bits / 8;
}

}  // namespace

FieldDefinition* vh_resolve_subscripted_field(FieldDefinition* field, const int32_t* subscripts,
                                              int32_t count, int32_t* status) {
  if (field == nullptr || status == nullptr || field->kind != 2 ||
      field->layout.positionPart == nullptr || (count > 0 && subscripts == nullptr)) {
    vhinterr("VHSUBFLD", 1);
  }
  const PositionPart* own = field->layout.positionPart;
  const int32_t unit = own->subKind;
  if (unit != kBitPart && unit != kPositionalPart && unit != kDelimitedPart) {
    vhinterr("VHSUBFLD", 2);
  }
  // The levels, outermost first.
  std::vector<const FieldDefinition*> levels;
  for (const FieldDefinition* f = field; f != nullptr; f = f->layout.parent) levels.push_back(f);
  std::reverse(levels.begin(), levels.end());

  int32_t next = 0;         // the next subscript to take
  int64_t distance = 0;     // from the first occurrence, in the field's unit
  int32_t wholeArray = 0;   // the field's own occurrences when no subscript chose one
  bool repeated = false;
  for (const FieldDefinition* level : levels) {
    const PositionPart* part = level->layout.positionPart;
    const int32_t occurrences = occurrencesOf(part);
    if (occurrences <= 1) continue;
    repeated = true;
    const int32_t subscript = next < count ? subscripts[next] : 0;
    if (next < count) ++next;
    if (subscript == 0) {
      if (level != field) {
        *status = kMsgTooFewSubscripts;
        return nullptr;
      }
      wholeArray = occurrences;
      continue;
    }
    if (subscript > occurrences || subscript < 0) {
      *status = kMsgSubscriptTooLarge;
      return nullptr;
    }
    distance += static_cast<int64_t>(subscript - 1) * strideOf(part, unit);
  }
  if (next < count) {
    *status = kMsgTooManySubscripts;
    return nullptr;
  }
  *status = 0;
  if (!repeated && count == 0) return field;

  auto* resolved = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
  *resolved = *field;
  auto* part = static_cast<PositionPart*>(vhgtmps(sizeof(PositionPart)));
  *part = *own;
  resolved->layout.positionPart = part;
  const int32_t times = wholeArray > 0 ? wholeArray : 1;
  switch (unit) {
    case kPositionalPart: {
      auto& p = part->positional;
      p.startPosition += static_cast<int32_t>(distance);
      p.length *= times;
      p.occurrenceCount = 0;
      p.dimension = nullptr;
      break;
    }
    case kDelimitedPart: {
      auto& d = part->delimited;
      d.startField += static_cast<int32_t>(distance);
      d.fieldCount *= times;
      d.endField = d.fieldCount == 0 ? 0 : d.startField + d.fieldCount - 1;
      d.occurrenceCount = 0;
      d.dimension = nullptr;
      break;
    }
    default: {
      auto& b = part->bit;
      // Byte and bit positions count from 1: carry the bits into whole bytes.
      const int64_t bit = 8LL * (b.bytePosition - 1) + (b.bitLocation - 1) + distance;
      b.bytePosition = static_cast<int32_t>(bit / 8 + 1);
      b.bitLocation = static_cast<int32_t>(bit % 8 + 1);
      b.bitCount *= times;
      b.occurrenceCount = 0;
      break;
    }
  }
  return resolved;
}
