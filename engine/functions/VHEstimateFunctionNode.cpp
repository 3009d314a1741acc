// Round and Truncate; see VHEstimateFunctionNode.h.
#include "engine/functions/VHEstimateFunctionNode.h"

#include <cmath>
#include <cstring>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/ValueHandling/vhConvertDoubleFloatToEn.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmaxlen.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhdigitstr.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhopcls.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhnumtxt.h"
#include "engine/language/vhscan.h"

namespace {

// Shortens a number to p decimal places and gives the result as text, by one of two routes that
// getArgumentFormat picks from the argument's type. In mode 16 evaluate parses the text into
// digits_ and shortenDigits works on the digits; in mode 11 it reads a double and shortenDouble
// works on the written text. Both routes write into output_, which evaluate hands out directly, so
// a result lasts only until the next evaluation. The derived class's rounds() chooses between
// rounding and cutting. getArgumentFormat must run before evaluate, since in mode 11 nothing later
// allocates the buffers.
constexpr int kMsgOverflow = 2240;        // RNDEOVFL
constexpr int kMsgPrecision = 2241;       // PRCOTRNG
constexpr int kMsgSpecialValue = 2720;    // SVCONV
constexpr double kLowestPrecision = -65534;
constexpr double kHighestPrecision = 65533;
constexpr std::int32_t kVariableNumber = 32;
// The longest text of a double: 309 integer and 1074 fraction digits, sign, separator, NUL.
constexpr std::int32_t kDoubleText = 1400;
constexpr double kTwoTo63 = 9223372036854775808.0;

// The separator may be longer than one byte, so callers have to use the length given back. The
// pointer belongs to the conventions or is a literal; it is not to be freed.
const char* separatorOf(const LocaleConventions* conventions, std::int32_t* length) {
  if (conventions != nullptr && conventions->decimalPoint != nullptr &&
      conventions->decimalPointLength > 0) {
    *length = conventions->decimalPointLength;
    return conventions->decimalPoint;
  }
  *length = 1;
  return ".";
}

}  // namespace

VHEstimateFunctionNode::VHEstimateFunctionNode() = default;

VHEstimateFunctionNode::VHEstimateFunctionNode(const VHEstimateFunctionNode& source)
    : VHFunctionNode(source),
      mode_(source.mode_),
      hasPrecision_(source.hasPrecision_),
      conventions_(source.conventions_) {
  // The copy gets buffers of its own, since each node deletes its own pair. Their contents are not
  // copied; evaluate fills them afresh.
  if (source.outputSize_ > 0) reserve(source.outputSize_);
}

VHEstimateFunctionNode::~VHEstimateFunctionNode() {
  delete[] output_;
  delete[] digits_;
}

void VHEstimateFunctionNode::reserve(std::int32_t textLength) {
  // Room for the text, a carry digit, the sign, a leading "0", the separator and a NUL.
  const std::int32_t size = textLength + 16;
  // The buffers only grow: a text length of 32 allocates 48 bytes, and a later request for 20
  // needs 36 and changes nothing.
  if (size <= outputSize_) return;
  // The old contents are dropped, not moved, so this must come before anything is written that is
  // still needed.
  delete[] output_;
  delete[] digits_;
  output_ = new char[static_cast<size_t>(size)];
  digits_ = new unsigned char[static_cast<size_t>(size)];
  outputSize_ = size;
}

void VHEstimateFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                             std::int32_t* variable, void** format) {
  *type = 16;
  *length = 0;
  *variable = 1;
  *format = nullptr;
}

bool VHEstimateFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  *cls = kTypeClassNumeric;
  return true;
}

int VHEstimateFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                           std::int32_t* length) {
  *text = getNumberKindName(false);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

bool VHEstimateFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                           const TextPosition* at) {
  if (n != 2) return true;
  // Being called for argument 2 is what shows that a precision was given. One that is not constant
  // passes here and is tested per record in evaluate.
  hasPrecision_ = true;
  double precision = 0;
  if (getNumericConstantArgument(argument, &precision) &&
      (precision < kLowestPrecision || precision > kHighestPrecision)) {
    TokenLocation where{};
    vhperr(kMsgPrecision, 32, messageLocation(at, &where), 0);
    argument->valid = 0;
    return false;
  }
  return true;
}

void VHEstimateFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                               std::int32_t* type, std::int32_t* length,
                                               std::int32_t* fixed, void** format) {
  *format = nullptr;
  // The precision is asked for as an 8-byte double whatever its own type, so fractions and large
  // values reach the range test intact.
  if (n == 2) {
    *type = 11;
    *length = 8;
    *fixed = 1;
    return;
  }
  conventions_ = vhlocale_conventions();
  const auto argumentType = static_cast<std::int32_t>(argument->dataType);
  if (vhopcls(argumentType) == kClassFloat) {
    mode_ = 11;
    *type = 11;
    *length = 8;
    *fixed = 1;
    // Sized once for the longest possible double, because evaluate never grows the buffers in this
    // mode.
    reserve(kDoubleText);
    return;
  }
  mode_ = 16;
  *type = 16;
  if (argument->fixedLength != 0 && argument->length > 0) {
    *length = vhenlen(argumentType, static_cast<std::int32_t>(argument->length));
    *fixed = 1;
    reserve(*length);
  } else {
    *length = 0;
    *fixed = 0;
    reserve(kVariableNumber);
  }
}

// In digits_, byte 0 holds the sign, bytes 1 and 2 the number of integer digits (high byte first),
// and the digits follow from byte 3. So 123.45 has length 8, 3 integer digits and 2 fraction
// digits. A length of 3 means zero.
std::int32_t VHEstimateFunctionNode::shortenDigits(std::int32_t p, RecordInstance* record) {
  std::int32_t length = digitsLength_;
  const std::int32_t integers = digits_[1] << 8 | digits_[2];
  const std::int32_t fraction = length - 3 - integers;
  std::int32_t zeros = 0;
  if (length > 3 && p < 0) {
    // Too few integer digits to reach the place asked for: 49 at p = -3 is 0. With exactly -p
    // digits, Round must still look, since 700 at p = -3 gives 1000, while Truncate gives 0.
    if (integers < -p || (!rounds() && integers == -p)) {
      length = 3;
    } else {
      // Drops the whole fraction and -p integer digits. For 1234.5 cut at p = -2, k is 1 + 2 = 3,
      // which leaves "12"; two zeros are appended later to give 1200.
      const std::int32_t k = fraction - p;
      length = rounds() ? vh_round_digit_string(digits_, length, k) : length - k;
      // What is left are integer digits only (one more after a carry).
      digits_[1] = static_cast<unsigned char>((length - 3) >> 8 & 0xFF);
      digits_[2] = static_cast<unsigned char>((length - 3) & 0xFF);
      zeros = length > 3 ? -p : 0;
    }
  } else if (length > 3 && p < fraction) {
    const std::int32_t k = fraction - p;
    length = rounds() ? vh_round_digit_string(digits_, length, k) : length - k;
    // Read again because a carry can add an integer digit. Trailing zeros go only from the
    // fraction: 99.96 rounded to one place becomes 100.0 and then 100, not 1.
    const std::int32_t kept = digits_[1] << 8 | digits_[2];
    while (length > 3 + kept && digits_[length - 1] == '0') --length;
  }
  // Only Round can lengthen a number, by a carry. The zeros still to be appended count as digits,
  // and the 3 stands for the leading bytes.
  if (rounds() && length + zeros > vhgmaxln_type16() + 3) {
    reportWithRecord(record, kMsgOverflow, 0);
    length = digitsLength_;
    zeros = 0;
  }
  if (length == 3) digits_[0] = 1;  // no "-0"
  std::int32_t total = vh_format_digit_string(digits_, length, output_, conventions_);
  if (zeros > 0) {
    // The zeros replace integer digits that were dropped, so the room made by reserve covers them.
    std::memset(output_ + total, '0', static_cast<size_t>(zeros));
    total += zeros;
  }
  return total;
}

std::int32_t VHEstimateFunctionNode::shortenDouble(double number, std::int32_t p,
                                                   std::int32_t scale) {
  std::int32_t separatorLength = 1;
  const char* separator = separatorOf(conventions_, &separatorLength);
  // Round writes p places (no more than the number carries); Truncate writes the number's own
  // places and cuts them afterwards.
  std::int32_t n = rounds() ? p : (scale >= 0 ? scale : 15);
  // Keeps Round from inventing places: with scale 1 and p = 3, one place is written.
  if (rounds() && scale >= 0 && scale < n) n = scale;
  std::int32_t length = 0;
  // The first writer is used only for 0 to 308 places and magnitudes up to 2 to the 63rd; a
  // negative n or a larger number goes to the general one.
  if (n >= 0 && n <= 308 && std::fabs(number) <= kTwoTo63) {
    std::int32_t places = n;
    vhConvertDoubleFloatToEn(&places, 15, output_, separator, separatorLength, &length, number);
  } else {
    length = vh_double_to_edited_numeric(n, output_, outputSize_, separator, separatorLength,
                                         number);
  }
  if (!rounds() && p < n) {
    std::int32_t at = -1;
    // Finds the separator for the cut; at stays -1 when the text has none.
    for (std::int32_t i = 0; i + separatorLength <= length; ++i) {
      if (std::memcmp(output_ + i, separator, static_cast<size_t>(separatorLength)) == 0) {
        at = i;
        break;
      }
    }
    length = vh_cut_edited_numeric(output_, length, at, p, separatorLength);
    // Cutting can leave a sign with nothing but zero behind it, as for -0.04 at one place.
    if (length == 2 && output_[0] == '-' && output_[1] == '0') {
      output_[0] = '0';
      length = 1;
    }
  }
  return length;
}

// In mode 16 this writes digits_ as parsed, so it must not follow shortenDigits, which alters
// them. In mode 11 an unknown (negative) scale, or one above 323, is written with 323 places.
std::int32_t VHEstimateFunctionNode::unshortened(double number, std::int32_t scale) {
  if (mode_ == 16) return vh_format_digit_string(digits_, digitsLength_, output_, conventions_);
  std::int32_t separatorLength = 1;
  const char* separator = separatorOf(conventions_, &separatorLength);
  return vh_double_to_edited_numeric(scale >= 0 && scale < 323 ? scale : 323, output_, outputSize_,
                                     separator, separatorLength, number);
}

int VHEstimateFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                     const unsigned char** value, std::int32_t* bitOffset,
                                     std::int32_t* length, ValueResultFormat* format,
                                     std::int32_t* status) {
  const unsigned char* bytes = nullptr;
  std::int32_t byteLength = 0;
  readArgument(1, record, state, &bytes, &byteLength, format, status);
  // Taken before the format is reset on the next line, which would lose it.
  const std::int32_t scale = format->scale;
  *format = vh_empty_result_format();
  *bitOffset = 0;
  *length = 0;
  double number = 0;
  if (*status == 0) {
    if (mode_ == 16) {
      // Sized for the text at hand (never per record once the longest has been seen); a longer
      // text than any before moves the buffers, so the result is pointed at only afterwards.
      reserve(byteLength);
      std::int32_t textScale = 0;
      if (vh_parse_number_text(reinterpret_cast<const char*>(bytes), byteLength, digits_,
                               &textScale, conventions_, &digitsLength_, 0, 0) != '*') {
        *status = kValueConversionFailed;
      }
    } else {
      // Copied bytewise because the value need not be aligned for a double.
      std::memcpy(&number, bytes, sizeof number);
      if (!std::isfinite(number)) {
        *status = kValueConversionFailed;
        std::int32_t argument = 1;
        reportWithRecord(record, kMsgSpecialValue, 2, kInsertText, name,
                         static_cast<int>(std::strlen(name)), kInsertInteger, &argument, 4);
      }
    }
  }
  *value = reinterpret_cast<const unsigned char*>(output_);
  if (*status != 0) {
    // An invalid number gives "0"; a null one an empty result.
    if (*status != kValueNull) {
      output_[0] = '0';
      *length = 1;
    }
    return 0;
  }
  // Without a second argument p stays 0, so Round of 2.5 gives 3 and Truncate gives 2.
  std::int32_t p = 0;
  if (hasPrecision_) {
    double precision = 0;
    const std::int32_t precisionStatus = readDoubleArgument(2, record, state, &precision);
    // A null precision makes the result null and empty, while any other failure below keeps its
    // status but still gives the number unshortened.
    if (precisionStatus == kValueNull) {
      *status = kValueNull;
      return 0;
    }
    if (precisionStatus != 0) {
      *status = precisionStatus;
      *length = unshortened(number, scale);
      return 0;
    }
    // Written as a negated range test so that NaN fails it too; converting NaN to an integer would
    // be undefined.
    if (!(precision >= kLowestPrecision && precision <= kHighestPrecision)) {
      reportWithRecord(record, kMsgPrecision, 0);
      *status = kValueConversionFailed;
      *length = unshortened(number, scale);
      return 0;
    }
    // Fractions are dropped toward zero: 2.9 gives 2 and -1.5 gives -1.
    p = static_cast<std::int32_t>(std::trunc(precision));
  }
  *length = mode_ == 16 ? shortenDigits(p, record) : shortenDouble(number, p, scale);
  return 0;
}
