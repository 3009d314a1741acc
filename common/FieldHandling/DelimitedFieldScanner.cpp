// The per-file finder of the fields of delimited records; see DelimitedFieldScanner.h.
#include "common/FieldHandling/DelimitedFieldScanner.h"

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"

namespace {

constexpr const char* kSource = "common/FieldHandling DelimitedFieldScanner";
constexpr int32_t kLargestCapacity = 65535;

}  // namespace

void DelimitedFieldScanner::defineWithoutSeparators() {
  defined_ = false;
  kind_ = 2;
  separator_.clear();
  width_ = 0;
}

void DelimitedFieldScanner::define(int32_t kind, EncodingEnum encoding, const char* separator,
                                   uint32_t length, const char* blanks, int32_t blankCount) {
  const int32_t width = CharacterEncodingHelper::getCodeUnitSize(encoding);
  if (width <= 0) reportInternalError(kSource, 149);
  if (blanks != nullptr && blankCount >= 2) {
    blank_.assign(blanks, static_cast<size_t>(width));
    tab_.assign(blanks + width, static_cast<size_t>(width));
  }
  switch (kind) {
    case 1:
      if (length == 0 || separator == nullptr) reportInternalError(kSource, 148);
      separator_.assign(separator, length);
      break;
    case 0:
      // Fields are separated by runs of blanks: the separator is the first blank character.
      separator_ = blank_.empty() ? std::string(static_cast<size_t>(width), ' ') : blank_;
      break;
    default:
      reportInternalError(kSource, 69);
  }
  defined_ = true;
  kind_ = kind;
  width_ = width;
}

void DelimitedFieldScanner::addEnclosingCharacters(const char* opening, const char* closing) {
  const auto w = static_cast<size_t>(width_ > 0 ? width_ : 1);
  std::string open(opening, w);
  std::string close(closing, w);
  for (auto& pair : pairs_) {
    if (pair.first == open) {
      pair.second = close;
      return;
    }
  }
  pairs_.emplace_back(std::move(open), std::move(close));
}

void DelimitedFieldScanner::setFieldCapacity(int32_t n) {
  if (n > kLargestCapacity) reportInternalError(kSource, 150);
  offsets_.assign(static_cast<size_t>(n > 0 ? n : 0), 0);
  capacity_ = n > 0 ? n : 0;
}

DelimitedFieldScanner* newDelimitedFieldScanner(int32_t kind, EncodingEnum encoding,
                                                const char* separator, uint32_t length,
                                                const char* blanks, int32_t blankCount,
                                                ObjectCollector* collector) {
  auto* scanner = new DelimitedFieldScanner();
  collector->add(scanner);
  scanner->define(kind, encoding, separator, length, blanks, blankCount);
  return scanner;
}

DelimitedFieldScanner* newDefaultDelimitedFieldScanner(ObjectCollector* collector) {
  auto* scanner = new DelimitedFieldScanner();
  collector->add(scanner);
  scanner->defineWithoutSeparators();
  return scanner;
}

DelimitedFieldScanner* copyDelimitedFieldScanner(const DelimitedFieldScanner* scanner,
                                                 ObjectCollector* collector) {
  if (scanner == nullptr) reportInternalError(kSource, 775);
  auto* copy = new DelimitedFieldScanner(*scanner);
  collector->add(copy);
  return copy;
}

void releaseDelimitedFieldScanner(DelimitedFieldScanner* scanner, ObjectCollector* collector) {
  if (scanner != nullptr) collector->destroy(scanner);
}

void addScannerEnclosingCharacters(DelimitedFieldScanner* scanner, const char* opening,
                                   const char* closing) {
  scanner->addEnclosingCharacters(opening, closing);
}

void setScannerFieldCapacity(DelimitedFieldScanner* scanner, int32_t n) {
  scanner->setFieldCapacity(n);
}
