// Comparison nodes; see vhcmpnod.h.
#include "engine/definitions/vhcmpnod.h"

#include <clocale>
#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/vhcrval.h"
#include "engine/definitions/vhdtmask.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtpair.h"
#include "engine/conversions/vhfldatt.h"
#include "engine/definitions/vhgetcvd.h"
#include "engine/conversions/vhcmfpt.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/definitions/vhprepop.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/tasks/vhtcsvc.h"
#include "engine/tasks/vhvalset.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/fields/RecordInstance.h"
#include "engine/fields/vhdelimfld.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/vhclonemap.h"
#include "engine/conversions/vhcmfpt.h"
#include "common/Generic/Utilities/EbcdicAsciiConverter.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/Generic/Utilities/RegularExpression.h"
#include "common/Generic/Utilities/UnicodeComparisonContext.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmaxlen.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/IcuUtilityCreatorOfVarnholt.h"
#include "engine/conversions/VHUnicode.h"

namespace {

constexpr uint32_t kTypeCharacter = 0;
constexpr uint32_t kTypeUnsignedDecimal = 1;
constexpr uint32_t kTypeDatetime = 15;
constexpr uint32_t kTypeEditedNumeric = 16;
constexpr uint32_t kTypeNull = 20;
constexpr uint32_t kOpContains = 9;
constexpr uint32_t kOpNotContains = 10;

int sign(int v) { return (v > 0) - (v < 0); }

// Bytes over the common length, then the rest of the longer value against the fill byte (the
// first byte of the parameter).
int comparePaddedBytes(const unsigned char* left, const unsigned char* right,
                       const int32_t* leftLength, const int32_t* rightLength, void** parameter) {
  const unsigned char fill = *reinterpret_cast<const unsigned char*>(parameter);
  const int32_t l1 = *leftLength;
  const int32_t l2 = *rightLength;
  const int32_t n = l1 < l2 ? l1 : l2;
  // Most values differ in their first byte: those are told without a call.
  if (n > 0 && left[0] != right[0]) return left[0] < right[0] ? -1 : 1;
  const int r = n > 1 ? std::memcmp(left + 1, right + 1, static_cast<size_t>(n - 1)) : 0;
  if (r != 0) return sign(r);
  for (int32_t k = n; k < l1; ++k)
    if (left[k] != fill) return left[k] > fill ? 1 : -1;
  for (int32_t k = n; k < l2; ++k)
    if (right[k] != fill) return right[k] > fill ? -1 : 1;
  return 0;
}

// Unicode text whose value one source holds filled with the encoding's blanks at a fixed place
// and another as it stands (a header's delimited field beside an XML document's text), compared
// as the fields module compares such text found in records: by the encoding's order of code
// points, the shorter value filled with the blanks, so that a value and the same value with
// blanks behind it are equal whichever source holds it (mode 4; the parameter its form).
int compareFilledUnicode(const unsigned char* left, const unsigned char* right,
                         const int32_t* leftLength, const int32_t* rightLength, void** parameter) {
  return sign(vh_compare_unicode_filled(left, right, leftLength, rightLength, parameter));
}

bool localeCollation() {
  const char* name = std::setlocale(LC_COLLATE, nullptr);
  return name != nullptr && vhlocale_name_is_native(name) != 0;
}

void* fillParameter(uint8_t fill) {
  void* parameter = nullptr;
  std::memset(&parameter, fill, sizeof(uint32_t));
  return parameter;
}

// A value read from whichever source the record comes from, each source holding it in a form of
// its own (vhsrcfld).
bool heldBySource(const FieldProcessingInfo* info) {
  return info->valueDescriptor != nullptr && info->valueDescriptor->kind == kDescBySource;
}

bool isConstant(const FieldProcessingInfo* info) {
  return info->valueDescriptor != nullptr && info->valueDescriptor->kind == kDescConstant;
}

// A value of varying length without a declared length (a derived text of a function, say): no
// length to fit the other side to; each record's value is compared whole.
bool withoutLength(const FieldProcessingInfo* info) {
  return !isConstant(info) && info->varyingLength != 0 && info->length == 0;
}

// The length a side's common form is chosen for: a value without a declared length counts as
// long as the longest text, as a delimited field does.
int32_t formLength(const FieldProcessingInfo* info) {
  return withoutLength(info) ? vhgmaxln_character() : static_cast<int32_t>(info->length);
}

// Binds a side: a constant's bytes and length, else extraction through its descriptor.
void bindSide(const FieldProcessingInfo* info, uint32_t* kind, const void** value,
              int32_t* length) {
  if (isConstant(info)) {
    *kind = kSideConstant;
    *value = info->valueDescriptor->slot[0].pointer;
    *length = static_cast<int32_t>(info->valueDescriptor->slot[2].word);
  } else {
    *kind = kSideExtracted;
    *value = info->valueDescriptor;
    *length = static_cast<int32_t>(info->length);
  }
}

constexpr uint32_t kTypeDouble = 11;
constexpr uint32_t kTypePacked = 6;
constexpr uint32_t kTypeSignedInteger = 8;
constexpr uint32_t kTypeUnsignedInteger = 9;
constexpr int32_t kTypeFloat = 10;

// Binds a numeric side: a constant converted to a double now, or a field converted per record;
// a number written as text in a foreign encoding (vh_number_text_encoding) also gets the form
// its characters are read into ASCII by.
void bindNumber(const FieldProcessingInfo* info, uint32_t* kind, const void** value,
                int32_t* length, void** conversion, const ForeignNumberText** numberText) {
  bindSide(info, kind, value, length);
  const auto type = static_cast<int32_t>(info->dataType);
  if (*kind == kSideConstant) {
    if (info->dataType == kTypeDouble && *length == 8) return;
    ConversionRoutine routine = vhcvfix(type, *length, static_cast<int32_t>(kTypeDouble), 8);
    if (routine == nullptr)
      vh_raise_not_built("not built: a numeric constant of this type in a condition");
    auto* number = static_cast<double*>(vhgtmef(sizeof(double)));
    ConversionStatus status{1, -1, -1};
    if (routine(*value, *length, number, 8, &status) != 42)
      vh_raise_not_built("not built: a numeric constant that converts to no floating-point value");
    *value = number;
    *length = 8;
    return;
  }
  // A field at a fixed place, a delimited field found in each record (its value is as long as
  // the record has it) or a value computed for each record (a value field's arithmetic, choice
  // or conversion): each is read through its descriptor and converted per record.
  const auto* d = static_cast<const ProcessingDescriptor*>(*value);
  if (d == nullptr) vhinterr("vhInitializeComparisonNode", 12);
  const bool delimited = d->kind == kDescDelimited || d->kind == kDescEnclosed;
  if (delimited && (info->dataType == kTypeDouble || info->dataType == kTypeSignedInteger ||
                    info->dataType == kTypeUnsignedInteger || info->dataType == kTypePacked))
    vh_raise_not_built("not built: binary numbers in delimited fields");
  if (info->dataType == kTypeDouble && *length == 8) return;
  ConversionRoutine routine = vhcvfix(type, *length, static_cast<int32_t>(kTypeDouble), 8);
  if (routine == nullptr) vh_raise_not_built("not built: a number of this type in a condition");
  *conversion = reinterpret_cast<void*>(routine);
  if (vh_is_number_text_type(type) && vhrvfld_read_from_record(d)) {
    const int32_t encoding = vh_number_text_encoding(vhctx()->firstTask, info->encodingIdOfSide);
    if (vh_encoding_is_foreign_text(encoding))
      *numberText = vh_foreign_number_text(encoding, nullptr, nullptr);
  }
}

// Two extracted fields of one data type that the routine choice orders as they stand: packed
// decimals of any lengths, binary integers and floating point of one length, none in a foreign
// encoding.
bool sameBinaryNumbers(const FieldProcessingInfo* li, const FieldProcessingInfo* ri) {
  if (isConstant(li) || isConstant(ri) || li->encoding != nullptr || ri->encoding != nullptr)
    return false;
  if (li->dataType != ri->dataType) return false;
  const auto* ld = li->valueDescriptor;
  const auto* rd = ri->valueDescriptor;
  if (ld == nullptr || rd == nullptr || ld->kind != kDescRecordField || rd->kind != kDescRecordField)
    return false;
  switch (li->dataType) {
    case kTypePacked:
      return true;
    case kTypeSignedInteger:
    case kTypeUnsignedInteger:
      return li->length == ri->length && li->length >= 1 && li->length <= 8;
    case kTypeDouble:
      return li->length == 8 && ri->length == 8;
    default:
      return false;
  }
}

// A binary integer field against an integer constant that fits its form: the constant is
// converted once into the field's form and the two compare as they stand. A constant that does
// not fit (too large, or negative for an unsigned field) is left to the comparison as doubles.
bool integerAgainstConstant(ComparisonNode* node, const FieldProcessingInfo* li,
                            const FieldProcessingInfo* ri) {
  const bool leftField = !isConstant(li);
  const FieldProcessingInfo* field = leftField ? li : ri;
  const FieldProcessingInfo* constant = leftField ? ri : li;
  if (isConstant(field) || !isConstant(constant)) return false;
  if (field->dataType != kTypeSignedInteger && field->dataType != kTypeUnsignedInteger)
    return false;
  if (constant->dataType != kTypeSignedInteger || field->encoding != nullptr ||
      constant->encoding != nullptr)
    return false;
  const auto* d = field->valueDescriptor;
  const auto length = static_cast<int32_t>(field->length);
  if (d == nullptr || d->kind != kDescRecordField || length < 1 || length > 8) return false;
  const auto type = static_cast<int32_t>(field->dataType);
  uint32_t kind = 0;
  const void* value = nullptr;
  int32_t valueLength = 0;
  bindSide(constant, &kind, &value, &valueLength);
  ConversionRoutine routine =
      vhcvfix(static_cast<int32_t>(constant->dataType), valueLength, type, length);
  if (routine == nullptr) return false;
  void* converted = vhgtmef(length);
  ConversionStatus status{0, -1, -1};
  if (routine(value, valueLength, converted, length, &status) != 42) return false;
  if (leftField) {
    bindSide(field, &node->leftKind, &node->leftValue, &node->leftLength);
    node->rightKind = kSideConstant;
    node->rightValue = converted;
    node->rightLength = length;
  } else {
    bindSide(field, &node->rightKind, &node->rightValue, &node->rightLength);
    node->leftKind = kSideConstant;
    node->leftValue = converted;
    node->leftLength = length;
  }
  node->mode = 1;
  node->routine = reinterpret_cast<void*>(vhcmfpt(type, length, length,
                                                  static_cast<int32_t>(node->op)));
  return true;
}

// The routine's answer for a value: the value itself, or the characters a number written in a
// foreign encoding spells, read into ASCII.
int convertNumber(ConversionRoutine routine, const ForeignNumberText* numberText,
                  const unsigned char* data, int32_t length, double* number) {
  // The routine does not raise itself: a failure is raised with the field's place.
  ConversionStatus status{0, -1, -1};
  if (numberText == nullptr) return routine(data, length, number, 8, &status);
  unsigned char ascii[kLongestForeignNumberText];
  const int32_t count = vh_foreign_number_ascii(numberText, data, length, ascii);
  return routine(ascii, count, number, 8, &status);
}

// Converts an extracted number into the double the comparison reads. A failure shows the
// field's own bytes and their place.
void toDouble(void* conversion, const ForeignNumberText* numberText, const ComparedRecord* record,
              const void* field, const unsigned char** data, int32_t* length, double* number) {
  if (conversion == nullptr) return;
  const auto routine = reinterpret_cast<ConversionRoutine>(conversion);
  int code = convertNumber(routine, numberText, *data, *length, number);
  if (code != 42 &&
      vhrvfld_enclosed_text(static_cast<const ProcessingDescriptor*>(field), record, data,
                            length)) {
    // A number read between its enclosing characters ("7") is the number of its text; a
    // number that has none is converted at once, so only quoted values pay the second read.
    code = convertNumber(routine, numberText, *data, *length, number);
  }
  if (code != 42) {
    recordinstance_raise_value_failure(code, reinterpret_cast<const char*>(record->data),
                                       record->length, field, *data, *length);
  }
  *data = reinterpret_cast<const unsigned char*>(number);
  *length = 8;
}

constexpr int32_t kTypeBitString = 19;

// A date of a single part (a year, a month, an hour...) compared with a number: the number of
// that part (a month's name its month's number), read for each record as a double. The value is
// first rewritten into the common date mask of its part (digits of a fixed width), which the
// conversion to a number reads. The checks let only such dates meet numbers.
FieldProcessingInfo* dateAsNumber(const FieldProcessingInfo* info) {
  if (info->valueDescriptor == nullptr) vhinterr("vhInitializeComparisonNode", 13);
  const DateMaskElement* mask = vh_datetime_format_elements(info->encoding);
  if (mask == nullptr) vhinterr("vhInitializeComparisonNode", 14);
  int32_t type = 0;
  void* digits = nullptr;
  int32_t length = 0;
  vh_common_date_mask(0, nullptr, mask, nullptr, &type, &digits, &length);
  if (length <= 0) vhinterr("vhInitializeComparisonNode", 15);
  ProcessingDescriptor* rewritten = vh_get_conversion_descriptor(
      info->valueDescriptor, static_cast<int32_t>(kTypeDatetime), info->encoding,
      static_cast<int32_t>(info->length), type, digits, length, -1, -1, kConvertFixedLength);
  auto* number = static_cast<FieldProcessingInfo*>(vhgtmef(sizeof(FieldProcessingInfo)));
  *number = *info;
  number->valueDescriptor = vh_get_conversion_descriptor(
      rewritten, type, digits, length, static_cast<int32_t>(kTypeDouble), nullptr, 8, -1, -1,
      kConvertFixedLength);
  number->dataType = kTypeDouble;
  number->length = 8;
  number->fixedLength = 1;
  number->varyingLength = 0;
  number->encoding = nullptr;
  number->collation = nullptr;
  return number;
}

// Two dates compare in the common date mask of the parts their masks share (year, month, day,
// hour, minute and second, each a number of fixed width, the most significant first): each side
// is rewritten into it, and the texts compare as bytes in the order of the dates.
void setUpDates(ComparisonNode* node, const FieldProcessingInfo* li,
                const FieldProcessingInfo* ri) {
  const DateMaskElement* leftMask = vh_datetime_format_elements(li->encoding);
  const DateMaskElement* rightMask = vh_datetime_format_elements(ri->encoding);
  if (leftMask == nullptr || rightMask == nullptr) vhinterr("vhInitializeComparisonNode", 14);
  int32_t type = 0;
  void* common = nullptr;
  int32_t length = 0;
  vh_common_date_mask(0, nullptr, leftMask, rightMask, &type, &common, &length);
  // The checks refuse two masks without a shared part.
  if (length <= 0) vhinterr("vhInitializeComparisonNode", 15);
  auto bind = [&](const FieldProcessingInfo* info, uint32_t* kind, const void** value,
                  int32_t* boundLength) {
    if (info->valueDescriptor == nullptr) vhinterr("vhInitializeComparisonNode", 6);
    FieldProcessingInfo converted = *info;
    converted.valueDescriptor = vh_get_conversion_descriptor(
        info->valueDescriptor, static_cast<int32_t>(kTypeDatetime), info->encoding,
        static_cast<int32_t>(info->length), type, common, length, -1, -1, kConvertFixedLength);
    converted.length = static_cast<uint32_t>(length);
    bindSide(&converted, kind, value, boundLength);
  };
  bind(li, &node->leftKind, &node->leftValue, &node->leftLength);
  bind(ri, &node->rightKind, &node->rightValue, &node->rightLength);
  node->mode = 1;
  node->routine = reinterpret_cast<void*>(vhcmfpt(type, length, length,
                                                  static_cast<int32_t>(node->op)));
}

// Two values of one class that are neither text nor numbers (bits, dates) compare in the common
// form the format combination gives them: each side is converted into it (bits moved to the
// start of a byte and filled to the longer length), then the routine of that form compares.
void setUpCommonForm(ComparisonNode* node, const FieldProcessingInfo* li,
                     const FieldProcessingInfo* ri) {
  // The condition checks let CT and NC through for character operands only (message 355).
  if (node->op == kOpContains || node->op == kOpNotContains)
    vhinterr("vhInitializeComparisonNode", 9);
  // Mixed classes that the checks let through have no common form built yet.
  const int leftClass = vhdtclas(static_cast<int32_t>(li->dataType));
  if (leftClass != vhdtclas(static_cast<int32_t>(ri->dataType)) ||
      (leftClass != kTypeClassBit && leftClass != kTypeClassDatetime))
    vh_raise_not_built("not built: comparisons between values of these types");
  ComparisonForm form{};
  vhcmdtln(static_cast<int32_t>(li->dataType), li->encoding, static_cast<int32_t>(li->length), 0,
           0, static_cast<int32_t>(ri->dataType), ri->encoding,
           static_cast<int32_t>(ri->length), 0, 0, static_cast<int32_t>(node->op), 0, &form);
  if (form.type == static_cast<int32_t>(kTypeDatetime)) {
    setUpDates(node, li, ri);
    return;
  }
  if (form.type != kTypeBitString) vhinterr("vhInitializeComparisonNode", 16);
  auto bind = [&form](const FieldProcessingInfo* info, int32_t length, uint32_t* kind,
                      const void** value, int32_t* boundLength) {
    if (info->valueDescriptor == nullptr) vhinterr("vhInitializeComparisonNode", 6);
    FieldProcessingInfo converted = *info;
    converted.valueDescriptor = vh_get_conversion_descriptor(
        info->valueDescriptor, static_cast<int32_t>(info->dataType), info->encoding,
        static_cast<int32_t>(info->length), form.type, form.characterSet, length, -1, -1,
        kConvertFixedLength);
    converted.length = static_cast<uint32_t>(length);
    bindSide(&converted, kind, value, boundLength);
  };
  bind(li, form.firstLength, &node->leftKind, &node->leftValue, &node->leftLength);
  bind(ri, form.secondLength, &node->rightKind, &node->rightValue, &node->rightLength);
  node->mode = 1;
  node->routine = reinterpret_cast<void*>(
      vhcmfpt(form.type, form.firstLength, form.secondLength, static_cast<int32_t>(node->op)));
}

// The value of one side for the record.
void sideValue(const ComparedRecord* record, uint32_t kind, const void* value, int32_t length,
               uint32_t nullState, const unsigned char** data, int32_t* outLength,
               int32_t* outNull, int side) {
  switch (kind) {
    case kSideExtracted:
      vhrvfld(static_cast<const ProcessingDescriptor*>(value), record, data, outLength, outNull);
      return;
    case kSideConstant:
      *data = static_cast<const unsigned char*>(value);
      *outLength = length;
      *outNull = static_cast<int32_t>(nullState);
      return;
    case kSideSourceNumber:
      if (side == 0) {
        *data = reinterpret_cast<const unsigned char*>(&record->sourceNumber);
        *outLength = 2;
        *outNull = 0;
        return;
      }
      break;
    case kSideExpression:
      if (side == 1) {
        *data = static_cast<const unsigned char*>(value);
        *outLength = 0;
        *outNull = 0;
        return;
      }
      break;
    default:
      break;
  }
  vhinterr("VHCMPOP", side + 1);
}

int32_t charsetOf(const FieldProcessingInfo* info) {
  return info->encoding != nullptr ? info->encoding->code : 0;
}
constexpr int32_t kUtf8 = 13;  // the charset code of UTF-8 text
bool isUnicodeCharset(int32_t charset) { return charset >= 13 && charset <= 15; }
bool isEbcdicCharset(int32_t charset) { return charset >= 2 && charset <= 12; }

// Whether two descriptors name one encoding: the same charset in the same byte order.
bool sameEncoding(const FieldEncodingDescriptor* a, const FieldEncodingDescriptor* b) {
  return a != nullptr && b != nullptr && a->code == b->code &&
         a->characterByteOrder == b->characterByteOrder;
}

// Character values with an encoding: both sides are converted into the common form the format
// combination chooses (the side's own descriptor when nothing changes). Unicode text and two
// EBCDIC sides are compared there and answer true; other encodings go on as plain bytes.
// Unicode text: a search by the Unicode contains routine, else the collator under
// TLV_UNICODE_COLLATION=1, else by code point (as bytes where that is the byte order).
bool setUpEncodedCharacter(ComparisonNode* node, ProcessingContext* leftContext,
                           FieldProcessingInfo*& li, FieldProcessingInfo*& ri) {
  const bool contains = node->op == kOpContains || node->op == kOpNotContains;
  const int32_t leftCharset = charsetOf(li);
  const int32_t rightCharset = charsetOf(ri);
  const bool handled = isUnicodeCharset(leftCharset) || isUnicodeCharset(rightCharset) ||
                       (isEbcdicCharset(leftCharset) && isEbcdicCharset(rightCharset));
  const bool unbounded = withoutLength(li) || withoutLength(ri);
  const bool constantSide = isConstant(li) || isConstant(ri);
  // A value each record's source holds in a form of its own, one of them filled with blanks.
  const bool bySource = !contains && (heldBySource(li) || heldBySource(ri));
  ComparisonForm form{};
  vhcmdtln(static_cast<int32_t>(kTypeCharacter), li->encoding, formLength(li), 0, 0,
           static_cast<int32_t>(kTypeCharacter), ri->encoding, formLength(ri), 0, 0,
           static_cast<int32_t>(node->op), 0, &form);
  const auto* common = static_cast<const FieldEncodingDescriptor*>(form.characterSet);
  const bool unicodeCommon = common != nullptr && isUnicodeCharset(common->code);
  auto convert = [&](FieldProcessingInfo* info, int32_t length) {
    if (info->valueDescriptor == nullptr) vhinterr("vhInitializeComparisonNode", 7);
    if (!isConstant(info) && !withoutLength(info) &&
        (info->fixedLength == 0 || info->varyingLength != 0) &&
        sameEncoding(info->encoding, common)) {
      // A value of varying length already in the common form (a delimited field) is compared as
      // each record holds it; converted it would be taken at its longest length, filled with
      // blanks. (A value without a declared length is compared at the longest text's length.)
      auto* kept = static_cast<FieldProcessingInfo*>(vhgtmef(sizeof(FieldProcessingInfo)));
      *kept = *info;
      kept->collation = nullptr;
      return kept;
    }
    auto* converted = static_cast<FieldProcessingInfo*>(vhgtmef(sizeof(FieldProcessingInfo)));
    *converted = *info;
    converted->valueDescriptor = vh_get_conversion_descriptor(
        info->valueDescriptor, static_cast<int32_t>(info->dataType), info->encoding,
        formLength(info), static_cast<int32_t>(kTypeCharacter), form.characterSet, length, -1, -1,
        kConvertFixedLength);
    converted->encoding = const_cast<FieldEncodingDescriptor*>(common);
    // A value re-encoded into another Unicode charset takes its converted length.
    if (unicodeCommon && charsetOf(info) != common->code) length = converted->valueDescriptor->length;
    converted->length = static_cast<uint32_t>(length);
    converted->collation = nullptr;
    return converted;
  };
  // In a Unicode form, a field in the common charset (either byte order) keeps its length; a
  // constant compared with such a field is fitted to it with blanks of the encoding, as character
  // constants are (not for a search); a field re-encoded into another charset varies in length.
  // A value whose length varies per record within a declared one (a delimited field) has no
  // length to fit to: the constant is compared as its own text.
  auto fixedLength = [&](const FieldProcessingInfo* info, int32_t length) {
    if (!unicodeCommon || contains || isConstant(info)) return -1;
    if (!withoutLength(info) && (info->fixedLength == 0 || info->varyingLength != 0)) return -1;
    return charsetOf(info) == common->code ? length : -1;
  };
  const int32_t leftFixed = fixedLength(li, form.firstLength);
  const int32_t rightFixed = fixedLength(ri, form.secondLength);
  auto sideLength = [&](const FieldProcessingInfo* info, int32_t length, int32_t otherFixed) {
    if (unicodeCommon && isConstant(info)) return otherFixed > 0 ? otherFixed : 0;
    return length;
  };
  li = convert(li, sideLength(li, form.firstLength, rightFixed));
  ri = convert(ri, sideLength(ri, form.secondLength, leftFixed));
  if (!handled) return false;
  // A value without a declared length is compared here at the longest text's length: right
  // against a UTF-8 constant fitted to that length with blanks; a value of another field is not
  // fitted, and the single-byte blank is not that of UTF-16, UTF-32 or EBCDIC text.
  if (unbounded && (common == nullptr || common->code != kUtf8 || !constantSide))
    vh_raise_not_built("not built: texts without a declared length compared in Unicode or "
                       "EBCDIC, except with a UTF-8 constant");
  bindSide(li, &node->leftKind, &node->leftValue, &node->leftLength);
  bindSide(ri, &node->rightKind, &node->rightValue, &node->rightLength);
  const int32_t charset = common != nullptr ? common->code : 0;
  if (isEbcdicCharset(leftCharset) && isEbcdicCharset(rightCharset)) {
    node->mode = 1;
    node->routine = reinterpret_cast<void*>(vhcmfpt(static_cast<int32_t>(kTypeCharacter),
                                                    node->leftLength, node->rightLength,
                                                    static_cast<int32_t>(node->op)));
    return true;
  }
  if (!isUnicodeCharset(charset)) vhinterr("vhInitializeComparisonNode", 8);
  (void)leftContext;
  if (contains) {
    node->mode = 3;
    node->routine = reinterpret_cast<void*>(getUnicodeContainsFunction(kEncodingUtf16));
    node->parameter = vh_unicode_compare_context(2);
    return true;
  }
  // Collated, the values are filled to one length, the longer side's (the longest text a source
  // may hold there, or the constant's), and collated whole; by code points to no length.
  const int32_t filledLength = !isUnicodeCollationEnabled()       ? 0
                               : node->leftLength > node->rightLength ? node->leftLength
                                                                      : node->rightLength;
  if (UnicodeFilledForm* form =
          bySource ? vh_unicode_filled_form(common, filledLength) : nullptr) {
    node->mode = 4;
    node->routine = reinterpret_cast<void*>(&compareFilledUnicode);
    node->parameter = form;
    return true;
  }
  void* routine = nullptr;
  void* parameter = nullptr;
  if (vh_unicode_compare_routine(common, &routine, &parameter) == 0) {
    node->mode = 1;
    node->routine = reinterpret_cast<void*>(vhcmfpt(static_cast<int32_t>(kTypeCharacter),
                                                    node->leftLength, node->rightLength,
                                                    static_cast<int32_t>(node->op)));
    return true;
  }
  node->mode = 3;
  node->routine = routine;
  node->parameter = parameter;
  return true;
}

// The EBCDIC code page (10-20) that every file source of the running task is written in, or 0:
// a source of another encoding, or one that is no file, leaves the task's text as it is.
int32_t ebcdicCodePageOfSources() {
  const int32_t encoding = vh_field_text_encoding(vhctx()->firstTask, kEncodingDefaultAscii);
  return encoding != kEncodingDefaultAscii ? encoding : 0;
}

// The EBCDIC code page (10-20) a field's text is in by its own descriptor, or 0.
int32_t ebcdicCodePageOf(const FieldProcessingInfo* info) {
  if (!isEbcdicCharset(charsetOf(info))) return 0;
  const int32_t id = CharacterEncodingHelper::getEncodingOfCharset(charsetOf(info), false);
  return isEbcdicCodePage(id) ? id : 0;
}

// Whether the value is read from the record where it lies (a field at a fixed place, a
// delimited one), not computed: a value the task computes from the records' text (a function's
// answer, a copy of a field) holds the task's characters.
bool readWhereItLies(const FieldProcessingInfo* info) {
  const ProcessingDescriptor* d = info->valueDescriptor;
  return d != nullptr && (d->kind == kDescRecordField || d->kind == kDescDelimited ||
                          d->kind == kDescEnclosed);
}

// A text constant compared with a field of EBCDIC text (by the field's own encoding, or the
// bytes of a record read from EBCDIC files where they lie): the constant is translated into the
// field's code page once, here, and (for anything but a search) fitted to the field's length with the code
// page's blank, as a constant is fitted with ASCII blanks to a field of ASCII text. Answers
// whether it did; a constant with an encoding of its own, two fields or two constants are left
// as they are, and so is a constant compared with a value whose text is ASCII whatever the
// files' encoding (a value field holding text the engine converted, its encodingIdOfSide).
bool constantInFieldCodePage(const ComparisonNode* node, FieldProcessingInfo*& li,
                             FieldProcessingInfo*& ri) {
  if (isConstant(li) == isConstant(ri)) return false;
  FieldProcessingInfo*& constant = isConstant(li) ? li : ri;
  const FieldProcessingInfo* field = isConstant(li) ? ri : li;
  if (constant->encoding != nullptr) return false;
  const int32_t codePage =
      field->encoding != nullptr ? ebcdicCodePageOf(field)
      : readWhereItLies(field) && field->encodingIdOfSide != kEncodingAscii
          ? ebcdicCodePageOfSources()
          : 0;
  if (codePage == 0) return false;
  const ProcessingDescriptor* from = constant->valueDescriptor;
  const auto* text = static_cast<const unsigned char*>(from->slot[0].pointer);
  const auto length = static_cast<int32_t>(from->slot[2].word);
  const bool search = node->op == kOpContains || node->op == kOpNotContains;
  const auto fieldLength = static_cast<int32_t>(field->length);
  const int32_t fitted = !search && field->fixedLength != 0 && fieldLength > length ? fieldLength
                                                                                     : length;
  const unsigned char* table = ebcdicAsciiTable(static_cast<EncodingEnum>(codePage), false);
  auto* bytes = static_cast<unsigned char*>(vhgtmef(fitted > 0 ? fitted : 1));
  for (int32_t i = 0; i < fitted; ++i) bytes[i] = table[i < length ? text[i] : ' '];
  ProcessingDescriptor* translated = vh_new_value_descriptor(bytes, 0, fitted);
  translated->dataType = from->dataType;
  auto* info = static_cast<FieldProcessingInfo*>(vhgtmef(sizeof(FieldProcessingInfo)));
  *info = *constant;
  info->valueDescriptor = translated;
  info->length = static_cast<uint32_t>(fitted);
  constant = info;
  return true;
}

// A text constant of the task compared with a value of UTF-8 text (an XML document's) takes the
// value's charset: the task's text is compared as written, byte for byte, as with the text of
// records in an encoding that writes ASCII as it stands. Converted from ASCII, a letter beyond
// it would read as the Latin-1 characters of its bytes, and no UTF-8 text would match it
// whatever the locale. A constant with an encoding of its own, two fields or two constants are
// left as they are.
void constantInFieldUtf8(FieldProcessingInfo*& li, FieldProcessingInfo*& ri) {
  if (isConstant(li) == isConstant(ri)) return;
  FieldProcessingInfo*& constant = isConstant(li) ? li : ri;
  const FieldProcessingInfo* field = isConstant(li) ? ri : li;
  if (constant->encoding != nullptr || charsetOf(field) != kUtf8) return;
  auto* info = static_cast<FieldProcessingInfo*>(vhgtmef(sizeof(FieldProcessingInfo)));
  *info = *constant;
  info->encoding = field->encoding;
  constant = info;
}

// Whether the bytes are UTF-8 text with at least one character beyond ASCII: whole sequences of
// their lead byte's length, no overlong form, surrogate or code point above U+10FFFF.
bool beyondAsciiUtf8(const unsigned char* text, int32_t length) {
  bool beyond = false;
  for (int32_t i = 0; i < length;) {
    const unsigned char lead = text[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const int32_t n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                      : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > length) return false;
    for (int32_t k = 1; k < n; ++k)
      if ((text[i + k] & 0xC0) != 0x80) return false;
    const unsigned char second = text[i + 1];
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
      return false;
    beyond = true;
    i += n;
  }
  return beyond;
}

// A text constant of the task compared with UTF-16 or UTF-32 text (an XML document's, a field
// of a UTF-16 file) whose bytes are UTF-8 text beyond ASCII is read as UTF-8 and converted into
// the value's form like any text of its own encoding, whatever the locale: converted from ASCII,
// each byte of a letter beyond it would become a Latin-1 character of its own (an accented e two
// characters), and no text of the value would match it. Other constants (ASCII, a task written
// in Latin-1 bytes) and constants with an encoding of their own are left as they are.
void constantInUnicodeField(FieldProcessingInfo*& li, FieldProcessingInfo*& ri) {
  if (isConstant(li) == isConstant(ri)) return;
  FieldProcessingInfo*& constant = isConstant(li) ? li : ri;
  const FieldProcessingInfo* field = isConstant(li) ? ri : li;
  const int32_t charset = charsetOf(field);
  if (constant->encoding != nullptr || !isUnicodeCharset(charset) || charset == kUtf8) return;
  const ProcessingDescriptor* value = constant->valueDescriptor;
  if (!beyondAsciiUtf8(static_cast<const unsigned char*>(value->slot[0].pointer),
                       static_cast<int32_t>(value->slot[2].word)))
    return;
  auto* info = static_cast<FieldProcessingInfo*>(vhgtmef(sizeof(FieldProcessingInfo)));
  *info = *constant;
  info->encoding = nullptr;
  makeCharEncodingDescriptor(kEncodingUtf8, &info->encoding);
  constant = info;
}

// Finishes the set-up of two character sides (steps 7-11 for plain byte data).
void setUpCharacter(ComparisonNode* node, ProcessingContext* leftContext,
                    FieldProcessingInfo* li, FieldProcessingInfo* ri) {
  const auto* collation = static_cast<const ContextCollation*>(
      li->collation != nullptr ? li->collation : ri->collation);
  // A search (CT, NC) looks for the bytes themselves: neither a sequence's weights nor the
  // locale's order take part in it.
  const bool contains = node->op == kOpContains || node->op == kOpNotContains;
  const bool weighed = !contains && collation != nullptr &&
                       (collation->table != nullptr || collation->weights != nullptr);
  const bool localeWeighed = !contains && collation != nullptr &&
                             collation->weights != nullptr && collation->localeFlag != 0;
  constantInFieldUtf8(li, ri);
  constantInUnicodeField(li, ri);
  if (!constantInFieldCodePage(node, li, ri) &&
      (li->encoding != nullptr || ri->encoding != nullptr) &&
      setUpEncodedCharacter(node, leftContext, li, ri))
    return;

  const bool locale =
      !contains && (localeCollation() || (collation != nullptr && collation->localeFlag));
  bindSide(li, &node->leftKind, &node->leftValue, &node->leftLength);
  bindSide(ri, &node->rightKind, &node->rightValue, &node->rightLength);
  if (!contains) {
    if (node->leftKind == kSideConstant && node->rightKind == kSideExtracted &&
        !withoutLength(ri) && node->leftLength > node->rightLength)
      node->leftLength = node->rightLength;
    if (node->rightKind == kSideConstant && node->leftKind == kSideExtracted &&
        !withoutLength(li) && node->rightLength > node->leftLength)
      node->rightLength = node->leftLength;
  }
  if (weighed || localeWeighed) {
    // Under a sequence both sides are weighed, the shorter first filled with the fill byte; the
    // locale's order changed by the task collates what the weighing leaves.
    auto* padding = static_cast<CollatedPadding*>(vhgtmef(sizeof(CollatedPadding)));
    padding->fill = leftContext->keyFillByte;
    padding->length = 0;
    padding->table = collation->weights;
    if (padding->table == nullptr) {
      auto* table = static_cast<CollationTable*>(vhgtmef(sizeof(CollationTable)));
      std::memset(table, 0, sizeof(CollationTable));
      table->width = 1;
      table->weights = collation->table;  // one weight per byte, none ignored
      padding->table = table;
    }
    node->mode = 2;
    node->parameter = padding;
    node->routine = localeWeighed
                        ? reinterpret_cast<void*>(&vh_locale_compare_weighted_padded)
                        : reinterpret_cast<void*>(&vh_compare_weight_strings_padded);
    return;
  }
  // A side that may be short, or a shorter value, compares as padded with the fill byte.
  const bool padding = (li->mayBeShort != 0 && !isConstant(li)) ||
                       (ri->mayBeShort != 0 && !isConstant(ri)) || withoutLength(li) ||
                       withoutLength(ri) || node->leftLength != node->rightLength;
  if (contains) {
    node->mode = 1;
    node->routine = reinterpret_cast<void*>(vhcmfpt(static_cast<int32_t>(kTypeCharacter),
                                                    node->leftLength, node->rightLength,
                                                    static_cast<int32_t>(node->op)));
  } else if (padding || locale) {
    node->mode = 2;
    node->parameter = fillParameter(leftContext->keyFillByte);
    // A locale that orders as bytes fills and compares as bytes, without the copies and
    // strcoll calls of a locale compare (equal results: the padded texts are as long as each
    // other, so collating them segment by segment is a byte compare).
    const bool bytes = !locale || (padding && vh_locale_collates_bytes() != 0);
    node->routine = bytes ? reinterpret_cast<void*>(&comparePaddedBytes)
                          : reinterpret_cast<void*>(vh_select_locale_compare(padding ? 1 : 0));
  } else {
    node->mode = 1;
    node->routine = reinterpret_cast<void*>(vhcmfpt(static_cast<int32_t>(kTypeCharacter),
                                                    node->leftLength, node->rightLength,
                                                    static_cast<int32_t>(node->op)));
  }
}

// The compiled form of an MT or NM expression, kept by the run context until the run ends. Its
// matches run on any worker at once, so every worker's copy of the node shares it.
RegularExpression* compiledExpression(const RegexOperand* operand) {
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) vhinterr("vhInitializeComparisonNode", 5);
  const std::string pattern(operand->pattern != nullptr ? operand->pattern : "",
                            operand->patternLength > 0 ? operand->patternLength : 0);
  auto* expression = new RegularExpression(pattern, 0);
  collector->add(expression);
  if (!expression->compile()) {
    // The condition checks report a pattern that does not compile; one reaching here is refused
    // the same way rather than matched as nothing.
    const std::string& reason = expression->getErrorText();
    vhperr_raise(969, 32, 1, kInsertText, reason.data(),
                 static_cast<int32_t>(reason.size()));
  }
  return expression;
}

// A value against a regular expression (MT, NM): the left value as it stands, the compiled
// expression on the right, the match routine of the value's type.
void setUpMatch(ComparisonNode* node, ProcessingContext* context, ValueSpec* left,
                ValueSpec* right) {
  FieldProcessingInfo* li = create_value_for_operand(context, left, nullptr);
  if (li == nullptr || right->node == nullptr) vhinterr("vhInitializeComparisonNode", 2);
  const bool textual = li->dataType == kTypeCharacter || li->dataType == kTypeDatetime ||
                       li->dataType == kTypeEditedNumeric;
  // Other types and encoded values are matched in the common form of the format combination,
  // and an expression that matches by character reads the value converted into UTF-8 text by a
  // conversion descriptor: neither is built yet.
  const auto* operand = static_cast<const RegexOperand*>(right->node);
  if (!textual || li->encoding != nullptr || operand->options != 0)
    vh_raise_not_built("not built: regular expressions over values of this type or encoding");
  bindSide(li, &node->leftKind, &node->leftValue, &node->leftLength);
  node->rightKind = kSideExpression;
  node->rightValue = compiledExpression(operand);
  node->rightLength = 0;
  node->rightNullState = 0;
  node->mode = 1;
  node->routine = reinterpret_cast<void*>(vhcmfpt(static_cast<int32_t>(li->dataType),
                                                  node->leftLength, 0,
                                                  static_cast<int32_t>(node->op)));
}

}  // namespace

ComparisonNode* vh_new_comparison_node() {
  auto* node = static_cast<ComparisonNode*>(vhgtmef(sizeof(ComparisonNode)));
  std::memset(node, 0, sizeof(ComparisonNode));
  node->clone = &vh_clone_comparison_node;
  node->destroy = &vh_delete_comparison_node;
  return node;
}

ComparisonNode* vh_clone_comparison_node(ComparisonNode* node) {
  if (node == nullptr) return nullptr;
  if (auto* done = static_cast<ComparisonNode*>(vhclonedmemorymap_get_clone(node))) return done;
  auto* copy = static_cast<ComparisonNode*>(vhclonememoryfragment(node));
  auto cloneSide = [](uint32_t kind, const void* value) -> const void* {
    if (kind != kSideExtracted || value == nullptr) return value;
    auto* d = const_cast<ProcessingDescriptor*>(static_cast<const ProcessingDescriptor*>(value));
    if (void* done = vhclonedmemorymap_get_clone(d)) return done;
    return d->cloneProc(d);
  };
  copy->leftValue = cloneSide(node->leftKind, node->leftValue);
  copy->rightValue = cloneSide(node->rightKind, node->rightValue);
  if (node->mode == 3 && node->parameter != nullptr) {
    // A Unicode comparator keeps the state of its last call: each worker compares with its own.
    auto* context =
        static_cast<UnicodeComparisonContext*>(vhgtmef(sizeof(UnicodeComparisonContext)));
    icu_utility_copy_comparison_context(static_cast<ICUUtility*>(vhctx()->icuUtility),
                                        static_cast<UnicodeComparisonContext*>(node->parameter),
                                        context);
    copy->parameter = context;
  }
  if (node->mode == 4) {
    // So does the routine of Unicode text filled with blanks.
    copy->parameter =
        vh_unicode_filled_form_copy(static_cast<const UnicodeFilledForm*>(node->parameter));
  }
  return copy;
}

void vh_delete_comparison_node(ComparisonNode* node) {
  if (node == nullptr || !vhclonedmemorymap_is_clone(node)) return;
  auto deleteSide = [](uint32_t kind, const void* value) {
    if (kind != kSideExtracted || value == nullptr) return;
    auto* d = const_cast<ProcessingDescriptor*>(static_cast<const ProcessingDescriptor*>(value));
    if (vhclonedmemorymap_is_clone(d)) d->deleteProc(d);
  };
  deleteSide(node->leftKind, node->leftValue);
  deleteSide(node->rightKind, node->rightValue);
  if (node->mode == 3 && node->parameter != nullptr) {
    // The worker's context; its comparator stays with the invocation's collector.
    void* context = node->parameter;
    vhfrmef(&context);
  }
  if (node->mode == 4) vh_unicode_filled_form_free(static_cast<UnicodeFilledForm*>(node->parameter));
  vhclonememoryfragment_free(node);
}

void vhInitializeComparisonNode(ComparisonNode* node, ProcessingContext* leftContext,
                                ProcessingContext* rightContext, uint32_t op, ValueSpec* left,
                                int32_t, ValueSpec* right, int32_t) {
  if (leftContext->keyFillByte != rightContext->keyFillByte)
    vhinterr("vhInitializeComparisonNode", 1);
  node->op = op;
  if (right->valueFlags == 3) {
    setUpMatch(node, leftContext, left, right);
    return;
  }
  if (right->valueFlags != 0) vhinterr("vhInitializeComparisonNode_ValueToValue", 1);
  FieldProcessingInfo* li = create_value_for_operand(leftContext, left, nullptr);
  FieldProcessingInfo* ri = create_value_for_operand(rightContext, right, nullptr);
  if (li == nullptr || ri == nullptr) vhinterr("vhInitializeComparisonNode", 2);
  if (li->dataType == kTypeNull || ri->dataType == kTypeNull) {
    node->mode = 0;
    auto nullSide = [](const FieldProcessingInfo* info, uint32_t* kind, const void** value,
                       int32_t* length, uint32_t* nullState) {
      if (info->dataType == kTypeNull) {
        *kind = kSideConstant;
        *value = nullptr;
        *length = 0;
        *nullState = kValueNull;
      } else {
        *kind = kSideExtracted;
        *value = info->valueDescriptor;
        *length = static_cast<int32_t>(info->length);
        *nullState = 0;
      }
    };
    nullSide(li, &node->leftKind, &node->leftValue, &node->leftLength, &node->leftNullState);
    nullSide(ri, &node->rightKind, &node->rightValue, &node->rightLength, &node->rightNullState);
    return;
  }
  // An edited-numeric constant against a value of another type becomes a floating-point one.
  li = vhprepop(li, ri);
  ri = vhprepop(ri, li);
  // A date of one part against a number compares as the number its digits spell.
  const int leftClass = vhdtclas(static_cast<int32_t>(li->dataType));
  const int rightClass = vhdtclas(static_cast<int32_t>(ri->dataType));
  if (leftClass == kTypeClassDatetime && rightClass == kTypeClassNumeric) li = dateAsNumber(li);
  if (rightClass == kTypeClassDatetime && leftClass == kTypeClassNumeric) ri = dateAsNumber(ri);
  const bool leftText = li->dataType == kTypeCharacter || li->dataType == kTypeUnsignedDecimal;
  if (leftText && ri->dataType == kTypeCharacter) {
    setUpCharacter(node, leftContext, li, ri);
    return;
  }
  if (vhdtclas(static_cast<int32_t>(li->dataType)) == kTypeClassNumeric &&
      vhdtclas(static_cast<int32_t>(ri->dataType)) == kTypeClassNumeric &&
      node->op != kOpContains && node->op != kOpNotContains) {
    node->flags |= kNodeWholeValues;
    if (sameBinaryNumbers(li, ri)) {
      // Two fields of one binary or packed form compare as they stand: as doubles, long integers
      // and packed values would lose their low digits.
      bindSide(li, &node->leftKind, &node->leftValue, &node->leftLength);
      bindSide(ri, &node->rightKind, &node->rightValue, &node->rightLength);
      node->mode = 1;
      node->routine = reinterpret_cast<void*>(
          vhcmfpt(static_cast<int32_t>(li->dataType), node->leftLength, node->rightLength,
                  static_cast<int32_t>(node->op)));
      return;
    }
    if (integerAgainstConstant(node, li, ri)) return;
    bindNumber(li, &node->leftKind, &node->leftValue, &node->leftLength, &node->leftConversion,
               &node->leftNumberText);
    bindNumber(ri, &node->rightKind, &node->rightValue, &node->rightLength,
               &node->rightConversion, &node->rightNumberText);
    node->mode = 1;
    node->routine = reinterpret_cast<void*>(
        vhcmfpt(static_cast<int32_t>(kTypeDouble), node->leftLength, node->rightLength,
                static_cast<int32_t>(node->op)));
    return;
  }
  // Numbers, dates, bits and mixed types compare in the common form of the format combination.
  setUpCommonForm(node, li, ri);
}

void vh_compare_node_to_null(ComparisonNode* node, ProcessingContext* context, uint32_t op,
                             ValueSpec* left) {
  if (left->valueFlags != 0) vhinterr("vhInitializeComparisonNode", 3);
  vhInitializeComparisonNode(node, context, context, op, left, 0, valuespec_new_function(), 0);
}

void vh_compare_node_to_character(ComparisonNode* node, ProcessingContext* context, uint32_t op,
                                  ValueSpec* left, const char* text, int32_t length) {
  if (left->valueFlags != 0) vhinterr("vhInitializeComparisonNode", 3);
  if (length != 1) vhinterr("vhInitializeComparisonNode", 4);
  ConditionOperand* operand = static_cast<ConditionOperand*>(vhgtmps(sizeof(ConditionOperand)));
  operand->constantKind = 1;
  operand->repeatCount = 1;
  operand->valueWords[0] = reinterpret_cast<uintptr_t>(text);
  operand->valueWords[1] = 1;
  const FieldProcessingInfo* info = create_value_for_operand(context, left, nullptr);
  if (info != nullptr && static_cast<int32_t>(info->dataType) == kTypeBitString && (*text == '0' || *text == '1')) {
    // Against bits the text is the one-bit string it spells: a bit field is "not 0" when any of
    // its bits is set (the shorter string is filled with zero bits).
    operand->constantKind = 2;
  }
  auto* right = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  right->valueKind = 1;
  right->node = operand;
  vhInitializeComparisonNode(node, context, context, op, left, 0, right, 0);
}

namespace {

// A number's field that lies beyond the end of a short record, or a binary number's field (an
// integer, floating point or packed value) that the end cuts short: no number can be read from
// it. The record is reported with the value's place as an uninterpretable value (a warning) and
// the value counts as missing. A number written as text keeps the digits the record holds.
// Answers 1 when the side is missing.
int takeCutValue(const ComparedRecord* record, uint32_t kind, const void* field,
                 const unsigned char* data, int32_t length, int32_t declared, int32_t* null) {
  if (kind != kSideExtracted || *null == kValueNull || declared <= 0 || length >= declared) {
    return 0;
  }
  const auto* descriptor = static_cast<const ProcessingDescriptor*>(field);
  // A delimited field is as long as the record makes it: an empty or absent one is no cut value.
  if (descriptor->kind == kDescDelimited || descriptor->kind == kDescEnclosed) return 0;
  const int32_t type = descriptor->dataType;
  const bool binary = type == static_cast<int32_t>(kTypePacked) ||
                      type == static_cast<int32_t>(kTypeSignedInteger) ||
                      type == static_cast<int32_t>(kTypeUnsignedInteger) || type == kTypeFloat ||
                      type == static_cast<int32_t>(kTypeDouble);
  if (length > 0 && !binary) return 0;
  recordinstance_raise_value_failure(kConversionInvalid, reinterpret_cast<const char*>(record->data),
                                     record->length, field, data, length);
  *null = kValueNull;
  return 1;
}

// The routine's answer for two values: below, at or above 0 (CT and MT: their truth value).
inline int compareValues(const ComparisonNode* node, const unsigned char* left,
                         int32_t leftLength, const unsigned char* right, int32_t rightLength) {
  switch (node->mode) {
    case 1:
      return reinterpret_cast<ComparisonRoutine1>(node->routine)(left, leftLength, right,
                                                                 rightLength);
    case 2:
    case 3:
    case 4: {
      void* parameter = node->parameter;
      return reinterpret_cast<ComparisonRoutine2>(node->routine)(left, right, &leftLength,
                                                                 &rightLength, &parameter);
    }
    default:
      vhinterr("VHCMPOP", 3);
  }
}

// Whether the operator holds for the routine's answer.
inline int operatorHolds(uint32_t op, int r) {
  switch (op) {
    case 1: case 3: case 10: case 12: return r == 0 ? 1 : 0;
    case 2: case 4: return r != 0 ? 1 : 0;
    case 5: return r == 1 ? 1 : 0;
    case 6: return r == -1 ? 1 : 0;
    case 7: return r != -1 ? 1 : 0;
    case 8: return r != 1 ? 1 : 0;
    case 9: case 11: return r;
    default: vhinterr("VHCMPOP", 4);
  }
}

}  // namespace

int VHCMPOP(const ComparedRecord* record, const ComparisonNode* node) {
  const unsigned char* left = nullptr;
  const unsigned char* right = nullptr;
  int32_t leftLength = 0;
  int32_t rightLength = 0;
  // The commonest comparison of a selection: a field at a fixed place that the record holds
  // whole against a constant that is not null, nothing converted; read and compared without
  // further calls. The field's bytes are read no further than the comparison's length.
  if (node->leftKind == kSideExtracted && node->rightKind == kSideConstant &&
      node->rightNullState != kValueNull && node->leftConversion == nullptr &&
      node->rightConversion == nullptr &&
      vh_fixed_place_value(static_cast<const ProcessingDescriptor*>(node->leftValue), record,
                           &left, &leftLength) &&
      ((node->flags & kNodeWholeValues) == 0 || leftLength >= node->leftLength)) {
    if (node->leftLength > 0 && leftLength > node->leftLength) leftLength = node->leftLength;
    return operatorHolds(node->op,
                         compareValues(node, left, leftLength,
                                       static_cast<const unsigned char*>(node->rightValue),
                                       node->rightLength));
  }
  int32_t leftNull = 0;
  int32_t rightNull = 0;
  sideValue(record, node->leftKind, node->leftValue, node->leftLength, node->leftNullState, &left,
            &leftLength, &leftNull, 0);
  sideValue(record, node->rightKind, node->rightValue, node->rightLength, node->rightNullState,
            &right, &rightLength, &rightNull, 1);
  if ((node->flags & kNodeWholeValues) != 0) {
    takeCutValue(record, node->leftKind, node->leftValue, left, leftLength, node->leftLength,
                 &leftNull);
    takeCutValue(record, node->rightKind, node->rightValue, right, rightLength,
                 node->rightLength, &rightNull);
  }
  // An extracted value is read no further than its declared length; one without a declared
  // length is taken whole.
  if (node->leftKind == kSideExtracted && node->leftLength > 0 && leftLength > node->leftLength)
    leftLength = node->leftLength;
  if (node->rightKind == kSideExtracted && node->rightLength > 0 &&
      rightLength > node->rightLength)
    rightLength = node->rightLength;
  double leftNumber = 0;
  double rightNumber = 0;
  if (leftNull != kValueNull) {
    toDouble(node->leftConversion, node->leftNumberText, record, node->leftValue, &left,
             &leftLength, &leftNumber);
  }
  if (rightNull != kValueNull) {
    toDouble(node->rightConversion, node->rightNumberText, record, node->rightValue, &right,
             &rightLength, &rightNumber);
  }
  if (leftNull == kValueNull || rightNull == kValueNull) {
    if (node->op == 1) return leftNull == rightNull ? 1 : 0;
    if (node->op == 2) return leftNull != rightNull ? 1 : 0;
    return 0;
  }
  return operatorHolds(node->op, compareValues(node, left, leftLength, right, rightLength));
}
