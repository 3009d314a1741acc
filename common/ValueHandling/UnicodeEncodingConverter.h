// Converts between two Unicode forms (UTF-8, UTF-16, UTF-32) in the machine's byte order.
#pragma once

#include <type_traits>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/UtfConversions.h"
#include "common/ValueHandling/UTF16CharBasedEncodingInfo.h"
#include "common/ValueHandling/UTF32CharBasedEncodingInfo.h"
#include "common/ValueHandling/UTF8CharBasedEncodingInfo.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// Converts a buffer from one Unicode form to another, with the pair fixed at compile time by A and
// B. The converter class at the end passes this struct to ValueFormatConverterWithImp, which
// supplies the rest of the converter. The constexpr flags describe the pair, and UTF-32 is the
// case left when neither flag of a side is set. A and B must therefore differ, because the last
// branch for each source form takes the remaining target for granted.
template <class A, class B>
struct UnicodeEncodingConversionImp {
  static constexpr bool kFrom8 = std::is_same_v<A, UTF8CharBasedEncodingInfo>;
  static constexpr bool kFrom16 = std::is_same_v<A, UTF16CharBasedEncodingInfo>;
  static constexpr bool kTo8 = std::is_same_v<B, UTF8CharBasedEncodingInfo>;
  static constexpr bool kTo16 = std::is_same_v<B, UTF16CharBasedEncodingInfo>;

  // Gives an upper bound in bytes, not the exact length. From UTF-8 to UTF-16, 10 bytes of ASCII
  // become 20; a 2-byte UTF-16 unit needs at most 3 bytes of UTF-8, so doubling covers it; 4 bytes
  // of UTF-32 never need more than 4. A UTF-32 target has no bound here and reports an internal
  // error.
  static bool getOutputLength(std::uint32_t in, std::uint32_t& out) {
    if constexpr (!kTo8 && !kTo16) {
      reportInternalError("UnicodeEncodingConv", kFrom8 ? 166 : 266);
    } else {
      out = kFrom8 || kFrom16 ? 2 * in : in;
      return true;
    }
  }
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo*) {
    int answer;
    if constexpr (kFrom8 && kTo16) {
      answer = convert_utf8_to_utf16(source, sourceLength, target, &targetLength);
    } else if constexpr (kFrom8) {
      answer = convert_utf8_to_utf32(source, sourceLength, target, &targetLength);
    } else if constexpr (kFrom16 && kTo8) {
      answer = convert_utf16_to_utf8(source, sourceLength, target, &targetLength);
    } else if constexpr (kFrom16) {
      answer = convert_utf16_to_utf32(source, sourceLength, target, &targetLength);
    } else if constexpr (kTo8) {
      answer = convert_utf32_to_utf8(source, sourceLength, target, &targetLength);
    } else {
      answer = convert_utf32_to_utf16(source, sourceLength, target, &targetLength);
    }
    if (answer == 0) return ConversionOk;
    if (answer == 258) return ConversionOverflow;
    return ConversionInvalid;
  }
};

template <class A, class B>
class UnicodeEncodingConverter : public ValueFormatConverterWithImp<UnicodeEncodingConversionImp<A, B>> {};
