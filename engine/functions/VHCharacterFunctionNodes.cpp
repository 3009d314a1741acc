// Translate, Trim and URLDecode; see VHCharacterFunctionNodes.h.
#include "engine/functions/VHCharacterFunctionNodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/UnicodeStringUtilities.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/ValueHandling/ICUUtility.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/DerivedLayoutHelper.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/fields/RecordInstance.h"
#include "engine/functions/VHEncodeFunctionNode.h"
#include "engine/language/vhscan.h"

namespace {

// 2207 and 2306 are issued only while arguments are checked, and 3060, 3061 and 3070 only while a
// record is evaluated. 3062 and 3072 come from either place, depending on whether the number of
// passes is a constant.
constexpr int kMsgTrimSide = 2207;        // INVTRSD
constexpr int kMsgUnknownEncoding = 2306;  // INVENCOD
constexpr int kMsgInvalidTriplet = 3060;  // URLPEINV
constexpr int kMsgNotAscii = 3061;        // URLCVERR
constexpr int kMsgTooFewPasses = 3062;    // URLMPINV
constexpr int kMsgNullArgument = 3070;    // FARGNULL
constexpr int kMsgInvalidArgument = 3072;  // FARGINV
// Stands in for a length that is open or not positive, serves as the default limit of a converter,
// and caps the UTF-8 bytes Translate writes for one value.
constexpr std::int32_t kLongestText = 65535;

// The place of the value in its record, for a converter's message about it.
std::int32_t fieldPosition(const ValueEvaluationState* state) {
  // Positions in messages count from 1, so an offset of 0 gives 1. The result 0 means that no
  // position is known, either because there is no state or because its offset is negative.
  return state != nullptr && state->valueOffset >= 0 ? state->valueOffset + 1 : 0;
}

// Encodings whose code points the string utilities decode themselves (ASCII read as the
// default); the others go through UTF-8.
bool decodedDirectly(std::int32_t encoding) {
  // Relies on the order of the encoding constants: every value up to kEncodingUtf32LE passes. A
  // new encoding placed below that bound would skip the UTF-8 converter, so the string utilities
  // would have to decode it themselves.
  return encoding <= kEncodingUtf32LE || encoding == kEncodingAscii ||
         encoding == kEncodingDefaultAscii;
}

bool isEbcdic(std::int32_t encoding) {
  return CharacterEncodingHelper::isEbcdicEncoding(static_cast<EncodingEnum>(encoding));
}

// The range test comes first, so the byte-order question is asked only about the constants from
// kEncodingUtf16 to kEncodingUtf32LE. Any other encoding counts as not native.
bool isNative(std::int32_t encoding) {
  return encoding >= kEncodingUtf16 && encoding <= kEncodingUtf32LE &&
         unicode_encoding_is_native_order(encoding) != 0;
}

// A converter between two encodings after the check that the system can convert them (its
// messages issued when it cannot); null then.
UnicodeConverterOfVarnholt* checkedConverter(std::int32_t from, std::int32_t to,
                                             const TokenLocation* where) {
  if (!checkConversion(static_cast<EncodingEnum>(from), static_cast<EncodingEnum>(to), where)) {
    return nullptr;
  }
  UnicodeConverterOfVarnholt* converter = unicode_converter_new();
  converter->setSourceByEncoding(static_cast<EncodingEnum>(from), 0);
  converter->setTargetByEncoding(static_cast<EncodingEnum>(to), 0);
  return converter;
}

// A buffer size of 0 marks a converter that has not been prepared, so a repeated call leaves the
// first limit in place. A null converter is accepted, which lets callers pass converters that
// exist only for some encodings.
void prepare(UnicodeConverterOfVarnholt* converter, std::int32_t limit) {
  if (converter != nullptr && converter->getBufferSize() == 0) {
    converter->prepareConversion(limit > 0 ? limit : kLongestText, true, 0, false);
  }
}

// Writes the code point in UTF-8 at out (room for 4 bytes); returns the bytes written.
std::int32_t putUtf8(std::uint32_t c, unsigned char* out) {
  // The smallest form that holds the code point is chosen. U+00E9 gives C3 A9, U+20AC gives E2 82
  // AC and U+1F600 gives F0 9F 98 80. Callers depend on the returned count, because the unused
  // bytes of out are not written.
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 4;
}

// A text literal's bytes when the operand is one.
bool literalText(const ValueSpec* operand, const char** text, std::int32_t* length) {
  return valuereference_literal_text(operand, text, length, nullptr) != 0;
}

// The caller owns the result; both utilities() methods put it into their unique_ptr. It is made on
// first use, so nodes that work on single bytes do without it.
UnicodeStringUtilities* newUtilities() {
  auto* icu = static_cast<ICUUtility*>(vh_get_icu_utility());
  if (icu == nullptr) reportInternalError("VHCharacterFunctionNodes", __LINE__);
  return icu->createStringUtilities();
}

// An open length or one that is not positive becomes 65535, so the buffer sizes derived from it
// are positive.
std::int32_t lengthOf(const ValueAttributes* argument) {
  return fieldproperties_length_open(argument) != 0 || argument->length <= 0
             ? kLongestText
             : static_cast<std::int32_t>(argument->length);
}

}  // namespace

// ---- what Translate and Trim share ----

void VHTextEditFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                             std::int32_t* variable, void** format) {
  *type = 0;
  *length = 0;
  *variable = 1;
  *format = textFormat_;
}

bool VHTextEditFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  return expectTextArgument(cls);
}

int VHTextEditFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                           std::int32_t* length) {
  return describeTextArgument(text, length);
}

// ---- Translate ----

VHTranslateFunctionNode::VHTranslateFunctionNode() {
  // Starts as the identity, so a byte that does not occur in a constant from list passes through
  // unchanged. The entries are wider than a byte, which keeps the deletion mark -1 apart from byte
  // 255.
  for (int b = 0; b < 256; ++b) table_[b] = b;
}

// The operands are copied with their converter pointers first, and the body then replaces each
// pointer with a copy. The string utilities are left out, so the new node makes its own on first
// use. A finished table or map is carried over and need not be built again.
VHTranslateFunctionNode::VHTranslateFunctionNode(const VHTranslateFunctionNode& source)
    : VHTextEditFunctionNode(source),
      unicode_(source.unicode_),
      tableReady_(source.tableReady_),
      mapReady_(source.mapReady_),
      textLength_(source.textLength_),
      text_(source.text_),
      from_(source.from_),
      to_(source.to_),
      fromPoints_(source.fromPoints_),
      toPoints_(source.toPoints_),
      map_(source.map_) {
  std::memcpy(table_, source.table_, sizeof table_);
  // Each copy converts into buffers of its own.
  for (Operand* operand : {&text_, &from_, &to_}) {
    if (operand->toUtf8 != nullptr) operand->toUtf8 = unicode_converter_copy(operand->toUtf8);
  }
  if (source.fromUtf8_ != nullptr) fromUtf8_ = unicode_converter_copy(source.fromUtf8_);
}

VHTranslateFunctionNode::~VHTranslateFunctionNode() = default;


// Arguments must arrive in the order 1, 2, 3. The first two calls only record encodings, lengths
// and literals; the third knows all three encodings and chooses between the byte table and code
// points.
bool VHTranslateFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                            const TextPosition* at) {
  const std::int32_t encoding = static_cast<std::int32_t>(
      getFieldEncoding(static_cast<std::int32_t>(argument->dataType), argument->format));
  if (n == 1) {
    textLength_ = lengthOf(argument);
    textFormat_ = argument->format;
    text_.encoding = encoding;
    // Translating byte by byte never lengthens the text, so its own length is enough. The third
    // argument raises this size when the code-point path is chosen.
    scratchSize = textLength_;
    return true;
  }
  Operand* list = n == 2 ? &from_ : &to_;
  list->encoding = encoding;
  // getArgument counts from 0 while n counts from 1. A null constant afterwards means that the
  // list has to be read from each record.
  if (!literalText(getArgument(n - 1), &list->constant, &list->constantLength)) {
    list->constant = nullptr;
    list->constantLength = 0;
  }
  if (n == 2) return true;
  // One operand in another encoding is enough to move all three to code points, because bytes of
  // different encodings cannot be compared directly. The byte paths are kept for the case where
  // all three are in the default ASCII encoding.
  unicode_ = text_.encoding != kEncodingDefaultAscii || from_.encoding != kEncodingDefaultAscii ||
             to_.encoding != kEncodingDefaultAscii;
  if (!unicode_) {
    tableReady_ = from_.constant != nullptr && to_.constant != nullptr;
    if (tableReady_) {
      // The last occurrence of a byte in from decides its entry.
      for (std::int32_t j = 0; j < from_.constantLength; ++j) {
        const auto b = static_cast<unsigned char>(from_.constant[j]);
        // With from "abc" and to "xy", a becomes x, b becomes y, and c gets -1 because to has no
        // third byte; evaluate then drops c. The casts to unsigned char keep bytes above 127 from
        // becoming negative indexes or being taken for the deletion mark.
        table_[b] = j < to_.constantLength ? static_cast<unsigned char>(to_.constant[j]) : -1;
      }
    }
    return true;
  }
  // Whole characters: every list and the text decoded into code points, the translated text
  // written in UTF-8 and converted back into the text's encoding where that is another.
  tableReady_ = false;
  TokenLocation where{};
  const TokenLocation* location = messageLocation(at, &where);
  for (Operand* operand : {&text_, &from_, &to_}) {
    if (decodedDirectly(operand->encoding)) continue;
    operand->toUtf8 = checkedConverter(operand->encoding, kEncodingUtf8, location);
    if (operand->toUtf8 == nullptr) {
      // The argument marked invalid here is the third one, whichever of the three operands could
      // not be converted, since this loop runs only in the third call.
      argument->valid = 0;
      return false;
    }
  }
  // The way back is decided separately from the way in. UTF-16 text, for example, is decoded
  // without a converter, but the translated text is written in UTF-8 and must still be converted
  // back. UTF-8 and the ASCII encodings take the written bytes as they are.
  if (text_.encoding != kEncodingUtf8 && text_.encoding != kEncodingAscii &&
      text_.encoding != kEncodingDefaultAscii) {
    fromUtf8_ = checkedConverter(kEncodingUtf8, text_.encoding, location);
    if (fromUtf8_ == nullptr) {
      argument->valid = 0;
      return false;
    }
  }
  // A code point takes at most four bytes in UTF-8; the result stays within the longest text.
  scratchSize = std::min(4 * textLength_, 4 * kLongestText);
  return true;
}

void VHTranslateFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                                std::int32_t* type, std::int32_t* length,
                                                std::int32_t* fixed, void** format) {
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  Operand* operand = n == 1 ? &text_ : (n == 2 ? &from_ : &to_);
  // Must follow the base class call, which supplies *length. The converters are created when the
  // third argument is checked, so preparing them takes effect only after all arguments have been
  // checked.
  prepare(operand->toUtf8, *length);
  // The converter back reads the UTF-8 text from scratch, so its limit is the scratch size and not
  // the length of the source text.
  if (n == 1) prepare(fromUtf8_, scratchSize);
}

UnicodeStringUtilities* VHTranslateFunctionNode::utilities() {
  if (!utilities_) utilities_.reset(newUtilities());
  return utilities_.get();
}

// Turns one operand into code points in up to two steps: a converter, where there is one, brings
// the bytes into UTF-8, and the string utilities then split them into characters. On failure the
// list is empty and *status is not 0.
bool VHTranslateFunctionNode::decode(Operand* operand, RecordInstance* record,
                                     ValueEvaluationState* state, const unsigned char* bytes,
                                     std::int32_t size, std::vector<std::uint32_t>* points,
                                     std::int32_t* status) {
  points->clear();
  // ASCII is handed to the string utilities as the default ASCII encoding, the same treatment Trim
  // gives its characters.
  std::int32_t encoding = operand->encoding == kEncodingAscii ? kEncodingDefaultAscii
                                                               : operand->encoding;
  if (operand->toUtf8 != nullptr) {
    const char* converted = nullptr;
    int code = 0;
    // size is input and output here: it goes in as the operand's byte count and comes back as the
    // count of converted bytes, which the decoding below must use.
    if (!operand->toUtf8->convertField(record->data, record->length, fieldPosition(state),
                                       reinterpret_cast<const char*>(bytes), size, &converted,
                                       &size, &code)) {
      *status = code != 0 ? code : kValueConversionFailed;
      return false;
    }
    bytes = reinterpret_cast<const unsigned char*>(converted);
    encoding = kEncodingUtf8;
  }
  utilities()->decodeCodePoints(bytes, size, static_cast<EncodingEnum>(encoding),
                                isNative(encoding), false, points);
  return true;
}

bool VHTranslateFunctionNode::readCodePoints(std::int32_t n, Operand* operand,
                                             RecordInstance* record, ValueEvaluationState* state,
                                             std::vector<std::uint32_t>* points,
                                             std::int32_t* status) {
  const unsigned char* bytes = nullptr;
  std::int32_t size = 0;
  // The format of a list must not reach the caller, because the result carries the format of the
  // text.
  ValueResultFormat ignored = vh_empty_result_format();
  readArgument(n, record, state, &bytes, &size, &ignored, status);
  if (*status != 0) return false;
  return decode(operand, record, state, bytes, size, points, status);
}

// Pairs the two lists by position and leaves a sorted map with unique keys, which evaluate needs
// for its binary search. A from character without a partner gets -1 and is deleted from the text.
void VHTranslateFunctionNode::buildMap() {
  map_.clear();
  for (size_t i = 0; i < fromPoints_.size(); ++i) {
    const std::int32_t to = i < toPoints_.size() ? static_cast<std::int32_t>(toPoints_[i]) : -1;
    map_.emplace_back(fromPoints_[i], to);
  }
  // Sorted by code point with the last occurrence of a key first among its equals.
  std::stable_sort(map_.begin(), map_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  auto out = map_.begin();
  // Equal keys keep their order of occurrence after the stable sort, so overwriting the kept entry
  // leaves the last one. From "aba" and to "xyz" give (a,x) (a,z) (b,y) after sorting and (a,z)
  // (b,y) after this loop.
  for (auto it = map_.begin(); it != map_.end(); ++it) {
    if (out != map_.begin() && (out - 1)->first == it->first) {
      (out - 1)->second = it->second;
    } else {
      *out++ = *it;
    }
  }
  map_.erase(out, map_.end());
}

int VHTranslateFunctionNode::translateBytes(const unsigned char* text, std::int32_t size,
                                            const unsigned char* from, std::int32_t fromSize,
                                            const unsigned char* to, std::int32_t toSize) {
  // Per record the first occurrence of a byte in from decides (-2: not in from).
  std::int32_t table[256];
  std::fill(table, table + 256, -2);
  for (std::int32_t j = 0; j < fromSize; ++j) {
    // From "aa" and to "xy" map a to x: the second a finds its entry already taken. The constant
    // table in checkArgument resolves the same duplicate to y, so moving lists from one path to
    // the other changes results.
    if (table[from[j]] == -2) table[from[j]] = j < toSize ? to[j] : -1;
  }
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < size && written < scratchSize; ++i) {
    const std::int32_t entry = table[text[i]];
    if (entry == -2) {
      // A byte that is not in from is copied. An entry of -1 matches neither branch, so that byte
      // is dropped and written stays behind i.
      scratch[written++] = text[i];
    } else if (entry >= 0) {
      scratch[written++] = static_cast<unsigned char>(entry);
    }
  }
  return written;
}

// Takes one of three paths: the table prepared from constant lists, a table built for this record,
// or the code-point map. The result lies in scratch or in the bytes returned by the converter
// back, so the next evaluation may overwrite it. A failure returns length 0 with *status set.
int VHTranslateFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                      const unsigned char** value, std::int32_t* bitOffset,
                                      std::int32_t* length, ValueResultFormat* format,
                                      std::int32_t* status) {
  vhfunction_count_evaluation();
  *bitOffset = 0;
  *value = scratch;
  *length = 0;
  const unsigned char* text = nullptr;
  std::int32_t size = 0;
  // Only this read receives the caller's format. The lists are read with formats that are thrown
  // away, so the result is described like the text.
  const int result = readArgument(1, record, state, &text, &size, format, status);
  if (*status != 0) return result;
  if (tableReady_) {
    std::int32_t written = 0;
    for (std::int32_t i = 0; i < size && written < scratchSize; ++i) {
      const std::int32_t entry = table_[text[i]];
      // Bytes outside from hold their own value in this table, so one test covers copying and
      // replacing; only the deletion mark is negative.
      if (entry >= 0) scratch[written++] = static_cast<unsigned char>(entry);
    }
    *length = written;
    return result;
  }
  if (!unicode_) {
    const unsigned char* from = nullptr;
    const unsigned char* to = nullptr;
    std::int32_t fromSize = 0;
    std::int32_t toSize = 0;
    ValueResultFormat ignored = vh_empty_result_format();
    readArgument(2, record, state, &from, &fromSize, &ignored, status);
    if (*status != 0) return result;
    readArgument(3, record, state, &to, &toSize, &ignored, status);
    if (*status != 0) return result;
    *length = translateBytes(text, size, from, fromSize, to, toSize);
    return result;
  }
  // The map survives from record to record only when both lists are constants. If either one is
  // read from the record, both are decoded and the map is rebuilt for each evaluation.
  if (!mapReady_) {
    if (!readCodePoints(2, &from_, record, state, &fromPoints_, status) ||
        !readCodePoints(3, &to_, record, state, &toPoints_, status)) {
      return result;
    }
    buildMap();
    mapReady_ = from_.constant != nullptr && to_.constant != nullptr;
  }
  if (!decode(&text_, record, state, text, size, &textPoints_, status)) return result;
  std::int32_t written = 0;
  const std::int32_t room = std::min(scratchSize, kLongestText);
  for (std::uint32_t c : textPoints_) {
    // Finds the first key not below c; only an equal key is a match. A character without a match
    // is written unchanged.
    auto found = std::lower_bound(
        map_.begin(), map_.end(), c,
        [](const std::pair<std::uint32_t, std::int32_t>& entry, std::uint32_t key) {
          return entry.first < key;
        });
    if (found != map_.end() && found->first == c) {
      if (found->second < 0) continue;
      c = static_cast<std::uint32_t>(found->second);
    }
    unsigned char bytes[4];
    const std::int32_t n = putUtf8(c, bytes);
    // Stops before a character that does not fit as a whole, so the output does not end in the
    // middle of a UTF-8 sequence. With one byte of room left, a three-byte character ends the
    // loop.
    if (written + n > room) break;
    std::memcpy(scratch + written, bytes, static_cast<size_t>(n));
    written += n;
  }
  // Without this converter the text is in UTF-8 or ASCII, and scratch already holds the final
  // bytes.
  if (fromUtf8_ == nullptr) {
    *length = written;
    return result;
  }
  const char* back = nullptr;
  int code = 0;
  if (!fromUtf8_->convertField(record->data, record->length, fieldPosition(state),
                               reinterpret_cast<const char*>(scratch), written, &back, length,
                               &code)) {
    *status = code != 0 ? code : kValueConversionFailed;
    *length = 0;
    return result;
  }
  *value = reinterpret_cast<const unsigned char*>(back);
  return result;
}

// ---- Trim ----

VHTrimFunctionNode::VHTrimFunctionNode() = default;

// Copies the finished sets as well as the flags that say whether they are finished; the two must
// stay together, or evaluate would trim with an empty set. Converters are copied one by one, and
// the string utilities are made anew on first use.
VHTrimFunctionNode::VHTrimFunctionNode(const VHTrimFunctionNode& source)
    : VHTextEditFunctionNode(source),
      unicode_(source.unicode_),
      charactersFixed_(source.charactersFixed_),
      setBuilt_(source.setBuilt_),
      side_(source.side_),
      textEncoding_(source.textEncoding_),
      charactersEncoding_(source.charactersEncoding_),
      constantCharacters_(source.constantCharacters_),
      constantCharactersLength_(source.constantCharactersLength_),
      codePoints_(source.codePoints_) {
  std::memcpy(byteSet_, source.byteSet_, sizeof byteSet_);
  if (source.textToUtf8_ != nullptr) textToUtf8_ = unicode_converter_copy(source.textToUtf8_);
  if (source.utf8ToText_ != nullptr) utf8ToText_ = unicode_converter_copy(source.utf8ToText_);
  if (source.characters_ != nullptr) characters_ = unicode_converter_copy(source.characters_);
}

VHTrimFunctionNode::~VHTrimFunctionNode() = default;


UnicodeStringUtilities* VHTrimFunctionNode::utilities() {
  if (!utilities_) utilities_.reset(newUtilities());
  return utilities_.get();
}

// The first argument settles whether single bytes or code points are compared and sets up blank
// and tab as the characters to trim. The second picks the side, and the third replaces the default
// characters. The third depends on the encoding recorded by the first, so the order matters.
bool VHTrimFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                       const TextPosition* at) {
  TokenLocation where{};
  const TokenLocation* location = messageLocation(at, &where);
  const std::int32_t encoding = static_cast<std::int32_t>(
      getFieldEncoding(static_cast<std::int32_t>(argument->dataType), argument->format));
  if (n == 1) {
    textFormat_ = argument->format;
    textEncoding_ = encoding;
    // ASCII texts are trimmed byte by byte like texts without an encoding.
    const bool ebcdic = isEbcdic(encoding);
    unicode_ = !ebcdic && encoding != kEncodingDefaultAscii && encoding != kEncodingAscii;
    std::memset(byteSet_, 0, sizeof byteSet_);
    if (!unicode_) {
      // Blank and tab have other byte values in EBCDIC, and the text is compared without
      // conversion, so the set must hold the values of the text's own encoding.
      byteSet_[ebcdic ? 0x40 : 0x20] = true;
      byteSet_[ebcdic ? 0x05 : 0x09] = true;
      return true;
    }
    // The default code points or converted constants are put into the set by evaluate, when the
    // first record comes.
    setBuilt_ = false;
    if (encoding == kEncodingLocal) {
      textToUtf8_ = checkedConverter(kEncodingLocal, kEncodingUtf8, location);
      // The second converter is attempted only if the first exists, so the single null test below
      // covers a failure of either one.
      utf8ToText_ = textToUtf8_ != nullptr
                        ? checkedConverter(kEncodingUtf8, kEncodingLocal, location)
                        : nullptr;
      if (utf8ToText_ == nullptr) {
        argument->valid = 0;
        return false;
      }
    }
    return true;
  }
  if (n == 2) {
    const char* text = nullptr;
    std::int32_t length = 0;
    const bool constant = literalText(getArgument(1), &text, &length);
    // The index becomes side_: 0 trims the start, 1 the end and 2 both. evaluate tests these
    // numbers and also passes them to the string utilities, so the order must not change.
    static const char* const kSides[] = {"LEADING", "TRAILING", "BOTH"};
    for (std::int32_t side = 0; constant && side < 3; ++side) {
      if (static_cast<std::int32_t>(std::strlen(kSides[side])) != length) continue;
      bool same = true;
      for (std::int32_t i = 0; i < length && same; ++i) {
        // Only a to z are folded, by subtracting 32, so "Both" and "both" match BOTH. The length
        // was compared first, which keeps the loop inside both strings.
        const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
        same = c == kSides[side][i];
      }
      if (same) {
        side_ = side;
        return true;
      }
    }
    // A side that is no constant has no text to quote.
    vhperr(kMsgTrimSide, 32, location, 1, kInsertText, constant ? text : "",
           constant ? length : 0);
    argument->valid = 0;
    return false;
  }
  charactersEncoding_ = encoding;
  charactersFixed_ = literalText(getArgument(2), &constantCharacters_, &constantCharactersLength_);
  // Clears the default blank and tab: once characters are given, only those are trimmed.
  std::memset(byteSet_, 0, sizeof byteSet_);
  codePoints_.clear();
  std::int32_t target = -1;  // the encoding the characters are converted into, if any
  if (!unicode_) {
    const bool textEbcdic = isEbcdic(textEncoding_);
    // The characters are brought to the encoding of the text, so the text itself can be compared
    // byte by byte. For an EBCDIC text an ASCII blank 0x20 becomes 0x40; without the conversion it
    // would not match the text's blanks.
    if (textEbcdic && !isEbcdic(encoding)) {
      target = textEncoding_;
    } else if (!textEbcdic && encoding != kEncodingDefaultAscii && encoding != kEncodingAscii) {
      target = kEncodingDefaultAscii;
    }
  } else if (!decodedDirectly(encoding)) {
    target = kEncodingUtf8;
  }
  if (target >= 0) {
    characters_ = checkedConverter(encoding, target, location);
    if (characters_ == nullptr) {
      argument->valid = 0;
      return false;
    }
  }
  // Constant characters enter the set now, or once converted when the first record comes.
  setBuilt_ = !charactersFixed_ || (!unicode_ && characters_ == nullptr);
  // Constants that need a converter cannot be added here, because the converter is prepared later,
  // in getArgumentFormat. Characters read from the record count as built, since evaluate adds them
  // for each record.
  if (setBuilt_ && charactersFixed_) {
    addCharacters(reinterpret_cast<const unsigned char*>(constantCharacters_),
                  constantCharactersLength_);
  }
  return true;
}

void VHTrimFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                           std::int32_t* type, std::int32_t* length,
                                           std::int32_t* fixed, void** format) {
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  if (n == 1) {
    prepare(textToUtf8_, *length);
    // The converter back takes the output of textToUtf8_, which can be longer than the text, so
    // its limit is that converter's buffer size. The first converter must therefore be prepared
    // before this line.
    if (textToUtf8_ != nullptr) prepare(utf8ToText_, textToUtf8_->getBufferSize());
  } else if (n == 3) {
    prepare(characters_, *length);
  }
}

// Adds to the byte set without clearing it, so the caller must empty it when older characters are
// no longer wanted.
void VHTrimFunctionNode::addCharacters(const unsigned char* bytes, std::int32_t size) {
  if (!unicode_) {
    for (std::int32_t i = 0; i < size; ++i) byteSet_[bytes[i]] = true;
    return;
  }
  std::int32_t encoding = charactersEncoding_ == kEncodingAscii ? kEncodingDefaultAscii
                                                                : charactersEncoding_;
  // On the code-point path the only conversion chosen for the characters is into UTF-8, so a
  // converter here means that the bytes are UTF-8, whatever encoding the argument had.
  if (characters_ != nullptr) encoding = kEncodingUtf8;
  utilities()->decodeCodePoints(bytes, size, static_cast<EncodingEnum>(encoding),
                                isNative(encoding), false, &codePoints_);
}

// Completes the set of characters if needed, reads them from the record if they are no constant,
// and then trims. On the byte path the result is a slice of the argument's own bytes and nothing
// is copied.
int VHTrimFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                 const unsigned char** value, std::int32_t* bitOffset,
                                 std::int32_t* length, ValueResultFormat* format,
                                 std::int32_t* status) {
  vhfunction_count_evaluation();
  *bitOffset = 0;
  const unsigned char* text = nullptr;
  std::int32_t size = 0;
  const int result = readArgument(1, record, state, &text, &size, format, status);
  *value = text;
  *length = 0;
  if (*status != 0) return result;
  // Runs once per node for constant or default characters; setBuilt_ then keeps later records from
  // converting and adding them again.
  if (!setBuilt_) {
    codePoints_.clear();
    const char* characters = " \t";
    std::int32_t count = 2;
    if (getArgumentCount() == 3) {
      characters = constantCharacters_;
      count = constantCharactersLength_;
      if (characters_ != nullptr) characters_->tryConvert(characters, count, &characters, &count);
    }
    if (unicode_ && getArgumentCount() < 3) {
      codePoints_ = {0x20, 0x09};
    } else {
      addCharacters(reinterpret_cast<const unsigned char*>(characters), count);
    }
    setBuilt_ = true;
  }
  if (!charactersFixed_) {
    const unsigned char* characters = nullptr;
    std::int32_t count = 0;
    ValueResultFormat ignored = vh_empty_result_format();
    readArgument(3, record, state, &characters, &count, &ignored, status);
    if (*status != 0) {
      // If the characters cannot be read, the untrimmed text is returned along with the status; if
      // they are null, the length stays 0.
      if (*status != kValueNull) *length = size;
      return result;
    }
    if (characters_ != nullptr) {
      const char* converted = nullptr;
      characters_->tryConvert(reinterpret_cast<const char*>(characters), count, &converted,
                              &count);
      characters = reinterpret_cast<const unsigned char*>(converted);
    }
    addCharacters(characters, count);
  }
  if (!unicode_) {
    std::int32_t start = 0;
    std::int32_t end = size;
    // For side 2 and the five bytes of "  ab ", start moves to 2 and end to 4, which leaves "ab".
    // A text made up only of trimmed characters stops where start equals end and gives length 0.
    if (side_ != 1) {
      while (start < end && byteSet_[text[start]]) ++start;
    }
    if (side_ != 0) {
      while (end > start && byteSet_[text[end - 1]]) --end;
    }
    *value = text + start;
    *length = end - start;
    // Characters read for this record leave the set with it.
    if (!charactersFixed_) std::memset(byteSet_, 0, sizeof byteSet_);
    return result;
  }
  std::int32_t encoding = textEncoding_;
  const char* bytes = reinterpret_cast<const char*>(text);
  if (textToUtf8_ != nullptr) {
    textToUtf8_->tryConvert(bytes, size, &bytes, &size);
    // After the conversion the bytes are no longer in the text's encoding, and trim must be told
    // so to find the character boundaries.
    encoding = kEncodingUtf8;
  }
  const void* kept = nullptr;
  std::int32_t keptLength = 0;
  utilities()->trim(bytes, size, codePoints_, static_cast<EncodingEnum>(encoding),
                    isNative(encoding), false, side_, &kept, &keptLength);
  const char* trimmed = static_cast<const char*>(kept);
  if (utf8ToText_ != nullptr) utf8ToText_->tryConvert(trimmed, keptLength, &trimmed, &keptLength);
  *value = reinterpret_cast<const unsigned char*>(trimmed);
  *length = keptLength;
  // The next record brings its own characters; without this they would be added to the ones from
  // this record.
  if (!charactersFixed_) codePoints_.clear();
  return result;
}

// ---- URLDecode ----

namespace {

// Zero is a valid digit, so -1 marks anything that is not hexadecimal; callers must test for a
// negative value.
int hexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One decoding pass from in to out (out may be in): the output length, or -1 when a "%" is
// not followed by two hexadecimal digits.
std::int32_t decodePass(const unsigned char* in, std::int32_t size, unsigned char* out) {
  // Copies the stretch before each "%" and then one byte for the triplet. Three bytes read give
  // one written, so written never passes read and decoding in place is possible. "a%2Fb" becomes
  // "a/b" and returns 3.
  std::int32_t read = 0;
  std::int32_t written = 0;
  while (read < size) {
    const auto* found = static_cast<const unsigned char*>(
        std::memchr(in + read, '%', static_cast<size_t>(size - read)));
    const std::int32_t stop = found == nullptr ? size : static_cast<std::int32_t>(found - in);
    // memmove is needed because the two ranges overlap when the pass runs in place and a triplet
    // has already shortened the output.
    std::memmove(out + written, in + read, static_cast<size_t>(stop - read));
    written += stop - read;
    read = stop;
    if (found == nullptr) break;
    // A "%" needs two more bytes, so a text ending in "%4" fails here before the digits are read
    // beyond its end.
    if (size - read < 3) return -1;
    const int high = hexDigit(in[read + 1]);
    const int low = hexDigit(in[read + 2]);
    if (high < 0 || low < 0) return -1;
    out[written++] = static_cast<unsigned char>(high * 16 + low);
    read += 3;
  }
  return written;
}

// The number of passes as a double: 0 when it is out of range, -1 when it is below 1; otherwise
// 1 with *passes the value truncated toward zero (the largest 64-bit integer for 2^63).
int passesOf(double v, std::int64_t* passes) {
  constexpr double kTwo63 = 9223372036854775808.0;
  // NaN needs a test of its own because every comparison with it is false. The upper bound itself
  // is accepted and handled below, since converting 2^63 to a signed 64-bit integer would
  // overflow.
  if (std::isnan(v) || v < -kTwo63 || v > kTwo63) return 0;
  // The comparison precedes truncation: 0.5 gives -1, while 2.9 passes and becomes 2.
  if (v < 1) return -1;
  *passes = v >= kTwo63 ? INT64_MAX : static_cast<std::int64_t>(v);
  return 1;
}

// The value as message 3062 shows it: no fraction digits, no blanks around it.
std::string passesText(double v) {
  char text[400];
  // The format pads the number to 20 columns on the right, and the padding is cut off below: -3 is
  // shown as "-3". 400 characters hold even the largest double, which has 309 digits before the
  // point.
  std::snprintf(text, sizeof text, "%-20.0f", v);
  std::string shown(text);
  const size_t first = shown.find_first_not_of(" \t");
  const size_t last = shown.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : shown.substr(first, last - first + 1);
}

}  // namespace

VHURLDecodeFunctionNode::VHURLDecodeFunctionNode() = default;

// The decoding buffer and its size are not copied; the new node allocates its own with its first
// record. The result format pointer is shared if it was already made.
VHURLDecodeFunctionNode::VHURLDecodeFunctionNode(const VHURLDecodeFunctionNode& source)
    : VHFunctionNode(source),
      sourceEncoding_(source.sourceEncoding_),
      targetEncoding_(source.targetEncoding_),
      resultFormat_(source.resultFormat_),
      passesConstant_(source.passesConstant_),
      passes_(source.passes_) {
  if (source.toAscii_ != nullptr) toAscii_ = unicode_converter_copy(source.toAscii_);
}

VHURLDecodeFunctionNode::~VHURLDecodeFunctionNode() = default;

void VHURLDecodeFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                              std::int32_t* variable, void** format) {
  *type = 0;
  *length = 0;
  *variable = 1;
  // The descriptor is made once and kept for later calls; the ASCII targets get none and leave the
  // format null. evaluate does not convert to the target encoding: the descriptor only says how
  // the decoded bytes are to be read.
  if (resultFormat_ == nullptr && targetEncoding_ != kEncodingAscii &&
      targetEncoding_ != kEncodingDefaultAscii) {
    FieldEncodingDescriptor* descriptor = nullptr;
    makeCharEncodingDescriptor(static_cast<EncodingEnum>(targetEncoding_), &descriptor);
    resultFormat_ = descriptor;
  }
  *format = resultFormat_;
}

bool VHURLDecodeFunctionNode::getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) {
  *cls = n == 3 ? kTypeClassNumeric : kTypeClassCharacter;
  return true;
}

int VHURLDecodeFunctionNode::getExpectedArgumentDescription(std::int32_t n, const char** text,
                                                            std::int32_t* length) {
  *text = n == 3 ? getNumberKindName(false) : getTextKindName(false);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

bool VHURLDecodeFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                            const TextPosition* at) {
  TokenLocation where{};
  const TokenLocation* location = messageLocation(at, &where);
  if (n == 1) {
    sourceEncoding_ = getEffectiveFieldEncoding(static_cast<std::int32_t>(argument->dataType),
                                                argument->format);
    // Triplets are searched as ASCII bytes, so a text in another encoding needs a converter first,
    // and one that cannot be converted makes the argument invalid.
    if (sourceEncoding_ == kEncodingAscii) return true;
    toAscii_ = checkedConverter(sourceEncoding_, kEncodingAscii, location);
    if (toAscii_ != nullptr) return true;
    argument->valid = 0;
    return false;
  }
  if (n == 2) {
    const char* text = nullptr;
    std::int32_t length = 0;
    // The encoding has to be a constant because it determines the result format, which is the same
    // for all records.
    if (!getConstantTextArgument(2, at, &text, &length)) {
      argument->valid = 0;
      return false;
    }
    if (vh_encoding_id_of_name(text, length, &targetEncoding_)) return true;
    vhperr(kMsgUnknownEncoding, 32, location, 1, kInsertText, text, length);
    // With this value getResultFormat makes no descriptor for a name that was not recognized.
    targetEncoding_ = kEncodingDefaultAscii;
    argument->valid = 0;
    return false;
  }
  double v = 0;
  // A number that is no constant cannot be judged yet; evaluate reads it and applies the same
  // limits for each record.
  if (!getNumericConstantArgument(argument, &v)) {
    passesConstant_ = false;
    return true;
  }
  const int verdict = passesOf(v, &passes_);
  if (verdict == 1) return true;
  passes_ = 0;
  argument->valid = 0;
  if (verdict == 0) {
    std::int32_t three = 3;
    vhperr(kMsgInvalidArgument, 32, location, 2, kInsertInteger, &three, 4, kInsertText, name,
           static_cast<int>(std::strlen(name)));
  } else {
    const std::string shown = passesText(v);
    vhperr(kMsgTooFewPasses, 32, location, 1, kInsertText, shown.data(),
           static_cast<int>(shown.size()));
  }
  return false;
}

void VHURLDecodeFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                                std::int32_t* type, std::int32_t* length,
                                                std::int32_t* fixed, void** format) {
  // The number of passes does not take the base class's format: it is requested as a fixed field
  // of 8 bytes, and evaluate reads it through readDoubleArgument.
  if (n == 3) {
    *type = 11;
    *length = 8;
    *fixed = 1;
    *format = nullptr;
    return;
  }
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  if (n == 1) prepare(toAscii_, *length);
}

// Settles the number of passes, converts the text to ASCII and decodes until the passes are used
// up or nothing changes. *value and *length start out as the source text, so a failure after that
// point returns it undecoded with *status set.
int VHURLDecodeFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                      const unsigned char** value, std::int32_t* bitOffset,
                                      std::int32_t* length, ValueResultFormat* format,
                                      std::int32_t* status) {
  vhfunction_count_evaluation();
  *bitOffset = 0;
  const unsigned char* text = nullptr;
  std::int32_t size = 0;
  const int result = readArgument(1, record, state, &text, &size, format, status);
  *value = text;
  *length = size;
  if (*status != 0) return result;
  std::int32_t three = 3;
  const auto nameLength = static_cast<int>(std::strlen(name));
  std::int64_t passes = passes_;
  if (!passesConstant_) {
    double v = 0;
    const std::int32_t got = readDoubleArgument(3, record, state, &v);
    int verdict = 1;
    if (got == 0) verdict = passesOf(v, &passes);
    // A value that cannot be converted and one out of range share message 3072, a null gets 3070
    // and a number below 1 gets 3062. Any other read status ends the evaluation without a message
    // from here.
    if (got == kValueConversionFailed || (got == 0 && verdict == 0)) {
      reportWithRecord(record, kMsgInvalidArgument, 2, kInsertInteger, &three, 4, kInsertText,
                       name, nameLength);
    } else if (got == kValueNull) {
      reportWithRecord(record, kMsgNullArgument, 2, kInsertInteger, &three, 4, kInsertText, name,
                       nameLength);
    } else if (got == 0 && verdict < 0) {
      const std::string shown = passesText(v);
      reportWithRecord(record, kMsgTooFewPasses, 1, kInsertText, shown.data(),
                       static_cast<int>(shown.size()));
    }
    if (got != 0 || verdict != 1) {
      *status = kValueConversionFailed;
      return result;
    }
  }
  const unsigned char* ascii = text;
  std::int32_t d = size;
  if (toAscii_ != nullptr) {
    const char* converted = nullptr;
    int code = 0;
    if (!toAscii_->convertField(record->data, record->length, fieldPosition(state),
                                reinterpret_cast<const char*>(text), size, &converted, &d,
                                &code)) {
      std::string hex;
      char pair[3];
      // The text could not be turned into ASCII, so the message shows its source bytes as
      // hexadecimal pairs: the bytes C3 A9 appear as C3A9.
      for (std::int32_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", text[i]);
        hex += pair;
      }
      reportWithRecord(record, kMsgNotAscii, 1, kInsertText, hex.data(),
                       static_cast<int>(hex.size()));
      *status = kValueConversionFailed;
      return result;
    }
    ascii = reinterpret_cast<const unsigned char*>(converted);
  }
  if (d > getMaximumCharacterLength()) reportInternalError("VHURLDecodeFunctionNode", __LINE__);
  // The buffer is kept between records and replaced only when a text is longer than it. One pass
  // never lengthens the text, so d bytes are enough for all passes.
  if (!decoded_ || decodedSize_ < d) {
    // Doubling leaves room for somewhat longer texts to come: 100 bytes allocate 200, unless the
    // maximum character length is smaller.
    decodedSize_ = std::max(d, std::min(2 * d, getMaximumCharacterLength()));
    decoded_.reset(new unsigned char[static_cast<size_t>(decodedSize_ > 0 ? decodedSize_ : 1)]);
  }
  std::int32_t current = decodePass(ascii, d, decoded_.get());
  bool invalid = current < 0;
  std::int32_t before = d;
  // Each decoded triplet shortens the text by two bytes, so an unchanged length means that none
  // was left and further passes would do nothing. This ends the loop early even for a huge number
  // of passes. "%2525" becomes "%25" after one pass and "%" after two; a third pass would fail on
  // the lone "%".
  for (std::int64_t pass = 1; !invalid && pass < passes && current != before; ++pass) {
    before = current;
    const std::int32_t next = decodePass(decoded_.get(), current, decoded_.get());
    if (next < 0) {
      invalid = true;
    } else {
      current = next;
    }
  }
  if (invalid) {
    // The message quotes the text as it was read, even if the bad triplet appeared only in a later
    // pass, because the buffer has been partly overwritten by then.
    reportWithRecord(record, kMsgInvalidTriplet, 1, kInsertText,
                     reinterpret_cast<const char*>(text), size);
    *status = kValueConversionFailed;
    return result;
  }
  *value = decoded_.get();
  *length = current;
  return result;
}
