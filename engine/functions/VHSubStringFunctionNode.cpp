// Substring; see VHSubStringFunctionNode.h.
#include "engine/functions/VHSubStringFunctionNode.h"

#include <cmath>
#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/fields/RecordInstance.h"
#include "engine/language/vhscan.h"

namespace {

// Cuts a piece out of a text by character position and optional length. checkArgument takes the
// encoding and unit size from the text and judges literal numbers early; evaluate applies the same
// limits to numbers known only at run time. locate then turns characters into byte offsets, by
// arithmetic for fixed-width encodings and with a Walker for UTF-8 and UTF-16. Text in the local
// encoding goes through UTF-8 and back in cutLocalText. Otherwise the piece points into the text
// that was read, except for a null text, whose padding is built in scratch.
constexpr int kMsgStart = 2076;   // SFSP
constexpr int kMsgLength = 2077;  // SFLI
// Limits start and length in bytes, not characters: with 2-byte units a start of 32767 passes
// (65534) and 32768 does not (65536).
constexpr std::int64_t kLimit = 65535;

bool littleEndianHost() {
  // On a little-endian host the low byte of 1 comes first in memory.
  const std::uint16_t probe = 1;
  unsigned char first = 0;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

// Characters of a UTF-8 text: a byte that is not a continuation byte starts one.
bool startsCharacter(const unsigned char* text, std::int32_t at) {
  // Continuation bytes have 10 as their top two bits: 0xA9 gives 0x80 and is one, 0xC3 gives 0xC0
  // and starts a character.
  return (text[at] & 0xC0) != 0x80;
}

// A 16-bit unit of a UTF-16 text in its byte order.
std::uint16_t unitAt(const unsigned char* text, std::int32_t at, bool bigEndian) {
  return bigEndian ? static_cast<std::uint16_t>(text[at] << 8 | text[at + 1])
                   : static_cast<std::uint16_t>(text[at + 1] << 8 | text[at]);
}

// The byte offsets of character boundaries in a variable-width text: boundary(k) for k
// characters from the start, walked in one direction only.
struct Walker {
  const unsigned char* text;
  std::int32_t length;
  bool utf16;
  bool bigEndian;

  // The byte after the character that starts at `at`.
  std::int32_t nextFrom(std::int32_t at) const {
    // The caller must pass an offset before the text's end. The loop stops at the end, so a
    // character cut short there still counts as one.
    if (!utf16) {
      ++at;
      while (at < length && !startsCharacter(text, at)) ++at;
      return at;
    }
    const std::uint16_t u = unitAt(text, at, bigEndian);
    at += 2;
    // A high surrogate followed by a low one forms one character of 4 bytes; an unpaired surrogate
    // counts as a character of 2. The bound makes sure the second unit lies within the text.
    if (u >= 0xD800 && u <= 0xDBFF && at + 1 < length) {
      const std::uint16_t low = unitAt(text, at, bigEndian);
      if (low >= 0xDC00 && low <= 0xDFFF) at += 2;
    }
    return at;
  }
  // The start of the character that ends at `at`.
  std::int32_t previousFrom(std::int32_t at) const {
    // Here the offset must be greater than 0, and for UTF-16 at least 2 and even; otherwise the
    // text would be read before its start.
    if (!utf16) {
      --at;
      while (at > 0 && !startsCharacter(text, at)) --at;
      return at;
    }
    at -= 2;
    const std::uint16_t u = unitAt(text, at, bigEndian);
    if (u >= 0xDC00 && u <= 0xDFFF && at >= 2) {
      const std::uint16_t high = unitAt(text, at - 2, bigEndian);
      if (high >= 0xD800 && high <= 0xDBFF) at -= 2;
    }
    return at;
  }
};

}  // namespace

VHSubStringFunctionNode::VHSubStringFunctionNode(const VHSubStringFunctionNode& source)
    : VHFunctionNode(source),
      hasLength_(source.hasLength_),
      resultFormat_(source.resultFormat_),
      encoding_(source.encoding_),
      native_(source.native_),
      unitSize_(source.unitSize_) {
  // The copy gets converters of its own. A node whose text is not in the local encoding has none,
  // and evaluate tests toUtf8_ for that.
  if (source.toUtf8_ != nullptr) toUtf8_ = unicode_converter_copy(source.toUtf8_);
  if (source.fromUtf8_ != nullptr) fromUtf8_ = unicode_converter_copy(source.fromUtf8_);
}

// Finds the bytes of up to n characters from position p, where 1 is the first character and -1 the
// last. A start outside the text leaves offset and count at 0; a length past the end is cut.
void VHSubStringFunctionNode::locate(const unsigned char* text, std::int32_t length,
                                     std::int32_t encoding, std::int32_t unit, bool native,
                                     std::int64_t p, std::int64_t n, std::int32_t* offset,
                                     std::int32_t* count) {
  *offset = 0;
  *count = 0;
  const bool utf8 = encoding == kEncodingUtf8;
  const bool utf16 = encoding >= kEncodingUtf16 && encoding <= kEncodingUtf16LE;
  if (!utf8 && !utf16) {
    // One code unit per character.
    const std::int64_t units = length / unit;
    // With 10 units, p = 3 gives index 2 and p = -3 gives index 7; from there n = 5 is cut to the
    // 3 units left.
    std::int64_t first = p > 0 ? p - 1 : units + p;
    if (first < 0 || first >= units) return;
    std::int64_t take = n < units - first ? n : units - first;
    if (p < 0 && take > -p) take = -p;
    *offset = static_cast<std::int32_t>(first * unit);
    *count = static_cast<std::int32_t>(take * unit);
    return;
  }
  // Plain UTF-16 follows the host's order if native and the opposite order if not; the BE and LE
  // encodings carry their order themselves.
  const bool bigEndian = encoding == kEncodingUtf16BE ||
                         (encoding == kEncodingUtf16 && (native ? !littleEndianHost() : littleEndianHost()));
  // An odd last byte is no whole UTF-16 unit and is left out, so that the walker reads complete
  // units.
  const std::int32_t usable = utf16 ? length & ~1 : length;
  Walker walk{text, usable, utf16, bigEndian};
  std::int32_t start = 0;
  if (p > 0) {
    // In the UTF-8 bytes 61 C3 A9 62, p = 3 walks from 0 over 1 to 3, the offset of the last
    // character.
    for (std::int64_t i = 1; i < p; ++i) {
      if (start >= usable) return;
      start = walk.nextFrom(start);
    }
    if (start >= usable) return;
  } else {
    // Counted from the end, as for texts of one unit per character: -1 is the last character.
    start = usable;
    // In the same four bytes p = -2 walks back from 4 over 3 to 1, and two characters from there
    // take 3 bytes. Running into the start before -p steps are done means there is no such
    // character.
    for (std::int64_t i = 0; i < -p; ++i) {
      if (start <= 0) return;
      start = walk.previousFrom(start);
    }
    if (n > -p) n = -p;
  }
  std::int32_t end = start;
  for (std::int64_t i = 0; i < n && end < usable; ++i) end = walk.nextFrom(end);
  *offset = start;
  *count = end - start;
}

void VHSubStringFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                              std::int32_t* variable, void** format) {
  *type = 0;
  *length = 0;
  *variable = 1;
  *format = resultFormat_;
}

bool VHSubStringFunctionNode::getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) {
  *cls = n == 1 ? kTypeClassCharacter : kTypeClassNumeric;
  return true;
}

int VHSubStringFunctionNode::getExpectedArgumentDescription(std::int32_t n, const char** text,
                                                            std::int32_t* length) {
  *text = n == 1 ? getTextKindName(false) : getNumberKindName(false);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

bool VHSubStringFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                            const TextPosition* at) {
  TokenLocation where{};
  if (n == 1) {
    // The result keeps the format of the text, which getResultFormat hands out later, so argument
    // 1 has to be checked before that.
    resultFormat_ = argument->format;
    encoding_ = static_cast<std::int32_t>(
        getFieldEncoding(static_cast<std::int32_t>(argument->dataType), argument->format));
    const auto id = static_cast<EncodingEnum>(encoding_);
    if (encoding_ != kEncodingDefaultAscii && !CharacterEncodingHelper::isEbcdicEncoding(id)) {
      native_ = unicode_encoding_is_native_order(id);
      // UTF-32 has one unit per character, so locate can treat it like a single-byte text with a
      // larger unit; UTF-16 also needs the walker for surrogate pairs.
      if (encoding_ >= kEncodingUtf16 && encoding_ <= kEncodingUtf16LE) unitSize_ = 2;
      if (encoding_ >= kEncodingUtf32 && encoding_ <= kEncodingUtf32LE) unitSize_ = 4;
    }
    // The local character set may have characters of several bytes that locate cannot tell apart,
    // so a pair of converters is set up once the conversion is known to be possible.
    if (encoding_ == kEncodingLocal) {
      TokenLocation scratchLocation{};
      if (!checkConversion(kEncodingLocal, kEncodingUtf8, messageLocation(at, &scratchLocation))) {
        argument->valid = 0;
        return false;
      }
      toUtf8_ = unicode_converter_new();
      toUtf8_->setSourceByEncoding(kEncodingLocal, 0);
      toUtf8_->setTargetByEncoding(kEncodingUtf8, 0);
      fromUtf8_ = unicode_converter_new();
      fromUtf8_->setSourceByEncoding(kEncodingUtf8, 0);
      fromUtf8_->setTargetByEncoding(kEncodingLocal, 0);
    }
    return true;
  }
  if (n == 3) hasLength_ = true;
  // Only a plain literal is judged now; an expression waits for the run.
  const ValueSpec* operand = getArgument(n - 1);
  if (operand == nullptr || operand->valueKind != 1) return true;
  std::int64_t value = 0;
  const bool converted = getIntegralConstantArgument(argument, &value);
  const std::int64_t bytes = value * unitSize_;
  // A start of 0 names no character, as positions count from 1 or from -1, whereas a length of 0
  // is accepted below and gives an empty piece.
  if (n == 2 && (!converted || bytes == 0 || bytes > kLimit || bytes < -kLimit)) {
    vhperr(kMsgStart, 32, messageLocation(at, &where), 0);
    argument->valid = 0;
    return false;
  }
  if (n == 3 && (!converted || bytes < 0 || bytes > kLimit)) {
    vhperr(kMsgLength, 32, messageLocation(at, &where), 0);
    argument->valid = 0;
    return false;
  }
  return true;
}

void VHSubStringFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                                std::int32_t* type, std::int32_t* length,
                                                std::int32_t* fixed, void** format) {
  if (n == 1) {
    VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
    // A buffer size of 0 marks converters not yet prepared, so repeated calls do not prepare them
    // twice. toUtf8_ comes first because its buffer size is the longest input fromUtf8_ can get.
    if (toUtf8_ != nullptr && toUtf8_->getBufferSize() == 0) {
      const std::int32_t limit = *length > 0 ? *length : static_cast<std::int32_t>(kLimit);
      toUtf8_->prepareConversion(limit, true, 0, false);
      fromUtf8_->prepareConversion(toUtf8_->getBufferSize(), true, 0, false);
    }
    return;
  }
  *type = 10;
  *length = 4;
  *fixed = 1;
  *format = nullptr;
}

// Converts the whole text to UTF-8, cuts it there at character boundaries and converts only the
// piece back. The positions are thus counted in characters whatever their width in the local
// encoding.
int VHSubStringFunctionNode::cutLocalText(RecordInstance* record, ValueEvaluationState* state,
                                          const unsigned char* text, std::int32_t textLength,
                                          std::int64_t p, std::int64_t n,
                                          const unsigned char** value, std::int32_t* length,
                                          std::int32_t* status) {
  const std::int32_t position = state->valueOffset >= 0 ? state->valueOffset + 1 : 0;
  const char* utf8 = nullptr;
  std::int32_t utf8Length = 0;
  int code = 0;
  // A failure without a code of its own still gets kValueConversionFailed, because a status of 0
  // would pass for success.
  if (!toUtf8_->convertField(record->data, record->length, position,
                             reinterpret_cast<const char*>(text), textLength, &utf8, &utf8Length,
                             &code)) {
    *status = code != 0 ? code : kValueConversionFailed;
    return 0;
  }
  std::int32_t offset = 0;
  std::int32_t count = 0;
  locate(reinterpret_cast<const unsigned char*>(utf8), utf8Length, kEncodingUtf8, 1, true, p, n,
         &offset, &count);
  const char* piece = nullptr;
  if (!fromUtf8_->convertField(record->data, record->length, position, utf8 + offset, count,
                               &piece, length, &code)) {
    *status = code != 0 ? code : kValueConversionFailed;
    *length = 0;
    return 0;
  }
  *value = reinterpret_cast<const unsigned char*>(piece);
  return 0;
}

int VHSubStringFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                      const unsigned char** value, std::int32_t* bitOffset,
                                      std::int32_t* length, ValueResultFormat* format,
                                      std::int32_t* status) {
  const unsigned char* text = nullptr;
  std::int32_t textLength = 0;
  std::int32_t textStatus = 0;
  readArgument(1, record, state, &text, &textLength, format, &textStatus);
  *bitOffset = 0;
  *value = text;
  *length = 0;
  *status = textStatus;
  // A null text goes on, as it may still yield padding of the requested length; other failures end
  // here with an empty result.
  if (textStatus != 0 && textStatus != kValueNull) return 0;
  float number = 0;
  const unsigned char* bytes = nullptr;
  std::int32_t byteLength = 0;
  ValueResultFormat ignored = vh_empty_result_format();
  std::int32_t argumentStatus = 0;
  readArgument(2, record, state, &bytes, &byteLength, &ignored, &argumentStatus);
  if (argumentStatus != 0) {
    *status = argumentStatus;
    return 0;
  }
  // getArgumentFormat asks for a fixed 4 bytes here, which are taken as a float and cut towards
  // zero: 2.9 becomes 2 and -1.5 becomes -1, while 0.7 becomes 0 and is refused.
  std::memcpy(&number, bytes, sizeof number);
  const double startValue = std::trunc(static_cast<double>(number));
  const double startBytes = startValue * unitSize_;
  // Written as a negated condition so that a NaN, for which the comparisons with the limit fail,
  // is refused too. The test must precede the cast, which is undefined for values outside the
  // integer's range.
  if (!(startBytes != 0 && startBytes <= kLimit && startBytes >= -kLimit)) {
    reportWithRecord(record, kMsgStart, 0);
    *status = kValueConversionFailed;
    return 0;
  }
  const auto p = static_cast<std::int64_t>(startValue);
  // Without a length argument the byte count serves as the character count; no text has more
  // characters than bytes, so the piece runs to the end.
  std::int64_t n = textLength;
  if (hasLength_) {
    readArgument(3, record, state, &bytes, &byteLength, &ignored, &argumentStatus);
    if (argumentStatus != 0) {
      *status = argumentStatus;
      return 0;
    }
    std::memcpy(&number, bytes, sizeof number);
    const double count = std::trunc(static_cast<double>(number));
    if (!(count >= 0 && count * unitSize_ <= kLimit)) {
      reportWithRecord(record, kMsgLength, 0);
      *status = kValueConversionFailed;
      return 0;
    }
    n = static_cast<std::int64_t>(count);
  }
  std::int32_t offset = 0;
  std::int32_t count = 0;
  // Only a text that is present is converted; a null text in the local encoding takes the path
  // below.
  if (toUtf8_ != nullptr && textStatus == 0) {
    return cutLocalText(record, state, text, textLength, p, n, value, length, status);
  }
  // A character takes at least one unit, so a start further out than the text has units cannot
  // exist and the walk is spared: p = 5 with 2-byte units needs 10 bytes, and a text of 8 gives an
  // empty piece.
  if ((p < 0 ? -p : p) * unitSize_ <= textLength) {
    locate(text, textLength, encoding_, unitSize_, native_, p, n, &offset, &count);
  }
  if (textStatus == kValueNull) {
    // A null text gives a null piece of the length asked for, filled with the pad text.
    const std::int32_t size = hasLength_ ? static_cast<std::int32_t>(n * unitSize_) : count;
    if (size > scratchSize) {
      delete[] scratch;
      scratch = new unsigned char[static_cast<size_t>(size)];
      scratchSize = size;
    }
    fillWithSpace(size);
    *value = scratch;
    *length = size;
    return 0;
  }
  *value = text + offset;
  *length = count;
  return 0;
}
