// Table cases of conversions: source bytes and code, target code and length, the status and the
// target bytes expected. Every conversion runs with a quiet status through the routine that the
// routine choice gives for the pair.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "engine/conversions/vhcvfix.h"

struct ConversionCase {
  int32_t sourceCode;
  std::string source;
  int32_t targetCode, targetLength;
  int code;
  std::string expected;
};

struct ConversionOutcome {
  int code;
  std::string target;
};

// Converts source into a target filled with 'x' first, so that bytes left unwritten show.
inline ConversionOutcome convertQuietly(int32_t sourceCode, const std::string& source,
                                        int32_t targetCode, int32_t targetLength) {
  std::string target(static_cast<size_t>(targetLength), 'x');
  ConversionStatus status{0, -1, -1};
  ConversionRoutine routine = vhcvfix(sourceCode, static_cast<int32_t>(source.size()), targetCode,
                                      targetLength);
  EXPECT_NE(routine, nullptr) << sourceCode << " -> " << targetCode;
  if (routine == nullptr) return ConversionOutcome{-1, target};
  int code = routine(source.data(), static_cast<int32_t>(source.size()), target.data(),
                     targetLength, &status);
  return ConversionOutcome{code, target};
}

// Bytes as hexadecimal pairs, for readable failures.
inline std::string hexOf(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

template <size_t N>
void checkConversions(const ConversionCase (&cases)[N]) {
  for (const ConversionCase& c : cases) {
    ConversionOutcome result = convertQuietly(c.sourceCode, c.source, c.targetCode,
                                              c.targetLength);
    EXPECT_EQ(result.code, c.code) << c.sourceCode << " [" << hexOf(c.source) << "] -> "
                                   << c.targetCode << "/" << c.targetLength;
    EXPECT_EQ(hexOf(result.target), hexOf(c.expected))
        << c.sourceCode << " [" << c.source << "] -> " << c.targetCode << "/" << c.targetLength;
  }
}

// Little-endian bytes of an integer of length bytes.
inline std::string littleEndian(uint64_t value, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"

// The messages raised while body runs, each resumed by a handler as a record's error handling
// resumes a conversion; run inside a wrapped call.
inline std::vector<int>& raisedNumbers() {
  static std::vector<int> numbers;
  return numbers;
}

inline int recordAndResume(ErrorFrame*, int*) {
  MessageRecord* first = vhmsg_first_pending();
  raisedNumbers().push_back(first != nullptr ? first->number : -1);
  vhmsg_discard_pending();
  return kFrameResume;
}

template <class Body>
std::vector<int> raisedWhile(Body&& body) {
  raisedNumbers().clear();
  ErrorFrame frame{};
  vherrframe_guard(frame, recordAndResume, nullptr, body, [] {});
  return raisedNumbers();
}

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/vhlocale.h"

// Gives the process's numeric conventions another decimal point and thousands separator for the
// life of the object (tests of one thread only), so that texts with grouping can be tried
// whatever locale the tests run in.
class ScopedNumericConventions {
 public:
  ScopedNumericConventions(const char* point, const char* separator)
      : conventions_(const_cast<LocaleConventions*>(vhlocale_conventions())),
        saved_(*conventions_) {
    conventions_->decimalPoint = const_cast<char*>(point);
    conventions_->decimalPointLength = static_cast<int32_t>(std::char_traits<char>::length(point));
    conventions_->thousandsSeparator = const_cast<char*>(separator);
    conventions_->thousandsSeparatorLength =
        static_cast<int32_t>(std::char_traits<char>::length(separator));
  }
  ~ScopedNumericConventions() { *conventions_ = saved_; }
  ScopedNumericConventions(const ScopedNumericConventions&) = delete;
  ScopedNumericConventions& operator=(const ScopedNumericConventions&) = delete;

 private:
  LocaleConventions* conventions_;
  LocaleConventions saved_;
};
