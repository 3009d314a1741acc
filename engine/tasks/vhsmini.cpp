// The summary set-up: turns the task's /SUMMARIZE list into a SummaryControl with one
// SummaryField per summarised field, each with the routines and buffers the fold works with; see
// vhsum.h. Every buffer a fold touches is made here, once per run.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "common/Generic/Utilities/EbcdicAsciiConverter.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/XML/XmlSourceRecordDescriptor.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/conversions/vharith.h"
#include "engine/conversions/vhnumchr.h"
#include "engine/conversions/vhcmptyp.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/language/vhdte.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/fields/CountedGroups.h"
#include "engine/fields/FieldProperties.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/SourceFields.h"
#include "engine/fields/TableValueField.h"
#include "engine/records/vhirf.h"
#include "engine/records/vhosumky.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/execution/vhAvgExt.h"
#include "engine/tasks/vhSumInfo.h"
#include "engine/tasks/vhrpini.h"
#include "engine/tasks/vhsum.h"

namespace {

constexpr uint32_t kTotal = 2;
constexpr uint32_t kMaximum = 4;
constexpr uint32_t kMinimum = 5;
constexpr uint32_t kAverage = 6;
constexpr int kMsgNotSummarizable = 432;  // FSMIV
constexpr int kMsgTypeLength = 113;       // PICDL
constexpr int kMsgOverlap = 433;          // FSMOV
constexpr int kMsgInvalidStart = 128;     // PSPIV
constexpr int kMsgNotKeptForSummary = 438;  // FNASM
constexpr int kMsgAmbiguousReference = 464;  // IQNAM
constexpr int kMsgNullIfEmptyOnBinary = 2628;  // NULLIEBF
constexpr int kMsgNullByteOnDelimited = 2640;  // NULLBPDF
constexpr const char* kCountKindNotBuilt =
    "not built: summarising fields placed by a count field of this kind";
// The null indications of a field definition.
constexpr int32_t kNullIfEmptyIndication = 2;     // NULLIFEMPTY
constexpr int32_t kNullBytePrefixIndication = 8;  // NULLBYTEPREFIX
constexpr int32_t kTaskSettingIndication = 16;

// Exact decimal values of summed edited numerics: sign, 2-byte digit count, up to 60 digits.
constexpr int32_t kExactDecimalBytes = 64;
// The edited text of an exact decimal value: at most 60 digits, a sign, a point, and room.
constexpr int32_t kEditedTextBytes = 128;

void* smZeroed(int64_t bytes) {
  void* p = vhgtmef(bytes);
  std::memset(p, 0, static_cast<size_t>(bytes));
  return p;
}

// Numbers in scientific notation by their exact value, as the sort orders them as keys: a value
// that is no such number is lower than every number.
int compareScientific(const void* a, int32_t lengthA, const void* b, int32_t lengthB) {
  void* unused = nullptr;
  return vh_compare_scientific_key(static_cast<const unsigned char*>(a),
                                   static_cast<const unsigned char*>(b), &lengthA, &lengthB,
                                   &unused);
}

// The comparison of a field's values in its own type, or none when the fold has none.
using CompareRoutine = int (*)(const void*, int32_t, const void*, int32_t);
CompareRoutine comparisonOf(int32_t type) {
  switch (type) {
    case kTypeCharacter: return vh_compare_bytes;
    case kTypeUnsignedDecimal: return vh_compare_digit_strings;
    case kTypeLeadingSeparate: return vh_compare_separate_sign;
    case kTypeLeadingEmbedded: return vhsum_compare_signed_display<kTypeLeadingEmbedded>;
    case kTypeTrailingSeparate: return vhsum_compare_signed_display<kTypeTrailingSeparate>;
    case kTypeTrailingEmbedded: return vhsum_compare_signed_display<kTypeTrailingEmbedded>;
    case kTypeTrailingEmbedded2: return vhsum_compare_signed_display<kTypeTrailingEmbedded2>;
    case kTypeLeadingEmbedded2: return vhsum_compare_signed_display<kTypeLeadingEmbedded2>;
    case kTypePacked: return vh_compare_packed;
    case kTypeSignedInteger: return vhcmpsi;
    case kTypeUnsignedInteger: return vhcmpui;
    case kTypeFloat: return vh_compare_float;
    case kTypeDouble: return vh_compare_double;
    case kTypeEditedNumeric: return vh_compare_xen;  // over the values read from the text
    case kTypeBit: return vh_compare_bytes;  // over the bits moved to the front of zero bytes
    case kTypeScientific: return compareScientific;
    default: return nullptr;
  }
}

// 1 when an average of the type can be divided by its count.
bool divisible(int32_t type) {
  switch (type) {
    case kTypeUnsignedDecimal:
    case kTypeLeadingSeparate:
    case kTypeSignedInteger:
    case kTypeUnsignedInteger:
    case kTypeFloat:
    case kTypeDouble:
    case kTypeEditedNumeric:
      return true;
    default:
      return false;
  }
}

// Sums the field in an accumulator of another type or length: each value is converted into it
// when it is taken (inbound) and the result back into the field when the summary record is
// written (outbound). Every pair the set-up asks for has its conversions and addition (decimals
// into longer decimals or the leading separate sign form, integers into 8 bytes, numbers into
// double precision); a missing one is an internal error.
void sumIn(SummaryField* f, int32_t type, int32_t length) {
  const auto own = static_cast<int32_t>(f->dataType);
  f->inbound = vhcvfix(own, f->length, type, length);
  f->outbound = vhcvfix(type, length, own, f->length);
  f->combine = vhadfix(type, length);
  if (f->inbound == nullptr || f->outbound == nullptr || f->combine == nullptr) {
    vhinterr("VHSMINI", 4);
  }
  f->accumulatorType = static_cast<uint32_t>(type);
  f->accumulatorLength = length;
}

// An average sums its values in a wider accumulator than its field, so that a group's sum never
// overflows where its average fits: decimals with ten more digits (the signed ones and packed
// decimals in the leading separate sign form), binary integers in 8 bytes, single-precision
// floating-point numbers in double precision.
void widenAverage(SummaryField* f) {
  const auto type = static_cast<int32_t>(f->dataType);
  int32_t accumulatorType = type;
  int32_t accumulatorLength = f->length;
  switch (type) {
    case kTypeUnsignedDecimal:
      accumulatorLength = f->length + 10;
      break;
    case kTypeLeadingSeparate:
    case kTypeTrailingSeparate:
      accumulatorType = kTypeLeadingSeparate;
      accumulatorLength = f->length + 10;
      break;
    case kTypeLeadingEmbedded:
    case kTypeTrailingEmbedded:
    case kTypeTrailingEmbedded2:
    case kTypeLeadingEmbedded2:
      accumulatorType = kTypeLeadingSeparate;
      accumulatorLength = f->length + 11;
      break;
    case kTypePacked:
      accumulatorType = kTypeLeadingSeparate;
      accumulatorLength = f->length * 2 + 10;
      break;
    case kTypeSignedInteger:
    case kTypeUnsignedInteger:
      if (f->length < 8) accumulatorLength = 8;
      break;
    case kTypeFloat:
      // Single precision would stop adding small values to a large sum.
      accumulatorType = kTypeDouble;
      accumulatorLength = 8;
      break;
    default:
      return;
  }
  if (accumulatorType == type && accumulatorLength == f->length) return;
  sumIn(f, accumulatorType, accumulatorLength);
}

// Binary integers in the byte order the machine does not use (BIGENDIAN here): each value is
// read into the accumulator's native form (sign-extended to its length) and the result written
// back in the field's own order; a result the field cannot hold is 72, as additions report it.
template <bool kSigned>
int foreignToNative(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                    ConversionStatus*) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  const unsigned char fill = kSigned && sourceLength > 0 && (in[0] & 0x80) != 0 ? 0xFF : 0;
  for (int32_t i = 0; i < targetLength; ++i)
    out[i] = i < sourceLength ? in[sourceLength - 1 - i] : fill;
  return kConversionSuccess;
}

template <bool kSigned>
int nativeToForeign(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                    ConversionStatus* status) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  const bool negative = kSigned && sourceLength > 0 && (in[sourceLength - 1] & 0x80) != 0;
  const unsigned char fill = negative ? 0xFF : 0;
  bool fits = targetLength > 0;
  for (int32_t i = targetLength; i < sourceLength; ++i) fits = fits && in[i] == fill;
  if (kSigned && fits && targetLength < sourceLength)
    fits = ((in[targetLength - 1] & 0x80) != 0) == negative;
  if (!fits) return vh_conversion_result(kConversionIntegerOverflow, status);
  for (int32_t i = 0; i < targetLength; ++i)
    out[targetLength - 1 - i] = i < sourceLength ? in[i] : fill;
  return kConversionSuccess;
}

// A binary integer field whose encoding says it is in the other byte order: its added and
// compared values go through the routines above (values kept as they stand need nothing).
void readInForeignOrder(SummaryField* f, const void* formatSettings) {
  const bool integer = f->dataType == kTypeSignedInteger || f->dataType == kTypeUnsignedInteger;
  const auto* encoding = static_cast<const FieldEncodingDescriptor*>(formatSettings);
  if (!integer || encoding == nullptr || fieldEncodingWord(encoding, 0) != 1) return;
  if (f->function != kTotal && f->function != kAverage && f->function != kMaximum &&
      f->function != kMinimum)
    return;
  const bool isSigned = f->dataType == kTypeSignedInteger;
  f->inbound = isSigned ? foreignToNative<true> : foreignToNative<false>;
  f->outbound = isSigned ? nativeToForeign<true> : nativeToForeign<false>;
}

// Floating-point fields of type 10 in their wider forms, which the conversion settings allow: 8
// bytes hold a double precision number, as a field of type 11 does (the sort orders such keys
// as doubles), and 16 bytes a quadruple precision number (IEEE binary128), both in the
// machine's byte order.
bool wideFloat(const SummaryField* f) {
  return f->dataType == kTypeFloat && (f->length == 8 || f->length == 16);
}

#if defined(__SIZEOF_FLOAT128__)
using Quadruple = __float128;
#define VHSMINI_QUADRUPLE 1
#elif defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 113 && __SIZEOF_LONG_DOUBLE__ == 16
using Quadruple = long double;
#define VHSMINI_QUADRUPLE 1
#endif

#ifdef VHSMINI_QUADRUPLE
Quadruple loadQuadruple(const void* bytes) {
  Quadruple q;
  std::memcpy(&q, bytes, 16);
  return q;
}

bool finiteQuadruple(Quadruple q) { return q == q && q - q == 0; }

// A total of 16-byte values in their own precision: a sum beyond the form's range is 74, as
// the other float additions report it, and a zero sum has no minus sign.
int addQuadruple(void* target, const void* source, int32_t, ConversionStatus* status) {
  Quadruple sum = loadQuadruple(target) + loadQuadruple(source);
  if (!finiteQuadruple(sum)) return vh_conversion_result(kConversionFloatOverflow, status);
  if (sum == 0) sum = 0;
  std::memcpy(target, &sum, 16);
  return kConversionSuccess;
}

int compareQuadruple(const void* a, int32_t, const void* b, int32_t) {
  const Quadruple x = loadQuadruple(a);
  const Quadruple y = loadQuadruple(b);
  return x < y ? -1 : y < x ? 1 : 0;
}

// An average sums in double precision: each value read into a double (one beyond its range, or
// no number, cannot be averaged: 74), the quotient widened back exactly.
int quadrupleToDouble(const void* source, int32_t, void* target, int32_t,
                      ConversionStatus* status) {
  const Quadruple q = loadQuadruple(source);
  const auto d = static_cast<double>(q);
  if (!finiteQuadruple(q) || !std::isfinite(d))
    return vh_conversion_result(kConversionFloatOverflow, status);
  std::memcpy(target, &d, 8);
  return kConversionSuccess;
}

int doubleToQuadruple(const void* source, int32_t, void* target, int32_t, ConversionStatus*) {
  double d;
  std::memcpy(&d, source, 8);
  const auto q = static_cast<Quadruple>(d);
  std::memcpy(target, &q, 16);
  return kConversionSuccess;
}
#endif

// The routines of a wide type-10 field: an 8-byte one adds and compares as the double it holds
// (an average sums in it as it stands), a 16-byte one in its own precision. A 16-byte field on
// a machine without quadruple precision stops as not built.
void setUpWideFloat(SummaryField* f, bool adds, bool compares) {
  if (f->length == 8) {
    if (adds) f->combine = vh_add_double;
    if (compares) f->compare = vh_compare_double;
    if (f->function == kAverage) f->accumulatorType = kTypeDouble;
    return;
  }
#ifdef VHSMINI_QUADRUPLE
  if (f->function == kAverage) {
    f->inbound = quadrupleToDouble;
    f->outbound = doubleToQuadruple;
    f->combine = vh_add_double;
    f->accumulatorType = kTypeDouble;
    f->accumulatorLength = 8;
  } else if (adds) {
    f->combine = addQuadruple;
  }
  if (compares) f->compare = compareQuadruple;
#else
  if (adds || compares)
    vh_raise_not_built("not built: summarising 16-byte floating-point fields on this machine");
#endif
}

// Sets the field's routines and buffers up for its function. The option checks let only numeric
// fields be totalled or averaged (432 otherwise) and hold every type to its lengths (113), so
// each field that reaches here has its routines; one without is an internal error.
void setUpAccumulator(SummaryField* f) {
  const bool adds = f->function == kTotal || f->function == kAverage;
  const bool compares = f->function == kMaximum || f->function == kMinimum;
  f->accumulatorType = f->dataType;
  f->accumulatorLength = f->length;
  // A floating-point field of a length that holds no float is refused by the length check where
  // it is defined (113); one that came to the summary another way is refused with the same
  // message, whatever the function (its bytes are no float FIRST or LAST could keep either).
  int32_t checked = f->length;
  if ((f->dataType == kTypeFloat || f->dataType == kTypeDouble) &&
      vh_check_type_length(static_cast<int32_t>(f->dataType), &checked) != 42)
    vhperr_raise(kMsgTypeLength, 1024, 0);
  if (wideFloat(f)) {
    setUpWideFloat(f, adds, compares);
  } else if (f->dataType == kTypeEditedNumeric) {
    if (adds) f->accumulatorLength = kExactDecimalBytes;
  } else if (adds && f->dataType == kTypeScientific) {
    // Totalled and averaged as doubles, written back as scientific notation.
    sumIn(f, kTypeDouble, 8);
  } else if (adds) {
    // The alternate floating-point form has no keyword and no length the check accepts, and
    // binary integers are at most 8 bytes long.
    const bool integer = f->dataType == kTypeSignedInteger || f->dataType == kTypeUnsignedInteger;
    if (f->dataType == kTypeAlternateFloat || (integer && f->length > 8)) vhinterr("VHSMINI", 5);
    f->combine = vhadfix(static_cast<int32_t>(f->dataType), f->length);
    if (f->combine == nullptr) vhinterr("VHSMINI", 12);
  }
  if (f->function == kAverage && !wideFloat(f)) widenAverage(f);
  // Every accumulator an average widens into divides by its count.
  if (f->function == kAverage && !divisible(static_cast<int32_t>(f->accumulatorType))) {
    vhinterr("VHSMINI", 6);
  }
  if (compares && f->dataType == kTypeDatetime) {
    // Compared by date and time through the reader of the field's mask (vhsmini_add_field).
  } else if (compares && !wideFloat(f)) {
    // Every type the field grammars declare has its comparison but the large object (refused
    // with 432 by the option checks). A type without an order (the undefined type, the null
    // type, literals) has no minimum or maximum: refused the same way.
    f->compare = comparisonOf(static_cast<int32_t>(f->dataType));
    if (f->compare == nullptr) vhperr_raise(kMsgNotSummarizable, 1024, 0);
    // Values compared through the separate sign form are read into at most 63 bytes: the length
    // check holds these types to 32 bytes (113) while no conversion settings are in force, and
    // no path of the program puts them in force.
    const bool throughSeparate = f->dataType == kTypeLeadingEmbedded ||
                                 f->dataType == kTypeTrailingSeparate ||
                                 f->dataType == kTypeTrailingEmbedded ||
                                 f->dataType == kTypeTrailingEmbedded2 ||
                                 f->dataType == kTypeLeadingEmbedded2;
    if (throughSeparate && f->length > 62) vhinterr("VHSMINI", 8);
  }
  f->newValue = static_cast<unsigned char*>(smZeroed(f->accumulatorLength));
  f->accumulated = static_cast<unsigned char*>(smZeroed(f->accumulatorLength));
  f->sumResult = static_cast<unsigned char*>(smZeroed(f->accumulatorLength));
}

// The null kind of a field of the null indication: 2 null when blank or empty, 8 an indicator
// byte just before the field (null when 0); fields of any other kind are never null (0). A field
// nullable by the task's setting is null when empty if the task's /NULLIF classes (nullIfEmpty)
// take its data type, and never null otherwise.
uint8_t nullKindOf(int32_t indication, int32_t dataType, int32_t nullIfEmpty) {
  switch (indication) {
    case kNullIfEmptyIndication:
      return 2;
    case kNullBytePrefixIndication:
      return 8;
    case kTaskSettingIndication:
      return type_class_matches(dataType, nullIfEmpty & 15) ? 2 : 0;
    default:
      return 0;
  }
}

// The field's null kind, and for an indicator byte its place.
void setNullIndication(SummaryField* f, int32_t indication, int32_t dataType,
                       int32_t nullIfEmpty) {
  f->nullPosition = -1;
  f->nullKind = nullKindOf(indication, dataType, nullIfEmpty);
  if (f->nullKind == 8) {
    // No record holds an indicator byte in front of its first byte: refused as the field
    // set-up of conditions and reformats refuses it (128).
    if (f->position < 1) vhperr_raise(kMsgInvalidStart, 1024, 0);
    f->nullPosition = f->position - 1;
  }
}

// The date mask a datetime field is written by, or none.
const DateMaskElement* dateMaskOf(const void* formatSettings) {
  const auto* format = static_cast<const DateFormatNode*>(formatSettings);
  return format != nullptr && format->mask != nullptr ? format->mask->elements : nullptr;
}

// The words a delimited field is found by (start field, offset, no-blank; end field, offset,
// no-blank), for its occurrence shift fields after the first.
void delimitedWordsOf(const FieldDefinition* field, int32_t shift, int32_t* words) {
  const auto& d = field->layout.positionPart->delimited;
  const int32_t endField = d.endField > 0 ? d.endField + shift : d.endField;
  const int32_t all[6] = {d.startField + shift - 1,   std::max(d.startOffset - 1, 0),
                          d.startNoBlank == 1 ? 1 : 0, endField - 1,
                          d.endOffset - 1,            d.endNoBlank == 1 ? 1 : 0};
  std::memcpy(words, all, sizeof all);
}

// Two delimited fields are read and compared alike: the same type and format. A header gives
// each of its fields a character encoding descriptor of its own, made from its source's
// encoding (the sources of a task share one), so such fields are alike when the descriptors
// say the same.
bool sameFormat(const PositionPart& a, const PositionPart& b) {
  if (a.delimited.dataType != b.delimited.dataType) return false;
  const void* one = a.delimited.formatSettings;
  const void* other = b.delimited.formatSettings;
  if (one == other) return true;
  return a.delimited.dataType == 0 && one != nullptr && other != nullptr &&
         std::memcmp(one, other, sizeof(FieldEncodingDescriptor)) == 0;
}

void typeOfPart(const PositionPart* part, int32_t* type, const void** format);

// Sources hold the field's name as values of types (or encodings) that do not read alike: 464.
[[noreturn]] void raiseAmbiguous(const FieldDefinition* field) {
  vhperr_raise(kMsgAmbiguousReference, 1024, 1, kInsertText, field->name.data,
               static_cast<int>(field->name.length));
}

// A header field the sources' headers place apart: the words of the same-named field of each
// source's header, by the number its records carry (a source whose header lacks the name is
// marked, its records holding the field empty). Sources that hold the name in encodings that do
// not read alike end the run with 464 naming it, as keys over it do.
void placeBySource(const TaskDefinition* task, SummaryField* f, FieldDefinition* field,
                   int32_t shift) {
  const int32_t count = vhsourcefields_source_count(task);
  auto* words = static_cast<int32_t*>(smZeroed(static_cast<int64_t>(sizeof(int32_t)) * 6 *
                                               std::max(count, 1)));
  auto* lacks = static_cast<uint8_t*>(smZeroed(std::max(count, 1)));
  const auto& own = field->layout.positionPart->delimited;
  const bool oneField = own.endField <= 0 || own.endField == own.startField;
  for (int32_t n = 0; n < count; ++n) {
    int32_t missing = 0;
    const FieldDefinition* placed = vhsourcefields_field_of_source(task, field, n, &missing);
    if (placed == nullptr) {
      lacks[n] = 1;
      continue;
    }
    const PositionPart* part = placed->layout.positionPart;
    // Sources that hold the name at a fixed place are set up by addTextOfEachSource.
    if (part == nullptr || part->subKind != 2) vhinterr("VHSMINI", 24);
    if (!sameFormat(*part, *field->layout.positionPart) &&
        vhsourcefields_read_alike(part->delimited.dataType, part->delimited.formatSettings,
                                  own.dataType, own.formatSettings) == 0)
      raiseAmbiguous(field);
    // A header names single delimited fields, never null (vhHeaderLayout): every source's
    // header gives the name the same span and null indication.
    const bool alike = (part->delimited.endField <= 0 ||
                        part->delimited.endField == part->delimited.startField) == oneField &&
                       placed->layout.nullIndication == field->layout.nullIndication;
    if (!alike) vhinterr("VHSMINI", 32);
    delimitedWordsOf(placed, shift, words + static_cast<ptrdiff_t>(n) * 6);
  }
  f->sourceWords = words;
  f->sourceLacks = lacks;
  f->sourceWordCount = count;
}

// A bit field, or a positional field of a fixed place and length that is no text of an offset
// table.
bool atFixedPlace(const PositionPart* part) {
  if (part->subKind == 0) return part->bit.bitCount > 0;
  return part->subKind == 1 && part->positional.length > 0 &&
         tablevaluefield_place(part) == nullptr;
}

// Two such fields are read and compared alike: bits of one count at one place in their first
// byte, or positional fields of the same type, length and format (the same character encoding
// descriptor for character data).
bool sameFixedFormat(const PositionPart& a, const PositionPart& b) {
  if (a.subKind != b.subKind) return false;
  if (a.subKind == 0)
    return a.bit.bitCount == b.bit.bitCount && a.bit.bitLocation == b.bit.bitLocation;
  if (a.positional.dataType != b.positional.dataType ||
      a.positional.length != b.positional.length) {
    return false;
  }
  const void* one = a.positional.formatSettings;
  const void* other = b.positional.formatSettings;
  if (one == other) return true;
  return a.positional.dataType == kTypeCharacter && one != nullptr && other != nullptr &&
         std::memcmp(one, other, sizeof(FieldEncodingDescriptor)) == 0;
}

// A field at a fixed place that XML sources' layouts place apart: its place in the records of
// each source (a bit field's first byte), by the number its records carry, -1 for a source
// whose layout lacks the name (its records hold no value for it, and a summary record of such a
// source has no place for the folded value). Its place is found in each record, as a field a
// count places is. Values of a type that does not read as the field's in another source's
// layout end the run with 464 naming it, as keys over the name do (fields a header names are
// set up by addTextOfEachSource). A layout may give the name an indicator byte (a nillable
// element) where another gives it none: each record's value is then null by its own source's
// (SummaryField::sourceNullKinds).
//
// The layouts of XML sources give each name one value at a fixed place (the fixed form, or the
// varying form where every name the summary lists is at a fixed place in every source,
// vhXmlInput), never repeated; a number the same width and ASCII form in every layout, a boolean
// one bit, a text or binary value the same width (in its document's encoding); and an indicator
// byte (a nillable element) or no null indication. Any other field is an internal error.
void placeFixedBySource(const TaskDefinition* task, SummaryControl* control, SummaryField* f,
                        FieldDefinition* field, int64_t shift) {
  if (shift != 0) vhinterr("VHSMINI", 33);
  const int32_t count = vhsourcefields_source_count(task);
  auto* places = static_cast<int32_t*>(smZeroed(static_cast<int64_t>(sizeof(int32_t)) *
                                                std::max(count, 1)));
  auto* nullKinds = static_cast<uint8_t*>(smZeroed(std::max(count, 1)));
  bool nullsApart = false;
  const PositionPart& own = *field->layout.positionPart;
  // An indicator byte in front of the value, or none (an XML layout's only two).
  const auto byIndicator = [](int32_t indication) {
    return indication == kNullBytePrefixIndication || indication == 0;
  };
  for (int32_t n = 0; n < count; ++n) {
    int32_t missing = 0;
    const FieldDefinition* placed = vhsourcefields_field_of_source(task, field, n, &missing);
    if (placed == nullptr) {
      places[n] = -1;
      continue;
    }
    const PositionPart* part = placed->layout.positionPart;
    if (part == nullptr || !atFixedPlace(part)) vhinterr("VHSMINI", 34);
    // Values of types that do not read alike have no one type to be folded in.
    int32_t type = 0;
    int32_t placedType = 0;
    const void* format = nullptr;
    const void* placedFormat = nullptr;
    typeOfPart(&own, &type, &format);
    typeOfPart(part, &placedType, &placedFormat);
    if (vhsourcefields_read_alike(type, format, placedType, placedFormat) == 0)
      raiseAmbiguous(field);
    const int32_t indication = placed->layout.nullIndication;
    if (!byIndicator(indication) || !byIndicator(field->layout.nullIndication))
      vhinterr("VHSMINI", 35);
    // Texts of documents of different encodings that read alike (UTF-8 and one-byte encodings
    // of ASCII), and binary values beside texts, are taken as their bytes stand, as keys,
    // conditions and targets take them: a value is written into a record of another source as
    // it stood in its own.
    const bool textsAlike = type == kTypeCharacter && part->subKind == 1 &&
                            part->positional.length == own.positional.length;
    if (!sameFixedFormat(*part, own) && !textsAlike) vhinterr("VHSMINI", 36);
    places[n] = part->subKind == 0 ? part->bit.bytePosition - 1
                                   : part->positional.startPosition - 1;
    nullKinds[n] = static_cast<uint8_t>(
        indication == field->layout.nullIndication ? f->nullKind : indication);
    nullsApart = nullsApart || indication != field->layout.nullIndication;
    // As for the field itself: no record holds an indicator byte in front of its first byte.
    if (nullKinds[n] == 8 && places[n] < 1) vhperr_raise(kMsgInvalidStart, 1024, 0);
  }
  if (nullsApart) {
    // The field may be null: an indicator byte in front of it in some source's records.
    f->sourceNullKinds = nullKinds;
    f->nullKind = 8;
  } else {
    vhfrmef(reinterpret_cast<void**>(&nullKinds));
  }
  f->sourcePlaces = places;
  f->sourceWordCount = count;
  control->allFixed = 0;
  control->someFieldNotAtFixedPosition = 1;
}

// The type and format of a field's values: a delimited field's, a positional field's, or bits.
void typeOfPart(const PositionPart* part, int32_t* type, const void** format) {
  *format = nullptr;
  if (part->subKind == 2) {
    *type = part->delimited.dataType;
    *format = part->delimited.formatSettings;
  } else if (part->subKind == 1) {
    *type = part->positional.dataType;
    *format = part->positional.formatSettings;
  } else {
    *type = kTypeBit;
  }
}

int compareBlankPadded(const void* a, int32_t aLength, const void* b, int32_t bLength);

// Whether the field is read in each record as a text of its source's own form: the task's
// sources hold its name as a delimited field in some records and at a fixed place in others (a
// header's field beside XML sources of the same name).
bool textOfEachSource(const TaskDefinition* task, FieldDefinition* field) {
  bool delimited = false;
  bool fixed = false;
  const int32_t count = vhsourcefields_source_count(task);
  for (int32_t n = 0; n < count; ++n) {
    int32_t missing = 0;
    const FieldDefinition* placed = vhsourcefields_field_of_source(task, field, n, &missing);
    const PositionPart* part = placed != nullptr ? placed->layout.positionPart : nullptr;
    if (part == nullptr) continue;
    if (part->subKind == 2) {
      delimited = true;
    } else {
      fixed = true;
    }
  }
  return delimited && fixed;
}

// A field read in each record as a text of its source's own form (textOfEachSource), found by
// the number the record carries: a delimited field's words or a fixed place and length
// (SummaryField::sourceFixed), none where the source lacks the name. A header's fields are
// texts: sources that hold the name as values of another type leave no one type to compare it
// in, and the run ends with 464 naming it, as for keys and conditions over such a name. Each
// record's value is null by its own source's null indication (a nillable element's indicator
// byte in front of its place, SummaryField::sourceNullKinds) where the sources' indications
// differ. In records of two- or four-byte characters the blank is the encoding's (the fold's
// preparation sets the comparison, vhsmini_blank_padded). XML sources take no document in an
// EBCDIC code page (their reader refuses it), and texts of an EBCDIC header read alike with no
// other encoding's (464 above): records of EBCDIC bytes are an internal error.
void addTextOfEachSource(const TaskDefinition* task, SummaryControl* control,
                         const SummaryFieldEntry* entry, FieldDefinition* field,
                         int32_t longestRecord, int32_t nullIfEmpty) {
  const int32_t count = vhsourcefields_source_count(task);
  const int64_t slots = std::max(count, 1);
  auto* words = static_cast<int32_t*>(smZeroed(static_cast<int64_t>(sizeof(int32_t)) * 6 * slots));
  auto* fixed = static_cast<int32_t*>(smZeroed(static_cast<int64_t>(sizeof(int32_t)) * 2 * slots));
  auto* lacks = static_cast<uint8_t*>(smZeroed(slots));
  auto* nullKinds = static_cast<uint8_t*>(smZeroed(slots));
  int32_t type = 0;
  const void* format = nullptr;
  typeOfPart(field->layout.positionPart, &type, &format);
  const int32_t* firstWords = nullptr;
  int32_t heldKinds = 0;  // the null kinds of the sources that hold the name, by bit
  const int32_t encoding = vh_sources_encoding(task);
  if (isEbcdicCodePage(encoding)) vhinterr("VHSMINI", 38);
  for (int32_t n = 0; n < count; ++n) {
    int32_t missing = 0;
    const FieldDefinition* placed = vhsourcefields_field_of_source(task, field, n, &missing);
    fixed[2 * n] = -1;
    if (placed == nullptr) {
      lacks[n] = 1;
      continue;
    }
    const PositionPart* part = placed->layout.positionPart;
    int32_t placedType = 0;
    const void* placedFormat = nullptr;
    typeOfPart(part, &placedType, &placedFormat);
    if (vhsourcefields_read_alike(type, format, placedType, placedFormat) == 0)
      raiseAmbiguous(field);
    // A header's field is a text: a field of the same type is one too.
    if (type != kTypeCharacter) vhinterr("VHSMINI", 21);
    // No text of a one-byte encoding whose blank is not the ASCII blank (EBCDIC, as above; 0
    // is an ASCII-compatible one; two- and four-byte characters are read as the records'
    // delimiters are).
    uint8_t blank[4];
    const int32_t width = character_in_encoding(
        ' ', kTypeCharacter, static_cast<const FieldEncodingDescriptor*>(placedFormat), blank);
    if (width == 1 && blank[0] != ' ') vhinterr("VHSMINI", 38);
    nullKinds[n] = nullKindOf(placed->layout.nullIndication, placedType, nullIfEmpty);
    heldKinds |= 1 << nullKinds[n];
    if (part->subKind == 2) {
      // A header names single delimited fields.
      if (part->delimited.endField > 0 && part->delimited.endField != part->delimited.startField)
        vhinterr("VHSMINI", 22);
      // No record holds an indicator byte in front of a delimited field (2640, as the layout
      // statement refuses it).
      if (nullKinds[n] == 8) vhperr_raise(kMsgNullByteOnDelimited, 1024, 0);
      delimitedWordsOf(placed, 0, words + static_cast<ptrdiff_t>(n) * 6);
      if (firstWords == nullptr) firstWords = words + static_cast<ptrdiff_t>(n) * 6;
      continue;
    }
    // The fixed form gives every value of an XML source's records a place and length of its
    // own, and a source beside a header's is read in it (its texts of the summary list are
    // never taken through the offset table of the varying form).
    if (!atFixedPlace(part) || part->subKind != 1) vhinterr("VHSMINI", 31);
    fixed[2 * n] = part->positional.startPosition - 1;
    fixed[2 * n + 1] = part->positional.length;
    // As for a field of one place: no record holds an indicator byte in front of its first byte.
    if (nullKinds[n] == 8 && fixed[2 * n] < 1) vhperr_raise(kMsgInvalidStart, 1024, 0);
  }
  // Delimited in some source's records (textOfEachSource).
  if (firstWords == nullptr) vhinterr("VHSMINI", 23);
  SummaryField* f = vhsmini_add_field(control, static_cast<uint32_t>(entry->function),
                                      static_cast<uint32_t>(type), 0, std::max(longestRecord, 1));
  f->variableField = 1;
  std::memcpy(f->delimitedWords, firstWords, sizeof f->delimitedWords);
  f->nullPosition = -1;
  if ((heldKinds & (heldKinds - 1)) == 0) {
    // One null kind for all (a delimited source's, never an indicator byte).
    f->nullKind = heldKinds != 0 ? static_cast<uint32_t>(__builtin_ctz(heldKinds)) : 0;
    vhfrmef(reinterpret_cast<void**>(&nullKinds));
  } else {
    // Null by each record's own source's indication: an indicator byte where it has one.
    f->sourceNullKinds = nullKinds;
    f->nullKind = (heldKinds & (1 << 8)) != 0 ? 8 : 2;
  }
  // Values of fixed places padded with blanks compare with delimited ones.
  if (f->compare == vh_compare_bytes) f->compare = compareBlankPadded;
  f->textWork = static_cast<char*>(smZeroed(kEditedTextBytes));
  f->sourceWords = words;
  f->sourceLacks = lacks;
  f->sourceWordCount = count;
  f->sourceFixed = fixed;
  control->allFixed = 0;
  control->someFieldNotAtFixedPosition = 1;
}

// A delimited field (or a byte range inside one): character data and datetimes compared or
// selected, edited numerics and numbers in scientific notation of any function; character data
// and datetimes may also span several delimited fields (taken as the bytes they cover,
// separators and enclosing characters included, a datetime read by its mask over them). Its
// place and length are found in every record; the values are held in buffers of the longest
// record. An occurrence of a repeated field (or of a member of a repeated group) lies `shift`
// fields after the first.
SummaryField* addDelimitedField(SummaryControl* control, const SummaryFieldEntry* entry,
                                const FieldDefinition* field, int32_t longestRecord,
                                int32_t nullIfEmpty, int32_t shift) {
  const auto& d = field->layout.positionPart->delimited;
  const bool oneField = d.endField <= 0 || d.endField == d.startField;
  // The field grammars give delimited fields no other type: large objects are refused with
  // 432, an encoding of a field that is not character with 2424, numbers over several fields
  // with 818 and 432, and an edited numeric takes its digits and decimals (EN 8/2) as counts,
  // never as a mask. Delimited fields an input reformat keeps keep their own types, and the
  // layouts /DYNAMICLAYOUT derives describe targets only.
  const bool summable = d.dataType == kTypeCharacter || d.dataType == kTypeDatetime ||
                        d.dataType == kTypeScientific ||
                        (d.dataType == kTypeEditedNumeric && d.formatSettings == nullptr);
  const bool spans = d.dataType == kTypeCharacter || d.dataType == kTypeDatetime;
  if ((!oneField && !spans) || !summable) vhinterr("VHSMINI", 13);
  // No record holds an indicator byte in front of a delimited field (2640, as the layout
  // statement refuses it).
  if (field->layout.nullIndication == kNullBytePrefixIndication)
    vhperr_raise(kMsgNullByteOnDelimited, 1024, 0);
  const int32_t longest = std::max(longestRecord, 1);
  SummaryField* f = vhsmini_add_field(
      control, static_cast<uint32_t>(entry->function), static_cast<uint32_t>(d.dataType), 0,
      longest, d.dataType == kTypeDatetime ? dateMaskOf(d.formatSettings) : nullptr);
  f->variableField = 1;
  f->delimitedSpan = oneField ? 0 : 1;
  delimitedWordsOf(field, shift, f->delimitedWords);
  setNullIndication(f, field->layout.nullIndication, d.dataType, nullIfEmpty);
  f->textWork = static_cast<char*>(smZeroed(kEditedTextBytes));
  control->allFixed = 0;
  control->someFieldNotAtFixedPosition = 1;
  return f;
}

// Texts of the fixed form are compared at their 256-byte places, filled with blanks; so are texts
// that sources hold delimited and at a fixed place.
int compareBlankPadded(const void* a, int32_t aLength, const void* b, int32_t bLength) {
  return vh_compare_padded(a, aLength, b, bLength, ' ', nullptr);
}

// The same for texts of two- or four-byte characters (kWidth), filled with the blank of their
// byte order: the ASCII blank's byte at offset kLow of each character, zero bytes elsewhere.
template <int32_t kWidth, int32_t kLow>
int compareWideBlankPadded(const void* a, int32_t aLength, const void* b, int32_t bLength) {
  const int32_t common = std::min(aLength, bLength);
  if (common > 0) {
    const int result = std::memcmp(a, b, static_cast<size_t>(common));
    if (result != 0) return result < 0 ? -1 : 1;
  }
  const bool aLonger = aLength > bLength;
  const auto* tail = static_cast<const unsigned char*>(aLonger ? a : b);
  const int32_t longer = aLonger ? aLength : bLength;
  for (int32_t i = common; i < longer; ++i) {
    const unsigned char blank = i % kWidth == kLow ? ' ' : 0;
    if (tail[i] == blank) continue;
    const int longerIsHigher = tail[i] > blank ? 1 : -1;
    return aLonger ? longerIsHigher : -longerIsHigher;
  }
  return 0;
}

// A null value of a character field in an encoding whose blank is not the one-byte blank (two-
// or four-byte characters, an EBCDIC code page) is written as blanks of its encoding, not as
// one-byte blanks (which would read as other characters); such a field null when blank is blank
// by its encoding's blank and tab (each width bytes).
void encodedNullFill(SummaryField* f, const uint8_t* blank, const uint8_t* tab, int32_t width) {
  if (width < 1 || (width == 1 && blank[0] == ' ')) return;
  std::memcpy(f->nullFill, blank, static_cast<size_t>(width));
  f->nullFillLength = width;
  if (f->nullKind != 2) return;
  auto* list = static_cast<NullBlankValue*>(smZeroed(2 * sizeof(NullBlankValue)));
  list[0].length = list[1].length = width;
  std::memcpy(list[0].bytes, blank, static_cast<size_t>(width));
  std::memcpy(list[1].bytes, tab, static_cast<size_t>(width));
  list[0].next = &list[1];
  f->blanks = list;
}

// The same by the field's own encoding (none: the sources', convertForeignCharacters).
void fieldNullFill(SummaryField* f, const void* formatSettings) {
  const auto* format = static_cast<const FieldEncodingDescriptor*>(formatSettings);
  uint8_t blank[4];
  uint8_t tab[4];
  const int32_t width = character_in_encoding(' ', kTypeCharacter, format, blank);
  if (character_in_encoding('\t', kTypeCharacter, format, tab) == width)
    encodedNullFill(f, blank, tab, width);
}

// A text of the offset table of an XML source's records in their varying form: found in each
// record through the table (an absent text is empty where a text put in would lie), compared as
// the fixed form compares it at its place (filled with the blanks of its encoding, one byte or
// UTF-16 of either order), null by its indicator byte when it is nillable, and written back at
// its own width, the table set again (XmlSourceRecordDescriptor::relayTableTexts).
void addTableText(SummaryControl* control, const SummaryFieldEntry* entry,
                  const FieldDefinition* field, const TableValuePlace* place,
                  int32_t nullIfEmpty) {
  int32_t tableEntry = 0;
  int32_t lastEntry = 0;
  uint8_t blank = 0;
  // The varying form is not taken for others (engine/files/vhXmlInput.h).
  if (!XmlSourceRecordDescriptor::tableTextEntries(place->value, &tableEntry, &lastEntry,
                                                   &blank) ||
      blank > 2)
    vhinterr("VHSMINI", 3);
  const auto& p = field->layout.positionPart->positional;
  SummaryField* f = vhsmini_add_field(control, static_cast<uint32_t>(entry->function),
                                      static_cast<uint32_t>(p.dataType), 0, kTableTextWidth);
  f->variableField = 1;
  f->tableEntry = tableEntry;
  if (f->compare == vh_compare_bytes) {
    static constexpr CompareRoutine kByBlank[] = {compareBlankPadded,
                                                  compareWideBlankPadded<2, 0>,
                                                  compareWideBlankPadded<2, 1>};
    f->compare = kByBlank[blank];
  }
  setNullIndication(f, field->layout.nullIndication, p.dataType, nullIfEmpty);
  if (place->indicator >= 0) {
    // The indicator byte lies at a fixed place before the table's texts.
    f->nullKind = 8;
    f->nullPosition = place->indicator;
  }
  if (control->tableWidths == nullptr) {
    const int32_t entries = lastEntry / 2;
    control->tableWidths =
        static_cast<int32_t*>(smZeroed(static_cast<int64_t>(sizeof(int32_t)) * entries));
    for (int32_t k = 0; k < entries; ++k) control->tableWidths[k] = -1;
    control->tableLastEntry = lastEntry;
  }
  control->allFixed = 0;
  control->someFieldNotAtFixedPosition = 1;
}

// A positional field without a length (character data only, by the grammars): its bytes run
// from its place to each record's end, so its place and length are taken in every record as
// those of a delimited field an input reformat kept last are (taken as they stand, no enclosing
// characters removed); a value from another record brings its length along and the summary
// record is rebuilt. The values are held in buffers of the longest record.
void addFieldToRecordEnd(SummaryControl* control, const SummaryFieldEntry* entry,
                         const FieldDefinition* field, int32_t longestRecord,
                         int32_t nullIfEmpty, int64_t shift) {
  const auto& p = field->layout.positionPart->positional;
  const auto start = static_cast<int32_t>(p.startPosition - 1 + shift);
  SummaryField* f = vhsmini_add_field(control, static_cast<uint32_t>(entry->function),
                                      static_cast<uint32_t>(p.dataType), start,
                                      std::max(longestRecord, 1));
  f->variableField = 1;
  f->toRecordEnd = kRecordEndPositional;
  f->recordEndStart = start;
  setNullIndication(f, field->layout.nullIndication, p.dataType, nullIfEmpty);
  control->allFixed = 0;
  control->someFieldNotAtFixedPosition = 1;
}

// A summarised field as it lies in the records an input reformat reshaped: a copy at its place
// there (a delimited field kept alone, last, is taken as it is and placed by the caller).
const FieldDefinition* reshapedField(const InputReformat* reformat,
                                     const FieldDefinition* field) {
  if (field->kind != 2 ||
      (field->layout.positionPart->subKind == 2 && reformat->delimitedKept < 2))
    return field;
  const FieldDefinition* moved = vh_input_reformat_moved_field(reformat, field);
  if (moved == nullptr) {
    // Only a positional field without a length passes the check without being kept.
    vhperr(kMsgNotKeptForSummary, 32, nullptr, 0);
    vhperr_raise(kMsgNotSummarizable, 1024, 0);
  }
  return moved;
}

// The layout field a summary entry folds: the field itself, the field an alias stands for, or
// the field a value field (/DERIVEDFIELD) takes unchanged, whose place the folded value is
// written to. A value field computed from its field (another type or length, an edit, an
// expression) has no place in the record for its folded value: the task stops with 432 at the
// summary entry's place in the task text (at).
const FieldDefinition* placedField(const FieldDefinition* field, const TextPosition* at) {
  for (int depth = 0; depth < 64; ++depth) {
    // The option check resolved the entry's field, and a value field's target or an alias's
    // field is set when it is resolved.
    if (field == nullptr) vhinterr("VHSMINI", 25);
    if (field->kind == 2) return field;
    if (field->kind == 5) {
      field = field->aliased;
      continue;
    }
    // The option check refuses aggregates (AGGREGATEIV) and report controls in a summary list
    // and in the values it takes (vh_check_value_reference): every other field is a layout
    // field, a value field or an alias.
    if (field->kind != 3) vhinterr("VHSMINI", 26);
    const ValueSpec* value = field->value.value;
    const auto* node = value != nullptr && value->valueKind == 0
                           ? static_cast<const ValueNode*>(value->node)
                           : nullptr;
    if (node == nullptr || node->resolutionState != 1 || node->target == nullptr ||
        field->value.derivationKind != 0 || field->value.upperCase != 0 ||
        (field->check.edit != nullptr && field->check.edit->editKind != 0)) {
      break;
    }
    const FieldDefinition* placed =
        placedField(static_cast<const FieldDefinition*>(node->target), at);
    // Only the target's own value: no type or length of the value field's own.
    const PositionPart* part = placed->layout.positionPart;
    int32_t type = 12;
    int32_t length = 0;
    if (part != nullptr && part->subKind == 1) {
      type = part->positional.dataType;
      length = part->positional.length;
    } else if (part != nullptr && part->subKind == 2) {
      type = part->delimited.dataType;
    } else if (part != nullptr && part->subKind == 0) {
      type = kTypeBit;
    }
    const bool ownType = field->value.dataType != 12 && field->value.dataType != type;
    const bool ownLength = field->value.lengthGiven != 0 && field->value.length != length;
    if (ownType || ownLength) break;
    return placed;
  }
  vhck_report(kMsgNotSummarizable, 32, at);
  vhperr_raise_pending();
}

// One occurrence of a layout field: how far it lies after the field's first occurrence, and how
// far the occurrence of the groups it is a member of lies after their first (where its null
// indicator byte is: one in front of the field, for all of the field's own repeats).
struct Occurrence {
  int64_t shift;
  int64_t groupShift;
};

// Where the occurrences of a layout field lie: its own repeats (REPEAT), and those of every
// repeated group it is a member of, each occurrence folded on its own. In the unit of the
// field's place: bytes for positional fields, bits for bit fields, fields for delimited fields;
// in ascending order, the first occurrence first.
std::vector<Occurrence> occurrencesOf(const FieldDefinition* field) {
  const int32_t kind = field->layout.positionPart->subKind;
  std::vector<Occurrence> all{{0, 0}};
  auto repeat = [&all](int32_t count, int64_t stride, bool own) {
    const size_t n = all.size();
    if (count <= 1) return;
    for (int32_t i = 1; i < count; ++i) {
      for (size_t k = 0; k < n; ++k) {
        all.push_back({all[k].shift + stride * i, all[k].groupShift + (own ? 0 : stride * i)});
      }
    }
  };
  // The layout statements keep every repeat measurable: a positional field or group of open
  // length is followed by nothing (PFAVF), so it never repeats; groups are positional or
  // delimited, never bit fields, and hold members of their own kind only; a delimited group
  // that repeats has members (241). A repeat of any other shape is an internal error.
  for (const FieldDefinition* f = field; f != nullptr; f = f->layout.parent) {
    if (f->kind != 2 || f->layout.positionPart == nullptr) break;
    const PositionPart* part = f->layout.positionPart;
    const bool own = f == field;
    if (part->subKind == 1) {
      const int64_t bytes = static_cast<int64_t>(part->positional.length) +
                            std::max(part->positional.occurrenceSlack, 0);
      if (part->positional.occurrenceCount > 1 && (bytes <= 0 || kind == 2))
        vhinterr("VHSMINI", 14);
      repeat(part->positional.occurrenceCount, kind == 0 ? bytes * 8 : bytes, own);
    } else if (part->subKind == 0) {
      if (part->bit.occurrenceCount > 1 && kind != 0) vhinterr("VHSMINI", 15);
      repeat(part->bit.occurrenceCount, part->bit.bitCount, own);
    } else {
      if (part->delimited.occurrenceCount > 1 && (kind != 2 || part->delimited.fieldCount <= 0))
        vhinterr("VHSMINI", 16);
      repeat(part->delimited.occurrenceCount, part->delimited.fieldCount, own);
    }
  }
  std::sort(all.begin(), all.end(),
            [](const Occurrence& a, const Occurrence& b) { return a.shift < b.shift; });
  return all;
}

// The occurrences of a repeated field that the records an input reformat reshaped hold: those
// the kept field holding the first occurrence holds too, as far from the first as they were (a
// member of a repeated group kept alone keeps the occurrences of the group's first occurrence
// only, and the others are in no reshaped record, so they are not summarised).
// A delimited field is summarised only where the reshaped records hold it (FNASM otherwise): a
// kept array (a field that repeats, or a repeated group) holds all its fields in their order, so
// the occurrences within it are as many fields apart as they were; any other kept delimited
// field is one field of the reshaped records, which hold its first occurrence alone.
// A repeated bit field is no case: one repeating by its own REPEAT is refused by the input
// reformat (577), and a member of a repeated group can only be totalled under an input reformat
// (1879 for other functions), which bits are not (432).
void keepReshapedOccurrences(const InputReformat* reformat, const FieldDefinition* field,
                             const PositionPart* part, std::vector<Occurrence>* occurrences) {
  if (part->subKind == 0) vhinterr("VHSMINI", 29);
  const auto notHeld = [reformat, field](const Occurrence& o) {
    return o.shift != 0 && vh_input_reformat_holds_repeats(reformat, field, o.shift) == 0;
  };
  occurrences->erase(std::remove_if(occurrences->begin(), occurrences->end(), notHeld),
                     occurrences->end());
}

// What the set-up of a summary gathers of the counts that place its fields: for each copybook
// record whose fields it sums, the nodes of the record (engine/fields/CountedGroups.h) and its
// counts; and the terms and needs of the fields' places.
struct CountSet {
  std::vector<CountedNode> nodes;
  CountedCounts* counts = nullptr;
};

struct CountSetUp {
  std::vector<CountSet> sets;
  std::vector<CountedTerm> terms;
};

// Where a positional field's occurrence depends on the counts of its record: a member of a
// counted group is held by records whose counts reach its occurrences; every byte after a
// counted group lies one occurrence earlier for each occurrence the record lacks (the layout
// places fields as for the largest counts). The counts are those of the field's own copybook
// record: the records of a copybook each describe every input record, so a field of each is
// placed by its record's counts, read in every input record. Sets the field's terms and needs;
// a field no count places is left as it is. Counts of other kinds stop the run as not built (a
// fixed numeric field that repeats in no group and lies before its group and inside no node is
// read). Only positional fields are placed by counts (bit fields never are), and the copybook
// records that count have no null indication: a field with an indicator byte, or one placed by
// counts without a counted node, is an internal error. A field that holds counted groups (a group
// over one) has as many bytes as each record's counts give it, no one length a summary record
// folds into: refused with 432 at the entry.
void placeByCount(const TaskDefinition* task, CountSetUp* setUp, SummaryControl* control,
                  SummaryField* f, const FieldDefinition* field, const TextPosition* location) {
  if (!vh_counted_placed(task, field)) return;
  if (f->nullPosition >= 0 || f->bitLength > 0) vhinterr("VHSMINI", 17);
  // Groups whose occurrences hold counts of their own are placed occurrence by occurrence.
  std::vector<CountedNode> nodes = vh_counted_unrolled(task, vh_counted_nodes(task, field));
  if (nodes.empty()) vhinterr("VHSMINI", 18);
  // The first node of a record is its outermost first counted group: it names the record.
  size_t set = 0;
  while (set < setUp->sets.size() && setUp->sets[set].nodes.front().group != nodes.front().group)
    ++set;
  if (set == setUp->sets.size()) {
    CountedCounts* counts = vh_counted_counts(nodes, kCountKindNotBuilt);
    setUp->sets.push_back(CountSet{std::move(nodes), counts});
  }
  const CountedPlace at = vh_counted_place(setUp->sets[set].nodes, f->position, f->length, field);
  if (!at.held.empty()) {
    vhck_report(kMsgNotSummarizable, 32, location);
    vhperr_raise_pending();
  }
  f->countSet = static_cast<int32_t>(set);
  f->termsStart = static_cast<int32_t>(setUp->terms.size());
  f->termsCount = static_cast<int32_t>(at.terms.size());
  f->needsCount = static_cast<int32_t>(at.needs.size());
  setUp->terms.insert(setUp->terms.end(), at.terms.begin(), at.terms.end());
  setUp->terms.insert(setUp->terms.end(), at.needs.begin(), at.needs.end());
  f->placeAtLargest = f->position;
  f->countPlaced = 1;
  control->allFixed = 0;
  control->someFieldNotAtFixedPosition = 1;
}

// The counts the set-up gathered, their figures and the fields' terms, in summary memory (none
// when no count places a field).
void makeCounts(const CountSetUp& setUp, SummaryControl* control) {
  if (setUp.sets.empty()) return;
  const auto sets = static_cast<int64_t>(setUp.sets.size());
  control->countSets = static_cast<int32_t>(sets);
  control->counts = static_cast<CountedCounts**>(smZeroed(
      static_cast<int64_t>(sizeof(CountedCounts*)) * sets));
  control->countFigures = static_cast<CountedFigures*>(smZeroed(
      static_cast<int64_t>(sizeof(CountedFigures)) * sets));
  for (int64_t i = 0; i < sets; ++i) {
    control->counts[i] = setUp.sets[static_cast<size_t>(i)].counts;
    control->countFigures[i] = vh_counted_figures(control->counts[i]);
  }
  control->countTerms = static_cast<CountedTerm*>(smZeroed(
      static_cast<int64_t>(sizeof(CountedTerm)) * std::max<int64_t>(setUp.terms.size(), 1)));
  std::copy(setUp.terms.begin(), setUp.terms.end(), control->countTerms);
}

// Whether a field at a fixed place of records whose characters are not ASCII bytes is read as
// the characters it spells: edited numerics always, numbers in scientific notation and dates
// where their values are added or compared (other functions keep the bytes as they stand).
bool readsCharacters(const SummaryField* f) {
  if (f->variableField != 0 || f->bitLength > 0) return false;
  if (f->dataType == kTypeEditedNumeric) return true;
  if (f->dataType != kTypeScientific && f->dataType != kTypeDatetime) return false;
  return f->function == kTotal || f->function == kAverage || f->function == kMaximum ||
         f->function == kMinimum;
}

// Edited numerics, numbers in scientific notation and dates at a fixed place in records of
// two- or four-byte characters or of EBCDIC bytes (every source of the task written in one such
// encoding): each is read as its characters in one ASCII byte each and written back as
// characters of the encoding, its place holding its bytes over the width of them. The width,
// the byte of an ASCII character's code and, for EBCDIC, the tables between the two go to the
// control. Nullable character fields at a fixed place take the encoding's blank and tab. The
// records of XML documents hold their numbers and dates in ASCII whatever the documents'
// encoding (vh_number_text_encoding): those are read as they stand.
void convertForeignCharacters(const TaskDefinition* task, SummaryControl* control) {
  int32_t width = 0;
  int32_t low = 0;
  const int32_t encoding = vh_sources_encoding(task);
  const bool numbersAsCharacters =
      vh_encoding_is_foreign_text(vh_number_text_encoding(task, kEncodingDefaultAscii));
  const unsigned char* toAscii = nullptr;
  const unsigned char* fromAscii = nullptr;
  switch (encoding) {
    case kEncodingUtf16:
    case kEncodingUtf16BE: width = 2; low = 1; break;
    case kEncodingUtf16LE: width = 2; break;
    case kEncodingUtf32:
    case kEncodingUtf32BE: width = 4; low = 3; break;
    case kEncodingUtf32LE: width = 4; break;
    default:
      if (!isEbcdicCodePage(encoding)) return;
      width = 1;
      toAscii = ebcdicAsciiTable(static_cast<EncodingEnum>(encoding), true);
      fromAscii = ebcdicAsciiTable(static_cast<EncodingEnum>(encoding), false);
      break;
  }
  uint8_t blank[4] = {};
  uint8_t tab[4] = {};
  blank[low] = fromAscii != nullptr ? fromAscii[' '] : ' ';
  tab[low] = fromAscii != nullptr ? fromAscii['\t'] : '\t';
  for (SummaryField* f = control->fields; f != nullptr; f = f->next) {
    if (f->dataType == kTypeCharacter && f->nullKind != 0 && f->nullFillLength == 0 &&
        f->variableField == 0 && f->bitLength == 0)
      encodedNullFill(f, blank, tab, width);
    if (!numbersAsCharacters || !readsCharacters(f) || f->length < width) continue;
    if (f->dataType == kTypeEditedNumeric) f->convertsEditedByConverter = 1;
    f->narrowText = static_cast<unsigned char*>(smZeroed(f->length + 1));
    f->textWork = static_cast<char*>(smZeroed(f->length + 1));
    std::memset(f->padCharacter, 0, sizeof f->padCharacter);
    f->padCharacter[low] = fromAscii != nullptr ? fromAscii[f->padByte] : f->padByte;
    control->charWidth = width;
    control->charLow = low;
    control->charToAscii = toAscii;
    control->charFromAscii = fromAscii;
  }
}

}  // namespace

SummaryControl* vhsmini(TaskDefinition* task, int32_t longestRecord, int32_t integratedSummary,
                        const InputReformat* reformat) {
  auto* first = static_cast<SummaryFieldEntry*>(task->summarizedFields);
  if (first == nullptr || first->field == nullptr) return nullptr;
  FieldResolutionContext context{};
  fieldresolutioncontext_init(&context);
  context.task = task;
  SummaryPositionNode* positions = nullptr;
  // Under an input reformat only totals of fields the reshaped records hold are summarised.
  FieldDefinition** kept = reformat != nullptr ? vh_input_reformat_range(reformat, task) : nullptr;
  // Overlaps are judged where the reshaped records hold the fields: the fields of the list lie
  // at places in the records.
  if (vh_check_summary_fields(first, &context, reformat != nullptr ? 1 : 0, kept, &positions,
                              reformat != nullptr ? &vh_input_reformat_summary_place : nullptr,
                              reformat, 1) != 1) {
    // The check reported what is wrong with the list.
    if (vhmsg_first_pending() != nullptr) vhperr_raise_pending();
    vhperr_raise(kMsgNotSummarizable, 1024, 0);
  }
  SummaryControl* control = vhsmini_new_control();
  std::vector<const FieldDefinition*> folded;
  CountSetUp counts;
  for (SummaryFieldEntry* entry = first; entry != nullptr; entry = entry->next) {
    const FieldDefinition* field =
        placedField(static_cast<const FieldDefinition*>(entry->field), &entry->location);
    // A field named again through a value field would be folded twice in one place.
    if (std::find(folded.begin(), folded.end(), field) != folded.end()) {
      vhck_report(kMsgOverlap, 32, &entry->location);
      vhperr_raise_pending();
    }
    folded.push_back(field);
    // Such a field lies in each record where its own source's header puts the name.
    const bool bySource =
        vhsourcefields_source_of(field) >= 0 && vhsourcefields_placed_apart(task) != 0;
    // Under an input reformat the field is read where the reshaped records hold it.
    if (reformat != nullptr) field = reshapedField(reformat, field);
    const PositionPart* part = field->layout.positionPart;
    // Every layout field is made with its place (vh_add_layout_field).
    if (part == nullptr) vhinterr("VHSMINI", 27);
    // Fields bound to a source are delimited header fields or fields of XML sources, which
    // are read at a fixed place of each source's records: the varying form, whose texts of the
    // offset table have none, is not kept for sources whose names the summary folds apart
    // (vhXmlInput).
    if (bySource && part->subKind != 2 && !atFixedPlace(part)) vhinterr("VHSMINI", 34);
    // The fields a header names are character data and an input reformat allows totals only
    // (1879 for other functions, 432 for a total of text), so no header field placed apart is
    // summarised in reshaped records.
    if (bySource && reformat != nullptr) vhinterr("VHSMINI", 20);
    if (bySource && textOfEachSource(task, const_cast<FieldDefinition*>(field))) {
      // Neither a header nor an XML layout repeats a name.
      if (occurrencesOf(field).size() > 1) vhinterr("VHSMINI", 33);
      addTextOfEachSource(task, control, entry, const_cast<FieldDefinition*>(field),
                          longestRecord, task->nullIfEmpty);
      continue;
    }
    // Bit fields may be null by the byte in front of their first byte (NULLBYTEPREFIX); the
    // task's setting never makes bits null. Bits are no text that could be empty: NULLIFEMPTY
    // is refused (2628), as the field set-up of conditions and reformats refuses it.
    if (field->layout.nullIndication > 1 &&
        field->layout.nullIndication != kNullBytePrefixIndication &&
        field->layout.nullIndication != kTaskSettingIndication && part->subKind == 0) {
      vhperr_raise(kMsgNullIfEmptyOnBinary, 1024, 0);
    }
    std::vector<Occurrence> occurrences = occurrencesOf(field);
    if (reformat != nullptr && occurrences.size() > 1)
      keepReshapedOccurrences(reformat, folded.back(), part, &occurrences);
    for (const Occurrence& occurrence : occurrences) {
      const int64_t shift = occurrence.shift;
      if (part->subKind == 0 && part->bit.bitCount > 0) {
        // A bit field: the bytes its bits touch, and where the bits lie in them.
        const int64_t bit = static_cast<int64_t>(part->bit.bytePosition - 1) * 8 +
                            part->bit.bitLocation - 1 + shift;
        const auto first = static_cast<int32_t>(bit % 8);
        const int32_t span = (first + part->bit.bitCount + 7) / 8;
        SummaryField* f = vhsmini_add_field(control, static_cast<uint32_t>(entry->function),
                                            kTypeBit, static_cast<int32_t>(bit / 8), span);
        f->bitOffset = first;
        f->bitLength = part->bit.bitCount;
        setNullIndication(f, field->layout.nullIndication, kTypeBit, task->nullIfEmpty);
        if (f->nullKind == 8) {
          f->nullPosition = static_cast<int32_t>(
              ((part->bit.bytePosition - 1) * 8LL + part->bit.bitLocation - 1 +
               occurrence.groupShift) / 8 - 1);
        }
        if (bySource)
          placeFixedBySource(task, control, f, const_cast<FieldDefinition*>(field), shift);
        continue;
      }
      if (part->subKind == 2) {
        SummaryField* f = addDelimitedField(control, entry, field, longestRecord,
                                            task->nullIfEmpty, static_cast<int32_t>(shift));
        if (bySource)
          placeBySource(task, f, const_cast<FieldDefinition*>(field), static_cast<int32_t>(shift));
        // Kept alone, last, by an input reformat: its bytes run from its place to the record's
        // end (kept with others, it is a delimited field of the reshaped records).
        int32_t start = 0;
        if (reformat != nullptr && reformat->delimitedKept < 2) {
          // The check passes only kept fields.
          if (vh_input_reformat_place_of(reformat, field, &start) == 0) vhinterr("VHSMINI", 2);
          f->toRecordEnd = kRecordEndDelimited;
          f->recordEndStart = start;
        }
        continue;
      }
      // Places are bits, positional or delimited, and the layout statements give every bit field
      // its bits (IVFLD for none).
      if (part->subKind != 1) vhinterr("VHSMINI", 28);
      if (const TableValuePlace* place = tablevaluefield_place(part)) {
        addTableText(control, entry, field, place, task->nullIfEmpty);
        continue;
      }
      const auto& p = part->positional;
      if (p.length <= 0) {
        addFieldToRecordEnd(control, entry, field, longestRecord, task->nullIfEmpty, shift);
        continue;
      }
      // Other fields have a fixed position and length. An edited numeric of a layout is read
      // and written by the locale's numeric characters: no statement gives it a mask (masks
      // belong to value fields, refused with 432 above when they change their field), and its
      // digits and decimals (EN 6 4/2) are counts apart from the format.
      if (p.dataType == kTypeEditedNumeric && p.formatSettings != nullptr)
        vhinterr("VHSMINI", 19);
      SummaryField* f = vhsmini_add_field(
          control, static_cast<uint32_t>(entry->function), static_cast<uint32_t>(p.dataType),
          static_cast<int32_t>(p.startPosition - 1 + shift), p.length,
          p.dataType == kTypeDatetime ? dateMaskOf(p.formatSettings) : nullptr);
      readInForeignOrder(f, p.formatSettings);
      setNullIndication(f, field->layout.nullIndication, p.dataType, task->nullIfEmpty);
      if (f->nullKind == 8)
        f->nullPosition = static_cast<int32_t>(p.startPosition - 2 + occurrence.groupShift);
      if (f->nullKind != 0 && p.dataType == kTypeCharacter) fieldNullFill(f, p.formatSettings);
      if (bySource) {
        placeFixedBySource(task, control, f, const_cast<FieldDefinition*>(field), shift);
        continue;
      }
      placeByCount(task, &counts, control, f, field, &entry->location);
    }
  }
  convertForeignCharacters(task, control);
  makeCounts(counts, control);
  // Averages are divided once, at the merge, over every value of the group: phase 1 hands their
  // counts and sums on in the records' key areas. Records whose fields have no fixed place are
  // folded in phase 1 only while their fields keep their widths.
  control->integratedSummary = integratedSummary != 0 ? 1 : 0;
  control->averagesCarried = integratedSummary != 0 && control->hasAverage != 0 ? 1 : 0;
  if (control->averagesCarried != 0) {
    // The key area carries an edited numeric's sum in room for the field's digits (a field
    // without a fixed place counts as one of 18; a zero read before a point stands for the point)
    // and ten more, the sum of a load's values, behind its sign and integer digit count: phase 1
    // closes a group whose sum grows beyond it.
    for (SummaryField* f = control->fields; f != nullptr; f = f->next) {
      if (f->function != kAverage || f->dataType != kTypeEditedNumeric) continue;
      const int32_t digits = f->variableField != 0 ? 18 : f->length;
      f->extensionRoom = std::min(f->accumulatorLength, 3 + digits + 10);
    }
  }
  control->maximumSummaryLength = vhsmini_maximum_length(control, longestRecord);
  vhsmini_order_places(control);
  return control;
}

namespace {

// The fields the output's summary field list leaves out: those at a fixed place, and those
// without a delimited place to order by (texts of an offset table, fields that run to the
// record's end), which follow the list's fields.
bool notDelimited(const SummaryField* f) { return vhosumky_kind(f) == 0; }

}  // namespace

CompareRoutine vhsmini_blank_padded(int32_t width, int32_t low) {
  if (width == 1) return compareBlankPadded;
  if (width == 2) return low == 0 ? compareWideBlankPadded<2, 0> : compareWideBlankPadded<2, 1>;
  if (width == 4) return low == 0 ? compareWideBlankPadded<4, 0> : compareWideBlankPadded<4, 3>;
  // The records' delimiters are characters of one, two or four bytes, the blank's byte first or
  // last (vh_input_delimited_info).
  vhinterr("VHSMINI", 37);
}

void vhsmini_order_places(SummaryControl* control) {
  const int64_t slots = std::max<int32_t>(control->fieldCount, 1);
  control->byPosition =
      static_cast<SummaryField**>(smZeroed(static_cast<int64_t>(sizeof(SummaryField*)) * slots));
  control->placeOrder =
      static_cast<SummaryField**>(smZeroed(static_cast<int64_t>(sizeof(SummaryField*)) * slots));
  control->placeCount = 0;
  control->placesVary = 0;
  // The summary works on the records as they are stored, not in an output's form: one list, no
  // items.
  const SummaryListSetUp setUp{0, 0, control->fields, notDelimited};
  vhosumky::SummaryFieldEntry** lists = vhosumky_build(nullptr, 1, &setUp);
  int32_t delimited = 0;
  int32_t previousStart = -1;
  for (vhosumky::SummaryFieldEntry* e = lists[0]; e != nullptr;) {
    SummaryField* f = e->field;
    // Fields of one delimited field are ordered by their offsets in each record; a field its
    // source's header places lies elsewhere in the records of another source.
    if (f->delimitedWords[0] == previousStart || f->sourceWords != nullptr)
      control->placesVary = 1;
    previousStart = f->delimitedWords[0];
    control->placeOrder[control->placeCount++] = f;
    ++delimited;
    vhosumky::SummaryFieldEntry* done = e;
    e = e->next;
    vhfrmef(reinterpret_cast<void**>(&done));
  }
  vhfrmef(reinterpret_cast<void**>(&lists));
  int32_t others = 0;
  for (SummaryField* f = control->fields; f != nullptr; f = f->next) {
    if (f->variableField == 0 || !notDelimited(f)) continue;
    control->placeOrder[control->placeCount++] = f;
    ++others;
  }
  if (others > 1 || (others > 0 && delimited > 0)) control->placesVary = 1;
}

int32_t vhsmini_maximum_length(const SummaryControl* control, int32_t longestRecord) {
  int32_t variable = 0;
  for (const SummaryField* f = control->fields; f != nullptr; f = f->next) {
    if (f->variableField != 0) ++variable;
  }
  if (variable == 0) return longestRecord;
  const double l = longestRecord;
  double x = 350;
  if (l <= 256) {
    x = 100;
  } else if (l <= 1024) {
    x = 100 + (l - 256) * 250 / 768;
  }
  int64_t allowance = std::min<int64_t>(10LL * variable, static_cast<int64_t>(4 * l * x / (l + x)));
  if (allowance < 30) allowance = 30;
  return static_cast<int32_t>(std::min<int64_t>(longestRecord + allowance, INT32_MAX));
}

SummaryControl* vhsmini_new_control() {
  auto* control = static_cast<SummaryControl*>(smZeroed(sizeof(SummaryControl)));
  control->fieldsTail = &control->fields;
  control->allFixed = 1;
  for (auto*& work : control->numberWork) {
    work = static_cast<unsigned char*>(smZeroed(kExactDecimalBytes * 2));
  }
  control->textWork = static_cast<char*>(smZeroed(kEditedTextBytes));
  // The invocation's numeric characters, as conditions and conversions read numbers by them.
  // In a locale that groups no digits (C, POSIX) summaries keep reading grouping commas, as
  // they always have, unless the comma is the decimal point.
  NumericCharTable* numeric = vh_get_digit_table();
  control->decimalCharacter = numeric->decimalCharacter;
  control->groupingCharacter = numeric->groupingCharacter != '0' ? numeric->groupingCharacter : ',';
  control->groupingEnabled = control->groupingCharacter != control->decimalCharacter ? 1 : 0;
  vhfrmef(reinterpret_cast<void**>(&numeric));
  // The writer takes the decimal point from conventions: the one byte the readers take.
  auto* conventions = static_cast<LocaleConventions*>(smZeroed(sizeof(LocaleConventions)));
  conventions->decimalPoint = &control->decimalCharacter;
  conventions->decimalPointLength = 1;
  control->localeConventions = conventions;
  return control;
}

SummaryField* vhsmini_add_field(SummaryControl* control, uint32_t function, uint32_t dataType,
                                int32_t position, int32_t length,
                                const DateMaskElement* dateMask) {
  auto* f = static_cast<SummaryField*>(smZeroed(sizeof(SummaryField)));
  f->function = function;
  f->dataType = dataType;
  f->position = position;
  f->length = length;
  f->editInfo.integerDigits = -1;
  f->editInfo.fractionDigits = -1;
  f->nullPosition = -1;
  f->newNullPosition = -1;
  f->newHeld = 1;
  f->accumulatedHeld = 1;
  f->padByte = ' ';
  f->newPresent = f->accumulatedPresent = 1;
  setUpAccumulator(f);
  if (dataType == kTypeDatetime && (function == kMaximum || function == kMinimum)) {
    // Every datetime field is declared with its mask.
    if (dateMask == nullptr) vhinterr("VHSMINI", 11);
    // Every part down to the fraction of the second.
    f->dateReader = vh_datetime_key_parameter(dateMask, 0);
  }
  ++control->fieldCount;
  if (f->function == kAverage) control->hasAverage = 1;
  *control->fieldsTail = f;
  control->fieldsTail = &f->next;
  return f;
}

namespace {

// The two buffers of an open summary record parked between merge batches: its front (sequence
// number and key area), length, key area and data, padded up to the key minimum.
void makeRecordBuffers(SummaryControl* control) {
  const int32_t longest =
      control->variable != 0 ? control->maximumSummaryLength : control->fixedLength;
  const int64_t bytes = control->recordFront + 2 + static_cast<int64_t>(control->dataOffset) +
                        std::max(longest, control->keyMinimum) + control->keySectionLongest;
  control->currentRecordBuffer = static_cast<unsigned char*>(smZeroed(bytes));
  control->spareRecordBuffer = static_cast<unsigned char*>(smZeroed(bytes));
}

}  // namespace

void vhsum_set_geometry(SummaryControl* control, int32_t variable, int32_t fixedLength,
                        int32_t dataOffset) {
  control->variable = variable;
  control->fixedLength = fixedLength;
  control->dataOffset = dataOffset;
  // Fixed records keep their length: a field without a fixed place cannot grow in them.
  if (variable == 0 && control->someFieldNotAtFixedPosition != 0) {
    control->maximumSummaryLength = fixedLength;
  }
  makeRecordBuffers(control);
}

void vhsum_set_key_area(SummaryControl* control, const KeyAreaPlan* keyArea, int32_t front) {
  control->keyArea = keyArea;
  control->recordFront = front;
  control->averageSlot = 0;
  control->averageSlotLength = 0;
  if (control->averagesCarried != 0 && keyArea != nullptr && keyArea->carriedWithin >= 0 &&
      keyArea->carriedLength >= vhavgext_length(control)) {
    control->averageSlot = keyArea->carriedOffset;
    control->averageSlotLength = keyArea->carriedLength;
  }
  vhfrmef(reinterpret_cast<void**>(&control->currentRecordBuffer));
  vhfrmef(reinterpret_cast<void**>(&control->spareRecordBuffer));
  makeRecordBuffers(control);
}

void vhsum_set_key_section(SummaryControl* control, int32_t within, int32_t longest) {
  if (control->keySectionWithin == within && control->keySectionLongest == longest) return;
  control->keySectionWithin = within;
  control->keySectionLongest = longest;
  vhfrmef(reinterpret_cast<void**>(&control->currentRecordBuffer));
  vhfrmef(reinterpret_cast<void**>(&control->spareRecordBuffer));
  makeRecordBuffers(control);
}

int32_t vhsum_carried_bytes(const SummaryControl* control) {
  // A run that does not summarise in phase 1 carries nothing. One the memory plan expects to
  // hold in one load still carries them: phase 1 takes a summarised input in loads of a bounded
  // size (vh_plan_sort_run) and folds each.
  if (control == nullptr || control->averagesCarried == 0 ||
      (control->integratedSummary == 0 && control->phase1Deferred == 0))
    return 0;
  return vhavgext_length(control);
}

int vhsum_task_has_fields(const TaskDefinition* task) {
  const auto* first = static_cast<const SummaryFieldEntry*>(task->summarizedFields);
  return first != nullptr && first->field != nullptr ? 1 : 0;
}

void vhsmini_install(TaskDefinition* task, RecordProcessingDescriptor* descriptor,
                     int32_t longestRecord, const InputReformat* reformat) {
  if (task->summarizedFields == nullptr) return;
  // The switches the sort's phases read: equal keys meet in one merge, and without fields the
  // first record of each key stays.
  auto** list = static_cast<void**>(vhgtmps(2 * sizeof(void*)));
  list[0] = static_cast<SummaryFieldEntry*>(task->summarizedFields)->field;
  list[1] = nullptr;
  task->summaryFieldList = list;
  task->summaryOption = 1;
  // Phase 1 summarises its loads; a sort's averages with them unless VARNHOLT_ISUM is 0.
  const auto* fields = static_cast<const SummaryFieldEntry*>(task->summarizedFields);
  const int32_t integrated =
      vhsuminfo_has_average(fields) == 0 ||
              vhsuminfo_integrated_average(static_cast<int32_t>(task->taskType), fields) != 0
          ? 1
          : 0;
  SummaryControl* control = vhsmini(task, longestRecord, integrated, reformat);
  if (control == nullptr) return;
  vhsum_set_geometry(control, descriptor->variableInternal, descriptor->fixedRecordLength,
                     descriptor->keyAreaLength);
  descriptor->summary = control;
  descriptor->noSummary = 0;
}

int32_t vhsmini_accumulator_length(uint32_t function, int32_t dataType, int32_t length,
                                   int32_t lengthKnown, int32_t bounded, int32_t bound) {
  int32_t value = length;
  if (lengthKnown == 0) value = bounded != 0 ? bound : dataType == kTypeEditedNumeric ? 10 : 16;
  if (dataType == kTypeBit) return (value + 14) / 8;
  if (dataType == kTypeEditedNumeric) return value + 3;
  if (dataType == kTypeDatetime) return 24;
  if (lengthKnown == 0) return value;
  const bool zonedWithSignByte = dataType == kTypeLeadingEmbedded ||
                                 dataType == kTypeTrailingEmbedded ||
                                 dataType == kTypeTrailingEmbedded2 ||
                                 dataType == kTypeLeadingEmbedded2;
  const bool decimal = zonedWithSignByte || dataType == kTypeUnsignedDecimal ||
                       dataType == kTypeLeadingSeparate || dataType == kTypeTrailingSeparate ||
                       dataType == kTypePacked;
  switch (function) {
    case kTotal:
    case kMaximum:
    case kMinimum:
      return zonedWithSignByte ? length + 1 : length;
    case kAverage:
      if (dataType == kTypePacked) return length * 2 + 10;
      if (decimal) return length + 10 + (zonedWithSignByte ? 1 : 0);
      if (dataType == kTypeSignedInteger || dataType == kTypeUnsignedInteger ||
          dataType == kTypeFloat || dataType == kTypeDouble) {
        return 8;
      }
      return length;
    case 12:
    case 13:
    case 14:
      return length;
    default:
      vhinterr("VHSMINI", 1);
  }
}

#undef VHSMINI_QUADRUPLE
