// Numbers and money through the client's conversion; client date texts normalised.
#include "common/DatabaseIo/Sybase/SybaseConverters.h"

#include <cstring>

#include "common/DatabaseIo/Sybase/SybaseColumnFormat.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseDriver.h"

namespace {
// The lowest status a failed client conversion answers; convertThroughClient lets only a higher
// status of the inner converter replace it.
constexpr ConversionStatus kConversionFailed = 258;

// The constructors set only some of the fields, so the rest must start as zero and not as leftover
// memory.
void clearFormat(SybaseDataFormat& format) { std::memset(&format, 0, sizeof format); }

// The client's conversion of the value's text into the target; after a failure the CS-Library
// messages are cleared and clearCount bytes from clearFrom zeroed.
ConversionStatus convertThroughClient(ValueFormatConverter* inner, bool plainTexts,
                                      const void* source, uint32_t sourceLength, char* text,
                                      uint32_t textSize, SybaseDataFormat& sourceFormat,
                                      SybaseDataFormat& targetFormat, void* context,
                                      SybaseServiceWrapper* wrapper,
                                      SybaseDiagnostics& diagnostics, void* target,
                                      size_t clearFrom, size_t clearCount);

// Whether the text is blanks, then a plain number the client reads as it is: an optional "-",
// digits, and optionally "." and more digits; start and count then locate the number.
bool isPlainNumber(const char* text, uint32_t length, const char*& start, uint32_t& count) {
  // One pass with i as the read position. "  -12.50" gives a start at the "-" and a count of 6. On
  // false, start and count stay as the caller set them.
  uint32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  const uint32_t first = i;
  if (i < length && text[i] == '-') ++i;
  const uint32_t integers = i;
  while (i < length && text[i] >= '0' && text[i] <= '9') ++i;
  // No digit was read: an empty text, blanks alone, "-" and ".5" all end here.
  if (i == integers) return false;
  if (i < length && text[i] == '.') {
    // Remembers the place behind the ".", so that the comparison below notices "1." with no digit
    // after it.
    const uint32_t fraction = ++i;
    while (i < length && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == fraction) return false;
  }
  // Anything left over makes the text not plain, also a trailing blank or an exponent: "7 " and
  // "1E5" are refused.
  if (i != length) return false;
  start = text + first;
  count = length - first;
  return true;
}

// Runs the inner converter into the text buffer; the text is the source without one, or when
// plain texts pass and the source is one.
ConversionStatus toText(ValueFormatConverter* inner, bool plainTexts, const void* source,
                        uint32_t sourceLength, char* text, uint32_t textSize,
                        const void*& converted, uint32_t& convertedLength) {
  const char* start = nullptr;
  uint32_t count = 0;
  // Tested before the inner converter is considered, so a plain text never costs an inner
  // conversion. The result points into the source, without the leading blanks, and holds only as
  // long as the source does.
  if (plainTexts &&
      isPlainNumber(static_cast<const char*>(source), sourceLength, start, count)) {
    converted = start;
    convertedLength = count;
    return 0;
  }
  // Without an inner converter the source goes on unchanged even if isPlainNumber refused it; the
  // client then decides whether it can be read.
  if (inner == nullptr) {
    converted = source;
    convertedLength = sourceLength;
    return 0;
  }
  // The inner converter takes lengths by reference. It gets a local copy, so the caller's source
  // length stays as it was, while written goes in as the buffer size and comes back as the length
  // of the text.
  uint32_t length = sourceLength;
  uint32_t written = textSize;
  // A failure status does not stop the work here: it is returned together with the text, and
  // convertThroughClient merges it with the client's result.
  const ConversionStatus status = inner->convert(source, length, text, written);
  converted = text;
  convertedLength = written;
  return status;
}
// Both numeric converters end here: toText picks or makes the text, the source format gets its
// length, and the client writes the target. The two statuses are then merged into one answer.
ConversionStatus convertThroughClient(ValueFormatConverter* inner, bool plainTexts,
                                      const void* source, uint32_t sourceLength, char* text,
                                      uint32_t textSize, SybaseDataFormat& sourceFormat,
                                      SybaseDataFormat& targetFormat, void* context,
                                      SybaseServiceWrapper* wrapper,
                                      SybaseDiagnostics& diagnostics, void* target,
                                      size_t clearFrom, size_t clearCount) {
  const void* converted = nullptr;
  uint32_t convertedLength = 0;
  const ConversionStatus kept = toText(inner, plainTexts, source, sourceLength, text, textSize,
                                       converted, convertedLength);
  // The text carries no terminator, so the client learns its length from the format. It differs
  // from value to value and must be set before each conversion.
  sourceFormat.maximumLength = static_cast<int32_t>(convertedLength);
  if (wrapper->convert(context, &sourceFormat, converted, &targetFormat, target, nullptr) ==
      sybase::kSucceed) {
    // A positive status of the inner converter survives the client's success; zero or a negative
    // one becomes 0.
    return kept > 0 ? kept : 0;
  }
  // Messages left behind would still be queued when a later value is converted with the same
  // context.
  diagnostics.clearCsLibraryMessages();
  std::memset(static_cast<unsigned char*>(target) + clearFrom, 0, clearCount);
  // The higher status wins: an inner status of 0 or 100 gives 258, one of 300 stays 300.
  return kept > kConversionFailed ? kept : kConversionFailed;
}
}  // namespace

// Takes only the context handle and the wrapper from the connection. Both are kept as plain
// pointers, so the converter must not be used after the connection has released its context.
EditedNumericToSybaseNumericConverter::EditedNumericToSybaseNumericConverter(
    ValueFormatConverter* inner, int32_t precision, int32_t scale,
    SybaseDatabaseConnection* connection)
    : EditedNumericToSybaseNumericConverter(inner, precision, scale,
                                            connection->getContext()->getContextHandle(),
                                            connection->getServiceWrapper()) {}

EditedNumericToSybaseNumericConverter::EditedNumericToSybaseNumericConverter(
    ValueFormatConverter* inner, int32_t precision, int32_t scale, void* context,
    SybaseServiceWrapper* wrapper)
    : inner_(inner),
      clearCount_(precision < 33 ? precision : 33),
      context_(context),
      wrapper_(wrapper),
      diagnostics_(nullptr, context, wrapper) {
  // The formats are filled once here and reused for each value; only the source length changes
  // later.
  std::memset(text_, 0, sizeof text_);
  clearFormat(sourceFormat_);
  sourceFormat_.dataType = sybase::kChar;
  clearFormat(targetFormat_);
  targetFormat_.dataType = sybase::kNumeric;
  targetFormat_.format = sybase::kUnused;
  // The client's NUMERIC is one byte of precision, one of scale and 33 bytes for the number, 35
  // together.
  targetFormat_.maximumLength = 35;
  targetFormat_.precision = precision;
  targetFormat_.scale = scale;
}

EditedNumericToSybaseNumericConverter::~EditedNumericToSybaseNumericConverter() { delete inner_; }

ConversionStatus EditedNumericToSybaseNumericConverter::convert(const void* source,
                                                                uint32_t& sourceLength,
                                                                void* target,
                                                                uint32_t& targetLength) {
  // Set before converting, so the caller sees 35 after a failure too.
  targetLength = 35;
  // Clearing starts at byte 2, behind precision and scale, and covers at most the 33 number bytes:
  // precision 10 clears 10 bytes, precision 38 clears 33.
  return convertThroughClient(inner_, plainTexts_, source, sourceLength, text_, textSize_,
                              sourceFormat_, targetFormat_, context_, wrapper_, diagnostics_,
                              target, 2, static_cast<size_t>(clearCount_));
}

EditedNumericToSybaseMoneyConverter::EditedNumericToSybaseMoneyConverter(
    bool small, ValueFormatConverter* inner, SybaseDatabaseConnection* connection)
    : EditedNumericToSybaseMoneyConverter(small, inner,
                                          connection->getContext()->getContextHandle(),
                                          connection->getServiceWrapper()) {}

EditedNumericToSybaseMoneyConverter::EditedNumericToSybaseMoneyConverter(
    bool small, ValueFormatConverter* inner, void* context, SybaseServiceWrapper* wrapper)
    : small_(small),
      inner_(inner),
      context_(context),
      wrapper_(wrapper),
      diagnostics_(nullptr, context, wrapper) {
  std::memset(text_, 0, sizeof text_);
  clearFormat(sourceFormat_);
  sourceFormat_.dataType = sybase::kChar;
  clearFormat(targetFormat_);
  // The type and the length of 4 or 8 must agree, as the client writes a value of that size into
  // the target.
  targetFormat_.dataType = small ? sybase::kSmallMoney : sybase::kMoney;
  targetFormat_.format = sybase::kUnused;
  targetFormat_.maximumLength = small ? 4 : 8;
}

EditedNumericToSybaseMoneyConverter::~EditedNumericToSybaseMoneyConverter() { delete inner_; }

ConversionStatus EditedNumericToSybaseMoneyConverter::convert(const void* source,
                                                              uint32_t& sourceLength,
                                                              void* target,
                                                              uint32_t& targetLength) {
  targetLength = small_ ? 4 : 8;
  // Money has no leading precision and scale bytes, so a failure zeroes the whole value from byte
  // 0.
  return convertThroughClient(inner_, plainTexts_, source, sourceLength, text_, textSize_,
                              sourceFormat_, targetFormat_, context_, wrapper_, diagnostics_,
                              target, 0, targetLength);
}

SybaseCharDateToVarnholtDateConverter::~SybaseCharDateToVarnholtDateConverter() { delete inner_; }

// Works in place on a copy. "Jan  1 1900  1:05PM" has 19 characters: the day and the hour get
// their zero, ":00.000" goes in at position 17 and "PM" moves behind it, which gives "Jan 01 1900
// 01:05:00.000PM" with 26.
void SybaseCharDateToVarnholtDateConverter::normalize(const char* text, uint32_t length,
                                                      std::vector<char>& out) {
  // Room for the ":00.000" a text without seconds gains.
  out.resize(static_cast<size_t>(length) + 7);
  std::memcpy(out.data(), text, length);
  char* t = out.data();
  uint32_t n = length;
  const char* end = t + n;
  char* blank = static_cast<char*>(std::memchr(t, ' ', n));
  // A one-digit day is padded with a second blank after the month; that blank becomes the zero.
  if (blank != nullptr && blank + 1 < end && blank[1] == ' ') blank[1] = '0';
  char* colon = static_cast<char*>(std::memchr(t, ':', n));
  if (colon != nullptr) {
    // The same for the hour: the character two before the first colon is a blank when the hour has
    // one digit.
    if (colon - t >= 2 && colon[-2] == ' ') colon[-2] = '0';
    char* last = colon;
    // Searches backwards for a colon behind the first one. If there is none, last still equals
    // colon and the text has no seconds.
    for (char* p = t + n - 1; p > colon; --p) {
      if (*p == ':') {
        last = p;
        break;
      }
    }
    if (last == colon) {
      // Hours and minutes only: seconds and milliseconds go in after the minutes.
      const size_t at = static_cast<size_t>(colon - t) + 3;
      // Needs two characters after the colon; a shorter text stays as it is.
      if (at <= n) {
        // The tail, such as "PM", must move before the seconds are written over its old place. The
        // ranges can overlap, hence memmove.
        std::memmove(t + at + 7, t + at, n - at);
        std::memcpy(t + at, ":00.000", 7);
        n += 7;
      }
    } else {
      *last = '.';
    }
  }
  // Gives back the spare room, as convert takes the size of the vector for the length of the text.
  out.resize(n);
}

ConversionStatus SybaseCharDateToVarnholtDateConverter::convert(const void* source,
                                                                uint32_t& sourceLength,
                                                                void* target,
                                                                uint32_t& targetLength) {
  // The source stays untouched. copy_ keeps its capacity between values, and the inner converter's
  // status and target length go straight to the caller.
  normalize(static_cast<const char*>(source), sourceLength, copy_);
  uint32_t length = static_cast<uint32_t>(copy_.size());
  return inner_->convert(copy_.data(), length, target, targetLength);
}
