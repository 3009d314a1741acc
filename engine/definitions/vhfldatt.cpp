// Field attributes; see vhfldatt.h.
#include "engine/definitions/vhfldatt.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/vhdtypes.h"
#include "engine/definitions/vhedate.h"
#include "engine/language/vhdte.h"

namespace {

// Encoding ids of the combination table: 0 UTF-8, 1-3 UTF-16 (plain, BE, LE), 4-6 UTF-32, 7
// locale, 8 ASCII, 9 default, 10 EBCDIC, 11-20 EBCDIC code pages.
int32_t encodingId(const FieldEncodingDescriptor* d) {
  // No descriptor counts as the default encoding, the same as code 0.
  if (d == nullptr) return 9;
  switch (d->code) {
    case 0: return 9;
    case 1: return 8;
    case 2: return 10;
    case 13: return 0;
    case 14: return 1;
    case 15: return 4;
    case 16: return 7;
    // Codes 3 to 12 are the EBCDIC code pages and move up by 8, so code 3 becomes id 11 and code
    // 12 id 20. Any code not known here falls back to the default.
    default: return d->code >= 3 && d->code <= 12 ? d->code + 8 : 9;
  }
}

// Goes back from an id to a descriptor code. The three UTF-16 ids all give 14 and the three UTF-32
// ids all give 15, so a byte order held in the id is dropped. Ids 11 to 20 undo the shift of
// encodingId: 11 gives 3.
int32_t charsetCode(int32_t id) {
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
  // Folds the 21 ids onto the ten filled table rows: 1 and 2 share row 1, 4 and 5 share row 3, and
  // the code pages 11 to 20 share row 9. A new id needs an entry here as well as a row and a
  // column.
  static const int8_t row[21] = {0, 1, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  const int32_t column = j >= 11 ? 11 : j;
  const int8_t r = table[row[i]][column];
  // The entry -1 stands for two code pages. 12 with 12 stays 12, while 12 with 13 becomes 10,
  // plain EBCDIC.
  if (r == -1) return i == j ? i : 10;
  return r;
}

}  // namespace

void* vhcombfg(int32_t dataType, const void* first, const void* second) {
  switch (dataType) {
    case 0: {
      // One missing descriptor is allowed: it counts as the default, which wins over every partner
      // in the table, so the result has code 0.
      if (first == nullptr && second == nullptr) reportInternalError("vhcombfg", 311);
      const auto* a = static_cast<const FieldEncodingDescriptor*>(first);
      const auto* b = static_cast<const FieldEncodingDescriptor*>(second);
      auto* d = static_cast<FieldEncodingDescriptor*>(vhgtmef(sizeof(FieldEncodingDescriptor)));
      std::memset(d, 0, sizeof *d);
      // For example, codes 1 and 13 become ids 8 and 0; row 6, column 0 holds 0, which is UTF-8
      // and goes back to code 13.
      d->code = charsetCode(combinedEncoding(encodingId(a), encodingId(b)));
      return d;
    }
    case 8:
    case 9: {
      const auto* a = static_cast<const FieldEncodingDescriptor*>(first);
      const auto* b = static_cast<const FieldEncodingDescriptor*>(second);
      // A null descriptor and codes 0 and 1 pass. The result is the first argument's own pointer
      // and not a new descriptor, so the caller shares it with that value.
      if (a != nullptr && a->code != 1 && a->code != 0) vhinterr("VHCOMBFG", 2);
      if (b != nullptr && b->code != 1 && b->code != 0) vhinterr("VHCOMBFG", 1);
      return const_cast<void*>(first);
    }
    case 15: {
      const auto* a = static_cast<const DateMaskRecord*>(first);
      const auto* b = static_cast<const DateMaskRecord*>(second);
      // Both records are read without a null test, so two datetime values must each bring a mask
      // record. Masks that cannot be combined give null.
      DateMaskElement* mask = vhcmbdtf(a->elements, b->elements);
      if (mask == nullptr) return nullptr;
      auto* record = static_cast<DateMaskRecord*>(vhgtmef(sizeof(DateMaskRecord)));
      record->maskType = -1;
      record->elements = mask;
      return record;
    }
    case 21:
      vh_raise_not_built();  // in-memory large objects
    case 1: case 2: case 3: case 4: case 5: case 7: case 16: case 18: case 22:
      return nullptr;
    default:
      vhinterr("VHCOMBFG", 3);
  }
}

int32_t vhcvdtl(int32_t sourceType, const void*, int32_t sourceLength, int32_t sourceScale,
                int32_t targetType, int32_t targetScale, int32_t* exact) {
  *exact = 1;
  // Tested before the source type, so any non-empty value needs 24 positions for target type 22,
  // whatever its own type, and an empty one needs none.
  if (targetType == 22) return sourceLength == 0 ? 0 : 24;
  switch (sourceType) {
    case 0:
      return sourceLength;
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 18: case 22: {
      if (targetType == 0 || targetType == 12 || targetType == 13 || targetType == 14 ||
          targetType == 15 || targetType > 18) {
        return sourceLength;
      }
      int32_t difference = targetScale - sourceScale;
      // A smaller target scale shortens the value only for target types 10, 11, 16 and 17. For the
      // others, scale 4 to scale 2 counts as a difference of 0 and not -2, so the positions of the
      // source are kept.
      if (difference < 0 && targetType != 10 && targetType != 11 && targetType != 16 &&
          targetType != 17) {
        difference = 0;
      }
      return vhscllen(sourceType, sourceLength, difference, targetType);
    }
    case 16:
      // Type 22 was answered above, so type 16 is the only target left for this source. A length
      // of 0 or less marks the count as not exact.
      if (targetType != 16) vhinterr("VHCVDTL", 1);
      *exact = sourceLength > 0 ? 1 : 0;
      return sourceLength;
    default:
      return sourceLength;
  }
}

// Types 1 and 2 both negate to 2, and 8 and 9 both to 8, so the result can differ from the
// operand's type. 13 and 14 change places, and negating twice leads back to the first.
int32_t vhgtngdt(int32_t dataType) {
  switch (dataType) {
    case 1: case 2: return 2;
    case 8: case 9: return 8;
    case 13: return 14;
    case 14: return 13;
    case 3: case 4: case 5: case 6: case 7: case 10: case 11: case 16: case 18: case 22:
      return dataType;
    default:
      vhinterr("vhgtngdt", 1);
  }
}
