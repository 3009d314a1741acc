// Column-number placeholders: parsed back only when rebuilding gives the same bytes, so
// "###ColumnNumber###012###" or a signed form never names column 12.
#include "common/Generic/Utilities/ColumnNumberPlaceholder.h"

#include <climits>

#include "common/Generic/Utilities/StringHelper.h"

namespace {
const char kHead[] = "###ColumnNumber###";
const size_t kHeadLength = sizeof kHead - 1;  // 18
const char kTail[] = "###";
const size_t kTailLength = sizeof kTail - 1;  // 3
}  // namespace

std::string make_column_number_placeholder(long number) {
  return kHead + StringHelper::toString(number) + kTail;
}

bool parse_column_number_placeholder(const std::string& text, long& number) {
  if (text.size() < kHeadLength + kTailLength + 1) return false;
  const std::string digits = text.substr(kHeadLength, text.size() - kHeadLength - kTailLength);
  long parsed = 0;
  if (!StringHelper::parseLong(digits, parsed, LONG_MIN, LONG_MAX)) return false;
  if (make_column_number_placeholder(parsed) != text) return false;
  number = parsed;
  return true;
}
