// Comparison and field forms of hierarchy values; see vhhrynode.h.
#include "engine/tasks/vhhrynode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/EbcdicAsciiConverter.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "common/ValueHandling/DateTimeEdit.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhsmallutil.h"
#include "engine/api/vhtaskcur.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhedate.h"
#include "engine/conversions/vhvalsvc.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/vhflini.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/definitions/vhkyinf.h"
#include "engine/definitions/vhnumtxt.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/execution/RunContext.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/tasks/vhhryopt.h"

namespace {

constexpr int32_t kFormWholeDigits = 31;
constexpr int32_t kFormFractionDigits = 9;
constexpr int32_t kFormDecimalBytes = 1 + kFormWholeDigits + kFormFractionDigits;
static_assert(kFormDecimalBytes <= kLongestHierarchyForm);
constexpr int32_t kFormPackedLength = 16;
constexpr int32_t kFormPositionalPart = 1;
constexpr int32_t kFormDelimitedPart = 2;
// The places of either part of a delimited number's form, and the width its elements above the
// leaves are written in (their text, blanks in front, read without them).
constexpr int32_t kDelimitedNumberPlaces = 64;
constexpr int32_t kDelimitedNumberImage = 48;
constexpr int32_t kDelimitedDateImage = 64;
constexpr int32_t kFormBitPart = 0;
constexpr int32_t kFormEncodingNotGiven = 9;  // the encoding of a field that gives none
constexpr int32_t kFormEncodingAscii = 8;     // numbers of XML documents say their digits are
constexpr int32_t kFormEncodingLocal = 7;     // the task's own characters
constexpr int32_t kFormEncodingUtf8 = 0;
constexpr int32_t kFormEncodingEbcdic = 10;      // the EBCDIC code pages, one byte a character
constexpr int32_t kFormEncodingLastEbcdic = 20;
// Engine types of hierarchy constants (vh_hierarchy_value).
constexpr int32_t kFormConstantInteger = 13;
constexpr int32_t kFormConstantPacked = 6;

// The places of the decimal form of the operations: a sign, then whole and fraction digits.
struct DecimalPlaces {
  int32_t whole;
  int32_t fraction;
};

DecimalPlaces placesOf(const HierarchyNodeOperations* operations) {
  return {operations->wholeDigits, operations->fractionDigits};
}

// Makes the form of the digits written after its sign byte (whole part right-aligned in its
// places, fraction left-aligned): the sign first, every digit turned round below zero; zero is
// never below zero.
void nodeDecimalForm(DecimalPlaces places, bool negative, unsigned char* form) {
  const int32_t count = places.whole + places.fraction;
  bool zero = true;
  for (int32_t i = 0; i < count; ++i) zero = zero && form[1 + i] == 0;
  negative = negative && !zero;
  form[0] = negative ? 0 : 1;
  if (!negative) return;
  for (int32_t i = 0; i < count; ++i) form[1 + i] = static_cast<unsigned char>(9 - form[1 + i]);
}

// A 16-byte packed decimal of 31 digits, times 10^scale, as the form; false for a digit or sign
// that is none, or a digit the form has no place for.
bool nodePackedForm(DecimalPlaces places, const unsigned char* packed, unsigned char* form,
                    int32_t scale = 0) {
  std::memset(form, 0, static_cast<size_t>(1 + places.whole + places.fraction));
  for (int32_t i = 0; i < kFormWholeDigits; ++i) {
    const int nibble = i % 2 == 0 ? packed[i / 2] >> 4 : packed[i / 2] & 15;
    if (nibble > 9) return false;
    const int32_t at = i - scale + (places.whole - kFormWholeDigits);
    if (at < 0 || at >= places.whole + places.fraction) {
      if (nibble != 0) return false;
      continue;
    }
    form[1 + at] = static_cast<unsigned char>(nibble);
  }
  const int sign = packed[15] & 15;
  if (sign < 10) return false;
  nodeDecimalForm(places, sign == 0x0B || sign == 0x0D, form);
  return true;
}

// Whole and fraction digits (ASCII, the whole part without leading zeros) as the form; false
// when a digit other than a trailing zero of the fraction has no place in it. A range end
// (round: kRoundUp for a low end, kRoundDown for a high end) whose fraction has digits past the
// places is instead the nearest number of the places inside the range: a value of the places
// lies in the range exactly when it lies between the ends so rounded (false when rounding up
// carries past the whole places).
constexpr int kRoundUp = 1;
constexpr int kRoundDown = -1;
bool nodeDigitsForm(DecimalPlaces places, bool negative, const char* whole, int32_t wholeCount,
                    const char* fraction, int32_t fractionCount, unsigned char* form,
                    int round = 0) {
  while (fractionCount > places.fraction && fraction[fractionCount - 1] == '0') --fractionCount;
  const bool cut = round != 0 && fractionCount > places.fraction;
  if (cut) fractionCount = places.fraction;
  if (wholeCount > places.whole || fractionCount > places.fraction) return false;
  std::memset(form, 0, static_cast<size_t>(1 + places.whole + places.fraction));
  for (int32_t k = 0; k < wholeCount; ++k)
    form[1 + places.whole - wholeCount + k] = static_cast<unsigned char>(whole[k] - '0');
  for (int32_t k = 0; k < fractionCount; ++k)
    form[1 + places.whole + k] = static_cast<unsigned char>(fraction[k] - '0');
  if (cut && (round == kRoundUp) != negative) {
    // The cut digits made the magnitude smaller: one unit of the last place away from zero.
    int32_t at = places.whole + places.fraction;
    while (at > 0 && form[at] == 9) form[at--] = 0;
    if (at == 0) return false;
    ++form[at];
  }
  nodeDecimalForm(places, negative, form);
  return true;
}

// A number written as text ([sign] digits [. digits]) as the form; false for any other text.
bool nodeNumberTextForm(DecimalPlaces places, const char* text, int32_t length,
                        unsigned char* form) {
  int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const int32_t whole = i;
  while (i < length && text[i] >= '0' && text[i] <= '9') ++i;
  const int32_t wholeEnd = i;
  int32_t fraction = i;
  int32_t fractionEnd = i;
  if (i < length && text[i] == '.') {
    fraction = ++i;
    while (i < length && text[i] >= '0' && text[i] <= '9') ++i;
    fractionEnd = i;
  }
  while (i < length && text[i] == ' ') ++i;
  if (i != length || (wholeEnd == whole && fractionEnd == fraction)) return false;
  int32_t first = whole;
  while (first < wholeEnd && text[first] == '0') ++first;
  return nodeDigitsForm(places, negative, text + first, wholeEnd - first, text + fraction,
                        fractionEnd - fraction, form);
}

// A numeric constant of a hierarchy as written ([sign] digits [. digits] [E [sign] digits]) as
// the form, its exponent moving its point (round as nodeDigitsForm's): false for any other text
// and for a number whose digits have no place in the form, *number then set.
bool nodeConstantTextForm(DecimalPlaces places, const char* text, int32_t length,
                          unsigned char* form, int round, bool* number) {
  constexpr int32_t kLongestShift = 1000;
  int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string digits;
  int32_t point = -1;
  for (; i < length; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits += text[i];
    } else if (text[i] == '.' && point < 0) {
      point = static_cast<int32_t>(digits.size());
    } else {
      break;
    }
  }
  if (digits.empty()) return false;
  if (point < 0) point = static_cast<int32_t>(digits.size());
  if (i < length && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool down = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) down = text[i++] == '-';
    const int32_t first = i;
    int32_t shift = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
      shift = std::min(shift * 10 + (text[i] - '0'), kLongestShift);
    if (i == first) return false;
    point += down ? -shift : shift;
  }
  while (i < length && text[i] == ' ') ++i;
  if (i != length) return false;
  *number = true;
  if (point > places.whole + kLongestShift || point < -kLongestShift) return false;
  // The digits around the point, zeros filled in where it moved past them.
  const auto count = static_cast<int32_t>(digits.size());
  if (point < 0) digits.insert(0, static_cast<size_t>(-point), '0');
  if (point > count) digits.append(static_cast<size_t>(point - count), '0');
  const int32_t at = std::max(point, 0);
  int32_t first = 0;
  while (first < at && digits[static_cast<size_t>(first)] == '0') ++first;
  return nodeDigitsForm(places, negative, digits.data() + first, at - first, digits.data() + at,
                        static_cast<int32_t>(digits.size()) - at, form, round);
}

// An edited number's text as the conversions read it (the locale's decimal and grouping
// characters), with every digit it has, as the form; false for a text that is no number or
// whose digits have no place in the form. work has room for 3 + length bytes.
bool nodeEditedTextForm(DecimalPlaces places, const char* text, int32_t length,
                        unsigned char* work, unsigned char* form) {
  int32_t scale = 0;
  int32_t normalised = 0;
  if (vh_parse_number_text(text, length, work, &scale, vhlocale_conventions(), &normalised, 1,
                           0) != '*')
    return false;
  const int32_t whole = (work[1] << 8) | work[2];
  const auto* digits = reinterpret_cast<const char*>(work + 3);
  return nodeDigitsForm(places, work[0] == 0, digits, whole, digits + whole,
                        normalised - 3 - whole, form);
}

// A double as the form: its bits most significant first, ordered as the values; false for a
// value that is not a number.
bool nodeFloatForm(double value, unsigned char* form) {
  if (std::isnan(value)) return false;
  if (value == 0) value = 0;  // minus zero is zero
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
  for (int32_t i = 0; i < 8; ++i) form[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  return true;
}

// The mask date/time literals are written in: YEAR-MM0-DD0 HH0:MI0:SE0.
DateMaskElement* nodeLiteralMask() {
  static const char kDash[] = "-";
  static const char kBlank[] = " ";
  static const char kColon[] = ":";
  DateMaskElement* parts[] = {
      vh_new_part_element(12), vh_new_literal_element(kDash, 1),  vh_new_part_element(7),
      vh_new_literal_element(kDash, 1), vh_new_part_element(1), vh_new_literal_element(kBlank, 1),
      vh_new_part_element(14), vh_new_literal_element(kColon, 1), vh_new_part_element(18),
      vh_new_literal_element(kColon, 1), vh_new_part_element(20)};
  const int32_t count = static_cast<int32_t>(sizeof parts / sizeof parts[0]);
  for (int32_t i = 0; i + 1 < count; ++i) parts[i]->next = parts[i + 1];
  return parts[0];
}

// A literal laid over "0000-01-01 00:00:00" (its missing trailing parts January 1 and
// midnight); false when it is longer.
constexpr int32_t kFormLiteralLength = 19;
bool nodeOverlaid(const HierarchyValue& value, char* text) {
  std::memcpy(text, "0000-01-01 00:00:00", kFormLiteralLength);
  int32_t length = value.length;
  const auto* bytes = static_cast<const char*>(value.bytes);
  while (length > 0 && bytes[length - 1] == ' ') --length;
  if (bytes == nullptr || length <= 0 || length > kFormLiteralLength) return false;
  std::memcpy(text, bytes, static_cast<size_t>(length));
  return true;
}

// The component of an nodeOverlaid literal that does not read (its digits where the text has
// them, months and days and the clock within their ranges), or none.
const char* nodeLiteralFault(const char* text) {
  static const struct {
    int32_t at;
    int32_t width;
    int32_t low;
    int32_t high;
    const char* name;
  } kParts[] = {{0, 4, 0, 9999, "year"},  {5, 2, 1, 12, "month"},   {8, 2, 1, 31, "day"},
                {11, 2, 0, 23, "hour"}, {14, 2, 0, 59, "minute"}, {17, 2, 0, 59, "second"}};
  for (const auto& part : kParts) {
    int32_t number = 0;
    for (int32_t i = part.at; i < part.at + part.width; ++i) {
      if (text[i] < '0' || text[i] > '9') return part.name;
      number = number * 10 + (text[i] - '0');
    }
    if (number < part.low || number > part.high) return part.name;
    const int32_t after = part.at + part.width;
    if (after < kFormLiteralLength && text[after] != (after == 10 ? ' ' : after > 10 ? ':' : '-'))
      return "embedded text";
  }
  return nullptr;
}

// A bit constant's text ('0' and '1' characters) as the field's form: its bits from the first
// on, cut to the field's bits or padded with zero bits.
bool nodeBitsForm(const HierarchyNodeOperations* operations, const HierarchyValue& value,
                  unsigned char* form) {
  std::memset(form, 0, static_cast<size_t>(operations->formLength));
  const auto* text = static_cast<const char*>(value.bytes);
  if (text == nullptr) return false;
  for (int32_t i = 0; i < value.length && i < operations->bitCount; ++i) {
    if (text[i] == '1')
      form[i >> 3] = static_cast<unsigned char>(form[i >> 3] | (0x80U >> (i & 7)));
  }
  return true;
}

// The form's value as the 16-byte packed decimal of the number a field of the scale stores (its
// digits divided by 10^scale); false when digits are lost (a fraction finer than the field's
// unit, a value beyond 31 digits): the packed number then holds the digits kept.
bool nodeStoredPacked(DecimalPlaces places, const unsigned char* form, int32_t scale,
                      unsigned char* packed) {
  std::memset(packed, 0, kFormPackedLength);
  const bool negative = form[0] == 0;
  bool exact = true;
  for (int32_t j = 0; j < places.whole + places.fraction; ++j) {
    const int digit = negative ? 9 - form[1 + j] : form[1 + j];
    // The form's place j stands for 10^(whole - 1 - j), the packed number's digit i for
    // 10^(kFormWholeDigits - 1 - i + scale).
    const int32_t i = j + scale + (kFormWholeDigits - places.whole);
    if (i < 0 || i >= kFormWholeDigits) {
      exact = exact && digit == 0;
      continue;
    }
    packed[i / 2] = static_cast<unsigned char>(packed[i / 2] | (i % 2 == 0 ? digit << 4 : digit));
  }
  packed[15] = static_cast<unsigned char>(packed[15] | (negative ? 0x0D : 0x0C));
  return exact;
}

// A binary integer's bytes in the other order (at most 8).
void reversed(const unsigned char* at, int32_t length, unsigned char* out) {
  for (int32_t i = 0; i < length; ++i) out[i] = at[length - 1 - i];
}

// A binary integer written in this host's order into the field's (its image in place).
void swapIfStoredSo(const HierarchyNodeOperations* operations, unsigned char* image) {
  const int32_t length = operations->fieldLength;
  if (operations->swapped == 0 || length > 8) return;
  unsigned char native[8];
  std::memcpy(native, image, static_cast<size_t>(length));
  reversed(native, length, image);
}

// How a character field at a fixed place compares: 0 by its bytes, 1 by one string of width
// weight bytes a byte (table), 2 by the LC_COLLATE locale (changed by the task's changes, or
// none), 3 by the weight strings of a sequence's transform (ignored bytes or several levels:
// *changes its table), -1 otherwise (a caller's routine, an encoding compared by its own rules,
// no fixed place).
constexpr int kTextByBytes = 0;
constexpr int kTextByTable = 1;
constexpr int kTextByLocale = 2;
constexpr int kTextByWeights = 3;
// The collation of a field's text as a record side would make it (none: its bytes).
template <typename Text>
const ContextCollation* collationOf(const Text& f) {
  if (f.collatingSequence == nullptr && f.collationNumber == 0) return nullptr;
  // The context only keeps it.
  auto* context = static_cast<ProcessingContext*>(vhgtmef(sizeof(ProcessingContext)));
  *context = ProcessingContext{};
  return vh_field_collation(context, f.dataType, f.formatSettings, f.collatingSequence,
                            f.collationNumber);
}

template <typename Text>
int collationOrder(const Text& f, const unsigned char** table, int32_t* width,
                   const CollationTable** changes) {
  if (f.collatingSequence == nullptr && f.collationNumber == 0) return 0;
  const ContextCollation* collation = collationOf(f);
  if (collation == nullptr || collation->callerRoutine != nullptr) return -1;
  if (collation->localeFlag != 0) {
    // A locale without collating rules orders the bytes.
    if (collation->weights == nullptr && vh_locale_collates_bytes() != 0) return kTextByBytes;
    *changes = collation->weights;
    return kTextByLocale;
  }
  if (collation->weights != nullptr) {
    *changes = collation->weights;
    return kTextByWeights;
  }
  if (collation->table == nullptr) return kTextByBytes;
  *table = collation->table;
  *width = collation->width > 0 ? collation->width : 1;
  return kTextByTable;
}

// The task the hierarchies are set up for: the current one, else the invocation's first.
const TaskDefinition* hierarchyTask() {
  const TaskDefinition* task = vhtask_current();
  const InvocationContext* invocation = vhctx();
  if (task == nullptr && invocation != nullptr) task = invocation->firstTask;
  return task;
}

// A field's place as hierarchies weigh its text (vh_records_text_place): a field of its records'
// own text (an EBCDIC code page of the files that it takes) as one naming none.
const PositionPart* weighedPlace(const FieldDefinition* field) {
  if (field == nullptr || field->kind != 2) return nullptr;
  return vh_records_text_place(hierarchyTask(), field->layout.positionPart);
}

int textOrder(const FieldDefinition* field, const unsigned char** table, int32_t* width,
              const CollationTable** changes, bool toEnd = false) {
  const PositionPart* at = weighedPlace(field);
  if (at == nullptr || at->subKind != kFormPositionalPart ||
      (at->positional.length <= 0) != toEnd || at->positional.dataType != kTypeCharacter)
    return -1;
  return collationOrder(at->positional, table, width, changes);
}

// The encoding the text of a field is in (its own, or the EBCDIC code page of the records it
// is read from when it names none: vh_field_text_encoding), given its own encoding id; with its
// format settings, UTF-16 or UTF-32 naming no byte order in the one its text is read in.
int32_t textEncodingOf(int32_t encoding, const void* format = nullptr) {
  return vh_field_text_encoding_settled(hierarchyTask(), encoding, format);
}

// The EBCDIC code page a number or date written as text (an edited number, scientific
// notation, a date/time) is in: its own, or its files' for a field naming no encoding of its
// own, read and written through the code page's tables; 0 for other fields.
int32_t numberTextCodePage(int32_t dataType, int32_t encoding) {
  if (dataType != kTypeEditedNumeric && dataType != kTypeScientific &&
      dataType != kTypeDatetime)
    return 0;
  const int32_t text = textEncodingOf(encoding);
  return text >= kFormEncodingEbcdic && text <= kFormEncodingLastEbcdic ? text : 0;
}

// Whether a number's or date's text (encoding id, the code page numberTextCodePage found for
// it) is read as the task's characters: it names none, ASCII, or an EBCDIC code page that its
// tables turn into them.
bool readableNumberText(int32_t encoding, int32_t codePage) {
  return encoding == kFormEncodingNotGiven || encoding == kFormEncodingAscii ||
         (codePage != 0 && encoding == codePage);
}

// Operations (or none) reading and writing their field's text through the code page (0 none).
HierarchyNodeOperations* throughCodePage(HierarchyNodeOperations* operations, int32_t codePage) {
  if (operations == nullptr || codePage == 0) return operations;
  operations->textToAscii = ebcdicAsciiTable(static_cast<EncodingEnum>(codePage), true);
  operations->textFromAscii = ebcdicAsciiTable(static_cast<EncodingEnum>(codePage), false);
  return operations;
}

// An image of the task's characters (fieldLength bytes) as the field's code page writes it.
void imageInCodePage(const HierarchyNodeOperations* operations, unsigned char* image) {
  if (operations->textFromAscii == nullptr) return;
  for (int32_t i = 0; i < operations->fieldLength; ++i)
    image[i] = operations->textFromAscii[image[i]];
}

// The characters an image of the field holds: its bytes, or of a date/time of two or four
// bytes a character, its characters.
int32_t imageCharacters(const HierarchyNodeOperations* operations) {
  return operations->unitWidth > 1 ? operations->fieldLength / operations->unitWidth
                                   : operations->fieldLength;
}

// An image of the task's characters (imageCharacters bytes from its start) as the records of
// two or four bytes a character write it (fieldLength bytes); others stay as they are.
void imageWidened(const HierarchyNodeOperations* operations, unsigned char* image) {
  const int32_t w = operations->unitWidth;
  if (w <= 1) return;
  for (int32_t i = imageCharacters(operations) - 1; i >= 0; --i) {
    const unsigned char c = image[i];
    std::memset(image + i * w, 0, static_cast<size_t>(w));
    image[i * w + (operations->unitLittle != 0 ? 0 : w - 1)] = c;
  }
}

// Date/time operations of a field whose text is of the encoding: read and written as the
// characters of UTF-16 or UTF-32 of a byte order; others as they are.
HierarchyNodeOperations* throughUnits(HierarchyNodeOperations* operations, int32_t encoding) {
  if (operations == nullptr) return nullptr;
  const bool utf16 = encoding == kEncodingUtf16BE || encoding == kEncodingUtf16LE;
  const bool utf32 = encoding == kEncodingUtf32BE || encoding == kEncodingUtf32LE;
  if (!utf16 && !utf32) return operations;
  operations->unitWidth = utf16 ? 2 : 4;
  operations->unitLittle = encoding == kEncodingUtf16LE || encoding == kEncodingUtf32LE ? 1 : 0;
  return operations;
}

// Whether the encoding is UTF-16 or UTF-32 of a given byte order.
bool orderedUnicode(int32_t encoding) {
  return encoding == kEncodingUtf16BE || encoding == kEncodingUtf16LE ||
         encoding == kEncodingUtf32BE || encoding == kEncodingUtf32LE;
}

// How text of the EBCDIC code page encoding is read as the locale's characters (a
// WideLocaleForm), as the run's keys read it before they weigh it.
const void* codePageLocaleText(int32_t encoding) {
  auto* form = static_cast<WideLocaleForm*>(vhgtmef(sizeof(WideLocaleForm)));
  *form = vh_code_page_locale_form(encoding);
  return form;
}

// How text of two or four bytes a character (width, its blank's bytes giving the byte order)
// is read as the locale's characters (a WideLocaleForm), as the run's keys read it.
const void* unitLocaleText(int32_t width, const unsigned char* blank) {
  auto* form = static_cast<WideLocaleForm*>(vhgtmef(sizeof(WideLocaleForm)));
  *form = vh_wide_locale_form(width, blank);
  return form;
}

// textOrder of a character field found by delimiters in the records' own characters (no
// encoding of its own, ASCII or UTF-8), or in an EBCDIC code page, or UTF-16 or UTF-32 of a
// given byte order, of its own compared by its bytes (with a sequence too: such text takes
// none, as the run's keys compare it); -1 for any other field.
int delimitedTextOrder(const FieldDefinition* field, const unsigned char** table, int32_t* width,
                       const CollationTable** changes) {
  const PositionPart* at = weighedPlace(field);
  if (at == nullptr || at->subKind != kFormDelimitedPart || at->delimited.startField < 1 ||
      at->delimited.dataType != kTypeCharacter)
    return -1;
  const int32_t encoding = textEncodingOf(at->delimited.encoding, at->delimited.formatSettings);
  const bool ebcdic = encoding >= kFormEncodingEbcdic && encoding <= kFormEncodingLastEbcdic;
  // Text in the task's own characters (LOCAL) is the elements' text as it stands, as ASCII is.
  const bool unicode = orderedUnicode(encoding);
  if (encoding != kFormEncodingNotGiven && encoding != kFormEncodingAscii &&
      encoding != kFormEncodingLocal && encoding != kFormEncodingUtf8 && !ebcdic && !unicode)
    return -1;
  // Text of UTF-8, UTF-16, UTF-32 or an EBCDIC code page of its own takes no collation from the
  // task's sequence (vh_field_collation answers none for it): the run's keys compare its bytes,
  // and so do its hierarchies.
  if (encoding == kFormEncodingUtf8 || ebcdic || unicode) {
    const auto& d = at->delimited;
    if (d.collatingSequence != nullptr || d.collationNumber != 0) {
      auto* context = static_cast<ProcessingContext*>(vhgtmef(sizeof(ProcessingContext)));
      *context = ProcessingContext{};
      if (vh_field_collation(context, d.dataType, d.formatSettings, d.collatingSequence,
                             d.collationNumber) == nullptr)
        return kTextByBytes;
    }
  }
  const int order = collationOrder(at->delimited, table, width, changes);
  if ((!ebcdic && !unicode) || order == kTextByBytes) return order;
  // Text of the code page of the EBCDIC files it is read from (it names no encoding of its own)
  // collated by a sequence: its bytes weighed by the sequence, as the run's keys weigh them; by
  // the locale: read as the locale's characters. An EBCDIC code page, UTF-16 or UTF-32 of its
  // own is compared by its bytes only.
  const bool filesCodePage = ebcdic && at->delimited.encoding == kFormEncodingNotGiven;
  return filesCodePage &&
                 (order == kTextByTable || order == kTextByWeights || order == kTextByLocale)
             ? order
             : -1;
}

int32_t recordsTextOf(int32_t encoding);

// textOrder of a character field at a fixed place running to the record's end in the task's
// characters (naming no encoding, ASCII or LOCAL, in records of such text; with recordsText also
// the records' own text of UTF-16, UTF-32 or an EBCDIC code page), else
// delimitedTextOrder: the orders of text without a length of its own, weighed as it is found.
int unplacedTextOrder(const FieldDefinition* field, const unsigned char** table, int32_t* width,
                      const CollationTable** changes, bool recordsText = false) {
  const PositionPart* at = weighedPlace(field);
  if (at == nullptr || at->subKind != kFormPositionalPart)
    return delimitedTextOrder(field, table, width, changes);
  const int32_t encoding = textEncodingOf(at->positional.encoding, at->positional.formatSettings);
  const bool taskText = encoding == kFormEncodingNotGiven || encoding == kFormEncodingAscii ||
                        encoding == kFormEncodingLocal;
  if (recordsText && ((taskText && orderedUnicode(recordsTextOf(kFormEncodingNotGiven))) ||
                      (isEbcdicCodePage(encoding) &&
                       vh_holds_records_encoding(hierarchyTask(), at->positional.encoding)))) {
    // Text of the records' UTF-16 or UTF-32 is weighed as the task's characters it spells, by
    // a sequence's table or the locale (under a sequence's transform the run's keys compare its
    // bytes); text of the records' EBCDIC code page is weighed as its bytes stand.
    const int order = textOrder(field, table, width, changes, true);
    return order == kTextByWeights && !isEbcdicCodePage(encoding) ? -1 : order;
  }
  if (!taskText || recordsTextOf(kFormEncodingNotGiven) != kFormEncodingNotGiven) return -1;
  return textOrder(field, table, width, changes, true);
}

// The encoding of a character field at a fixed place, its own or the EBCDIC code page of its
// records (not the task's characters or ASCII), or -1.
int32_t ownEncodingOf(const FieldDefinition* field) {
  const PositionPart* at = field != nullptr && field->kind == 2 ? field->layout.positionPart
                                                                 : nullptr;
  if (at == nullptr || at->subKind != kFormPositionalPart || at->positional.length <= 0 ||
      at->positional.dataType != kTypeCharacter)
    return -1;
  const int32_t encoding = textEncodingOf(at->positional.encoding, at->positional.formatSettings);
  return encoding == kFormEncodingNotGiven || encoding == kFormEncodingAscii ||
                 encoding == kFormEncodingLocal
             ? -1
             : encoding;
}

// The longest value (in bytes, without the blanks after it) of the hierarchy and of those
// grafted below its parents; each hierarchy is walked once (seen).
int32_t longestValue(const HierarchyDefinition* hierarchy,
                     std::vector<const HierarchyDefinition*>* seen) {
  if (hierarchy == nullptr ||
      std::find(seen->begin(), seen->end(), hierarchy) != seen->end())
    return 0;
  seen->push_back(hierarchy);
  int32_t longest = 0;
  const auto take = [&longest](const HierarchyValue& v) {
    if (v.referenceFlag != 0 || v.bytes == nullptr) return;
    const auto* text = static_cast<const unsigned char*>(v.bytes);
    int32_t n = v.length;
    while (n > 0 && text[n - 1] == ' ') --n;
    longest = std::max(longest, n);
  };
  for (const HierarchyNode* parent = hierarchy->nodes; parent != nullptr; parent = parent->next) {
    take(parent->value);
    for (const HierarchyChild* child = parent->children; child != nullptr;
         child = child->nextChild) {
      const HierarchyValue v = vh_hierarchy_value(child->value);
      if (v.referenceFlag != 0) {
        longest = std::max(
            longest, longestValue(static_cast<const HierarchyDefinition*>(v.reference), seen));
        continue;
      }
      take(v);
      if (child->childKind == kHierarchyChildRange) take(vh_hierarchy_value(child->highValue));
    }
  }
  return longest;
}

// The longest value of the hierarchies of references (at least one byte), longestValue's.
int32_t longestOfReferences(const HierarchyReference* references) {
  std::vector<const HierarchyDefinition*> seen;
  int32_t longest = 1;
  for (const HierarchyReference* r = references; r != nullptr; r = r->nextHierarchy) {
    longest = std::max(
        longest, longestValue(static_cast<const HierarchyDefinition*>(r->hierarchyName), &seen));
  }
  return longest;
}

// Operations over a field of this type and length, their other members still to be set.
HierarchyNodeOperations* newOperations(const FieldDefinition* field, int32_t fieldType,
                                       int32_t fieldLength) {
  auto* operations =
      static_cast<HierarchyNodeOperations*>(vhgtmef(sizeof(HierarchyNodeOperations)));
  *operations = HierarchyNodeOperations{};
  operations->fieldType = fieldType;
  operations->fieldLength = fieldLength;
  operations->fieldName = field->name;
  return operations;
}

void encodeConstants(HierarchyNodeOperations* operations, int32_t encoding);

// The operations of a character field at a fixed place in an encoding of its own compared by
// its bytes: none for UTF-16 and UTF-32 whose byte order the text itself gives.
HierarchyNodeOperations* encodedOperations(const FieldDefinition* field, int32_t encoding) {
  if (encoding == kEncodingUtf16 || encoding == kEncodingUtf32) return nullptr;
  const int32_t length = field->layout.positionPart->positional.length;
  HierarchyNodeOperations* operations = newOperations(field, kTypeCharacter, length);
  operations->kind = kHierarchyFormEncoded;
  operations->formLength = length;
  encodeConstants(operations, encoding);
  return operations;
}

// The converter of constants (the task's characters) into the field's encoding and its blank.
void encodeConstants(HierarchyNodeOperations* operations, int32_t encoding) {
  UnicodeConverterOfVarnholt* encoder = unicode_converter_new();
  encoder->setUpByEncodings(kEncodingLocal, 0, encoding, 0, 0, false, 0, false);
  operations->encoder = encoder;
  const char* blank = nullptr;
  int32_t width = 0;
  if (!encoder->tryConvert(" ", 1, &blank, &width) || width < 1 ||
      width > static_cast<int32_t>(sizeof operations->blank))
    vhinterr("vhHierarchyNodeOperations", 2);
  std::memcpy(operations->blank, blank, static_cast<size_t>(width));
  operations->blankWidth = width;
}

// A constant of the task's characters in the field's encoding, filled with its blank, into
// form (fieldLength bytes): false when the encoding cannot hold it or it is longer than the
// field (form then zeroed).
bool nodeEncodedForm(const HierarchyNodeOperations* operations, const HierarchyValue& value,
                     unsigned char* form) {
  const int32_t length = operations->fieldLength;
  std::memset(form, 0, static_cast<size_t>(length));
  const auto* text = static_cast<const char*>(value.bytes);
  int32_t n = value.length;
  while (n > 0 && text[n - 1] == ' ') --n;
  const char* encoded = nullptr;
  int32_t written = 0;
  auto* encoder = static_cast<UnicodeConverterOfVarnholt*>(operations->encoder);
  if (text == nullptr || (n > 0 && !encoder->tryConvert(text, n, &encoded, &written)) ||
      written > length)
    return false;
  if (written > 0) std::memcpy(form, encoded, static_cast<size_t>(written));
  const int32_t w = operations->blankWidth;
  for (int32_t at = written; at + w <= length; at += w)
    std::memcpy(form + at, operations->blank, static_cast<size_t>(w));
  return true;
}

// Collated text operations over a field of length bytes (textOrder's answers).
HierarchyNodeOperations* collatedOperations(const FieldDefinition* field, int order,
                                            int32_t length, const unsigned char* table,
                                            int32_t width, const CollationTable* changes) {
  HierarchyNodeOperations* operations = newOperations(field, kTypeCharacter, length);
  operations->kind = kHierarchyFormCollated;
  if (order == kTextByLocale) {
    operations->localeChanges = changes;
    operations->formLength = vh_key_area_locale_place(operations->fieldLength, changes);
    return operations;
  }
  if (order == kTextByWeights) {
    // The weight strings of the text filled with blanks to the field's length, as the run's
    // keys weigh it, and zeros behind what ignored bytes leave short.
    operations->transform = changes;
    operations->formLength = operations->fieldLength * std::max(changes->width, 1);
    return operations;
  }
  operations->formLength = operations->fieldLength * width;
  operations->weights = table;
  operations->weightWidth = width;
  return operations;
}

// The encoding a text of the encoding (a field's, textEncodingOf) is held in by its records: the
// records' UTF-16 or UTF-32 for text naming none there; else the encoding itself.
int32_t recordsTextOf(int32_t encoding) {
  if (encoding != kFormEncodingNotGiven && encoding != kFormEncodingAscii &&
      encoding != kFormEncodingLocal)
    return encoding;
  const int32_t records = vh_records_text_encoding(hierarchyTask());
  return orderedUnicode(records) ? records : kFormEncodingNotGiven;
}

// The encoding a character field at a fixed place holds its text in where that is not the
// task's characters: its own or its EBCDIC files' code page (ownEncodingOf), else, naming none or
// its records' own, the UTF-16 or UTF-32 of its records; kFormEncodingNotGiven for the task's
// characters (ASCII or LOCAL named in such records among them) and any other field.
int32_t heldEncodingOf(const FieldDefinition* field) {
  const int32_t own = ownEncodingOf(field);
  if (own >= 0) return own;
  const PositionPart* at = field != nullptr && field->kind == 2 ? field->layout.positionPart
                                                                 : nullptr;
  if (at == nullptr || at->subKind != kFormPositionalPart || at->positional.length <= 0 ||
      at->positional.dataType != kTypeCharacter ||
      !vh_holds_records_encoding(hierarchyTask(), at->positional.encoding))
    return kFormEncodingNotGiven;
  return recordsTextOf(kFormEncodingNotGiven);
}

// The operations of a character field at a fixed place collated by a caller's routine (none for
// any other field): its forms are its bytes as the records hold them, ordered by the routine. A
// field whose text is not the task's characters (an encoding of its own, the code page of EBCDIC
// records, UTF-16 or UTF-32 records) is handed to the routine in that encoding, as the run's keys
// hand it: constants are converted into it.
HierarchyNodeOperations* routineOperations(const FieldDefinition* field) {
  const PositionPart* at = field != nullptr && field->kind == 2 ? field->layout.positionPart
                                                                 : nullptr;
  if (at == nullptr || at->subKind != kFormPositionalPart || at->positional.length <= 0 ||
      at->positional.dataType != kTypeCharacter)
    return nullptr;
  const int32_t encoding = heldEncodingOf(field);
  if (encoding == kEncodingUtf16 || encoding == kEncodingUtf32) return nullptr;
  const ContextCollation* collation = collationOf(at->positional);
  if (collation == nullptr || collation->callerRoutine == nullptr) return nullptr;
  HierarchyNodeOperations* operations =
      newOperations(field, kTypeCharacter, at->positional.length);
  operations->kind = kHierarchyFormRoutine;
  operations->formLength = at->positional.length;
  operations->callerRoutine =
      reinterpret_cast<int (*)(const void*, const void*)>(collation->callerRoutine);
  if (encoding != kFormEncodingNotGiven) encodeConstants(operations, encoding);
  return operations;
}

// A constant of the task's characters as the form of a field collated by a caller's routine:
// padded with blanks to the field's length (converted into the field's encoding and filled with
// its blank first, when it has one); false for one longer by more than blanks.
bool nodeRoutineForm(const HierarchyNodeOperations* operations, const HierarchyValue& value,
                     unsigned char* form) {
  if (operations->encoder != nullptr) return nodeEncodedForm(operations, value, form);
  const auto* text = static_cast<const unsigned char*>(value.bytes);
  const int32_t length = operations->fieldLength;
  for (int32_t i = length; i < value.length; ++i) {
    if (text[i] != ' ') return false;
  }
  vh_copy_blank_padded(text, value.length, form, length);
  return true;
}

// Text as the weight strings of a sequence's transform (operations->transform), zeros behind
// what ignored bytes leave short. A field at a fixed place is weighed as the run's keys weigh it:
// filled with blanks to its length. Delimited text (trailingBlanks) is weighed at its own length
// without the blanks after it, as the run's keys weigh it whole: false when its weights are
// longer than the longest element's can be (it matches none).
bool transformedTextForm(const HierarchyNodeOperations* operations, const unsigned char* text,
                         int32_t length, unsigned char* form) {
  const auto* table = static_cast<const CollationTable*>(operations->transform);
  const int32_t width = std::max(table->width, 1);
  thread_local std::vector<unsigned char> filled;
  thread_local std::vector<unsigned char> weighed;
  int32_t n = length;
  if (operations->trailingBlanks != 0) {
    while (n > 0 && text[n - 1] == ' ') --n;
  } else {
    for (int32_t i = operations->fieldLength; i < length; ++i) {
      if (text[i] != ' ') return false;
    }
    n = operations->fieldLength;
  }
  if (filled.size() < static_cast<size_t>(n) + 1) filled.resize(static_cast<size_t>(n) + 1);
  const int32_t present = std::min(length, n);
  if (present > 0) std::memcpy(filled.data(), text, static_cast<size_t>(present));
  std::memset(filled.data() + present, ' ', static_cast<size_t>(n - present));
  const auto room = static_cast<size_t>(n) * static_cast<size_t>(width) + 1;
  if (weighed.size() < room) weighed.resize(room);
  // The transform fills what ignored bytes leave short with the fill byte (0).
  const int32_t count = vh_collation_transform(table, filled.data(), n, weighed.data(), 0);
  for (int32_t i = operations->formLength; i < count; ++i) {
    if (weighed[static_cast<size_t>(i)] != 0) return false;
  }
  const int32_t kept = std::min(count, operations->formLength);
  if (kept > 0) std::memcpy(form, weighed.data(), static_cast<size_t>(kept));
  std::memset(form + kept, 0, static_cast<size_t>(operations->formLength - kept));
  return true;
}

// Text as the form: each byte's weights over the field's length, or the locale's weights of the
// whole text, a shorter text padded with blanks; false for a text longer than the field by more
// than blanks.
bool nodeTextForm(const HierarchyNodeOperations* operations, const unsigned char* text,
                  int32_t length, unsigned char* form) {
  if (operations->transform != nullptr) return transformedTextForm(operations, text, length, form);
  // Text of a code page read as the locale's characters ends in that code page's blanks.
  const auto* read = static_cast<const WideLocaleForm*>(operations->localeText);
  const unsigned char blank =
      read != nullptr && read->fromLatin1 != nullptr ? read->fromLatin1[' '] : ' ';
  for (int32_t i = operations->fieldLength; i < length; ++i) {
    if (text[i] != blank) return false;
  }
  if (operations->weights == nullptr) {
    vh_weigh_by_locale(text, length < operations->fieldLength ? length : operations->fieldLength,
                       operations->fieldLength, ' ',
                       static_cast<const CollationTable*>(operations->localeChanges),
                       operations->formLength, form,
                       static_cast<const WideLocaleForm*>(operations->localeText));
    return true;
  }
  const int32_t width = operations->weightWidth;
  for (int32_t i = 0; i < operations->fieldLength; ++i) {
    const unsigned char byte = i < length ? text[i] : ' ';
    std::memcpy(form + i * width, operations->weights + byte * width, static_cast<size_t>(width));
  }
  return true;
}

// The operations of a date/time field read by its mask, fieldLength bytes (none without a mask).
HierarchyNodeOperations* datetimeOperations(const FieldDefinition* field, int32_t fieldType,
                                            int32_t fieldLength) {
  const DateMaskElement* mask = vh_field_date_mask(field);
  if (mask == nullptr) return nullptr;
  HierarchyNodeOperations* operations = newOperations(field, fieldType, fieldLength);
  operations->kind = kHierarchyFormDatetime;
  operations->formLength = VHCanonicalDateTime::kLength;
  operations->dateReader = vh_datetime_key_parameter(mask, 0);
  auto* edit = static_cast<DateTimeEdit*>(vhgtmef(sizeof(DateTimeEdit)));
  std::memset(static_cast<void*>(edit), 0, sizeof(DateTimeEdit));
  setUpDateTimeEdit(runcontext_get_memory_allocator(), edit, nodeLiteralMask(), mask, false,
                    false, 0, vhlocale_conventions(), vhdtops_get_century_window(), nullptr,
                    false);
  operations->literalEdit = edit;
  return operations;
}

// The operations of an edited number without a fixed place (found in each record by its
// delimiters): its text read exactly as a fixed edited number's, with kDelimitedNumberPlaces
// whole and fraction digits (a text with more has no form: it matches no leaf); none for other
// types and for numbers of an encoding of their own or a collating sequence.
template <typename Delimited>
HierarchyNodeOperations* delimitedNumberOperations(const FieldDefinition* field,
                                                   const Delimited& d, int32_t codePage) {
  if (d.dataType != kTypeEditedNumeric || d.collatingSequence != nullptr ||
      d.collationNumber != 0 || d.formatSettings != nullptr ||
      !readableNumberText(d.encoding, codePage) || d.startField < 1)
    return nullptr;
  HierarchyNodeOperations* operations =
      newOperations(field, kTypeEditedNumeric, kDelimitedNumberImage);
  operations->kind = kHierarchyFormDecimal;
  operations->trailingBlanks = 1;
  operations->wholeDigits = kDelimitedNumberPlaces;
  operations->fractionDigits = kDelimitedNumberPlaces;
  operations->formLength = 1 + operations->wholeDigits + operations->fractionDigits;
  operations->toForm = vhcvfix(kTypeEditedNumeric, kDelimitedNumberImage, kTypePacked,
                               kFormPackedLength);
  return operations->toForm != nullptr ? operations : nullptr;
}

}  // namespace

int vh_hierarchy_plain_text(const FieldDefinition* field, int toEnd) {
  const unsigned char* table = nullptr;
  int32_t width = 0;
  const CollationTable* changes = nullptr;
  const int order = textOrder(field, &table, &width, &changes, toEnd != 0);
  // Text running to the record's end of the records' UTF-16 or UTF-32 under a sequence's
  // transform is compared by its bytes, as the run's keys compare it.
  if (toEnd != 0 && order == kTextByWeights && ownEncodingOf(field) < 0 &&
      orderedUnicode(recordsTextOf(kFormEncodingNotGiven)))
    return 1;
  return order == kTextByBytes && heldEncodingOf(field) == kFormEncodingNotGiven ? 1 : 0;
}

int vh_hierarchy_plain_delimited_text(const FieldDefinition* field) {
  const unsigned char* table = nullptr;
  int32_t width = 0;
  const CollationTable* changes = nullptr;
  return delimitedTextOrder(field, &table, &width, &changes) == kTextByBytes ? 1 : 0;
}

HierarchyNodeOperations* vh_hierarchy_delimited_text_operations(
    const FieldDefinition* field, const HierarchyReference* references) {
  const unsigned char* table = nullptr;
  int32_t width = 0;
  const CollationTable* changes = nullptr;
  const int order = unplacedTextOrder(field, &table, &width, &changes, true);
  if (order != kTextByTable && order != kTextByLocale && order != kTextByWeights) return nullptr;
  const int32_t longest = longestOfReferences(references);
  HierarchyNodeOperations* operations =
      collatedOperations(field, order, longest, table, width, changes);
  // Weighed at its own length without the blanks after it (transformedTextForm).
  if (order == kTextByWeights) operations->trailingBlanks = 1;
  // Text running to the record's end is of the task's characters, or weighed as such where it
  // is of the records' UTF-16 or UTF-32, or of the records' EBCDIC code page (unplacedTextOrder).
  const PositionPart* place = field->layout.positionPart;
  const int32_t encoding =
      place->subKind == kFormPositionalPart
          ? textEncodingOf(place->positional.encoding, place->positional.formatSettings)
          : textEncodingOf(place->delimited.encoding);
  if (isEbcdicCodePage(encoding) && order == kTextByLocale) {
    // Text of the records' code page collated by the locale: read as the locale's characters,
    // an element converted into the code page first; a shorter text is filled with the code
    // page's blank, which the locale reads as the blank ("par" and "par" with the code page's
    // blank behind it are one value).
    encodeConstants(operations, encoding);
    operations->localeText = codePageLocaleText(encoding);
  } else if (isEbcdicCodePage(encoding)) {
    // Text of the records' code page: an element is converted into it, then weighed as the
    // run's keys weigh a shorter text, filled with their fill byte, not with the code page's
    // blank. That byte is a blank of the task's characters: an aggregate task names no keys of
    // its own, so none is given a fill byte of its own. A record's text with the code page's
    // blanks behind it is a value of its own for the keys, and matches no element.
    encodeConstants(operations, encoding);
    operations->blank[0] = ' ';
    operations->blankWidth = 1;
  }
  return operations;
}

HierarchyNodeOperations* vh_hierarchy_delimited_routine_operations(
    const FieldDefinition* field, const HierarchyReference* references, int32_t longestRecord) {
  const PositionPart* at = weighedPlace(field);
  // Delimited text, or text at a fixed place running to the record's end.
  const bool delimited = at != nullptr && at->subKind == kFormDelimitedPart &&
                         at->delimited.startField >= 1 &&
                         at->delimited.dataType == kTypeCharacter;
  const bool toEnd = at != nullptr && at->subKind == kFormPositionalPart &&
                     at->positional.startPosition >= 1 && at->positional.length <= 0 &&
                     at->positional.dataType == kTypeCharacter;
  if (!delimited && !toEnd) return nullptr;
  const ContextCollation* collation =
      delimited ? collationOf(at->delimited) : collationOf(at->positional);
  if (collation == nullptr || collation->callerRoutine == nullptr) return nullptr;
  HierarchyNodeOperations* operations = newOperations(field, kTypeCharacter, 1);
  operations->kind = kHierarchyFormRoutine;
  operations->callerRoutine =
      reinterpret_cast<int (*)(const void*, const void*)>(collation->callerRoutine);
  const int32_t encoding = recordsTextOf(
      delimited ? textEncodingOf(at->delimited.encoding, at->delimited.formatSettings)
                : textEncodingOf(at->positional.encoding, at->positional.formatSettings));
  int32_t width = 1;
  auto* padding = static_cast<CallerPadding*>(vhgtmef(sizeof(CallerPadding)));
  *padding = CallerPadding{operations->callerRoutine, 0, ' ', 0, {}};
  if (encoding != kFormEncodingNotGiven) {
    // The elements are written in the records' encoding, and a value is filled with its blank.
    encodeConstants(operations, encoding);
    width = operations->blankWidth;
    padding->fill = operations->blank[0];
    if (width > 1) {
      padding->width = width;
      std::memcpy(padding->character, operations->blank, static_cast<size_t>(width));
    }
  }
  const int32_t longest = longestOfReferences(references);
  // An element's text takes at most four bytes a character in the records' encoding; its image
  // (written nowhere: the element's own text stands for a record's value) is that long.
  operations->fieldLength = longest * width;
  constexpr int32_t kLongestRecordText = 65535;
  const int32_t filled = std::max(longestRecord > 0 ? longestRecord : kLongestRecordText,
                                  4 * longest);
  padding->length = (filled + width - 1) / width * width;
  operations->padding = padding;
  return operations;
}

int vh_hierarchy_padded_order(const HierarchyNodeOperations* operations, const unsigned char* a,
                              int32_t m, const unsigned char* b, int32_t n) {
  const unsigned char* first = nullptr;
  const unsigned char* second = nullptr;
  vh_caller_padded_pair(*operations->padding, a, m, b, n, &first, &second);
  const int c = operations->padding->routine(first, second);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void vh_hierarchy_encode_value(const HierarchyNodeOperations* operations, HierarchyValue* value) {
  if (operations == nullptr || operations->padding == nullptr || operations->encoder == nullptr ||
      value->referenceFlag != 0 || value->bytes == nullptr)
    return;
  const auto* text = static_cast<const char*>(value->bytes);
  int32_t n = value->length;
  while (n > 0 && text[n - 1] == ' ') --n;
  const char* encoded = nullptr;
  int32_t written = 0;
  auto* encoder = static_cast<UnicodeConverterOfVarnholt*>(operations->encoder);
  if (n > 0 && !encoder->tryConvert(text, n, &encoded, &written)) return;
  auto* copy = static_cast<unsigned char*>(vhgtmef(written > 0 ? written : 1));
  if (written > 0) std::memcpy(copy, encoded, static_cast<size_t>(written));
  value->bytes = copy;
  value->length = written;
}

HierarchyNodeOperations* vh_hierarchy_whole_text_operations(const FieldDefinition* field) {
  const unsigned char* table = nullptr;
  int32_t width = 0;
  const CollationTable* changes = nullptr;
  const int order = unplacedTextOrder(field, &table, &width, &changes);
  if (order != kTextByTable && order != kTextByLocale && order != kTextByWeights) return nullptr;
  HierarchyNodeOperations* operations =
      collatedOperations(field, order, kWholeTextBound, table, width, changes);
  operations->whole = 1;
  if (field->layout.positionPart->subKind == kFormPositionalPart) return operations;
  // Text of the records' EBCDIC code page collated by the locale: read as the locale's
  // characters at its own length, as the run's keys weigh it.
  const int32_t encoding = textEncodingOf(field->layout.positionPart->delimited.encoding);
  if (order == kTextByLocale && isEbcdicCodePage(encoding)) {
    operations->localeText = codePageLocaleText(encoding);
  }
  return operations;
}

int32_t vh_hierarchy_whole_text_weights(const HierarchyNodeOperations* operations,
                                        const unsigned char* text, int32_t length,
                                        std::vector<unsigned char>* weights) {
  if (operations->transform != nullptr) {
    // A sequence's transform weighs the text at its own length, as the run's keys weigh it
    // whole; what ignored bytes leave short is 0 bytes, as the padding is.
    const auto* table = static_cast<const CollationTable*>(operations->transform);
    const auto need =
        static_cast<size_t>(length) * static_cast<size_t>(std::max(table->width, 1)) + 1;
    if (weights->size() < need) weights->resize(need);
    return vh_collation_transform(table, text, length, weights->data(), 0);
  }
  if (operations->weights == nullptr) {
    // The room the locale's weights of a text of this length can take, found once a length.
    const auto* changes = static_cast<const CollationTable*>(operations->localeChanges);
    thread_local std::vector<int32_t> places;
    thread_local const CollationTable* placesFor = nullptr;
    if (placesFor != changes) {
      places.clear();
      placesFor = changes;
    }
    if (static_cast<int32_t>(places.size()) <= length)
      places.resize(static_cast<size_t>(length) + 1, 0);
    int32_t& place = places[static_cast<size_t>(length)];
    if (place == 0) place = vh_key_area_locale_place(length, changes);
    if (static_cast<int32_t>(weights->size()) < place) weights->resize(static_cast<size_t>(place));
    vh_weigh_by_locale(text, length, length, ' ', changes, place, weights->data(),
                       static_cast<const WideLocaleForm*>(operations->localeText));
    return place;
  }
  // A sequence compares texts as if padded with blanks: weighed without the blanks after it.
  while (length > 0 && text[length - 1] == ' ') --length;
  const int32_t width = operations->weightWidth;
  const auto need = static_cast<size_t>(length) * static_cast<size_t>(width);
  if (weights->size() < need) weights->resize(need);
  for (int32_t i = 0; i < length; ++i) {
    std::memcpy(weights->data() + static_cast<size_t>(i) * width,
                operations->weights + text[i] * width, static_cast<size_t>(width));
  }
  return static_cast<int32_t>(need);
}

namespace {

// The weight byte at of a text's whole weights (count bytes) followed by its padding.
inline unsigned char paddedWeight(const HierarchyNodeOperations* operations,
                                  const unsigned char* weights, int32_t count, int32_t at) {
  if (at < count) return weights[at];
  if (operations->weights == nullptr) return 0;
  return operations->weights[' ' * operations->weightWidth + at % operations->weightWidth];
}

}  // namespace

int vh_hierarchy_whole_text_form(const HierarchyNodeOperations* operations,
                                 const unsigned char* text, int32_t length, unsigned char* form,
                                 std::vector<unsigned char>* weights) {
  const int32_t count = vh_hierarchy_whole_text_weights(operations, text, length, weights);
  for (int32_t i = 0; i < operations->formLength; ++i)
    form[i] = paddedWeight(operations, weights->data(), count, i);
  // The locale's weights end in 0 bytes up to their room.
  for (int32_t i = operations->formLength; i < count; ++i) {
    if (operations->weights != nullptr || (*weights)[static_cast<size_t>(i)] != 0) return 2;
  }
  return 1;
}

int vh_hierarchy_whole_text_compare(const HierarchyNodeOperations* operations,
                                    const unsigned char* a, int32_t m, const unsigned char* b,
                                    int32_t n) {
  const int32_t common = std::min(m, n);
  const int c = std::memcmp(a, b, static_cast<size_t>(common));
  if (c != 0) return c;
  for (int32_t i = common; i < std::max(m, n); ++i) {
    const unsigned char x = paddedWeight(operations, a, m, i);
    const unsigned char y = paddedWeight(operations, b, n, i);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

HierarchyNodeOperations* vh_hierarchy_node_operations(const FieldDefinition* field,
                                                      int32_t valueClass) {
  if (valueClass == kTypeClassCharacter) {
    const unsigned char* table = nullptr;
    int32_t width = 0;
    const CollationTable* changes = nullptr;
    const int order = textOrder(field, &table, &width, &changes);
    // Text of an encoding of its own, of its EBCDIC files or of its UTF-16 or UTF-32 records
    // compared by its bytes: the elements are converted into that encoding.
    if (order == kTextByBytes && heldEncodingOf(field) != kFormEncodingNotGiven)
      return encodedOperations(field, heldEncodingOf(field));
    if (order < 0) return routineOperations(field);
    if (order != kTextByTable && order != kTextByLocale && order != kTextByWeights)
      return nullptr;
    // Text of the records' UTF-16 or UTF-32 under a sequence's transform is compared by its
    // bytes, as the run's keys compare it.
    if (order == kTextByWeights && ownEncodingOf(field) < 0 &&
        orderedUnicode(heldEncodingOf(field)))
      return encodedOperations(field, heldEncodingOf(field));
    HierarchyNodeOperations* operations = collatedOperations(
        field, order, field->layout.positionPart->positional.length, table, width, changes);
    // Text of the records' code page collated by a sequence or the locale: its bytes weighed as
    // the run's keys weigh the field's; an element's text converted into the code page and
    // filled with its blank before it is weighed or written.
    if (ownEncodingOf(field) >= 0) encodeConstants(operations, ownEncodingOf(field));
    const int32_t encoding = ownEncodingOf(field);
    if (order == kTextByLocale && isEbcdicCodePage(encoding) &&
        vh_holds_records_encoding(vhtask_current(),
                                  field->layout.positionPart->positional.encoding)) {
      operations->localeText = codePageLocaleText(encoding);
    }
    // Text of the records' UTF-16 or UTF-32: an element's text converted into the records'
    // encoding and filled with its blank, then weighed as the run's keys weigh the field's bytes
    // (a sequence byte by byte, the locale by the characters they spell).
    const int32_t held = heldEncodingOf(field);
    if (encoding < 0 && orderedUnicode(held)) {
      encodeConstants(operations, held);
      if (order == kTextByLocale)
        operations->localeText = unitLocaleText(operations->blankWidth, operations->blank);
    }
    return operations;
  }
  if (valueClass != kTypeClassNumeric && valueClass != kTypeClassDatetime &&
      valueClass != kTypeClassBit)
    return nullptr;
  const PositionPart* at = field != nullptr && field->kind == 2 ? field->layout.positionPart
                                                                 : nullptr;
  if (valueClass == kTypeClassBit) {
    if (at == nullptr || at->subKind != kFormBitPart || at->bit.bytePosition < 1 ||
        at->bit.bitLocation < 1 || at->bit.bitCount < 1)
      return nullptr;
    const int32_t bitOffset = at->bit.bitLocation - 1;
    HierarchyNodeOperations* operations =
        newOperations(field, kTypeBit, (bitOffset + at->bit.bitCount + 7) / 8);
    operations->kind = kHierarchyFormBits;
    operations->bitOffset = bitOffset;
    operations->bitCount = at->bit.bitCount;
    operations->formLength = (operations->bitCount + 7) / 8;
    return operations->formLength <= kLongestHierarchyForm ? operations : nullptr;
  }
  if (at != nullptr && at->subKind == kFormDelimitedPart) {
    const int32_t codePage = numberTextCodePage(at->delimited.dataType, at->delimited.encoding);
    if (valueClass == kTypeClassNumeric)
      return throughCodePage(delimitedNumberOperations(field, at->delimited, codePage),
                             codePage);
    if (valueClass != kTypeClassDatetime || at->delimited.startField < 1 ||
        !readableNumberText(at->delimited.encoding, codePage))
      return nullptr;
    // A date/time found by delimiters: read without the blanks after it; its elements above
    // the leaves are written kDelimitedDateImage bytes wide.
    HierarchyNodeOperations* operations =
        datetimeOperations(field, at->delimited.dataType, kDelimitedDateImage);
    if (operations != nullptr) operations->trailingBlanks = 1;
    return throughCodePage(operations, codePage);
  }
  if (at == nullptr || at->subKind != kFormPositionalPart || at->positional.length <= 0)
    return nullptr;
  const auto& f = at->positional;
  const int32_t codePage = numberTextCodePage(f.dataType, f.encoding);
  if (valueClass == kTypeClassDatetime) {
    // Naming no encoding of its own, its text is the records' (UTF-16 or UTF-32 among them).
    const int32_t text = vh_holds_records_encoding(hierarchyTask(), f.encoding)
                             ? vh_records_text_encoding(hierarchyTask())
                             : textEncodingOf(f.encoding);
    return throughUnits(throughCodePage(datetimeOperations(field, f.dataType, f.length), codePage),
                        text);
  }
  HierarchyNodeOperations* operations = newOperations(field, f.dataType, f.length);
  // An edited number's decimals are written in its text, which is read as it stands; a
  // copybook item's picture gives its type, length and scale, and nothing else of its value.
  // A binary integer's attribute block says it is stored high byte first on this host. A
  // number of an XML document says its digits are ASCII, which the conversions read.
  const bool binary = f.dataType == kTypeSignedInteger || f.dataType == kTypeUnsignedInteger;
  if ((f.formatSettings != nullptr && !(binary && f.length <= 8)) ||
      (f.decimals > 0 && f.dataType != kTypeEditedNumeric) || f.collatingSequence != nullptr ||
      !readableNumberText(f.encoding, codePage))
    return nullptr;
  operations->swapped = f.formatSettings != nullptr ? 1 : 0;
  operations->scale = f.decimalScale;
  switch (f.dataType) {
    case kTypeFloat:
    case kTypeDouble:
    case kTypeAlternateFloat:
    case kTypeScientific:
      operations->kind = kHierarchyFormFloat;
      operations->formLength = 8;
      if (operations->scale != 0 || operations->swapped != 0) return nullptr;
      // A double is read as it stands.
      if (f.dataType == kTypeDouble && f.length == 8) return operations;
      operations->toForm = vhcvfix(f.dataType, f.length, kTypeDouble, 8);
      break;
    case kTypeUnsignedDecimal:
    case kTypeLeadingSeparate:
    case kTypeLeadingEmbedded:
    case kTypeTrailingSeparate:
    case kTypeTrailingEmbedded:
    case kTypePacked:
    case kTypeTrailingEmbedded2:
    case kTypeLeadingEmbedded2:
    case kTypeSignedInteger:
    case kTypeUnsignedInteger:
    case kTypeEditedNumeric:
      operations->kind = kHierarchyFormDecimal;
      operations->wholeDigits = kFormWholeDigits;
      operations->fractionDigits = kFormFractionDigits;
      if (f.dataType == kTypeEditedNumeric) {
        // Its text may spend every byte on whole or on fraction digits, all of them kept.
        operations->trailingBlanks = 1;
        operations->wholeDigits = std::max(kFormWholeDigits, f.length);
        operations->fractionDigits = std::max(kFormFractionDigits, f.length);
      }
      operations->formLength = 1 + operations->wholeDigits + operations->fractionDigits;
      operations->toForm = vhcvfix(f.dataType, f.length, kTypePacked, kFormPackedLength);
      break;
    default:
      return nullptr;
  }
  // The form's places hold every stored digit where the scale moves it: whole places up to the
  // highest digit, fraction places down to the lowest (an edited number's text says where its
  // point is and takes no scale).
  if (operations->scale != 0) {
    constexpr int32_t kLongestBinaryDigits = 20;
    const int32_t digits = f.dataType == kTypePacked ? 2 * f.length - 1
                           : binary                  ? kLongestBinaryDigits
                                                     : f.length;
    if (operations->kind != kHierarchyFormDecimal || f.dataType == kTypeEditedNumeric)
      return nullptr;
    operations->wholeDigits = std::max(kFormWholeDigits, digits + operations->scale);
    operations->fractionDigits = std::max(kFormFractionDigits, -operations->scale);
    operations->formLength = 1 + operations->wholeDigits + operations->fractionDigits;
  }
  return operations->toForm != nullptr ? throughCodePage(operations, codePage) : nullptr;
}

bool vh_hierarchy_field_form(const HierarchyNodeOperations* operations, const unsigned char* at,
                             int32_t length, unsigned char* form) {
  // Text of the code page read as the task's characters.
  constexpr int32_t kShortCodePageText = 256;
  unsigned char ascii[kShortCodePageText];
  std::unique_ptr<unsigned char[]> longAscii;
  if (operations->textToAscii != nullptr && length > 0) {
    unsigned char* to = ascii;
    if (length > kShortCodePageText) {
      longAscii.reset(new unsigned char[static_cast<size_t>(length)]);
      to = longAscii.get();
    }
    for (int32_t i = 0; i < length; ++i) to[i] = operations->textToAscii[at[i]];
    at = to;
  }
  if (operations->unitWidth > 1 && length > 0) {
    // Characters of two or four bytes read as the task's: one beyond ASCII is none of a date.
    const int32_t w = operations->unitWidth;
    const int32_t n = length / w;
    unsigned char* to = ascii;
    if (n > kShortCodePageText) {
      longAscii.reset(new unsigned char[static_cast<size_t>(n)]);
      to = longAscii.get();
    }
    for (int32_t i = 0; i < n; ++i) {
      uint32_t c = 0;
      for (int32_t b = 0; b < w; ++b) {
        const int32_t byte = operations->unitLittle != 0 ? w - 1 - b : b;
        c = (c << 8) | at[i * w + byte];
      }
      to[i] = c < 0x80 ? static_cast<unsigned char>(c) : 0xFF;
    }
    at = to;
    length = n;
  }
  if (operations->kind == kHierarchyFormBits) {
    std::memset(form, 0, static_cast<size_t>(operations->formLength));
    if (length < operations->fieldLength) return false;
    vh_copy_bits(at, operations->bitOffset + 1, operations->bitCount, form, 1,
                 operations->bitCount);
    return true;
  }
  if (operations->kind == kHierarchyFormDatetime) {
    while (operations->trailingBlanks != 0 && length > 0 && at[length - 1] == ' ') --length;
    return vh_datetime_canonical_text(at, length, operations->dateReader,
                                      reinterpret_cast<char*>(form)) != 0;
  }
  if (operations->kind == kHierarchyFormCollated) {
    return nodeTextForm(operations, at, length, form);
  }
  if (operations->kind == kHierarchyFormEncoded || operations->kind == kHierarchyFormRoutine) {
    if (length < operations->fieldLength) {
      std::memset(form, 0, static_cast<size_t>(operations->formLength));
      return false;
    }
    std::memcpy(form, at, static_cast<size_t>(operations->fieldLength));
    return true;
  }
  unsigned char native[8];
  if (operations->swapped != 0 && length <= 8) {
    reversed(at, length, native);
    at = native;
  }
  if (operations->trailingBlanks != 0) {
    // An edited number: its text read exactly, fraction digits and all (the conversion rounds
    // them away), plain digits directly, another text as the conversions parse it.
    while (length > 0 && at[length - 1] == ' ') --length;
    const auto* text = reinterpret_cast<const char*>(at);
    if (nodeNumberTextForm(placesOf(operations), text, length, form)) return true;
    constexpr int32_t kShortText = 256;
    unsigned char work[3 + kShortText];
    std::unique_ptr<unsigned char[]> longer;
    unsigned char* parsed = work;
    if (length > kShortText) {
      longer.reset(new unsigned char[static_cast<size_t>(length) + 3]);
      parsed = longer.get();
    }
    if (nodeEditedTextForm(placesOf(operations), text, length, parsed, form)) return true;
    std::memset(form, 0, static_cast<size_t>(operations->formLength));
    return false;
  }
  ConversionStatus status = vh_private_conversion_status();
  bool made = false;
  if (operations->kind == kHierarchyFormFloat) {
    double value = 0;
    if (operations->toForm == nullptr) {
      made = length == 8 && (std::memcpy(&value, at, 8), nodeFloatForm(value, form));
    } else {
      made = operations->toForm(at, length, &value, 8, &status) == kConversionSuccess &&
             nodeFloatForm(value, form);
    }
  } else {
    unsigned char packed[kFormPackedLength];
    made = operations->toForm(at, length, packed, kFormPackedLength, &status) ==
               kConversionSuccess &&
           nodePackedForm(placesOf(operations), packed, form, operations->scale);
  }
  if (!made) std::memset(form, 0, static_cast<size_t>(operations->formLength));
  return made;
}

const char* vh_hierarchy_literal_fault(const HierarchyValue& value) {
  char text[kFormLiteralLength];
  if (!nodeOverlaid(value, text)) return "extraneous date/time";
  return nodeLiteralFault(text);
}

bool vh_hierarchy_node_form(const HierarchyNodeOperations* operations,
                            const HierarchyValue& value, int rangeEnd, unsigned char* form) {
  switch (operations->kind) {
    case kHierarchyFormBits:
      return nodeBitsForm(operations, value, form);
    case kHierarchyFormCollated: {
      if (value.bytes == nullptr) return false;
      if (operations->encoder == nullptr)
        return nodeTextForm(operations, static_cast<const unsigned char*>(value.bytes),
                            value.length, form);
      // Weighed as the field's encoding writes it.
      thread_local std::vector<unsigned char> encoded;
      encoded.resize(static_cast<size_t>(operations->fieldLength) + 1);
      return nodeEncodedForm(operations, value, encoded.data()) &&
             nodeTextForm(operations, encoded.data(), operations->fieldLength, form);
    }
    case kHierarchyFormEncoded:
      return nodeEncodedForm(operations, value, form);
    case kHierarchyFormRoutine:
      // Delimited text has no form: its values are compared where they lie.
      return operations->padding == nullptr && value.bytes != nullptr &&
             nodeRoutineForm(operations, value, form);
    case kHierarchyFormDatetime: {
      // The value written in the field's mask and read back by it.
      const int32_t length = operations->fieldLength;
      auto* image = static_cast<unsigned char*>(vhgtmef(length));
      if (rangeEnd != 0) {
        char text[kFormLiteralLength];
        if (!nodeOverlaid(value, text) || nodeLiteralFault(text) != nullptr) return false;
        const int32_t characters = imageCharacters(operations);
        int32_t written = characters;
        int status = 0;
        int match = 0;
        vh_edit_date_time_value(text, kFormLiteralLength, reinterpret_cast<char*>(image), &written,
                                static_cast<const DateTimeEdit*>(operations->literalEdit),
                                &status, &match);
        if (status == 2) return false;
        if (written < characters)
          std::memset(image + written, ' ', static_cast<size_t>(characters - written));
        imageInCodePage(operations, image);
        imageWidened(operations, image);
      } else if (vh_hierarchy_node_image(operations, value, image) != kConversionSuccess) {
        return false;
      }
      return vh_hierarchy_field_form(operations, image, length, form);
    }
    case kHierarchyFormFloat: {
      // As the field holds it: a constant the field's precision rounds matches its rounding.
      auto* image = static_cast<unsigned char*>(vhgtmef(operations->fieldLength));
      if (vh_hierarchy_node_image(operations, value, image) != kConversionSuccess)
        return nodeFloatForm(value.number, form);
      return vh_hierarchy_field_form(operations, image, operations->fieldLength, form);
    }
    default:
      break;
  }
  // A decimal exactly as written (never through a double); a range end with more fraction digits
  // than the field holds rounded into the range at the field's places.
  if (value.dataType == kFormConstantPacked && value.bytes != nullptr)
    return nodePackedForm(placesOf(operations), static_cast<const unsigned char*>(value.bytes),
                          form);
  const int round = rangeEnd == kHierarchyLowEnd    ? kRoundUp
                    : rangeEnd == kHierarchyHighEnd ? kRoundDown
                                                    : 0;
  bool number = false;
  if (value.dataType != kFormConstantInteger && value.bytes != nullptr &&
      nodeConstantTextForm(placesOf(operations), static_cast<const char*>(value.bytes),
                           value.length, form, round, &number))
    return true;
  // A number written with digits that have no place in the form has none: a value matches no
  // value of the field, a range end no range.
  if (number) return false;
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%.9f", value.number);
  return n > 0 && n < static_cast<int>(sizeof text) &&
         nodeNumberTextForm(placesOf(operations), text, n, form);
}

int vh_hierarchy_range_reversed(const HierarchyNodeOperations* operations,
                                const HierarchyValue& low, const HierarchyValue& high) {
  if (operations->kind != kHierarchyFormDecimal) return -1;
  // Places for every digit a constant can be written with: its exponent moves its point at most
  // that far.
  const DecimalPlaces wide{std::max(operations->wholeDigits, kFormWholeDigits), 2100};
  std::string forms[2];
  const HierarchyValue* ends[2] = {&low, &high};
  for (int k = 0; k < 2; ++k) {
    const HierarchyValue& v = *ends[k];
    forms[k].assign(static_cast<size_t>(1 + wide.whole + wide.fraction), '\0');
    auto* form = reinterpret_cast<unsigned char*>(forms[k].data());
    bool number = false;
    bool made = false;
    if (v.dataType == kFormConstantPacked && v.bytes != nullptr) {
      made = nodePackedForm(wide, static_cast<const unsigned char*>(v.bytes), form);
    } else if (v.dataType == kFormConstantInteger) {
      char text[32];
      const int n = std::snprintf(text, sizeof text, "%.0f", v.number);
      made = n > 0 && nodeConstantTextForm(wide, text, n, form, 0, &number);
    } else if (v.bytes != nullptr) {
      made = nodeConstantTextForm(wide, static_cast<const char*>(v.bytes), v.length, form, 0,
                                  &number);
    }
    if (!made) return -1;
  }
  return forms[0] > forms[1] ? 1 : 0;
}

namespace {

// vh_hierarchy_node_image in the task's characters.
int taskImage(const HierarchyNodeOperations* operations, const HierarchyValue& value,
              unsigned char* image) {
  const int32_t length = operations->fieldLength;
  if (operations->kind == kHierarchyFormBits) {
    unsigned char bits[kLongestHierarchyForm];
    std::memset(image, 0, static_cast<size_t>(length));
    nodeBitsForm(operations, value, bits);
    vh_copy_bits(bits, 1, operations->bitCount, image, operations->bitOffset + 1,
                 operations->bitCount);
    return value.length > operations->bitCount ? kConversionIntegerOverflow : kConversionSuccess;
  }
  if (operations->kind == kHierarchyFormEncoded ||
      (operations->kind == kHierarchyFormRoutine && operations->padding == nullptr &&
       operations->encoder != nullptr) ||
      (operations->kind == kHierarchyFormCollated && operations->encoder != nullptr)) {
    // Converted into the field's encoding and filled with its blank; cut to the field where
    // longer (or not held by the encoding: blanks), an overflow.
    if (nodeEncodedForm(operations, value, image)) return kConversionSuccess;
    HierarchyValue cut = value;
    while (cut.length > 0 && !nodeEncodedForm(operations, cut, image)) --cut.length;
    return kConversionEditedOverflow;
  }
  if (operations->kind == kHierarchyFormDatetime || operations->kind == kHierarchyFormCollated ||
      operations->kind == kHierarchyFormRoutine) {
    // Text copied into the field, padded with blanks.
    const int32_t n = value.length < length ? value.length : length;
    if (n > 0) std::memcpy(image, value.bytes, static_cast<size_t>(n));
    if (n < length) std::memset(image + n, ' ', static_cast<size_t>(length - n));
    return value.length > length ? kConversionEditedOverflow : kConversionSuccess;
  }
  if (operations->kind == kHierarchyFormFloat && operations->toForm == nullptr) {
    std::memcpy(image, &value.number, sizeof value.number);  // a double field
    return kConversionSuccess;
  }
  ConversionStatus status = vh_private_conversion_status();
  if (operations->scale != 0) {
    // The stored digits of the value's exact form; digits the field's unit cannot hold are an
    // overflow (the image then holds the value cut to that unit; zero for a value beyond the
    // form's digits).
    std::vector<unsigned char> form(static_cast<size_t>(operations->formLength), 0);
    unsigned char packed[kFormPackedLength];
    const bool formed = vh_hierarchy_node_form(operations, value, 0, form.data());
    if (!formed) std::fill(form.begin(), form.end(), 0);
    if (!formed) form[0] = 1;
    const bool exact =
        nodeStoredPacked(placesOf(operations), form.data(), operations->scale, packed) && formed;
    ConversionRoutine stored =
        vhcvfix(kTypePacked, kFormPackedLength, operations->fieldType, length);
    if (stored == nullptr) vhinterr("vhHierarchyNodeOperations", 1);
    const int code = stored(packed, kFormPackedLength, image, length, &status);
    swapIfStoredSo(operations, image);
    return code == kConversionSuccess && !exact ? kConversionDecimalOverflow : code;
  }
  ConversionRoutine routine = nullptr;
  const void* source = &value.number;
  int32_t sourceLength = 8;
  int32_t whole = 0;
  // An edited number is written as the double's text where the double holds the value.
  constexpr double kExactInDouble = 9007199254740992.0;  // 2^53
  const bool plainText = operations->fieldType == kTypeEditedNumeric &&
                         std::fabs(value.number) < kExactInDouble;
  if (operations->kind == kHierarchyFormFloat || plainText) {
    routine = vhcvfix(kTypeDouble, 8, operations->fieldType, length);
  } else if (value.dataType == kFormConstantPacked && value.bytes != nullptr) {
    routine = vhcvfix(kTypePacked, kFormPackedLength, operations->fieldType, length);
    source = value.bytes;
    sourceLength = kFormPackedLength;
  } else if (value.dataType == kFormConstantInteger) {
    whole = static_cast<int32_t>(value.number);
    routine = vhcvfix(kTypeSignedInteger, 4, operations->fieldType, length);
    source = &whole;
    sourceLength = 4;
  } else {
    routine = vhcvfix(kTypeDouble, 8, operations->fieldType, length);
  }
  if (routine == nullptr) vhinterr("vhHierarchyNodeOperations", 1);
  const int code = routine(source, sourceLength, image, length, &status);
  swapIfStoredSo(operations, image);
  return code;
}

}  // namespace

int vh_hierarchy_node_image(const HierarchyNodeOperations* operations,
                            const HierarchyValue& value, unsigned char* image) {
  if (operations->unitWidth > 1) {
    // Written as the task's characters, then as the records'.
    HierarchyNodeOperations characters = *operations;
    characters.fieldLength = imageCharacters(operations);
    characters.unitWidth = 0;
    const int code = taskImage(&characters, value, image);
    imageWidened(operations, image);
    return code;
  }
  const int code = taskImage(operations, value, image);
  imageInCodePage(operations, image);
  return code;
}

int vh_hierarchy_form_order(const HierarchyNodeOperations* operations, const unsigned char* a,
                            const unsigned char* b) {
  const int c = operations->callerRoutine != nullptr
                    ? operations->callerRoutine(a, b)
                    : std::memcmp(a, b, static_cast<size_t>(operations->formLength));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

unsigned char vh_hierarchy_image_blank(const HierarchyNodeOperations* operations) {
  return operations->textFromAscii != nullptr ? operations->textFromAscii[' '] : ' ';
}
