// RegularExpression over PCRE2: compiled with DOTALL and DOLLAR_ENDONLY (and UTF on request),
// matched from offset 0 with a match-data block per thread so matching keeps no shared state.
#include "common/Generic/Utilities/RegularExpression.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "common/Generic/Utilities/StringHelper.h"

namespace {

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// One single-pair match block per thread; a pattern with more groups still reports a match
// (PCRE2 returns 0 when the vector is too small), and only the fact of a match is used.
pcre2_match_data* threadMatchData() {
  thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create(1, nullptr));
  return data.get();
}

}  // namespace

RegularExpression::RegularExpression(const std::string& pattern, int utf8)
    : pattern_(pattern), utf8_(utf8) {}

RegularExpression::~RegularExpression() { pcre2_code_free(static_cast<pcre2_code*>(compiled_)); }

bool RegularExpression::compile() {
  if (compiled_ != nullptr) return true;
  if (failed_) return false;
  const std::string pattern = utf8_ != 0 ? StringHelper::convertLocaleToUtf8(pattern_) : pattern_;
  uint32_t options = PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY;
  if (utf8_ != 0) options |= PCRE2_UTF;
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  compiled_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                            &errorCode, &errorOffset, nullptr);
  if (compiled_ == nullptr) {
    PCRE2_UCHAR reason[256];
    pcre2_get_error_message(errorCode, reason, sizeof reason);
    errorText_ = reinterpret_cast<const char*>(reason);
    errorReason_ = errorText_;
    errorOffset_ = errorOffset;
    errorText_ += " at offset " + std::to_string(errorOffset);
    failed_ = true;
    return false;
  }
  return true;
}

int RegularExpression::getCaptureCount() {
  if (!compile()) return 0;
  uint32_t count = 0;
  pcre2_pattern_info(static_cast<const pcre2_code*>(compiled_), PCRE2_INFO_CAPTURECOUNT, &count);
  return static_cast<int>(count);
}

RegularExpression::Result RegularExpression::matches(const char* text, size_t length) {
  if (!compile()) return Result::InvalidPattern;
  if (text == nullptr) text = "";
  std::string converted;
  if (utf8_ != 0) {
    converted = StringHelper::convertLocaleToUtf8(std::string(text, length));
    text = converted.data();
    length = converted.size();
  }
  const int rc = pcre2_match(static_cast<const pcre2_code*>(compiled_),
                             reinterpret_cast<PCRE2_SPTR>(text), length, 0, 0, threadMatchData(), nullptr);
  return rc >= 0 ? Result::Match : Result::NoMatch;
}

#undef PCRE2_CODE_UNIT_WIDTH
