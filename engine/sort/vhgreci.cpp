// Record information of a run; see vhgreci.h.
//
// Records released by the caller are described here (they are stored as given, so the build
// mode is 3), with the compare items of the task's keys over them (a copy's keys over plain
// character fields) or, without keys, over the whole record.
// File inputs go through the record-processing set-up, whose key set-up's compare items become
// the sort core's key description list.
#include "engine/sort/vhgreci.h"

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/conversions/vhcmptyp.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/conversions/vhwideloc.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhfldesc.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/vhdelimfld.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/tasks/vhrpini.h"
#include "engine/api/vhtaskcur.h"
#include "engine/records/vhinf.h"
#include "engine/sort/vhrunblk.h"

namespace {

constexpr int32_t kCharacterType = 0;

// Compare codes of the numeric items.
constexpr int16_t kCmpSignedFirst = 2;     // signed binary integers of 1, 2, 4, 8, 16 bytes
constexpr int16_t kCmpSignedLast = 6;
constexpr int16_t kCmpUnsignedFirst = 7;   // unsigned binary integers of 1, 2, 4, 8, 16 bytes
constexpr int16_t kCmpUnsignedLast = 11;
constexpr int16_t kCmpFloatShort = 12;     // floating point of 4 bytes
constexpr int16_t kCmpDoubleSecond = 13;   // double precision, the second form
constexpr int16_t kCmpDouble = 14;         // double precision

// A key part whose field is null when blank (NULLIFEMPTY): each value is first tested for null;
// a null orders before every value and equals another null; two values compare by the part's
// own routine, or bytewise with the pad byte standing for the shorter value's missing tail.
struct BlankNullPart {
  const NullBlankValue* blanks;  // none: spaces and tabs
  KeyCompareRoutine routine;     // none: bytewise
  void* parameter;
  uint8_t pad;
};

int compareBlankNull(const unsigned char* a, const unsigned char* b, const int32_t* aLength,
                     const int32_t* bLength, void** parameter) {
  auto* part = static_cast<BlankNullPart*>(*parameter);
  const bool aNull = vh_is_blank_value(part->blanks, a, *aLength);
  const bool bNull = vh_is_blank_value(part->blanks, b, *bLength);
  if (aNull || bNull) return aNull == bNull ? 0 : aNull ? -1 : 1;
  if (part->routine != nullptr) return part->routine(a, b, aLength, bLength, &part->parameter);
  // A routine answers -1, 0 or 1; the padded comparison answers any sign.
  const int r = vh_key_compare_padded(a, *aLength, b, *bLength, part->pad);
  return (r > 0) - (r < 0);
}

// A key part whose value the task computes and whose null state each record's copy keeps in
// its first byte (0 null): a null orders before every value and equals another null; two values
// compare after that byte by the part's own comparison (a routine, packed decimal, a one-byte
// integer, or bytewise with the pad byte standing for the shorter value's missing tail).
struct KeptNullPart {
  KeyCompareRoutine routine;  // none: by kind
  void* parameter;
  int16_t kind;               // the part's kind without the null state
  uint8_t pad;
};

int compareKeptNull(const unsigned char* a, const unsigned char* b, const int32_t* aLength,
                    const int32_t* bLength, void** parameter) {
  const auto* part = static_cast<KeptNullPart*>(*parameter);
  const bool aNull = *aLength < 1 || a[0] == 0;
  const bool bNull = *bLength < 1 || b[0] == 0;
  if (aNull || bNull) return aNull == bNull ? 0 : aNull ? -1 : 1;
  int32_t x = *aLength - 1;
  int32_t y = *bLength - 1;
  if (part->routine != nullptr)
    return part->routine(a + 1, b + 1, &x, &y, const_cast<void**>(&part->parameter));
  int r = 0;
  switch (part->kind) {
    case kKeyPacked: r = vh_compare_packed(a + 1, x, b + 1, y); break;
    case kKeySignedByte: r = static_cast<int8_t>(a[1]) - static_cast<int8_t>(b[1]); break;
    case kKeyUnsignedByte: r = a[1] - b[1]; break;
    default: r = vh_key_compare_padded(a + 1, x, b + 1, y, part->pad); break;
  }
  return (r > 0) - (r < 0);
}

// Makes the part of a computed value copied alone into the key area (copy) keep its null state
// in its copy (keptNull); false when the part is not such a copy or its kind has no comparison
// here.
bool keptNullPart(KeyAreaCopy* copy, int32_t index, uint8_t pad, KeyPart* part) {
  // A copy holds all its bytes whatever the record's length: the kinds to the record's end
  // compare it whole.
  const int16_t kind = part->kind == kKeyBytesToEnd     ? kKeyBytes
                       : part->kind == kKeyRoutineToEnd ? kKeyRoutineFixed
                                                        : part->kind;
  const bool supported = kind == kKeyBytes || kind == kKeyRoutineFixed || kind == kKeyPacked ||
                         kind == kKeySignedByte || kind == kKeyUnsignedByte;
  if (copy == nullptr || copy->part != index || copy->value == nullptr || copy->within != 0 ||
      copy->span != part->length || copy->keptNull != 0 || !supported ||
      (kind == kKeyRoutineFixed && part->routine == nullptr))
    return false;
  copy->keptNull = 1;
  copy->span += 1;
  auto* kept = static_cast<KeptNullPart*>(vhgtmef(sizeof(KeptNullPart)));
  *kept = KeptNullPart{kind == kKeyRoutineFixed ? part->routine : nullptr,
                       kind == kKeyRoutineFixed ? part->parameter : nullptr, kind, pad};
  part->kind = kKeyRoutineFixed;
  part->length += 1;
  part->routine = &compareKeptNull;
  part->parameter = kept;
  return true;
}

// The last of copies when it is the only copy of part index; none otherwise.
KeyAreaCopy* aloneCopy(KeyAreaCopy* copies, int32_t count, int32_t index) {
  if (count < 1 || copies[count - 1].part != index) return nullptr;
  if (count > 1 && copies[count - 2].part == index) return nullptr;
  return &copies[count - 1];
}

// The null test of the key node behind an item whose null state the key set-up keeps per
// record (the nullIndex-th such item; their nodes stay in the part list, in key order), made the
// part's comparison: the blank test of a field null when blank, over a value at a fixed place or
// its copy in the key area, compared bytewise or by a routine of its own; or, for a value the
// task computes without a null test of its own (a conversion of a nullable field), the state its
// evaluation gives each record, kept with its copy (copy, the part's last; none when the value
// is not copied). A text compared where it lies to the record's end names its own node (own),
// which the part list no longer holds, and its routine, if any, is over the text's bytes.
// Anything else is not built.
void blankNullPart(const KeyCompareItem& item, int32_t nullIndex, const KeyControl* control,
                   uint8_t pad, bool copied, KeyPart* part, KeyAreaCopy* copy = nullptr,
                   int32_t index = -1, const KeyNode* own = nullptr) {
  const KeyNode* node = own;
  if (node == nullptr) {
    node = control != nullptr ? control->parts[0] : nullptr;
    for (int32_t seen = 0; node != nullptr; node = node->next) {
      if (node->nullKind == 2 && seen++ == nullIndex) break;
    }
  }
  NullIndicationSpec spec{};
  if (node != nullptr) std::memcpy(&spec, node->nullIndication, sizeof spec);
  if (copied && copy != nullptr && copy->variable != 0) {
    // A value of the record's variable section keeps the null state its evaluation gives each
    // record in a byte before it there (0 null, a null holds nothing else), compared with it
    // byte by byte: a null orders before every value and equals another null.
    copy->keptNull = 1;
    return;
  }
  // A value the task computes at a length of its own, copied into the key area, whose null
  // state its evaluation gives each record (a join side's key over a derived text of a field
  // null when blank), or one whose node tests no null of its own: kept in a byte before its copy.
  const bool computedCopy =
      copied && copy != nullptr && copy->value != nullptr &&
      (item.compareCode == kCmpVariableBytes || item.compareCode == kCmpVariableRoutine);
  if (computedCopy || (node != nullptr && spec.kind == kNullNever)) {
    if (!copied || !keptNullPart(copy, index, pad, part))
      vh_raise_not_built("not built: keys whose null state is kept in the key");
    return;
  }
  const bool bytes = part->kind == kKeyBytes || part->kind == kKeyBytesToEnd;
  const bool routine = (part->kind == kKeyRoutineFixed || part->kind == kKeyRoutineToEnd) &&
                       (item.compareCode != kCmpVariableRoutine || copied || own != nullptr);
  if (spec.kind != kNullIfBlank || (!bytes && !routine))
    vh_raise_not_built("not built: keys whose null state is kept in the key");
  auto* blank = static_cast<BlankNullPart*>(vhgtmef(sizeof(BlankNullPart)));
  *blank = BlankNullPart{static_cast<const NullBlankValue*>(spec.datum.pointer),
                         bytes ? nullptr : part->routine, bytes ? nullptr : part->parameter, pad};
  if (bytes) part->kind = part->kind == kKeyBytes ? kKeyRoutineFixed : kKeyRoutineToEnd;
  part->routine = &compareBlankNull;
  part->parameter = blank;
}

int keyCount(const TaskDefinition* task) {
  int n = 0;
  for (const KeyDefinition* k = task->keys; k != nullptr; k = k->next) ++n;
  return n;
}

// A key over a plain character field at a fixed place: its part; anything else is not built.
void characterPart(const KeyDefinition* key, KeyPart* part) {
  // A key by name reaches its field once the name is resolved; a field written in place is the
  // key's own.
  const void* named = key->resolvedField != nullptr ? key->resolvedField
                      : key->fieldReferenceKind == 1 ? key->field
                                                       : nullptr;
  auto* field = static_cast<const FieldDefinition*>(named);
  if (field == nullptr || field->kind != 2 || field->layout.positionPart == nullptr)
    vh_raise_not_built("not built: this key field in a caller's sort");
  const PositionPart* at = field->layout.positionPart;
  if (at->subKind != 1 || at->positional.dataType != kCharacterType ||
      at->positional.length <= 0 || at->positional.startPosition < 1)
    vh_raise_not_built("not built: this key field in a caller's sort");
  part->kind = kKeyBytes;
  part->offset = at->positional.startPosition - 1;
  part->length = at->positional.length;
  part->descending = key->order == 2 ? 1 : 0;
}

// Compare routines of numeric key items in the record. The parameter slot holds the field's
// length; a record too short to hold the whole field orders before every record that holds it
// (such records compare equal among themselves and keep their input order).
int32_t fieldLength(void** parameter) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(*parameter));
}

template <class Compare>
int compareWhole(const unsigned char* a, const unsigned char* b, const int32_t* aLength,
                 const int32_t* bLength, void** parameter, Compare compare) {
  const int32_t n = fieldLength(parameter);
  const bool aWhole = *aLength >= n;
  const bool bWhole = *bLength >= n;
  if (aWhole && bWhole) return compare(a, b, n);
  return aWhole == bWhole ? 0 : (aWhole ? 1 : -1);
}

template <class T>
int compareNative(const unsigned char* a, const unsigned char* b) {
  T x;
  T y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x < y ? -1 : (y < x ? 1 : 0);
}

int compareSignedKey(const unsigned char* a, const unsigned char* b, const int32_t* aLength,
                     const int32_t* bLength, void** parameter) {
  return compareWhole(a, b, aLength, bLength, parameter,
                      [](const unsigned char* x, const unsigned char* y, int32_t n) {
                        return n == 16 ? compareNative<__int128>(x, y) : vhcmpsi(x, n, y, n);
                      });
}

int compareUnsignedKey(const unsigned char* a, const unsigned char* b, const int32_t* aLength,
                       const int32_t* bLength, void** parameter) {
  return compareWhole(a, b, aLength, bLength, parameter,
                      [](const unsigned char* x, const unsigned char* y, int32_t n) {
                        return n == 16 ? compareNative<unsigned __int128>(x, y)
                                       : vhcmpui(x, n, y, n);
                      });
}

int compareFloatKey(const unsigned char* a, const unsigned char* b, const int32_t* aLength,
                    const int32_t* bLength, void** parameter) {
  return compareWhole(a, b, aLength, bLength, parameter,
                      [](const unsigned char* x, const unsigned char* y, int32_t n) {
                        return vh_compare_float(x, n, y, n);
                      });
}

int compareDoubleKey(const unsigned char* a, const unsigned char* b, const int32_t* aLength,
                     const int32_t* bLength, void** parameter) {
  return compareWhole(a, b, aLength, bLength, parameter,
                      [](const unsigned char* x, const unsigned char* y, int32_t n) {
                        return vh_compare_double(x, n, y, n);
                      });
}

// The routine of a numeric item (signed and unsigned binary integers of 1-16 bytes, single and
// double precision floating point); none for the other codes.
KeyCompareRoutine numericRoutine(const KeyCompareItem& item) {
  const int32_t n = item.length;
  const bool integral = n == 1 || n == 2 || n == 4 || n == 8 || n == 16;
  if (item.compareCode >= kCmpSignedFirst && item.compareCode <= kCmpSignedLast && integral)
    return compareSignedKey;
  if (item.compareCode >= kCmpUnsignedFirst && item.compareCode <= kCmpUnsignedLast && integral)
    return compareUnsignedKey;
  if (item.compareCode == kCmpFloatShort && n == 4) return compareFloatKey;
  if ((item.compareCode == kCmpDoubleSecond || item.compareCode == kCmpDouble) && n == 8)
    return compareDoubleKey;
  return nullptr;
}

// Whether a key part's text is Unicode (UTF-8, UTF-16 or UTF-32), compared by its encoding's
// routine rather than by the locale or a task's sequence.
bool unicodeText(const KeyNode* n) {
  const int32_t charset = n->encoding != nullptr ? n->encoding->code : 0;
  return charset >= 13 && charset <= 15;
}

// The part of a bit item whose bytes the key set-up copies into the key, and the 1-based bit of
// the copy its bits start at: a bit field the sources place apart (its bytes as each record's
// source places them, the bits at keyBitOffset of the copy), or a bit field at a fixed place that
// may not be compared where it lies (it shares bytes with a summarised field, say: the bytes its
// bits touch, the bits where the record holds them). None for any other bit item.
const KeyNode* copiedBits(const KeyCompareItem& item, const KeyControl* control,
                          int32_t* firstBit) {
  if (control == nullptr || control->keySetCount != 1) return nullptr;
  for (const KeyNode* n = control->parts[0]; n != nullptr; n = n->next) {
    if (n->itemOffset - control->firstItemOffset != item.offset) continue;
    const ProcessingDescriptor* d = n->valueDescriptor;
    if (n->kind != kKeyPartThroughDescriptor || n->dataType != kTypeBit ||
        n->keyLength != item.length || n->dataLength < 1)
      return nullptr;
    if (d == nullptr && n->position >= 0 && n->recordBitOffset >= 1) {
      *firstBit = n->recordBitOffset;
      return n;
    }
    if (d == nullptr || d->kind == kDescRecordField || n->keyBitOffset < 1 || n->keyLength > 8)
      return nullptr;
    *firstBit = n->keyBitOffset;
    return n;
  }
  return nullptr;
}

// The bytes of the record a copied bit item's bits touch (copiedBits): from where its field lies,
// or none (-1) for bits each record's source places.
int32_t bitsSource(const KeyNode* n) { return n->valueDescriptor == nullptr ? n->position : -1; }

// How many bytes the copy of a bit item takes: the bytes its bits touch.
int32_t bitsSpan(const KeyNode* n, int32_t firstBit) {
  return n->valueDescriptor == nullptr ? (firstBit - 1 + n->dataLength + 7) / 8 : n->keyLength;
}

// The encoding a text routine's value is in (a text converted into another encoding).
const FieldEncodingDescriptor* textEncoding(const ProcessingDescriptor* d) {
  return static_cast<const FieldEncodingDescriptor*>(d->formatSettings);
}

// The blank a text's encoding fills it with, when it is not the byte ' '; none
// otherwise.
const KeyAreaBlank* encodedBlank(const FieldEncodingDescriptor* encoding) {
  KeyAreaBlank blank{};
  space_in_encoding(kTypeCharacter, encoding, blank.bytes, &blank.width);
  if (blank.width <= 0 || (blank.width == 1 && blank.bytes[0] == ' ')) return nullptr;
  auto* kept = static_cast<KeyAreaBlank*>(vhgtmef(sizeof(KeyAreaBlank)));
  *kept = blank;
  return kept;
}

// What the bytes a shorter value lacks stand as, where text runs to each record's end: the pad
// byte, or in records of two- or four-byte characters the records' blank for a blank pad byte
// (else the pad byte in each byte of a character). Answers its bytes (1, 2 or 4) in fill. With
// codePage, text of the records' own EBCDIC code page (every input a file of one) stands filled
// with the code page's blank for a blank pad byte, as such text at a fixed place is filled to a
// longer partner's length.
int32_t recordsFill(uint8_t pad, uint8_t fill[4], bool codePage = false) {
  constexpr uint8_t kCodePageBlank = 0x40;  // the blank of every EBCDIC code page
  uint8_t blank[4] = {};
  const TaskDefinition* task = vhtask_current();
  const int32_t width = task != nullptr ? vhinf_wide_records(&task->inputList, blank) : 0;
  if (width <= 1) {
    fill[0] = pad;
    if (codePage && pad == ' ' && task != nullptr && isEbcdicCodePage(vh_sources_encoding(task)))
      fill[0] = kCodePageBlank;
    return 1;
  }
  for (int32_t b = 0; b < width; ++b) fill[b] = pad == ' ' ? blank[b] : pad;
  return width;
}

// Text running to each record's end compared where it lies by the weights of a sequence's table
// (weights, width bytes of weight a byte; none: its bytes as they stand), the shorter value's
// missing tail standing as fill (fillWidth bytes, repeated), weighed too.
struct WeighedToEnd {
  const uint8_t* weights;
  int32_t width;
  uint8_t fill[4];
  int32_t fillWidth;
};

// The order of two bytes as form weighs them.
int weighedOrder(const WeighedToEnd* form, unsigned char x, unsigned char y) {
  if (x == y) return 0;
  if (form->weights == nullptr) return x < y ? -1 : 1;
  const auto w = static_cast<size_t>(form->width);
  const int r = std::memcmp(form->weights + x * w, form->weights + y * w, w);
  return (r > 0) - (r < 0);
}

int compareWeighedToEnd(const unsigned char* a, const unsigned char* b, const int32_t* aLength,
                        const int32_t* bLength, void** parameter) {
  const auto* form = static_cast<const WeighedToEnd*>(*parameter);
  const int32_t n = *aLength < *bLength ? *aLength : *bLength;
  if (form->weights == nullptr) {
    const int r = n > 0 ? std::memcmp(a, b, static_cast<size_t>(n)) : 0;
    if (r != 0) return r < 0 ? -1 : 1;
  } else if (form->width == 1) {
    const uint8_t* w = form->weights;
    for (int32_t k = 0; k < n; ++k) {
      if (w[a[k]] != w[b[k]]) return w[a[k]] < w[b[k]] ? -1 : 1;
    }
  } else {
    for (int32_t k = 0; k < n; ++k) {
      if (const int r = weighedOrder(form, a[k], b[k]); r != 0) return r;
    }
  }
  const bool first = *aLength > *bLength;
  const unsigned char* rest = first ? a : b;
  const int32_t longer = first ? *aLength : *bLength;
  for (int32_t k = n; k < longer; ++k) {
    const int r = weighedOrder(form, rest[k], form->fill[k % form->fillWidth]);
    if (r != 0) return first ? r : -r;
  }
  return 0;
}

// Makes the part compare text running to each record's end by compareWeighedToEnd: weighed by
// weights (width of them a byte; none: as it stands), the bytes a shorter record lacks standing as
// the fill character of fillWidth bytes.
void weighToEnd(KeyPart* part, const uint8_t* weights, int32_t width, const uint8_t fill[4],
                int32_t fillWidth) {
  auto* form = static_cast<WeighedToEnd*>(vhgtmef(sizeof(WeighedToEnd)));
  *form = WeighedToEnd{weights, width, {}, fillWidth};
  std::memcpy(form->fill, fill, sizeof form->fill);
  part->kind = kKeyRoutineToEnd;
  part->routine = &compareWeighedToEnd;
  part->parameter = form;
}

// The plain table of one weight a byte (or of width bytes a byte) of a part's collation; none
// for any other collation (a transform, the locale, a caller's routine).
const ContextCollation* plainTable(const KeyNode* n) {
  const auto* collation = static_cast<const ContextCollation*>(n->routine);
  if (n->kind != kKeyPartVariableCollated || collation == nullptr ||
      collation->table == nullptr || collation->weights != nullptr ||
      collation->localeFlag != 0 || collation->callerRoutine != nullptr)
    return nullptr;
  return collation;
}

// The weights of the fill a copy kept as a sequence's weights of each byte is compared filled
// with, in records of two- or four-byte characters (each byte of the fill character weighed);
// none in records of one-byte characters, whose pad byte's weights the key area gives itself.
const KeyAreaPadWeights* filledWithWeights(uint8_t pad, const uint8_t* weights, int32_t width) {
  uint8_t fill[4];
  const int32_t fillWidth = recordsFill(pad, fill);
  if (fillWidth <= 1) return nullptr;
  // A sequence's table holds one weight a byte (ContextCollation: a sequence of several is
  // weighed through its transform, never as a table).
  if (width != 1) vhinterr("VHGRECI", 2);
  auto* padded = static_cast<KeyAreaPadWeights*>(vhgtmef(sizeof(KeyAreaPadWeights)));
  *padded = KeyAreaPadWeights{{}, fillWidth};
  for (int32_t b = 0; b < fillWidth; ++b) padded->bytes[b] = weights[fill[b]];
  return padded;
}

// The fill of such a copy kept as it stands; none in records of one-byte characters.
const KeyAreaPadWeights* filledWithBytes(uint8_t pad) {
  uint8_t fill[4];
  const int32_t fillWidth = recordsFill(pad, fill);
  if (fillWidth <= 1) return nullptr;
  auto* padded = static_cast<KeyAreaPadWeights*>(vhgtmef(sizeof(KeyAreaPadWeights)));
  *padded = KeyAreaPadWeights{{}, fillWidth};
  std::memcpy(padded->bytes, fill, static_cast<size_t>(fillWidth));
  return padded;
}

// Whether a part's null state is the one its evaluation gives each record, kept in a byte before
// its copy (a value the task computes without a null test of its own, whose weights may stand in
// the copy), rather than a test over its bytes (a field null when blank, whose blanks weigh
// otherwise than they test).
bool keptState(const KeyNode* n) {
  if (n->nullKind != 2) return false;
  NullIndicationSpec spec{};
  std::memcpy(&spec, n->nullIndication, sizeof spec);
  return spec.kind == kNullNever;
}

// The copy as weights of a text of a field at a fixed place that the key set-up collates by the
// LC_COLLATE locale in the variable section (as it stands, or weighed first by the task's
// changes to the locale's order); none for any other part.
const KeyAreaLocale* localeCopy(const KeyCompareItem& item, const KeyNode* n, int32_t* length) {
  const ProcessingDescriptor* d = n->valueDescriptor;
  if (n->dataType != kTypeCharacter || unicodeText(n) || d == nullptr ||
      (item.nullKind == 2 && !keptState(n)))
    return nullptr;
  // A text read in another encoding (its partner's in a join) is weighed over the longest text
  // the conversion gives.
  *length = n->dataLength > 0 || d->kind != kDescTextRoutine ? n->dataLength
                                                              : static_cast<int32_t>(d->length);
  if (*length <= 0) return nullptr;
  // A value found in each record (a delimited field) is weighed over its given length; a field
  // without one could hold more than a key area takes. A delimited field of two- or four-byte
  // characters counts its length in characters: it is weighed over their bytes.
  const bool fixed = d->kind == kDescRecordField && d->slot[kFieldSlotFixed].word != 0;
  const auto* wide = item.compareRoutine == &vh_locale_compare_wide
                         ? static_cast<const WideLocaleForm*>(item.routineParameter)
                         : nullptr;
  // (A value the task computes of a length counts it in bytes.)
  const bool found = d->kind == kDescRecordField || d->kind == kDescDelimited ||
                     d->kind == kDescEnclosed;
  if (wide != nullptr && !fixed && found) *length *= wide->width;
  // Such text weighed through the task's changes to the locale's order is changed as its
  // characters only here: the variable section changes its bytes.
  const bool changedWide = wide != nullptr && n->kind == kKeyPartVariableCollated;
  const auto* collation = static_cast<const ContextCollation*>(n->routine);
  const bool byChanges = n->kind == kKeyPartVariableCollated && collation != nullptr &&
                         collation->localeFlag != 0 && collation->weights != nullptr &&
                         collation->weights->width == 1;
  // The locale's order is changed by a table of one weight a byte only (ContextCollation), and
  // text compared as the locale's characters is collated by the locale.
  if (changedWide && !byChanges) vhinterr("VHGRECI", 3);
  const CollationTable* changes = nullptr;
  if (n->kind == kKeyPartVariableCollated) {
    if (!byChanges) return nullptr;
    changes = collation->weights;
  } else if (n->kind != kKeyPartVariable || (item.compareRoutine != &vh_locale_compare_lengths &&
                                               item.compareRoutine != &vh_locale_compare_wide)) {
    return nullptr;
  }
  // A span of several delimited fields ending within its last one counts the longest record's
  // bytes as its length: it is not weighed filled to it.
  constexpr int kFirstField = 0;  // a delimited field's first and last fields
  constexpr int kLastField = 3;
  const bool span = (d->kind == kDescDelimited || d->kind == kDescEnclosed) &&
                    d->slot[kLastField].word > d->slot[kFirstField].word;
  if (!fixed && *length > kLongestFoundLocaleText && (!span || changedWide)) {
    // Longer than a key area's copy holds (a delimited field of a long given length, a piece of
    // a field read with enclosing characters, a value the task computes of such a length): its
    // weights kept whole in the record's variable section, of the value filled with the pad
    // byte (its encoding's blanks) to its length (place 0).
    auto* whole = static_cast<KeyAreaLocale*>(vhgtmef(sizeof(KeyAreaLocale)));
    *whole = KeyAreaLocale{changes, 0, wide != nullptr ? *wide : WideLocaleForm{}, 0};
    return whole;
  }
  if (!fixed && *length > kLongestFoundLocaleText) return nullptr;
  // A join key of such characters shorter than its partner (at a fixed place, or a delimited
  // one of a given length) is weighed filled with its encoding's blanks to the partner's length
  // (the key set-up's filledLength, in bytes).
  const int32_t filled = changedWide && n->filledLength > *length ? n->filledLength : 0;
  auto* weighed = static_cast<KeyAreaLocale*>(vhgtmef(sizeof(KeyAreaLocale)));
  const int32_t place = vh_key_area_locale_place(filled > 0 ? filled : *length, changes);
  *weighed = KeyAreaLocale{changes, place, {}, filled};
  // Text of the records' two- or four-byte characters, compared as the locale's characters:
  // weighed as them.
  if (wide != nullptr) weighed->wide = *wide;
  return weighed;
}

// The transform of a text found in each record (not at a fixed place, of a length a key area
// takes) that the key set-up compares by the weight strings of a sequence; none for any other
// part.
const CollationTable* weighedByTransform(const KeyCompareItem& item, const KeyNode* n) {
  const ProcessingDescriptor* d = n->valueDescriptor;
  if (n->kind != kKeyPartVariable || n->dataType != kTypeCharacter || unicodeText(n) ||
      d == nullptr || d->kind == kDescRecordField || (item.nullKind == 2 && !keptState(n)) ||
      item.compareRoutine != &vh_compare_weight_strings || item.routineParameter == nullptr ||
      n->dataLength <= 0 || n->dataLength > kLongestFoundLocaleText)
    return nullptr;
  return static_cast<const CollationTable*>(item.routineParameter);
}

// The transform of such a text (weighedByTransform's, not a span of several delimited fields)
// longer than a key area's copy takes: its weight strings are kept whole in the variable section
// of the value filled to its length. None for any other part.
const CollationTable* weighedBeyondArea(const KeyCompareItem& item, const KeyNode* n) {
  constexpr int kFirstField = 0;  // a delimited field's first and last fields
  constexpr int kLastField = 3;
  const ProcessingDescriptor* d = n->valueDescriptor;
  if (n->kind != kKeyPartVariable || n->dataType != kTypeCharacter || unicodeText(n) ||
      d == nullptr || d->kind == kDescRecordField || (item.nullKind == 2 && !keptState(n)) ||
      item.compareRoutine != &vh_compare_weight_strings || item.routineParameter == nullptr ||
      n->dataLength <= kLongestFoundLocaleText ||
      ((d->kind == kDescDelimited || d->kind == kDescEnclosed) &&
       d->slot[kLastField].word > d->slot[kFirstField].word))
    return nullptr;
  return static_cast<const CollationTable*>(item.routineParameter);
}

// The transform of a text at a fixed place running to each record's end weighed through a
// sequence's transform filled to a join partner's length (the key set-up's filledLength); none
// for any other part.
const CollationTable* weighedToRecordEndFilled(const KeyCompareItem& item, const KeyNode* n) {
  const ProcessingDescriptor* d = n->valueDescriptor;
  if (n->kind != kKeyPartVariable || n->dataType != kTypeCharacter || unicodeText(n) ||
      d == nullptr || d->kind != kDescRecordField || d->slot[kFieldSlotFixed].word != 0 ||
      n->filledLength <= 0 || (item.nullKind == 2 && !keptState(n)) ||
      item.compareRoutine != &vh_compare_weight_strings_padded || item.routineParameter == nullptr)
    return nullptr;
  return static_cast<const CollatedPadding*>(item.routineParameter)->table;
}

// 1 when a part of the variable section is a text the task computes (not found in the record),
// or a text read in another encoding of a copy at least as long as the longest text its
// conversion gives, of a length a key area takes, compared by a caller's routine. A nullable
// one keeps its null state in a byte before its copy (blankNullPart).
// (Text converted into UTF-8, the task's characters under such a locale, is bytes a caller's
// routine reads as it reads any.)
constexpr int32_t kUtf8Text = 13;

bool computedForCaller(const KeyCompareItem& item, const KeyNode* n) {
  const ProcessingDescriptor* d = n->valueDescriptor;
  constexpr int32_t kUtf8 = kUtf8Text;
  const bool converted = d != nullptr && d->kind == kDescTextRoutine;
  return n->kind == kKeyPartVariable && n->dataType == kTypeCharacter &&
         (!unicodeText(n) || (converted && n->encoding->code == kUtf8)) && d != nullptr &&
         d->kind != kDescRecordField && d->kind != kDescDelimited &&
         d->kind != kDescEnclosed && (!converted || d->length <= n->dataLength) &&
         n->dataLength > 0 && n->dataLength <= kLongestFoundLocaleText &&
         (item.compareRoutine == &vh_compare_caller_sequence ||
          item.compareRoutine == &vh_compare_caller_sequence_padded);
}

// 1 when a part of the variable section is a text the task computes (not found in the record),
// or a text read in another encoding of a copy at least as long as the longest text its
// conversion gives, of a length a key area takes, weighed through a sequence's transform filled
// to a longer length by its compare routine (a join key shorter than its partner).
bool weighedFilledByRoutine(const KeyCompareItem& item, const KeyNode* n) {
  const ProcessingDescriptor* d = n->valueDescriptor;
  return n->kind == kKeyPartVariable && n->dataType == kTypeCharacter && !unicodeText(n) &&
         d != nullptr && d->kind != kDescRecordField && d->kind != kDescDelimited &&
         d->kind != kDescEnclosed && (d->kind != kDescTextRoutine || d->length <= n->dataLength) &&
         n->filledLength > 0 &&
         n->dataLength > 0 && n->dataLength <= kLongestFoundLocaleText &&
         item.nullKind != 2 && item.compareRoutine == &vh_compare_weight_strings_padded;
}

// 1 when a part of the variable section is a text the task computes (a derived field of a
// length) longer than a key area's copy takes, compared filled to a longer join partner's length
// by a caller's routine or weighed so through a sequence's transform.
bool computedBeyondKeyArea(const KeyCompareItem& item, const KeyNode* n) {
  const ProcessingDescriptor* d = n->valueDescriptor;
  return n->kind == kKeyPartVariable && n->dataType == kTypeCharacter && !unicodeText(n) &&
         d != nullptr && d->kind != kDescRecordField && d->kind != kDescDelimited &&
         d->kind != kDescEnclosed && d->kind != kDescTextRoutine && n->filledLength > 0 &&
         n->dataLength > kLongestFoundLocaleText && item.nullKind != 2 &&
         item.routineParameter != nullptr &&
         (item.compareRoutine == &vh_compare_caller_sequence_padded ||
          item.compareRoutine == &vh_compare_weight_strings_padded);
}

// The copy of a text read in another encoding (an EBCDIC key read in its partner's encoding in a
// join) and collated there by a sequence: converted for each record, filled with the pad byte to
// the longest text the conversion gives, and copied as its weights (a table's for each byte, or
// the weight strings of the sequence's transform). Text converted into two- or four-byte
// characters (a field of an encoding of its own read in its join partner's records' encoding)
// is weighed by a table of one weight a byte a byte at a time, as the records' own text is,
// filled with the encoding's blank (under another pad byte, that byte in each byte of a
// character). False for any other collated part.
bool convertedWeights(const KeyNode* n, int32_t index, uint8_t pad, KeyAreaCopy* copies,
                      int32_t* count) {
  const auto* collation = static_cast<const ContextCollation*>(n->routine);
  const ProcessingDescriptor* d = n->evaluationDescriptor;
  if (collation == nullptr || (collation->table == nullptr && collation->weights == nullptr) ||
      n->position >= 0 || n->keyLength != 0 || d == nullptr || d->kind != kDescTextRoutine ||
      d->dataType != kTypeCharacter || d->length <= 0)
    return false;
  const KeyAreaBlank* blank = encodedBlank(textEncoding(d));
  const auto length = static_cast<int32_t>(d->length);
  if (blank != nullptr) {
    if (collation->weights != nullptr || collation->table == nullptr || collation->width > 1 ||
        collation->localeFlag != 0 || collation->callerRoutine != nullptr)
      return false;
    copies[(*count)++] = KeyAreaCopy{index, 0, length, 0, length, collation->table, 1, d,
                                     nullptr, pad == ' ' ? blank : nullptr};
    return true;
  }
  if (collation->weights != nullptr) {
    const int32_t span = length * collation->weights->width;
    copies[(*count)++] = KeyAreaCopy{index,   0, length, 0, span, nullptr, 1, d, nullptr,
                                     nullptr, collation->weights};
    return true;
  }
  const int32_t width = collation->width > 0 ? collation->width : 1;
  copies[(*count)++] = KeyAreaCopy{index, 0, length, 0, length * width, collation->table, width, d};
  return true;
}

// The copy of a text found in each record (a delimited field of a given length, of a length a
// key area takes) that the key set-up collates by a sequence's table of one weight per byte:
// its value filled with the pad byte to that length, copied as the weights of its bytes. False
// for any other collated part, and for a field null when blank (its blanks weigh otherwise).
bool tableWeights(const KeyCompareItem& item, const KeyNode* n, int32_t index,
                  KeyAreaCopy* copies, int32_t* count) {
  const auto* collation = static_cast<const ContextCollation*>(n->routine);
  const ProcessingDescriptor* d = n->valueDescriptor;
  if (collation == nullptr || collation->table == nullptr || collation->weights != nullptr ||
      collation->localeFlag != 0 || collation->callerRoutine != nullptr || d == nullptr ||
      d->kind == kDescRecordField || n->dataType != kTypeCharacter || unicodeText(n) ||
      (item.nullKind == 2 && !keptState(n)) || n->dataLength <= 0)
    return false;
  // A delimited field longer than that is weighed where it lies; a value the task computes of
  // any length is copied as its weights.
  if (n->dataLength > kLongestWeighedCopy &&
      (d->kind == kDescDelimited || d->kind == kDescEnclosed))
    return false;
  const int32_t width = collation->width > 0 ? collation->width : 1;
  if (n->keyLength != n->dataLength * width) return false;
  copies[(*count)++] = KeyAreaCopy{index, 0, n->dataLength, 0, n->dataLength * width,
                                   collation->table, width, d};
  return true;
}

// Whether a part of the variable section is a value the task computes for each record without
// a length it keeps within (a function of a delimited field): no copy of a length of its own
// holds it, it is kept whole in the record's variable section. Its null state, when it may be
// null, is kept there with it (blankNullPart).
bool unlengthedComputed(const KeyCompareItem& item, const KeyNode* n) {
  const ProcessingDescriptor* d = n->valueDescriptor;
  return d != nullptr && d->kind != kDescRecordField &&
         n->keyLength <= (item.compareCode == kCmpVariableRoutine ? 1 : 0) && item.nullKind != 1;
}

// Such a value that is not a field found in the record nor a conversion of one.
bool unlengthedDerived(const KeyCompareItem& item, const KeyNode* n) {
  const ProcessingDescriptor* d = n->valueDescriptor;
  return unlengthedComputed(item, n) && d->kind != kDescDelimited && d->kind != kDescEnclosed &&
         d->kind != kDescTextRoutine;
}

// A value the task computes without a length (unlengthedDerived's) read in another encoding
// for each record: its partner's in a join, a text of an encoding of its own read in the
// Unicode encoding of a key it is joined to. Its conversion has no longest text of its own.
bool convertedComputed(const ProcessingDescriptor* d) {
  if (d == nullptr || d->kind != kDescTextRoutine) return false;
  const ProcessingDescriptor* source = d->slot[kTextRoutineSlotChild].descriptor;
  return source != nullptr && source->kind != kDescRecordField &&
         source->kind != kDescDelimited && source->kind != kDescEnclosed &&
         source->kind != kDescTextRoutine && source->kind != kDescConverted;
}

// A text read in another encoding for each record without a longest length it is kept to (a
// delimited key read in its partner's encoding in a join).
bool unlengthedConverted(const KeyCompareItem& item, const KeyNode* n) {
  return unlengthedComputed(item, n) && n->valueDescriptor->kind == kDescTextRoutine &&
         n->dataLength <= 0 && !unicodeText(n);
}

// The task's changes to the locale's order of a text the task computes without a length it
// keeps within (unlengthedDerived) collated through them, one weight a byte, not of two- or
// four-byte characters: the table that changes it before the locale weighs it; none for other
// parts.
const CollationTable* unlengthedChanged(const KeyCompareItem& item, const KeyNode* n) {
  const auto* collation = static_cast<const ContextCollation*>(n->routine);
  if (n->kind != kKeyPartVariableCollated || n->dataType != kTypeCharacter || unicodeText(n) ||
      n->keyLength > 1 || n->dataLength > 0 || !unlengthedDerived(item, n) ||
      item.compareRoutine != &vh_locale_compare_lengths || collation == nullptr ||
      collation->localeFlag == 0 || collation->callerRoutine != nullptr ||
      collation->weights == nullptr || collation->weights->width != 1 ||
      collation->weights->levelCount != 0 || collation->weights->twoToTwo != nullptr)
    return nullptr;
  return collation->weights;
}

// Such a text (unlengthedConverted) read from a delimited field running to its field's end,
// however long the longest text its conversion gives: a join collates it at its own length, as
// its delimited partner (weighed filled to that longest length it would order otherwise than
// the pairing).
bool convertedToFieldEnd(const KeyCompareItem& item, const KeyNode* n) {
  constexpr int kPositionEnd = 4;  // a delimited field's last offset in its last field, -1 none
  if (!unlengthedConverted(item, n)) return false;
  const ProcessingDescriptor* source =
      n->valueDescriptor->slot[kTextRoutineSlotChild].descriptor;
  return source != nullptr && (source->kind == kDescDelimited || source->kind == kDescEnclosed) &&
         source->slot[kPositionEnd].word < 0;
}

// The task's changes to the locale's order (one weight a byte) through which the key set-up
// collates such a text (convertedToFieldEnd), or a value the task computes read so and weighed
// filled to a join partner's length; none for any other part.
const CollationTable* convertedChanges(const KeyCompareItem& item, const KeyNode* n) {
  const auto* collation = static_cast<const ContextCollation*>(n->routine);
  if (n->kind != kKeyPartVariableCollated || n->dataType != kTypeCharacter || unicodeText(n) ||
      !(convertedToFieldEnd(item, n) ||
        (n->keptFilledLength > 0 && unlengthedConverted(item, n) &&
         convertedComputed(n->valueDescriptor))) ||
      item.compareRoutine != &vh_locale_compare_lengths ||
      collation == nullptr || collation->localeFlag == 0 || collation->callerRoutine != nullptr ||
      collation->weights == nullptr || collation->weights->width != 1 ||
      collation->weights->levelCount != 0 || collation->weights->twoToTwo != nullptr)
    return nullptr;
  return collation->weights;
}

// The task's changes to the locale's order (one weight a byte) through which the key set-up
// collates a text the task computes without a length read in another encoding
// (convertedComputed: an EBCDIC code page's text read in one byte a character); none for any
// other part.
const CollationTable* convertedComputedChanges(const KeyCompareItem& item, const KeyNode* n) {
  const auto* collation = static_cast<const ContextCollation*>(n->routine);
  if (n->kind != kKeyPartVariableCollated || n->dataType != kTypeCharacter || unicodeText(n) ||
      !unlengthedComputed(item, n) || !convertedComputed(n->valueDescriptor) ||
      n->dataLength > 0 || item.compareRoutine != &vh_locale_compare_lengths ||
      collation == nullptr || collation->localeFlag == 0 || collation->callerRoutine != nullptr ||
      collation->weights == nullptr || collation->weights->width != 1 ||
      collation->weights->levelCount != 0 || collation->weights->twoToTwo != nullptr)
    return nullptr;
  return collation->weights;
}

// The node of the variable section behind an item; none when there is none.
const KeyNode* variableNode(const KeyCompareItem& item, const KeyControl* control) {
  if (control == nullptr || control->keySetCount != 1) return nullptr;
  for (const KeyNode* n = control->variableParts[0]; n != nullptr; n = n->next) {
    if (n->itemOffset - control->firstItemOffset == item.offset) return n;
  }
  return nullptr;
}

// The copies of the key set-up's values of item index (a value it builds into the key entry in
// front of the record's data): each part whose value lies within the item (the parts count
// from the entry, the items from the first item), copied from the record as it lies, or as the
// task computes it. Appends them to copies (*count of them); false when a part's value is built
// otherwise (converted, collated into weight strings, a bit string) or none is found. A text
// converted for each record takes no room among the items: the item after it starts at its
// offset, and converted texts of several keys share one; earlier: how many items of no room
// before this one share its offset (its part is the next of no room at that offset).
bool itemCopies(const KeyCompareItem& item, int32_t index, const KeyControl* control,
                int32_t earlier, uint8_t pad, KeyAreaCopy* copies, int32_t* count) {
  if (control == nullptr || control->keySetCount != 1) return false;
  const int32_t before = *count;
  if (item.compareCode == kCmpVariableBytes) {
    // Text of the variable section that the task computes (a derived character field),
    // evaluated for each record into a copy of the field's length and compared as bytes padded
    // with the pad byte.
    for (const KeyNode* n = control->variableParts[0]; n != nullptr; n = n->next) {
      if (n->itemOffset - control->firstItemOffset != item.offset) continue;
      const ProcessingDescriptor* d = n->valueDescriptor;
      const auto* collation = static_cast<const ContextCollation*>(n->routine);
      if (n->copiedToRecordEnd != 0 && n->kind == kKeyPartVariable && d != nullptr &&
          d->kind == kDescRecordField) {
        // A field running to each record's end whose bytes a summary rewrites: kept as the
        // record was read in its variable section, compared filled with the pad byte as it
        // would be where it lies.
        const auto source = static_cast<int32_t>(d->slot[kFieldSlotOffset].word);
        copies[*count] = KeyAreaCopy{index, source, n->keyLength, 0, kKeyAreaSlotBytes};
        copies[*count].variable = 1;
        copies[*count].filledWith = filledWithBytes(pad);
        copies[(*count)++].filled = 1;
        return true;
      }
      if (n->kind == kKeyPartVariableCollated &&
          (unlengthedDerived(item, n) || unlengthedConverted(item, n)) &&
          collation != nullptr && collation->table != nullptr && collation->weights == nullptr &&
          collation->localeFlag == 0 && collation->callerRoutine == nullptr) {
        // Such a text collated by a sequence's table of one weight a byte: its weights kept
        // whole in the variable section, compared filled with the pad byte's weights where its
        // part asks for it, and always for a delimited field read in another encoding, whose
        // weights compare filled so where it is found.
        const int32_t width = collation->width > 0 ? collation->width : 1;
        copies[*count] =
            KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, collation->table, width, d};
        copies[*count].filled = d->kind == kDescTextRoutine ? 1 : n->comparedFilled;
        if (n->comparedFilled != 0 && n->comparedFillWidth > 1 && width == 1) {
          // Text of two- or four-byte characters weighed a byte at a time (a join key weighed
          // as its partner at a fixed place is): filled with the weights of the fill
          // character's bytes.
          auto* fill = static_cast<KeyAreaPadWeights*>(vhgtmef(sizeof(KeyAreaPadWeights)));
          *fill = KeyAreaPadWeights{{}, n->comparedFillWidth};
          for (int32_t c = 0; c < n->comparedFillWidth; ++c)
            fill->bytes[c] = collation->table[n->comparedFill[c]];
          copies[*count].filledWith = fill;
        }
        copies[(*count)++].variable = 1;
        return true;
      }
      if (d != nullptr && d->kind == kDescRecordField && d->slot[kFieldSlotFixed].word == 0 &&
          n->dataType == kTypeCharacter && !unicodeText(n) && item.nullKind == 0 &&
          n->dataLength > 0 && plainTable(n) != nullptr) {
        // Text running to each record's end collated by a sequence's table whose bytes a
        // summary rewrites: the weights of the record's own bytes as it was read kept whole in
        // the variable section, compared filled with the pad byte's weights (of the records'
        // fill character's bytes), as such text compares where it lies.
        const auto source = static_cast<int32_t>(d->slot[kFieldSlotOffset].word);
        const int32_t width = collation->width > 0 ? collation->width : 1;
        copies[*count] = KeyAreaCopy{index, source, n->dataLength, 0, kKeyAreaSlotBytes,
                                     collation->table, width};
        copies[*count].filled = 1;
        copies[*count].filledWith = filledWithWeights(pad, collation->table, width);
        copies[(*count)++].variable = 1;
        return true;
      }
      if (n->kind == kKeyPartVariableCollated) return tableWeights(item, n, index, copies, count);
      if (n->kind == kKeyPartVariable && unlengthedComputed(item, n)) {
        // A text the task computes without a length it keeps within (a function of a delimited
        // field): kept whole in the record's variable section, its slot in the area; compared
        // there byte by byte, or filled with the pad byte where its part asks for it.
        copies[*count] = KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, nullptr, 1, d};
        copies[*count].filled = n->comparedFilled;
        if (n->comparedFilled != 0 && n->comparedFillWidth >= 1) {
          // Text of two- or four-byte characters, or of an EBCDIC code page, filled with the fill
          // character (the code page's blank).
          auto* fill = static_cast<KeyAreaPadWeights*>(vhgtmef(sizeof(KeyAreaPadWeights)));
          *fill = KeyAreaPadWeights{{}, n->comparedFillWidth};
          std::memcpy(fill->bytes, n->comparedFill, static_cast<size_t>(n->comparedFillWidth));
          copies[*count].filledWith = fill;
        }
        copies[(*count)++].variable = 1;
        return true;
      }
      if (n->kind != kKeyPartVariable || n->dataType != kTypeCharacter || d == nullptr ||
          d->kind == kDescRecordField || n->keyLength <= 0)
        return false;
      copies[(*count)++] = KeyAreaCopy{index, 0, n->keyLength, 0, n->keyLength, nullptr, 1, d};
      return true;
    }
    return false;
  }
  if (item.compareCode == kCmpVariableRoutine) {
    // A value of the variable section: an edited numeric compared as its text stands, copied
    // whole from its field and compared by its routine.
    for (const KeyNode* n = control->variableParts[0]; n != nullptr; n = n->next) {
      if (n->itemOffset - control->firstItemOffset != item.offset) continue;
      const ProcessingDescriptor* d = n->valueDescriptor;
      if (n->kind == kKeyPartVariable && n->dataType == kTypeCharacter && unicodeText(n) &&
          d != nullptr && d->kind != kDescRecordField && n->dataLength > 0 &&
          item.compareRoutine != nullptr) {
        // Unicode text read for each record (a text of a record's offset table, a text each
        // record's source holds in its own form: a header's delimited field beside an XML
        // source's fixed place), evaluated into a copy of the value's length in its own
        // encoding, filled with the encoding's blank, and collated there by the routine of that
        // encoding, as the value is compared where a record holds it at a fixed place: a value
        // and the same value filled with blanks compare equal.
        copies[(*count)++] = KeyAreaCopy{index,   0, n->dataLength, 0, n->dataLength, nullptr, 1, d,
                                         nullptr, encodedBlank(n->encoding)};
        return true;
      }
      if (n->kind == kKeyPartVariable && n->dataType == kTypeCharacter && unicodeText(n) &&
          d != nullptr && item.compareRoutine != nullptr) {
        if (d->kind == kDescRecordField && d->slot[kFieldSlotFixed].word != 0 &&
            n->dataLength > 0) {
          // Unicode text of a field at a fixed place: copied as it lies (what a short record
          // lacks as its encoding's blank) and collated there by the routine of its encoding.
          const auto source = static_cast<int32_t>(d->slot[kFieldSlotOffset].word);
          copies[(*count)++] = KeyAreaCopy{index,   source, n->dataLength, 0, n->dataLength,
                                           nullptr, 1,      nullptr,       nullptr,
                                           encodedBlank(n->encoding)};
          return true;
        }
        if (d->kind == kDescTextRoutine && n->dataLength == 0 && d->length > 0 &&
            !convertedComputed(d)) {
          // Text read in another encoding (its partner's in a join), converted for each record
          // into a copy of the longest text the conversion gives, filled with the encoding's
          // blank, and collated there by the routine of that encoding.
          const auto length = static_cast<int32_t>(d->length);
          copies[(*count)++] = KeyAreaCopy{index, 0, length, 0, length, nullptr, 1, d, nullptr,
                                           encodedBlank(textEncoding(d))};
          return true;
        }
      }
      if (n->kind == kKeyPartVariable && n->dataType == kTypeCharacter && unicodeText(n) &&
          d != nullptr &&
          (unlengthedDerived(item, n) || (unlengthedComputed(item, n) && convertedComputed(d))) &&
          n->dataLength <= 0 && n->comparedFilled == 0 && n->keptFilledLength == 0 &&
          item.compareRoutine != nullptr) {
        // Unicode text the task computes without a length it keeps within (a function of a
        // field of such text, or of text of another encoding read in this one): kept whole in
        // the record's variable section, as it stands in its encoding, and collated there by the
        // routine of that encoding at its own length.
        copies[*count] = KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, nullptr, 1, d};
        copies[*count].byRoutine = 1;
        copies[(*count)++].variable = 1;
        return true;
      }
      if (n->kind == kKeyPartVariable && n->dataType == kTypeCharacter && unicodeText(n) &&
          d != nullptr &&
          (unlengthedDerived(item, n) || (unlengthedComputed(item, n) && convertedComputed(d))) &&
          n->dataLength <= 0 && n->comparedFilled != 0 && n->comparedFillWidth > 1 &&
          n->keptFilledLength == 0 && item.compareRoutine != nullptr) {
        // Such text whose join partner lies at a fixed place: collated by that routine filled
        // with the encoding's blank (the fill character) to the longer value's length, as the
        // pairing compares it with its partner's values.
        auto* fill = static_cast<KeyAreaPadWeights*>(vhgtmef(sizeof(KeyAreaPadWeights)));
        *fill = KeyAreaPadWeights{{}, n->comparedFillWidth};
        std::memcpy(fill->bytes, n->comparedFill, static_cast<size_t>(n->comparedFillWidth));
        copies[*count] = KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, nullptr, 1, d};
        copies[*count].byRoutine = 1;
        copies[*count].filled = 1;
        copies[*count].filledWith = fill;
        copies[(*count)++].variable = 1;
        return true;
      }
      if (n->dataType == kTypeCharacter && !unicodeText(n) && d != nullptr &&
          unlengthedComputed(item, n) && convertedComputed(d) && n->keyLength <= 1 &&
          n->dataLength <= 0 && n->keptFilledLength == 0 && n->comparedFilled == 0 &&
          item.compareRoutine == &vh_locale_compare_lengths &&
          (convertedComputedChanges(item, n) != nullptr ||
           (n->kind == kKeyPartVariable &&
            (n->routine == nullptr ||
             static_cast<const ContextCollation*>(n->routine)->weights == nullptr)))) {
        // A text the task computes without a length of an EBCDIC code page read in one byte a
        // character (its join partner's text, or ISO 8859-1 against another code page)
        // collated by the locale, as it stands or through the task's changes to its order of
        // one weight a byte: its weights, of the characters the conversion gives (those of ISO
        // 8859-1) read as the locale's, changed as those characters, kept whole in the record's
        // variable section, as the join collates them ('\u00e9' of code page 037 as the locale's
        // 'é').
        auto* weighed = static_cast<KeyAreaLocale*>(vhgtmef(sizeof(KeyAreaLocale)));
        *weighed = KeyAreaLocale{convertedComputedChanges(item, n), 0, vh_latin1_locale_form()};
        copies[*count] = KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, nullptr, 1, d, weighed};
        copies[(*count)++].variable = kKeyAreaVariableWeighed;
        return true;
      }
      if ((n->kind == kKeyPartVariable || convertedChanges(item, n) != nullptr) &&
          n->dataType == kTypeCharacter && !unicodeText(n) && d != nullptr &&
          convertedToFieldEnd(item, n) && n->keyLength <= 1 && n->keptFilledLength == 0 &&
          item.compareRoutine == &vh_locale_compare_lengths &&
          (n->kind == kKeyPartVariableCollated || n->routine == nullptr ||
           static_cast<const ContextCollation*>(n->routine)->weights == nullptr)) {
        // A text read in another encoding without a length of its own (a delimited key read in
        // its partner's encoding) collated by the locale, as it stands or through the task's
        // changes to its order of one weight a byte: kept whole in the record's variable
        // section as converted, and collated there by the locale's routine at its own length,
        // as its delimited partner is where it lies (vh_key_list_from_items).
        copies[*count] = KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, nullptr, 1, d};
        copies[*count].byRoutine = 1;
        copies[(*count)++].variable = 1;
        return true;
      }
      if ((n->kind == kKeyPartVariable || convertedChanges(item, n) != nullptr) &&
          n->dataType == kTypeCharacter && !unicodeText(n) && d != nullptr &&
          (convertedToFieldEnd(item, n) ||
           (unlengthedConverted(item, n) && convertedComputed(d))) &&
          n->keyLength <= 1 && n->keptFilledLength > 0 &&
          item.compareRoutine == &vh_locale_compare_lengths &&
          (n->kind == kKeyPartVariableCollated || n->routine == nullptr ||
           static_cast<const ContextCollation*>(n->routine)->weights == nullptr)) {
        // Such a text, or a value the task computes read so (la + lb of UTF-16 records read in
        // the task's characters), weighed as a whole filled to a join partner's length (a
        // partner of a length): its weights under the locale, of the converted value filled
        // with the pad byte to that length (a longer one whole, the pad bytes beyond it left
        // out), passed through the task's changes to its order first where it has some, kept
        // whole in the record's variable section, as the join weighs it.
        const KeyAreaLocale* weighed = nullptr;
        if (const CollationTable* changes = convertedChanges(item, n)) {
          auto* changed = static_cast<KeyAreaLocale*>(vhgtmef(sizeof(KeyAreaLocale)));
          *changed = KeyAreaLocale{changes, 0, WideLocaleForm{}};
          weighed = changed;
        }
        copies[*count] = KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, nullptr, 1, d, weighed};
        copies[*count].filledLength = n->keptFilledLength;
        copies[(*count)++].variable = kKeyAreaVariableWeighed;
        return true;
      }
      if (n->kind == kKeyPartVariable && n->dataType == kTypeCharacter && !unicodeText(n) &&
          d != nullptr && unlengthedDerived(item, n) && n->keyLength <= 1 &&
          n->dataLength <= 0 && item.compareRoutine == &vh_locale_compare_lengths &&
          (n->routine == nullptr ||
           static_cast<const ContextCollation*>(n->routine)->weights == nullptr)) {
        // A text the task computes without a length it keeps within, collated by the locale as
        // it stands: its weights kept whole in the record's variable section (of the value
        // filled to a join partner's length where its part asks for it). A join key of records
        // of two- or four-byte characters or of a code page is weighed as the locale's
        // characters it holds.
        const KeyAreaLocale* asCharacters = nullptr;
        if (n->localeCharacters != nullptr) {
          auto* read = static_cast<KeyAreaLocale*>(vhgtmef(sizeof(KeyAreaLocale)));
          *read = KeyAreaLocale{nullptr, 0, *n->localeCharacters, 0};
          asCharacters = read;
        }
        copies[*count] =
            KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, nullptr, 1, d, asCharacters};
        copies[*count].filledLength = n->keptFilledLength;
        copies[(*count)++].variable = kKeyAreaVariableWeighed;
        return true;
      }
      if (const CollationTable* changes = unlengthedChanged(item, n)) {
        // Such a text collated by the locale through the task's changes to its order (one
        // weight a byte: folded, characters ignored): the weights of the changed text kept
        // whole there. A join key of records of two- or four-byte characters or of a code page is
        // changed and weighed as the locale's characters it holds.
        auto* weighed = static_cast<KeyAreaLocale*>(vhgtmef(sizeof(KeyAreaLocale)));
        *weighed = KeyAreaLocale{changes, 0,
                                 n->localeCharacters != nullptr ? *n->localeCharacters
                                                                : WideLocaleForm{}};
        copies[*count] = KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, nullptr, 1, d, weighed};
        copies[*count].filledLength = n->keptFilledLength;
        copies[(*count)++].variable = kKeyAreaVariableWeighed;
        return true;
      }
      if (n->kind == kKeyPartVariable && n->dataType == kTypeCharacter && !unicodeText(n) &&
          n->keyLength <= 1 && n->dataLength <= 0 &&
          (unlengthedDerived(item, n) || convertedToFieldEnd(item, n) ||
           (unlengthedComputed(item, n) && convertedComputed(d))) &&
          item.compareRoutine == &vh_compare_weight_strings && item.routineParameter != nullptr) {
        // Such a text (computed, or read in another encoding: a delimited field, a computed
        // text of a code page read in one byte a character) collated by a sequence whose
        // weights are not one a byte (it ignores or expands characters, or weighs at several
        // levels): its weight strings kept whole in the variable section, level after level.
        copies[*count] = KeyAreaCopy{index,   0,       0, 0, kKeyAreaSlotBytes, nullptr, 1, d,
                                     nullptr, nullptr,
                                     static_cast<const CollationTable*>(item.routineParameter)};
        copies[*count].filledLength = n->keptFilledLength;
        copies[(*count)++].variable = 1;
        return true;
      }
      if (n->kind == kKeyPartVariable && n->dataType == kTypeCharacter && !unicodeText(n) &&
          n->dataLength <= 0 && unlengthedDerived(item, n) && n->filledLength > 0 &&
          item.compareRoutine == &vh_compare_caller_sequence_padded) {
        // A text the task computes without a length compared by a caller's routine (a join
        // key): kept whole in the record's variable section, each value handed to the routine
        // filled to the padding's length (its join pair's), a longer one whole. A nullable one
        // keeps its null state in a byte before it there, a null ordered first.
        copies[*count] = KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, nullptr, 1, d};
        copies[*count].caller = static_cast<const CallerPadding*>(item.routineParameter);
        copies[(*count)++].variable = 1;
        return true;
      }
      if (n->kind == kKeyPartVariable && n->dataType == kTypeCharacter && d != nullptr &&
          d->kind == kDescTextRoutine && d->length > kLongestFoundLocaleText &&
          (!unicodeText(n) || n->encoding->code == kUtf8Text) && item.nullKind != 2 &&
          item.compareRoutine == &vh_compare_caller_sequence_padded) {
        // A text read in another encoding whose conversion may give more than a copy in the
        // key area takes, compared by a caller's routine: kept whole in the record's variable
        // section, each value handed to the routine filled to the padding's length.
        copies[*count] = KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, nullptr, 1, d};
        copies[*count].caller = static_cast<const CallerPadding*>(item.routineParameter);
        copies[(*count)++].variable = 1;
        return true;
      }
      if (n->kind == kKeyPartVariable && n->dataType == kTypeCharacter && d != nullptr &&
          d->kind == kDescTextRoutine && d->length > kLongestFoundLocaleText &&
          !unicodeText(n) && item.nullKind != 2 && n->filledLength > 0 &&
          item.compareRoutine == &vh_compare_weight_strings_padded &&
          item.routineParameter != nullptr) {
        // Such a text weighed through a sequence's transform filled to a longer join partner's
        // length: the weight strings of its converted value so filled kept whole in the
        // record's variable section, level after level.
        copies[*count] = KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, nullptr, 1, d};
        const auto* padding = static_cast<const CollatedPadding*>(item.routineParameter);
        copies[*count].transform = padding->table;
        copies[*count].filledLength = n->filledLength;
        copies[(*count)++].variable = 1;
        return true;
      }
      if (computedForCaller(item, n)) {
        // A text the task computes (a derived field) compared by a caller's routine: evaluated
        // for each record into a copy of the length the routine reads (the field's, or its
        // longer join partner's), filled with the pad byte, where the routine reads it.
        copies[(*count)++] =
            KeyAreaCopy{index, 0, n->dataLength, 0, n->dataLength, nullptr, 1, d};
        return true;
      }
      if (computedBeyondKeyArea(item, n)) {
        // Such a text of a length longer than a key area's copy takes: kept whole in the
        // record's variable section, handed to the caller's routine filled to the padding's
        // length, or kept as its weight strings of the value filled to it (level after level).
        copies[*count] = KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, nullptr, 1, d};
        if (item.compareRoutine == &vh_compare_caller_sequence_padded) {
          copies[*count].caller = static_cast<const CallerPadding*>(item.routineParameter);
        } else {
          const auto* padding = static_cast<const CollatedPadding*>(item.routineParameter);
          copies[*count].transform = padding->table;
          copies[*count].filledLength = n->filledLength;
        }
        copies[(*count)++].variable = 1;
        return true;
      }
      if (weighedFilledByRoutine(item, n)) {
        // A text the task computes (a derived field of a length) weighed through a sequence's
        // transform filled to a longer join partner's length: evaluated for each record into a
        // copy of its own length, where the routine weighs it filled.
        copies[(*count)++] =
            KeyAreaCopy{index, 0, n->dataLength, 0, n->dataLength, nullptr, 1, d};
        return true;
      }
      if (const CollationTable* transform = weighedByTransform(item, n)) {
        // Text found in each record (a delimited field of a given length) collated by a
        // sequence whose weights are not one string a byte: its value filled to that length,
        // copied as its weight strings.
        copies[(*count)++] = KeyAreaCopy{index,   0,      n->dataLength, 0,
                                         n->dataLength * transform->width, nullptr, 1, d,
                                         nullptr, nullptr, transform};
        return true;
      }
      if (const CollationTable* transform = weighedToRecordEndFilled(item, n)) {
        // Text running to the record's end weighed through a sequence's transform filled to a
        // join partner's length: the weight strings of its value so filled (a longer one
        // whole, the pad bytes beyond that length left out) kept whole in the variable section,
        // level after level, as the join weighs it.
        copies[*count] = KeyAreaCopy{index,   0,       0, 0, kKeyAreaSlotBytes, nullptr, 1, d,
                                     nullptr, nullptr, transform};
        copies[*count].filledLength = n->filledLength;
        // (Text of the records' EBCDIC code page is filled with its blank, as the join fills it.)
        uint8_t fill[4] = {};
        if (recordsFill(pad, fill, true) == 1 && fill[0] != pad)
          copies[*count].filledByte = fill[0];
        copies[(*count)++].variable = 1;
        return true;
      }
      if (const CollationTable* transform = weighedBeyondArea(item, n)) {
        // Such a text longer than a key area's copy takes: its weight strings of the value
        // filled with the pad byte to its length kept whole in the variable section, level
        // after level.
        copies[*count] = KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, nullptr, 1, d,
                                     nullptr, nullptr, transform};
        copies[*count].filledLength = n->dataLength;
        copies[(*count)++].variable = 1;
        return true;
      }
      int32_t weighedLength = 0;
      if (const KeyAreaLocale* weighed = localeCopy(item, n, &weighedLength)) {
        // Text collated by the locale: copied as its weights, from a field at a fixed place or
        // as each record's value is found or converted.
        const bool fixed = d->kind == kDescRecordField && d->slot[kFieldSlotFixed].word != 0;
        const auto source = fixed ? static_cast<int32_t>(d->slot[kFieldSlotOffset].word) : 0;
        if (weighed->place == 0) {
          // Its weights kept whole in the variable section, of the value filled to its length
          // (a join partner's, when longer); text running to the record's end, which has no
          // length of its own, weighed as long as it runs.
          const bool toRecordEnd = d->kind == kDescRecordField && !fixed;
          copies[*count] = KeyAreaCopy{index, 0, 0, 0, kKeyAreaSlotBytes, nullptr, 1, d, weighed};
          copies[*count].filledLength =
              toRecordEnd ? n->filledLength : std::max(weighedLength, n->filledLength);
          copies[(*count)++].variable = kKeyAreaVariableWeighed;
          return true;
        }
        copies[(*count)++] = KeyAreaCopy{index,   source, weighedLength,     0, weighed->place,
                                         nullptr, 1,      fixed ? nullptr : d, weighed};
        return true;
      }
      if (n->kind != kKeyPartVariable || n->dataType != kTypeEditedNumeric || d == nullptr ||
          n->sourceLength <= 0)
        return false;
      if (d->kind != kDescRecordField) {
        // A number the task computes as text, evaluated for each record into its copy.
        copies[(*count)++] =
            KeyAreaCopy{index, 0, n->sourceLength, 0, n->sourceLength, nullptr, 1, d};
        return true;
      }
      const auto source = static_cast<int32_t>(d->slot[kFieldSlotOffset].word);
      copies[(*count)++] = KeyAreaCopy{index, source, n->sourceLength, 0, n->sourceLength};
      return true;
    }
    return false;
  }
  if (item.compareCode == kCmpBits) {
    // The bytes a bit field's bits touch, copied from where the record holds them or evaluated
    // for each record where its source places them (vhkyinf), its bits compared there.
    int32_t firstBit = 0;
    const KeyNode* n = copiedBits(item, control, &firstBit);
    if (n == nullptr) return false;
    const int32_t span = bitsSpan(n, firstBit);
    if (const int32_t source = bitsSource(n); source >= 0) {
      copies[(*count)++] = KeyAreaCopy{index, source, span, 0, span};
      return true;
    }
    copies[(*count)++] = KeyAreaCopy{index, 0, span, 0, span, nullptr, 1, n->valueDescriptor};
    return true;
  }
  if (item.length == 0 && item.compareCode == kCmpBytes) {
    // Text read in another encoding (its partner's in a join), converted for each record into a
    // copy of the longest text the conversion gives, compared there as bytes.
    for (const KeyNode* n = control->parts[0]; n != nullptr; n = n->next) {
      if (n->itemOffset - control->firstItemOffset != item.offset || n->keyLength != 0) continue;
      if (earlier-- > 0) continue;
      if (n->kind == kKeyPartCollated) return convertedWeights(n, index, pad, copies, count);
      const ProcessingDescriptor* d = n->valueDescriptor;
      if (n->kind != kKeyPartThroughDescriptor || n->keyLength != 0 || d == nullptr ||
          d->kind != kDescTextRoutine || d->dataType != kTypeCharacter || d->length <= 0)
        return false;
      const auto length = static_cast<int32_t>(d->length);
      copies[(*count)++] = KeyAreaCopy{index,   0, length, 0, length, nullptr, 1, d, nullptr,
                                       encodedBlank(textEncoding(d))};
      return true;
    }
    return false;
  }
  if (item.length <= 0) return false;
  for (const KeyNode* n = control->parts[0]; n != nullptr; n = n->next) {
    const int32_t at = n->itemOffset - control->firstItemOffset;
    if (at < item.offset || at >= item.offset + item.length) continue;
    // A converted text of an earlier key, of no room, at this item's offset.
    if (at == item.offset && n->keyLength == 0) continue;
    if (n->kind == kKeyPartCollated) {
      // Weights of a table, one weight of width bytes per byte of a field at a fixed place.
      const auto* collation = static_cast<const ContextCollation*>(n->routine);
      const int32_t width = collation != nullptr && collation->width > 0 ? collation->width : 1;
      // A value the task computes (a derived field of a length) is evaluated for each record
      // and weighed so, filled with the pad byte to its length.
      const bool computed = n->position < 0 && n->valueDescriptor != nullptr &&
                            n->valueDescriptor->kind != kDescRecordField;
      if (collation != nullptr && collation->weights != nullptr && collation->localeFlag == 0 &&
          collation->callerRoutine == nullptr && computed && at == item.offset &&
          n->keyLength == item.length && n->sourceLength > 0 && *count == before) {
        // A value the task computes of a length of its own (a derived field over a field with
        // an indicator byte) collated by a sequence whose weights are not one a byte: evaluated
        // for each record, filled with the pad byte to its length and copied as the weight
        // strings of the sequence's transform; its part takes the whole copy.
        const CollationTable* transform = collation->weights;
        copies[(*count)++] = KeyAreaCopy{index,   0,       n->sourceLength, 0,
                                         n->sourceLength * transform->width, nullptr, 1,
                                         n->valueDescriptor, nullptr, nullptr, transform};
        return true;
      }
      if (collation != nullptr && collation->weights != nullptr && collation->localeFlag == 0 &&
          collation->callerRoutine == nullptr &&
          (computed || (n->position >= 0 && n->valueDescriptor == nullptr)) &&
          n->sourceLength > 0 && n->keyLength == n->sourceLength * collation->weights->width &&
          at + n->keyLength <= item.offset + item.length) {
        // Such a value sharing its item with other parts, or a field at a fixed place (a
        // derived field that names it alone) collated so: its bytes as the task computes them
        // or as the record holds them (what a short record lacks as the pad byte), filled with
        // the pad byte to its length and copied as the weight strings of the sequence's
        // transform at its place in the item's copy.
        copies[(*count)++] = KeyAreaCopy{index,
                                         computed ? 0 : n->position,
                                         n->sourceLength,
                                         at - item.offset,
                                         item.length,
                                         nullptr,
                                         1,
                                         computed ? n->valueDescriptor : nullptr,
                                         nullptr,
                                         nullptr,
                                         collation->weights};
        continue;
      }
      if (collation == nullptr || collation->table == nullptr || collation->weights != nullptr ||
          (n->position < 0 && !computed) || n->keyLength != n->sourceLength * width ||
          at + n->keyLength > item.offset + item.length) {
        *count = before;
        return false;
      }
      copies[(*count)++] =
          KeyAreaCopy{index,           computed ? 0 : n->position, n->sourceLength,
                      at - item.offset, item.length, collation->table, width,
                      computed ? n->valueDescriptor : nullptr};
      continue;
    }
    if (n->kind == kKeyPartThroughDescriptor && n->valueDescriptor != nullptr &&
        n->dataType != kTypeBit && n->keyLength > 0 && n->keyLength == n->dataLength &&
        at + n->keyLength <= item.offset + item.length) {
      // A value the task computes (a derived field), evaluated for each record into its copy.
      copies[(*count)++] = KeyAreaCopy{index, 0, n->keyLength, at - item.offset, item.length,
                                       nullptr, 1, n->valueDescriptor};
      continue;
    }
    if (n->copiedToRecordEnd != 0 && n->kind == kKeyPartThroughDescriptor &&
        n->valueDescriptor == nullptr && at == item.offset && n->keyLength == item.length &&
        *count == before) {
      // A field running to each record's end: kept at the record's own length in its variable
      // section, compared filled with the pad byte as its copy of the longest record's length
      // compares.
      copies[*count] = KeyAreaCopy{index, n->position, n->keyLength, 0, kKeyAreaSlotBytes};
      copies[*count].variable = 1;
      copies[*count].filledWith = filledWithBytes(pad);
      copies[(*count)++].filled = 1;
      return true;
    }
    if (n->kind != kKeyPartThroughDescriptor || n->valueDescriptor != nullptr ||
        n->dataType == kTypeBit || n->position < 0 || n->keyLength != n->dataLength ||
        at + n->keyLength > item.offset + item.length) {
      *count = before;
      return false;
    }
    copies[(*count)++] = KeyAreaCopy{index, n->position, n->keyLength, at - item.offset, item.length};
  }
  return *count > before;
}

// Whether an item is a text the task computes for each record without a length it is known to
// keep within (a function's value that gives none): no copy of a length of its own holds it.
bool computedOfUnknownLength(const KeyCompareItem& item, const KeyControl* control) {
  if (control == nullptr || control->keySetCount != 1 || item.compareCode != kCmpVariableBytes)
    return false;
  for (const KeyNode* n = control->variableParts[0]; n != nullptr; n = n->next) {
    if (n->itemOffset - control->firstItemOffset != item.offset) continue;
    const ProcessingDescriptor* d = n->valueDescriptor;
    return n->kind == kKeyPartVariable && d != nullptr && d->kind != kDescRecordField &&
           n->keyLength <= 0;
  }
  return false;
}

// Whether an item is a text read in another encoding without a length of its own
// (unlengthedConverted) that its part weighs as a whole, by the locale or a transform.
bool convertedWeighedWhole(const KeyCompareItem& item, const KeyControl* control) {
  if (control == nullptr || control->keySetCount != 1 || item.compareCode != kCmpVariableRoutine)
    return false;
  for (const KeyNode* n = control->variableParts[0]; n != nullptr; n = n->next) {
    if (n->itemOffset - control->firstItemOffset != item.offset) continue;
    return n->kind == kKeyPartVariable && n->dataType == kTypeCharacter &&
           n->valueDescriptor != nullptr && unlengthedConverted(item, n) &&
           (item.compareRoutine == &vh_locale_compare_lengths ||
            item.compareRoutine == &vh_compare_weight_strings);
  }
  return false;
}

// How many items before item index take no room among the items at its offset (converted
// texts, compared as bytes over their copies).
int32_t roomlessBefore(const KeyCompareHeader* header, int32_t index) {
  int32_t n = 0;
  const KeyCompareItem& item = header->items[index];
  for (int32_t j = 0; j < index; ++j) {
    const KeyCompareItem& other = header->items[j];
    if (other.offset == item.offset && other.length == 0 && other.compareCode == kCmpBytes) ++n;
  }
  return n;
}

int32_t nodeCount(const KeyControl* control) {
  if (control == nullptr || control->keySetCount != 1) return 0;
  int32_t n = 0;
  for (const KeyNode* p = control->parts[0]; p != nullptr; p = p->next) ++n;
  for (const KeyNode* p = control->variableParts[0]; p != nullptr; p = p->next) ++n;
  return n;
}

// File inputs: the record-processing set-up describes the records and the keys.
KeyDescList* fileRecordInfo(TaskDefinition* task, RunInputDescription* inputs,
                            RunRecordInfo* recordInfo) {
  vhrpini(task, &inputs->recordBuildMode);
  const RecordProcessingControl* control = vhrpini_get_control();
  const RecordProcessingSettings* settings = control->settings;
  const auto* descriptor =
      static_cast<const RecordProcessingDescriptor*>(control->processingInfo->format);
  const int variable = descriptor->variableInternal != 0 ? 1 : 0;
  auto* state = static_cast<RecordProcedureState*>(vhgtmef(sizeof(RecordProcedureState)));
  const int32_t longest = variable != 0 ? settings->maximumRecordLength : descriptor->fixedRecordLength;
  *state = RecordProcedureState{variable, longest, variable != 0 ? 2 : 0,
                                descriptor->alignment > 0 ? descriptor->alignment : 1};
  recordInfo->recordProcedure = state;
  // A copy compares no keys: its records keep their input order.
  if (control->keyHeader == nullptr && task->taskType != 3) vhinterr("VHGRECI", 1);
  return vh_key_list_from_items(control->keyHeader, variable, control->keyControl);
}

// The key list of records of groups: the task's list when every group sorts by it, else one
// group-number part compared through each group's own list.
KeyDescList* groupKeyList(const KeyCompareHeader* header, int variable, const KeyControl* control) {
  const auto* sets = static_cast<const KeyGroupSets*>(control->groupCompare);
  auto* groups = static_cast<KeyGroupCompare*>(vhgtmef(sizeof(KeyGroupCompare)));
  *groups = KeyGroupCompare{sets->groupCount, 0, nullptr};
  if (sets->headers == nullptr) {
    KeyControl plain = *control;
    plain.groupCompare = nullptr;
    KeyDescList* keys = vh_key_list_from_items(header, variable, &plain);
    keys->groups = groups;
    return keys;
  }
  groups->groups = static_cast<KeyCompareContext*>(
      vhgtmef(static_cast<int64_t>(sizeof(KeyCompareContext)) * sets->groupCount));
  for (int32_t g = 0; g < sets->groupCount; ++g) {
    groups->groups[g] = KeyCompareContext{};
    if (sets->headers[g] == nullptr) continue;
    // A part that keeps a work area (numeric text, Unicode) gets one of its own in every record
    // set's copy of the run's context (vh_key_context_own_groups).
    groups->groups[g].keys =
        vh_key_list_from_items(sets->headers[g], variable, sets->controls[g]);
  }
  auto* keys = static_cast<KeyDescList*>(vhgtmef(sizeof(KeyDescList)));
  *keys = KeyDescList{};
  keys->padByte = static_cast<uint8_t>(header != nullptr ? header->fillByte : ' ');
  keys->partCount = 1;
  keys->parts = static_cast<KeyPart*>(vhgtmef(sizeof(KeyPart)));
  keys->parts[0] = KeyPart{};
  // The group number, placed in the key area by the run's plan.
  keys->parts[0].kind = kKeyRoutineFixed;
  keys->parts[0].length = 4;
  keys->parts[0].routine = &vh_compare_key_groups;
  keys->parts[0].parameter = groups;
  keys->groups = groups;
  return keys;
}

// A key value of the variable section that is a field of the record running to the record's
// end (a field without a length): it is compared where it lies, from *source (counted from the
// data) over at most *length bytes, text with the bytes a shorter record lacks standing as the
// pad byte, a value compared by its routine (an edited number) up to the record's end; not one
// whose bytes a summary rewrites (KeyNode::copiedToRecordEnd), which is copied.
// The task's changes to the locale's order (one weight a byte) of a text of the records' two-
// or four-byte characters that the key set-up collates by the locale in the variable section,
// whose bytes it changes there: the table that changes its characters, where they lie, before
// the locale weighs them; none for other parts.
const CollationTable* wideChanges(const KeyCompareItem& item, const KeyNode* n) {
  const auto* collation = static_cast<const ContextCollation*>(n->routine);
  if (n->kind != kKeyPartVariableCollated || item.compareRoutine != &vh_locale_compare_wide ||
      item.routineParameter == nullptr || collation == nullptr || collation->localeFlag == 0 ||
      collation->weights == nullptr || collation->weights->width != 1)
    return nullptr;
  return collation->weights;
}

bool valueToRecordEnd(const KeyCompareItem& item, const KeyControl* control, int32_t* source,
                      int32_t* length, const KeyNode** node) {
  const bool text = item.compareCode == kCmpVariableBytes;
  const bool routine = (item.compareCode == kCmpVariableRoutine ||
                        item.compareCode == kCmpVariableGrouped) &&
                       item.compareRoutine != nullptr;
  if (control == nullptr || control->keySetCount != 1 || (!text && !routine)) return false;
  for (const KeyNode* n = control->variableParts[0]; n != nullptr; n = n->next) {
    if (n->itemOffset - control->firstItemOffset != item.offset) continue;
    const ProcessingDescriptor* d = n->valueDescriptor;
    // Text collated by a sequence's table is weighed as it is compared there.
    const bool weighed = text && plainTable(n) != nullptr && !unicodeText(n);
    // So is text of two- or four-byte characters collated through the task's changes to the
    // locale's order, changed as its characters where it lies.
    const bool changed = routine && wideChanges(item, n) != nullptr;
    if ((n->kind != kKeyPartVariable && !weighed && !changed) ||
        (text && n->dataType != kTypeCharacter) ||
        d == nullptr || d->kind != kDescRecordField || d->slot[kFieldSlotFixed].word != 0 ||
        n->keyLength <= 0 || n->copiedToRecordEnd != 0) {
      return false;
    }
    // Collated by the locale or weighed through a sequence's transform filled to a join
    // partner's length: weighed so filled in the variable section (localeCopy,
    // weighedToRecordEndFilled), not at its own length where it lies.
    if ((item.compareRoutine == &vh_locale_compare_lengths ||
         item.compareRoutine == &vh_locale_compare_wide ||
         item.compareRoutine == &vh_compare_weight_strings_padded) &&
        n->filledLength > 0)
      return false;
    *source = static_cast<int32_t>(d->slot[kFieldSlotOffset].word);
    // A weighed text's part counts the bytes of its weights; the text's own bytes are compared.
    *length = weighed ? n->dataLength : n->keyLength;
    *node = n;
    return true;
  }
  return false;
}

}  // namespace

KeyDescList* vh_key_list_from_items(const KeyCompareHeader* header, int variable,
                                    const KeyControl* control) {
  if (control != nullptr && control->groupCompare != nullptr) {
    return groupKeyList(header, variable, control);
  }
  auto* keys = static_cast<KeyDescList*>(vhgtmef(sizeof(KeyDescList)));
  std::memset(keys, 0, sizeof *keys);
  keys->padByte = static_cast<uint8_t>(header != nullptr ? header->fillByte : ' ');
  // The tie-break items close the list; the sort core keeps equal keys in input order itself.
  const int32_t count = header != nullptr ? header->itemCount - static_cast<int32_t>(header->tieBreakCount) : 0;
  keys->partCount = static_cast<int16_t>(count > 0 ? count : 0);
  keys->parts = static_cast<KeyPart*>(vhgtmef(sizeof(KeyPart) * (count > 0 ? count : 1)));
  std::memset(keys->parts, 0, sizeof(KeyPart) * (count > 0 ? count : 1));
  const int32_t nodes = nodeCount(control);
  auto* copies = static_cast<KeyAreaCopy*>(vhgtmef(sizeof(KeyAreaCopy) * (nodes > 0 ? nodes : 1)));
  int32_t copyCount = 0;
  int32_t blankNulls = 0;
  for (int32_t i = 0; i < count; ++i) {
    const KeyCompareItem& item = header->items[i];
    KeyPart& part = keys->parts[i];
    // Offsets count from the first item; the record's data lies entryKeyLength bytes before it.
    part.offset = item.offset + header->entryKeyLength;
    part.length = item.length;
    part.descending = item.descending;
    // A value the key set-up builds in front of the data is copied into the run's key area.
    const bool copied = part.offset < 0;
    int32_t source = 0;
    int32_t valueLength = 0;
    const KeyNode* toEnd = nullptr;
    const bool inRecord =
        copied && valueToRecordEnd(item, control, &source, &valueLength, &toEnd);
    if (inRecord) {
      part.offset = source;
      part.length = valueLength;
    } else if (copied && !itemCopies(item, i, control, roomlessBefore(header, i),
                                     keys->padByte, copies, &copyCount)) {
      if (convertedWeighedWhole(item, control))
        vh_raise_not_built("not built: keys read in another encoding without a length of their "
                           "own weighed as a whole filled to a partner's length, or by the "
                           "task's changes to the locale's order of more than one weight a byte");
      // A text the task computes without a length is kept whole in the variable section
      // unless its null state is an indicator at a place of the record, which only fields at a
      // fixed place (their indicator byte) and the values of an offset table (of a length of
      // their own) carry: a function's value takes a null state of its own, an alias its
      // field's record field. No task makes such a part.
      if (computedOfUnknownLength(item, control)) vhinterr("VHGRECI", 5);
      vh_raise_not_built("not built: key values converted or collated into the key area");
    }
    // A null indicator in the record is compared where it lies, before the value (0: null).
    if (item.nullKind == 1) {
      part.nullIndicatorKind = 1;
      part.nullIndicatorOffset = item.nullOffset + header->entryKeyLength;
      ++keys->nullablePartCount;
    } else if (item.nullKind != 0 && item.nullKind != 2) {
      // The key set-up marks a part null by an indicator in the record or by a null state per
      // record; no task makes another kind.
      vhinterr("VHGRECI", 4);
    }
    if (inRecord) {
      part.kind = item.compareCode == kCmpVariableBytes ? kKeyBytesToEnd : kKeyRoutineToEnd;
      if (part.kind == kKeyRoutineToEnd) {
        part.routine = item.compareRoutine;
        part.parameter = item.routineParameter;
        if (const CollationTable* changes = wideChanges(item, toEnd)) {
          // Its characters changed before the locale weighs them, as the variable section
          // changes a copy's bytes.
          auto* form = static_cast<WideLocaleForm*>(vhgtmef(sizeof(WideLocaleForm)));
          *form = *static_cast<const WideLocaleForm*>(item.routineParameter);
          form->changes = changes;
          part.parameter = form;
        }
      }
      const ContextCollation* table = plainTable(toEnd);
      uint8_t fill[4] = {};
      const int32_t fillWidth = recordsFill(keys->padByte, fill, true);
      if (part.kind == kKeyBytesToEnd &&
          (table != nullptr || fillWidth > 1 || fill[0] != keys->padByte)) {
        // Text weighed by a sequence's table, of two- or four-byte characters or of an EBCDIC
        // code page: the bytes a shorter record lacks stand as the fill character, weighed too.
        weighToEnd(&part, table != nullptr ? table->table : nullptr,
                   table != nullptr && table->width > 0 ? table->width : 1, fill, fillWidth);
      }
      // Null when blank: the null test, made the part's comparison, sees the text to the
      // record's end (none when the record ends before it), blanks and tabs alike.
      if (item.nullKind == 2)
        blankNullPart(item, -1, control, keys->padByte, false, &part, nullptr, i, toEnd);
      continue;
    }
    if (copied && item.compareCode == kCmpVariableBytes) {
      part.kind = kKeyBytes;
      part.length = copies[copyCount - 1].span;
      if (item.nullKind == 2)
        blankNullPart(item, blankNulls++, control, keys->padByte, true, &part,
                      aloneCopy(copies, copyCount, i), i);
      continue;
    }
    if (copied && item.compareCode == kCmpBits) {
      // The bits within the copy of the bytes that hold them.
      int32_t firstBit = 0;
      const KeyNode* n = copiedBits(item, control, &firstBit);
      part.kind = kKeyBits;
      part.length = n->dataLength;
      part.parameter = reinterpret_cast<void*>(static_cast<intptr_t>(firstBit - 1));
      if (item.nullKind == 2)
        blankNullPart(item, blankNulls++, control, keys->padByte, true, &part);
      continue;
    }
    if (copied && item.compareCode == kCmpVariableRoutine) {
      part.kind = kKeyRoutineFixed;
      part.length = copies[copyCount - 1].length;
      part.routine = item.compareRoutine;
      part.parameter = item.routineParameter;
      if (copies[copyCount - 1].byRoutine != 0) {
        // A value of the variable section compared by its routine (of its encoding, of the
        // locale; through the task's changes to the locale's order, the routine that changes it
        // first): a nullable one leads with its null state byte there, which the routine does
        // not read.
        const KeyNode* node = variableNode(item, control);
        if (const CollationTable* changes =
                node != nullptr ? convertedChanges(item, node) : nullptr) {
          part.routine = &vh_locale_compare_weighted;
          part.parameter = const_cast<CollationTable*>(changes);
        }
        if (item.nullKind == 2)
          blankNullPart(item, blankNulls++, control, keys->padByte, true, &part,
                        aloneCopy(copies, copyCount, i), i);
        if (copies[copyCount - 1].keptNull != 0) {
          auto* kept = static_cast<KeptNullPart*>(vhgtmef(sizeof(KeptNullPart)));
          *kept = KeptNullPart{part.routine, part.parameter, kKeyRoutineFixed, keys->padByte};
          part.routine = &compareKeptNull;
          part.parameter = kept;
        }
        continue;
      }
      if (copies[copyCount - 1].locale != nullptr || copies[copyCount - 1].transform != nullptr) {
        // Weights of the locale or of a sequence's transform, compared byte by byte.
        part.kind = kKeyBytes;
        part.length = copies[copyCount - 1].span;
        part.routine = nullptr;
        part.parameter = nullptr;
      }
      if (item.nullKind == 2)
        blankNullPart(item, blankNulls++, control, keys->padByte, true, &part,
                      aloneCopy(copies, copyCount, i), i);
      continue;
    }
    switch (item.compareCode) {
      case kCmpBytes:
      case kCmpMayBeCut:
        // A variable record may end inside the key: the missing bytes compare as the pad byte.
        part.kind = variable != 0 || item.compareCode == kCmpMayBeCut ? kKeyBytesToEnd : kKeyBytes;
        // A converted text takes no room among the items: its copy's; so does a value copied
        // as a transform's weight strings.
        if (copied && (item.length == 0 || (copyCount > 0 && copies[copyCount - 1].part == i &&
                                            copies[copyCount - 1].transform != nullptr)))
          part.length = copies[copyCount - 1].span;
        if (part.kind == kKeyBytesToEnd && !copied && item.dataType == kTypeCharacter) {
          // Text of the records' EBCDIC code page at a fixed place: the bytes a shorter record
          // lacks stand as the code page's blank, as they do for text to the record's end.
          uint8_t fill[4] = {};
          if (recordsFill(keys->padByte, fill, true) == 1 && fill[0] != keys->padByte)
            weighToEnd(&part, nullptr, 1, fill, 1);
        }
        break;
      case kCmpPacked:
        part.kind = kKeyPacked;
        break;
      case kKeySignedByte:
      case kKeyUnsignedByte:
        // One-byte binary integers; the longer ones have no sort-core kind yet.
        if (item.length != 1) vh_raise_not_built("not built: binary integer keys of this length");
        part.kind = item.compareCode;
        break;
      case kCmpBits:
        part.kind = kKeyBits;
        part.parameter = reinterpret_cast<void*>(static_cast<intptr_t>(item.extra.word));
        break;
      case kCmpRoutineFixed:
      case kCmpRoutineInRecord:
        part.kind = variable != 0 ? kKeyRoutineToEnd : kKeyRoutineFixed;
        part.routine = item.compareRoutine;
        part.parameter = item.routineParameter;
        if (part.kind == kKeyRoutineToEnd && !copied &&
            item.compareRoutine == &vh_compare_collated && item.routineParameter != nullptr) {
          // Text at a fixed place weighed by a sequence's table of one weight a byte, in a
          // record that may end inside it: the bytes the record lacks weigh as the key fill
          // byte, as they do for a key compared by its bytes and for text running to the
          // record's end (a shorter value is not simply the smaller); text of the records'
          // EBCDIC code page by the code page's blank for a blank fill byte, as without a table.
          uint8_t fill[4] = {};
          const int32_t fillWidth =
              recordsFill(keys->padByte, fill, item.dataType == kTypeCharacter);
          weighToEnd(&part, static_cast<const uint8_t*>(item.routineParameter), 1, fill,
                     fillWidth);
        }
        break;
      default: {
        // Wider binary integers and floating point compare through their routine; 16-byte
        // floating point, values of varying length and referenced values are not carried yet.
        KeyCompareRoutine routine = numericRoutine(item);
        if (routine == nullptr) vh_raise_not_built("not built: keys of this type and length");
        part.kind = kKeyRoutineFixed;
        part.routine = routine;
        part.parameter = reinterpret_cast<void*>(static_cast<intptr_t>(item.length));
        break;
      }
    }
    // A field null when blank: the null test joins the part's comparison.
    if (item.nullKind == 2)
      blankNullPart(item, blankNulls++, control, keys->padByte, copied, &part,
                    copied ? aloneCopy(copies, copyCount, i) : nullptr, i);
  }
  if (copyCount > 0) {
    keys->copies = copies;
    keys->copyCount = copyCount;
  } else {
    vhfrmef(reinterpret_cast<void**>(&copies));
  }
  return keys;
}

KeyDescList* vhgreci(TaskDefinition* task, RunInputDescription* inputs, RunOutputDescription*,
                     RunRecordInfo* recordInfo) {
  if (inputs->inputKind == kRunInputFiles) return fileRecordInfo(task, inputs, recordInfo);
  if (inputs->inputKind != kRunInputCallerRecords && inputs->inputKind != kRunInputCallerControl) {
    vh_raise_not_built("not built: this kind of sort input");
  }
  int32_t shortest = 0;
  int32_t longest = 0;
  vhrpini_released_limits(task, &shortest, &longest);
  bool fixed = shortest == longest;
  // Under an input reformat the run carries the records reshaped as they are released.
  int32_t reshapedShortest = 0;
  int32_t reshapedLongest = 0;
  if (vhrpini_released_reshaped(task, &reshapedShortest, &reshapedLongest) != 0) {
    longest = reshapedLongest;
    fixed = reshapedShortest == reshapedLongest;
  }
  inputs->recordBuildMode = 3;

  auto* state = static_cast<RecordProcedureState*>(vhgtmef(sizeof(RecordProcedureState)));
  *state = RecordProcedureState{fixed ? 0 : 1, longest, fixed ? 0 : 2, 1};
  recordInfo->recordProcedure = state;

  const int count = keyCount(task);
  auto* keys = static_cast<KeyDescList*>(vhgtmef(sizeof(KeyDescList)));
  std::memset(keys, 0, sizeof *keys);
  keys->padByte = static_cast<uint8_t>(task->padKeyGiven != 0 ? task->padKeyByte : ' ');
  keys->partCount = static_cast<int16_t>(count > 0 ? count : 1);
  keys->parts = static_cast<KeyPart*>(vhgtmef(sizeof(KeyPart) * keys->partCount));
  std::memset(keys->parts, 0, sizeof(KeyPart) * keys->partCount);
  // The caller's own compare routine over the whole record, or groups with keys of their own
  // where the task gives none: set up as for records read from files, so that the routine is
  // handed each record padded to the longest length, and each group's records sort by its keys.
  const bool groupKeys = task->taskType == 1 && vh_record_groups_numbered(task) > 1;
  if (count == 0 && (task->keysCompareRoutine != nullptr || groupKeys)) {
    const KeyControl* keyControl = nullptr;
    const KeyCompareHeader* items =
        vhrpini_released_key_items(task, fixed ? 0 : 1, longest, &keyControl);
    return vh_key_list_from_items(items, fixed ? 0 : 1, keyControl);
  }
  if (count == 0) {
    // The whole record, shorter records padded.
    keys->parts[0].kind = fixed ? kKeyBytes : kKeyBytesToEnd;
    keys->parts[0].length = longest;
    keys->padByte = 0;
    return keys;
  }
  // The task's keys are set up over the released records as over records read from files,
  // so that every key a file sort compares compares the same here; a copy's keys stay plain
  // character parts.
  const KeyControl* keyControl = nullptr;
  if (const KeyCompareHeader* items =
          vhrpini_released_key_items(task, fixed ? 0 : 1, longest, &keyControl)) {
    return vh_key_list_from_items(items, fixed ? 0 : 1, keyControl);
  }
  int i = 0;
  for (const KeyDefinition* k = task->keys; k != nullptr; k = k->next) {
    characterPart(k, &keys->parts[i++]);
    // A variable record may end inside a key: the missing bytes compare as the pad byte.
    if (!fixed) keys->parts[i - 1].kind = kKeyBytesToEnd;
  }
  return keys;
}
