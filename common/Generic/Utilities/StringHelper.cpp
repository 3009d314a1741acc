// String functions of the shared code base. They keep no state; case folding and the encoding
// conversions follow the process locale.
#include "common/Generic/Utilities/StringHelper.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <memory>

#include "common/Generic/System/EncodingConvSystemObject.h"
#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/DateTime.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"

namespace StringHelper {

namespace {

// Converts, compares, splits and joins strings, mostly byte by byte. Functions taking a non-const
// string rewrite it in place, while the others build a new result or answer a question about their
// input. The case-insensitive comparisons of vectors and lists all rest on compareIgnoringCase, so
// they share one folding rule. The two encoding conversions share one helper and differ in
// direction and in how strictly they treat a failed start.
const char kUpperHexDigits[] = "0123456789ABCDEF";

// The value of a hexadecimal digit, or -1.
int hexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

template <typename Container>
std::string joinElements(const Container& elements, const std::string& separator) {
  std::string result;
  bool first = true;
  for (const auto& e : elements) {
    // A flag, not a test for an empty result, so that an empty first element still gets its
    // separator: "" and "a" joined by "," give ",a".
    if (!first) result += separator;
    result += e;
    first = false;
  }
  return result;
}

// Converts the whole text in one step between the process locale and UTF-8. The result is the
// text unchanged when no conversion is needed or it fails; when init yields a status other than
// 0 and 6 and strictInit is set, that is an internal error.
std::string convertBetweenLocaleAndUtf8(const std::string& text, EncodingEnum from, EncodingEnum to,
                                        bool strictInit) {
  std::unique_ptr<EncodingConvSystemObject> converter(EncodingConvSystemObject::create(from, to));
  const int status = converter->init();
  if (status != EncodingConvSystemObject::kInitReady) {
    if (strictInit && status != EncodingConvSystemObject::kInitLocaleIsUtf8)
      reportInternalError("StringHelper", __LINE__);
    return text;
  }
  // Sized for the largest expansion; the extra byte keeps the buffer non-empty for an empty text.
  // The converter takes 32-bit lengths, hence the limit that follows.
  const size_t capacity =
      text.size() * static_cast<size_t>(CharacterEncodingHelper::getMaximumExpansionFactor(from, to)) + 1;
  if (capacity > UINT32_MAX) return text;
  std::unique_ptr<char[]> output(new char[capacity]);
  uint32_t inputLength = static_cast<uint32_t>(text.size());
  uint32_t outputLength = static_cast<uint32_t>(capacity);
  if (converter->convert(text.data(), inputLength, output.get(), outputLength) !=
      EncodingConvSystemObject::kConvertDone)
    return text;
  return std::string(output.get(), outputLength);
}

}  // namespace

std::string toUpperCase(const std::string& text) {
  std::string result(text);
  // The cast matters because toupper is undefined for negative values other than EOF, which a
  // signed char above 127 would give.
  for (char& c : result) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return result;
}

int compareIgnoringCase(const std::string& a, const std::string& b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const int ua = toupper(static_cast<unsigned char>(a[i]));
    const int ub = toupper(static_cast<unsigned char>(b[i]));
    if (ua != ub) return ua - ub;
  }
  // With equal common parts the shorter string sorts first: "ab" against "ABC" gives -1. Clamping
  // keeps the sign right when the difference does not fit an int.
  const long difference = static_cast<long>(a.size()) - static_cast<long>(b.size());
  return difference < INT_MIN ? INT_MIN : difference > INT_MAX ? INT_MAX : static_cast<int>(difference);
}

// The first differing element decides, and the element count only after that: {"b"} sorts after
// {"a", "c"}.
int compareVectorsIgnoringCase(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const int r = compareIgnoringCase(a[i], b[i]);
    if (r != 0) return r;
  }
  if (a.size() < b.size()) return -1;
  return a.size() > b.size() ? 1 : 0;
}

std::string toString(long value) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%ld", value);
  return buffer;
}

std::string toString(uint64_t value) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(value));
  return buffer;
}

// Accepts a decimal number only when it reaches the end of the text. strtol skips leading white
// space, so " 12" passes and "12 " fails. On failure value is left untouched.
bool parseLong(const std::string& text, long& value, long minimum, long maximum) {
  if (text.empty()) return false;
  // errno must be cleared to detect overflow, and is put back so that the caller's value survives
  // the call.
  const int savedErrno = errno;
  errno = 0;
  char* end = nullptr;
  const long parsed = strtol(text.c_str(), &end, 10);
  const bool overflow = errno == ERANGE && (parsed == LONG_MIN || parsed == LONG_MAX);
  errno = savedErrno;
  if (end != text.c_str() + text.size() || end == text.c_str() || overflow) return false;
  if (parsed < minimum || parsed > maximum) return false;
  value = parsed;
  return true;
}

bool replaceAll(std::string& text, const std::string& pattern, const std::string& replacement) {
  // An empty pattern is found at any position, so the loop below would not end.
  if (pattern.empty()) reportInternalError("StringHelper", __LINE__);
  bool replaced = false;
  size_t position = 0;
  while ((position = text.find(pattern, position)) != std::string::npos) {
    text.replace(position, pattern.size(), replacement);
    // Continues after the inserted text, so a replacement containing the pattern is not replaced
    // again: "a" to "aa" turns "aba" into "aabaa".
    position += replacement.size();
    replaced = true;
  }
  return replaced;
}

void removeCharacters(std::string& text, const std::string& set) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (set.find(c) == std::string::npos) kept += c;
  }
  text.swap(kept);
}

std::string trim(const std::string& text, const std::string& set) {
  const size_t first = text.find_first_not_of(set);
  // A text made up wholly of characters from the set, or an empty one, ends here; past this point
  // last is a valid position.
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(set);
  return text.substr(first, last - first + 1);
}

std::string trimBlanks(const std::string& text) { return trim(text, " \t"); }

// The format is the caller's and must take six int values; order 1 passes month, day, year, any
// other value year, month, day, with the time following. Output beyond 127 characters is cut off.
std::string formatDateTime(const DateTime& dateTime, const char* format, int order) {
  if (!dateTime.hasYear() || !dateTime.hasMonth() || !dateTime.hasDay() || !dateTime.hasHour() ||
      !dateTime.hasMinute() || !dateTime.hasSecond())
    reportInternalError("StringHelper", __LINE__);
  const int year = dateTime.getYear(), month = dateTime.getMonth(), day = dateTime.getDay();
  const int hour = dateTime.getHour(), minute = dateTime.getMinute(), second = dateTime.getSecond();
  char buffer[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  if (order == 1)
    snprintf(buffer, sizeof buffer, format, month, day, year, hour, minute, second);
  else
    snprintf(buffer, sizeof buffer, format, year, month, day, hour, minute, second);
#pragma GCC diagnostic pop
  return buffer;
}

bool contains(const std::string& text, const std::vector<std::string>& elements) {
  for (const auto& e : elements) {
    if (e == text) return true;
  }
  return false;
}

bool containsIgnoringCase(const std::list<std::string>& elements, const std::string& text) {
  for (const auto& e : elements) {
    if (compareIgnoringCase(e, text) == 0) return true;
  }
  return false;
}

bool containsVectorIgnoringCase(const std::vector<std::vector<std::string>>& elements,
                                const std::vector<std::string>& vector) {
  for (const auto& e : elements) {
    if (compareVectorsIgnoringCase(e, vector) == 0) return true;
  }
  return false;
}

void toHexadecimal(std::string& text) {
  std::string digits;
  digits.reserve(text.size() * 2);
  for (unsigned char c : text) {
    digits += kUpperHexDigits[c >> 4];
    digits += kUpperHexDigits[c & 0xF];
  }
  text.swap(digits);
}

// Writes no terminator. The result counts two digits for each byte begun, even if capacity cut the
// last one: two bytes with capacity 3 write three digits and return 4.
size_t bytesToHexadecimal(const unsigned char* bytes, size_t count, char* out, size_t capacity) {
  size_t written = 0;
  size_t begun = 0;
  for (size_t i = 0; i < count && written < capacity; ++i) {
    ++begun;
    out[written++] = kUpperHexDigits[bytes[i] >> 4];
    if (written == capacity) break;
    out[written++] = kUpperHexDigits[bytes[i] & 0xF];
  }
  return 2 * begun;
}

// Returns the number of whole bytes, or -1 at a bad digit, with the bytes before it already
// written. Digits beyond what capacity can hold are not checked.
long hexadecimalToBytes(const char* digits, size_t count, unsigned char* out, size_t capacity) {
  long completed = 0;
  size_t i = 0;
  for (; i + 1 < count && static_cast<size_t>(completed) < capacity; i += 2) {
    const int high = hexDigitValue(static_cast<unsigned char>(digits[i]));
    const int low = hexDigitValue(static_cast<unsigned char>(digits[i + 1]));
    if (high < 0 || low < 0) return -1;
    out[completed++] = static_cast<unsigned char>(high << 4 | low);
  }
  // An odd last digit becomes the high half of a byte that is written but not counted: "ABC"
  // stores AB and C0 and returns 1.
  if (i + 1 == count && static_cast<size_t>(completed) < capacity) {
    const int high = hexDigitValue(static_cast<unsigned char>(digits[i]));
    if (high < 0) return -1;
    out[completed] = static_cast<unsigned char>(high << 4);
  }
  return completed;
}

// Runs of delimiters count as one and no token is empty: ",a,,b," gives "a" and "b".
std::list<std::string> tokenize(const std::string& text, const std::string& delimiters) {
  std::list<std::string> tokens;
  size_t start = text.find_first_not_of(delimiters);
  while (start != std::string::npos) {
    const size_t end = text.find_first_of(delimiters, start);
    tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = text.find_first_not_of(delimiters, end);
  }
  return tokens;
}

// Unlike tokenize, takes the separator as a whole and keeps empty pieces, except after a final
// separator: "a,,b," gives "a", "" and "b". An empty text gives no pieces.
std::list<std::string> split(const std::string& text, const std::string& separator) {
  if (separator.empty()) reportInternalError("StringHelper", __LINE__);
  std::list<std::string> pieces;
  size_t start = 0;
  while (start < text.size()) {
    const size_t found = text.find(separator, start);
    if (found == std::string::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  return pieces;
}

std::string join(const std::list<std::string>& elements, const std::string& separator) {
  return joinElements(elements, separator);
}

std::string join(const std::vector<std::string>& elements, const std::string& separator) {
  return joinElements(elements, separator);
}

std::string convertLocaleToUtf8(const std::string& text) {
  return convertBetweenLocaleAndUtf8(text, kEncodingLocal, kEncodingUtf8, false);
}

// Strict, unlike the other direction: an unexpected status from init is an internal error here,
// where convertLocaleToUtf8 returns the text unchanged.
std::string convertUtf8ToLocale(const std::string& text) {
  return convertBetweenLocaleAndUtf8(text, kEncodingUtf8, kEncodingLocal, true);
}

size_t countOccurrences(const std::string& text, char byte) {
  size_t n = 0;
  for (char c : text) n += c == byte;
  return n;
}

// The loop runs on after a hit, so the last matching entry in list order wins. The pointer refers
// into the caller's list and lasts only as long as that element; null means no entry matched.
const std::string* findContainedEntry(const std::string& text, const std::list<std::string>& elements) {
  const std::string* found = nullptr;
  for (const auto& e : elements) {
    if (text.find(e) != std::string::npos) found = &e;
  }
  return found;
}

std::string enclose(const std::string& text, const std::string& quote) {
  // The size test comes first so that the subtraction for the closing quote cannot wrap.
  if (text.size() >= quote.size() && text.compare(0, quote.size(), quote) == 0 &&
      text.compare(text.size() - quote.size(), quote.size(), quote) == 0)
    return text;
  return quote + text + quote;
}

}  // namespace StringHelper
