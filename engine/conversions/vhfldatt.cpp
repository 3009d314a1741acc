// Field attributes; see vhfldatt.h.
#include "engine/conversions/vhfldatt.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vhlocale.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtpair.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/conversions/vhedate.h"
#include "engine/language/vhdte.h"

namespace {

// Encoding ids of the combination table: 0 UTF-8, 1-3 UTF-16 (plain, BE, LE), 4-6 UTF-32, 7
// locale, 8 ASCII, 9 default, 10 EBCDIC, 11-20 EBCDIC code pages.
int32_t encodingId(const FieldEncodingDescriptor* d) {
  if (d == nullptr) return 9;
  // Codes 3 to 12 shift to ids 11 to 20 (code 5 gives 13); a missing descriptor or an unknown code
  // counts as default. UTF-16 and UTF-32 come out as the plain ids 1 and 4, so the byte order is
  // not part of the id.
  switch (d->code) {
    case 0: return 9;
    case 1: return 8;
    case 2: return 10;
    case 13: return 0;
    case 14: return 1;
    case 15: return 4;
    case 16: return 7;
    default: return d->code >= 3 && d->code <= 12 ? d->code + 8 : 9;
  }
}

int32_t charsetCode(int32_t id) {
  // The way back from encodingId, but several ids share a code: 1 to 3 all give 14 and 4 to 6 all
  // give 15. Byte order is lost here and has to be set on the descriptor separately.
  switch (id) {
    case 0: return 13;
    case 1: case 2: case 3: return 14;
    case 4: case 5: case 6: return 15;
    case 7: return 16;
    case 8: return 1;
    case 9: return 0;
    case 10: return 2;
    default: return id - 8;
  }
}

// The combined encoding of two character values (the table of the field attributes).
int32_t combinedEncoding(int32_t i, int32_t j) {
  // Entries are encoding ids, not charset codes. Row and column 9 hold 9 throughout, so a default
  // operand makes the result default; UTF-8 with plain UTF-16 (0, 1) gives 2, which charsetCode
  // turns into 14.
  static const int8_t table[11][12] = {
      // 0  1  2  3  4  5  6  7  8  9  10 11+
      {0, 2, 2, 3, 5, 5, 6, 0, 0, 9, 0, 0},   // 0
      {2, 2, 2, 2, 5, 5, 5, 2, 2, 9, 2, 2},   // 1, 2
      {3, 2, 2, 3, 5, 5, 6, 3, 3, 9, 3, 3},   // 3
      {5, 5, 5, 5, 5, 5, 5, 5, 5, 9, 5, 5},   // 4, 5
      {6, 5, 5, 6, 5, 5, 6, 6, 6, 9, 6, 6},   // 6
      {0, 2, 2, 3, 5, 5, 6, 7, 7, 9, 7, 7},   // 7
      {0, 2, 2, 3, 5, 5, 6, 7, 8, 9, 8, 8},   // 8
      {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},   // 9
      {0, 2, 2, 3, 5, 5, 6, 7, 8, 9, 10, 10}, // 10
      {0, 2, 2, 3, 5, 5, 6, 7, 8, 9, 10, -1}, // 11-20 (k with k stays k)
  };
  // Maps an id to its table row, since ids that behave alike share one. Both ids must lie in 0 to
  // 20, which encodingId guarantees.
  static const int8_t row[21] = {0, 1, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  const int32_t column = j >= 11 ? 11 : j;
  const int8_t r = table[row[i]][column];
  // The mark -1 stands for two code pages: 12 with 12 stays 12, while 12 with 13 falls back to
  // general EBCDIC, 10.
  if (r == -1) return i == j ? i : 10;
  return r;
}

}  // namespace

// What the caller gets depends on the type: a new descriptor for text, the first operand's own
// pointer for types 8 and 9, a new node for datetimes, and null for the decimal types listed,
// where null is a normal answer and not a failure.
void* vhcombfg(int32_t dataType, const void* first, const void* second) {
  switch (dataType) {
    case 0: {
      // One missing side is allowed: it counts as default, and the result is then default as well.
      if (first == nullptr && second == nullptr) reportInternalError("vhcombfg", 311);
      const auto* a = static_cast<const FieldEncodingDescriptor*>(first);
      const auto* b = static_cast<const FieldEncodingDescriptor*>(second);
      auto* d = static_cast<FieldEncodingDescriptor*>(vhgtmef(sizeof(FieldEncodingDescriptor)));
      // Clearing the descriptor leaves characterByteOrder false, which is what remains unless both
      // operands agree in code and byte order.
      std::memset(d, 0, sizeof *d);
      d->code = charsetCode(combinedEncoding(encodingId(a), encodingId(b)));
      // Two texts of two- or four-byte characters of one byte order are joined in that order
      // (two UTF-16LE texts in UTF-16LE), as either holds its characters.
      if (a != nullptr && b != nullptr && a->code == b->code && d->code == a->code &&
          (a->code == 14 || a->code == 15) && a->characterByteOrder == b->characterByteOrder)
        d->characterByteOrder = a->characterByteOrder;
      return d;
    }
    case 8:
    case 9: {
      const auto* a = static_cast<const FieldEncodingDescriptor*>(first);
      const auto* b = static_cast<const FieldEncodingDescriptor*>(second);
      // Both sides may carry code 0 or 1 alone. The second is just checked; the first is handed
      // back uncopied, possibly null, so changing the result would change the operand.
      if (a != nullptr && a->code != 1 && a->code != 0) vhinterr("VHCOMBFG", 2);
      if (b != nullptr && b->code != 1 && b->code != 0) vhinterr("VHCOMBFG", 1);
      return const_cast<void*>(first);
    }
    case 15: {
      // Datetime settings are date-format nodes; the combination gets a node of its own over
      // the combined mask, with the longer of the two fractions.
      const auto* a = static_cast<const DateFormatNode*>(first);
      const auto* b = static_cast<const DateFormatNode*>(second);
      DateMaskElement* mask =
          vhcmbdtf(vh_datetime_format_elements(a), vh_datetime_format_elements(b));
      // No combined mask means no combined format. Past this point both operands must exist,
      // because their fraction words are compared: 3 and 6 give 6.
      if (mask == nullptr) return nullptr;
      auto* record = static_cast<DateMaskRecord*>(vhgtmef(sizeof(DateMaskRecord)));
      record->maskType = -1;
      record->elements = mask;
      auto* node = static_cast<DateFormatNode*>(vhgtmef(sizeof(DateFormatNode)));
      *node = DateFormatNode{record, {a->words[0] > b->words[0] ? a->words[0] : b->words[0], 0}};
      return node;
    }
    case 21: vh_raise_not_built("not built: in-memory large objects");
    case 1: case 2: case 3: case 4: case 5: case 7: case 16: case 18: case 22:
      return nullptr;
    default:
      vhinterr("VHCOMBFG", 3);
  }
}

int32_t vhcvdtl(int32_t sourceType, const void*, int32_t sourceLength, int32_t sourceScale,
                int32_t targetType, int32_t targetScale, int32_t* exact) {
  *exact = 1;
  // Tested before the source type, so a target of 22 gives 24 for any non-empty source, whatever
  // its own length, and 0 for an empty one.
  if (targetType == 22) return sourceLength == 0 ? 0 : 24;
  switch (sourceType) {
    case 0:
      return sourceLength;
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 18: case 22: {
      if (targetType == 0 || targetType == 12 || targetType == 13 || targetType == 14 ||
          targetType == 15 || targetType > 18) {
        return sourceLength;
      }
      // Going from scale 0 to 2 passes a difference of 2 to vhscllen. Going from 2 to 0 gives -2,
      // which is kept for targets 10, 11, 16 and 17 and raised to 0 for the rest, so that dropped
      // decimals do not shorten their length.
      int32_t difference = targetScale - sourceScale;
      if (difference < 0 && targetType != 10 && targetType != 11 && targetType != 16 &&
          targetType != 17) {
        difference = 0;
      }
      return vhscllen(sourceType, sourceLength, difference, targetType);
    }
    case 16:
      if (targetType != 16) vhinterr("VHCVDTL", 1);
      *exact = sourceLength > 0 ? 1 : 0;
      return sourceLength;
    default:
      return sourceLength;
  }
}

int32_t vhgtngdt(int32_t dataType) {
  switch (dataType) {
    case 1: case 2: return 2;
    case 8: case 9: return 8;
    // 13 and 14 trade places, so a second call restores them, whereas 1 becomes 2 and 9 becomes 8
    // for good. Types without a case, such as 0 and 15, are internal errors.
    case 13: return 14;
    case 14: return 13;
    case 3: case 4: case 5: case 6: case 7: case 10: case 11: case 16: case 18: case 22:
      return dataType;
    default:
      vhinterr("vhgtngdt", 1);
  }
}

int32_t vhdflddt(const FieldDefinition* field) {
  // Aliases (kind 5) are not followed here, unlike in vhdfldns_get_name; they end in internal
  // error 3.
  switch (field->kind) {
    case 0:
      switch (field->aggregate.resultFormatKind) {
        case 0: return 12;
        case 1: case 2: return field->aggregate.dataType;
        case 3: return 0;
        default: vhinterr("VHDFLDDT", 4);
      }
    case 1:
      return 12;
    case 2: {
      const PositionPart* part = field->layout.positionPart;
      if (part == nullptr) vhinterr("VHDFLDDT", 1);
      switch (part->subKind) {
        case 0: return 19;
        case 1: return part->positional.dataType;
        case 2: return part->delimited.dataType;
        default: vhinterr("VHDFLDDT", 1);
      }
    }
    case 3:
      return field->value.dataType;
    default:
      vhinterr("VHDFLDDT", 3);
  }
}

int32_t vhdfldln(const FieldDefinition* field) {
  // The length has to be read together with vhdflddt's type: for a bit part, type 19, it counts
  // bits.
  if (field->kind == 3) return field->value.length;
  if (field->kind != 2 || field->layout.positionPart == nullptr) vhinterr("VHDFLDLN", 3);
  const PositionPart* part = field->layout.positionPart;
  switch (part->subKind) {
    case 0:
      return part->bit.bitCount;
    case 1:
      return part->positional.length;
    case 2: {
      const auto& d = part->delimited;
      // A width can be told just when the part starts and ends in the same delimited field at a
      // given end offset; otherwise the answer is 0. Offsets are inclusive and a start below 1
      // counts as 1: 3 to 7 gives 5, 0 to 4 gives 4, 6 to 4 gives 0.
      if (d.endOffset <= 0 || d.startField != d.endField) return 0;
      const int32_t start = d.startOffset > 1 ? d.startOffset : 1;
      const int32_t width = d.endOffset - start + 1;
      return width > 0 ? width : 0;
    }
    default:
      vhinterr("VHDFLDLN", 1);
  }
}

const CountedText* vhdfldns_get_name(const FieldDefinition* field) {
  switch (field->kind) {
    case 0: case 2: case 3:
      return &field->name;
    case 5:
      // Follows a chain of aliases to the real field, so the chain must end. The name returned
      // lies inside that field and lives no longer than it does.
      return field->aliased != nullptr ? vhdfldns_get_name(field->aliased) : nullptr;
    default:
      return nullptr;
  }
}

int32_t vh_combine_value_kind(int32_t first, int32_t second) {
  // Zero wins over everything, otherwise the larger kind: 1 with 3 gives 3, 0 with 3 gives 0.
  if (first == 0 || second == 0) return 0;
  return first > second ? first : second;
}

namespace {

// 1 takes the first operand's character set, 2 the second's (comparison table by encoding id).
int comparisonSide(int32_t i, int32_t j) {
  // Columns and rows group the ids differently: the locale id 7 has a column of its own but shares
  // the row of 4 to 6.
  auto column = [](int32_t k) {
    if (k == 0) return 0;
    if (k <= 3) return 1;
    if (k <= 6) return 2;
    if (k <= 10) return k - 4;  // 7 -> 3, 8 -> 4, 9 -> 5, 10 -> 6
    return 7;
  };
  // The default set gives way to any other: row 9 answers 2 throughout, and column 9 answers 1
  // except against itself. UTF-8 yields to UTF-16 in either order: (0, 1) gives 2 and (1, 0) gives
  // 1.
  static const int8_t table[7][8] = {
      {1, 2, 1, 1, 1, 1, 1, 1},  // 0
      {1, 1, 1, 1, 1, 1, 1, 1},  // 1-3
      {2, 2, 2, 1, 1, 1, 1, 1},  // 4-7
      {2, 2, 2, 2, 1, 1, 1, 1},  // 8
      {2, 2, 2, 2, 2, 2, 2, 2},  // 9
      {2, 2, 2, 2, 2, 1, 1, 1},  // 10
      {2, 2, 2, 2, 2, 1, 2, 1},  // 11-20
  };
  int row;
  if (i == 0) row = 0;
  else if (i <= 3) row = 1;
  else if (i <= 7) row = 2;
  else if (i <= 10) row = i - 5;  // 8 -> 3, 9 -> 4, 10 -> 5
  else row = 6;
  return table[row][column(j)];
}

bool isUnicodeEncoding(int32_t id) { return id >= 0 && id <= 6; }
bool isInteger(int32_t t) { return t == 8 || t == 9 || t == 13 || t == 14; }

// The byte order is set in a copy so that the operand's descriptor keeps its own. Null gives a
// cleared descriptor, code 0, with the order set.
FieldEncodingDescriptor* nativeCopy(const FieldEncodingDescriptor* d) {
  auto* copy = static_cast<FieldEncodingDescriptor*>(vhgtmef(sizeof(FieldEncodingDescriptor)));
  std::memset(copy, 0, sizeof *copy);
  if (d != nullptr) *copy = *d;
  copy->characterByteOrder = true;
  return copy;
}

}  // namespace

void vhcmdtln(int32_t t1, const void* a1, int32_t l1, int32_t s1, uint32_t b1, int32_t t2,
              const void* a2, int32_t l2, int32_t s2, uint32_t b2, int32_t operation,
              uint32_t requests, ComparisonForm* out) {
  *out = ComparisonForm{t1, l1, l2, s1, nullptr};
  const auto* e1 = static_cast<const FieldEncodingDescriptor*>(a1);
  const auto* e2 = static_cast<const FieldEncodingDescriptor*>(a2);
  // These two operations take unscaled text alone and compare in UTF-16 (code 14), whichever sets
  // the operands have. The lengths stay those of the operands; with no descriptor on either side
  // no character set is given.
  if (operation == 9 || operation == 10) {
    if (t1 != 0 || s1 > 0) reportInternalError("vhcmdtln", 419);
    if (t2 != 0 || s2 > 0) reportInternalError("vhcmdtln", 421);
    if (e1 == nullptr && e2 == nullptr) return;
    if (e1 != nullptr && unicode_field_needs_conversion(0, e1) == 0 && e1->code != 16 &&
        e1->code != 1 && e1->code != 0) {
      reportInternalError("vhcmdtln", 170);
    }
    auto* shared = nativeCopy(nullptr);
    shared->code = 14;
    out->characterSet = shared;
    return;
  }
  if (operation == 11 || operation == 12) {
    // Only the first operand counts here: a numeric one is turned into type 16 with its length
    // adjusted, and the second length stays as passed.
    if (vhdtclas(t1) == kTypeClassNumeric) {
      out->type = 16;
      out->firstLength = vhscllen(t1, l1, 0, 16);
    }
    return;
  }
  const int c1 = vhdtclas(t1);
  const int c2 = vhdtclas(t2);
  if (c1 == kTypeClassCharacter || c2 == kTypeClassCharacter) {
    if (c1 != c2) reportInternalError("vhcmdtln", 437);
    const int32_t i = encodingId(e1);
    const int32_t j = encodingId(e2);
    const FieldEncodingDescriptor* chosen = comparisonSide(i, j) == 1 ? e1 : e2;
    if (chosen != nullptr) {
      // The result may point at an operand's own descriptor, so it must not be changed or kept
      // longer than the operand. A copy is made just when the byte order has to be switched.
      out->characterSet = chosen->characterByteOrder ? const_cast<FieldEncodingDescriptor*>(chosen)
                                                     : nativeCopy(chosen);
    }
    // Lengths 10 and 6 both become 10, but when either side is Unicode each keeps its own length.
    if (!isUnicodeEncoding(i) && !isUnicodeEncoding(j)) {
      out->firstLength = out->secondLength = l1 > l2 ? l1 : l2;
    }
    out->type = 0;
    return;
  }
  if (c1 == kTypeClassBit || c2 == kTypeClassBit) {
    if (c1 != c2 || s1 > 0 || s2 > 0) reportInternalError("vhcmdtln", 450);
    out->type = 19;
    out->firstLength = out->secondLength = l1 > l2 ? l1 : l2;
    return;
  }
  // Two datetimes keep their lengths and compare as type 15. A datetime with a number goes through
  // type 16 at scale 0, each side with the length vhenlen gives.
  if (c1 == kTypeClassDatetime || c2 == kTypeClassDatetime) {
    if (c1 == c2) {
      out->type = 15;  // the date pair's comparison form is the definitions' own
      return;
    }
    out->type = 16;
    out->firstLength = vhenlen(t1, l1);
    out->secondLength = vhenlen(t2, l2);
    out->scale = 0;
    return;
  }
  // From here on neither operand is character, bit or datetime. A negative scale counts as 0, so
  // -1 and 0 are equal, while 2 and 0 send both sides to type 16, each length computed from its
  // own scale.
  const int32_t scale1 = s1 > 0 ? s1 : 0;
  const int32_t scale2 = s2 > 0 ? s2 : 0;
  if (scale1 != scale2) {
    out->type = 16;
    out->firstLength = vhscllen(t1, l1, scale1, 16);
    out->secondLength = vhscllen(t2, l2, scale2, 16);
    return;
  }
  if (t1 == 16 || t2 == 16) {
    out->type = 16;
    out->firstLength = vhscllen(t1, l1, 0, 16);
    out->secondLength = vhscllen(t2, l2, 0, 16);
    return;
  }
  // Comes after the type 16 test, so 22 with 16 compares as 16, and 22 with another number of
  // equal scale as type 11 of length 8.
  if (t1 == 22 || t2 == 22) {
    out->type = 11;
    out->firstLength = out->secondLength = 8;
    return;
  }
  if ((requests & kCompareAsText) != 0 || ((b1 | b2) & kOperandDecimal) != 0) {
    out->type = 16;
    out->firstLength = vhenlen(t1, l1);
    out->secondLength = vhenlen(t2, l2);
    if ((requests & kCompareScaleZero) != 0) out->scale = 0;
    return;
  }
  if (isInteger(t1) && isInteger(t2)) {
    const bool firstLonger = l1 >= l2;
    int32_t type = firstLonger ? t1 : t2;
    int32_t length = firstLonger ? l1 : l2;
    const bool unsignedLonger = type == 9 || type == 14;
    // The longer operand's type serves for both unless the types differ and the longer is 9 or 14,
    // or the lengths are equal. Then type 8 is used with one more byte, up to 8: types 8 and 9 of
    // length 4 compare as type 8 of length 5, while type 8 of length 8 with type 9 of length 4
    // needs no change.
    if (t1 != t2 && (unsignedLonger || l1 == l2)) {
      type = 8;
      if (length < 8) ++length;
    }
    out->type = type;
    out->firstLength = out->secondLength = length;
    return;
  }
  if (vhkind_is_10_or_11(t1) && vhkind_is_10_or_11(t2)) {
    const bool firstLonger = l1 >= l2;
    // The longer operand decides; equal lengths with different types settle on 10.
    out->type = l1 == l2 && t1 != t2 ? 10 : (firstLonger ? t1 : t2);
    out->firstLength = out->secondLength = firstLonger ? l1 : l2;
    return;
  }
  // An integer with another number: the other operand's type and length for both.
  const bool firstIsOther = !isInteger(t1);
  out->type = firstIsOther ? t1 : t2;
  out->firstLength = out->secondLength = firstIsOther ? l1 : l2;
}

int32_t VHNumericMaskHelper::length(const MaskNode* elements, int32_t encoding, int32_t kind) {
  if (kind != 0 && kind != 16) reportInternalError("VHNumericMaskHelper", 1);
  const LocaleConventions* locale = vhlocale_conventions();
  // The currency symbol takes at least one place, also when there are no locale conventions or its
  // length is 0.
  int32_t currency = locale != nullptr ? locale->currencySymbolLength : 1;
  if (currency < 1) currency = 1;
  const bool plain = encoding >= 7 && encoding <= 9;
  const double ratio = plain ? 1.0 : character_encoding_get_size_ratio(7, encoding);
  double total = 0;
  bool firstFloatingSign = true;
  bool firstFloatingCurrency = true;
  for (const MaskNode* e = elements; e != nullptr; e = e->next) {
    int32_t width = 0;
    switch (e->kind) {
      case 1: width = e->count; break;
      case 2: case 3: case 4: width = e->count; break;
      // The count is a code here, not a repetition: 1 and 2 take one place, other values two.
      case 5: width = e->count == 1 || e->count == 2 ? 1 : 2; break;
      case 6:
        width = e->count;
        // The first floating sign run gets an extra place unless its sign code is 1 or 2. Later
        // runs add just their count: runs of 4 and 3 take 5 and 3.
        if (firstFloatingSign && e->signCode != 1 && e->signCode != 2) ++width;
        firstFloatingSign = false;
        break;
      case 7: width = currency; break;
      case 8:
        // The first run's count already holds one place for the symbol, so the rest of its length
        // is added: count 4 with a symbol of 3 takes 6.
        width = e->count + (firstFloatingCurrency ? currency - 1 : 0);
        firstFloatingCurrency = false;
        break;
      case 9: width = 1; break;
      default: reportInternalError("VHNumericMaskHelper", 2);
    }
    total += width * ratio;
  }
  // The ratio can make the sum fractional, so it is rounded to the nearest whole number once, at
  // the end.
  return static_cast<int32_t>(total + 0.5);
}

int VHNumericMaskHelper::check(const MaskNode* elements) {
  bool digitSeen = false;
  bool pointSeen = false;
  for (const MaskNode* e = elements; e != nullptr; e = e->next) {
    if (e->kind > 9 || e->kind < 1) reportInternalError("VHNumericMaskHelper", 3);
    switch (e->kind) {
      case 1:
        // Literal text is accepted before the digits, and there it must be blank; after a digit
        // even a blank one fails. Kinds 5 to 8 do not count as digits, so blanks may still follow
        // them.
        if (digitSeen) return 0;
        for (int32_t i = 0; i < e->count; ++i) {
          if (e->text == nullptr || e->text[i] != ' ') return 0;
        }
        break;
      case 2: case 3: case 4:
        digitSeen = true;
        break;
      case 9:
        // A second element of kind 9 fails the mask. An empty mask passes.
        if (pointSeen) return 0;
        pointSeen = true;
        break;
      default:
        break;
    }
  }
  return 1;
}
