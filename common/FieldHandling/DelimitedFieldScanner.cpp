// The per-file finder of the fields of delimited records; see DelimitedFieldScanner.h.
#include "common/FieldHandling/DelimitedFieldScanner.h"

#include <cstddef>
#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"

namespace {

// Finds the separators of a delimited record and stores their offsets from the record's start.
// Defining the scanner picks a search by separator kind and character width: a single-byte search,
// a skip-table search or the general finder. Adding enclosing characters replaces that choice with
// a search that first passes the enclosure of each field. setFieldCapacity sizes the arrays that
// scan fills, and scan stops at that many separators. The functions at the end create, copy and
// release scanners through an ObjectCollector.
constexpr const char* kDelimitedFieldScannerSource = "common/FieldHandling DelimitedFieldScanner";
constexpr int32_t kLargestCapacity = 65535;

}  // namespace

DelimitedFieldScanner::DelimitedFieldScanner(const DelimitedFieldScanner& other)
    : defined_(other.defined_),
      kind_(other.kind_),
      separator_(other.separator_),
      width_(other.width_),
      blank_(other.blank_),
      tab_(other.tab_),
      pairs_(other.pairs_),
      method_(other.method_),
      finder_(other.finder_),
      finderMade_(other.finderMade_),
      enclosed_(other.enclosed_) {
  // Only a scanner that went through define or defineWithoutSeparators can be copied.
  if (!other.finderMade_) reportInternalError(kDelimitedFieldScannerSource, 89);
  std::memcpy(skip_, other.skip_, sizeof skip_);
  // The copy gets the same capacity but empty results; offsets and analyses of an earlier scan are
  // not taken over.
  setFieldCapacity(other.capacity_);
}

// Chooses 0 for one byte (memchr), 1 for a longer separator of one-byte characters (skip table)
// and 2 for the general finder. Wider characters take 2, since a plain byte search could match
// across two neighbouring characters. Method 3 is not chosen here; addEnclosingCharacters sets it.
int32_t DelimitedFieldScanner::searchMethodFor(int32_t kind, int32_t width, uint32_t length) {
  switch (kind) {
    case 1:
      if (width != 1) return 2;
      return length > 1 ? 1 : 0;
    case 0:
      return 2;
    default:
      reportInternalError(kDelimitedFieldScannerSource, 219);
  }
}

void DelimitedFieldScanner::buildSkipTable(const char* separator, uint32_t length, int32_t width,
                                           uint32_t table[256]) {
  if (width != 1 || length < 2 || separator == nullptr)
    reportInternalError(kDelimitedFieldScannerSource, 279);
  for (uint32_t i = 0; i < 256; ++i) table[i] = length;
  // Later positions win: the shift is the distance from the byte's last place to the end.
  for (uint32_t j = 0; j + 1 < length; ++j) {
    table[static_cast<unsigned char>(separator[j])] = length - 1 - j;
  }
}

void DelimitedFieldScanner::defineWithoutSeparators() {
  defined_ = false;
  kind_ = 2;
  separator_.clear();
  // Width 0 marks a scanner without separators, which makes addEnclosingCharacters refuse it.
  width_ = 0;
  method_ = 2;
  finder_ = FieldSeparatorScanner();
  // Set although there is no separator, because the copy constructor demands it.
  finderMade_ = true;
}

void DelimitedFieldScanner::define(int32_t kind, EncodingEnum encoding, const char* separator,
                                   uint32_t length, const char* blanks, int32_t blankCount) {
  // Once enclosing pairs exist the definition is fixed: enclosed_ was set up with the separator,
  // blanks and width of that time and would no longer match new ones.
  if (!pairs_.empty()) reportInternalError(kDelimitedFieldScannerSource, 183);
  const int32_t width = CharacterEncodingHelper::getCodeUnitSize(encoding);
  if (kind == 0 && width <= 0) reportInternalError(kDelimitedFieldScannerSource, 179);
  if (width <= 0) reportInternalError(kDelimitedFieldScannerSource, 149);
  // The blank characters come as a pair (blank, tab), or not at all for the defaults.
  if (blanks != nullptr ? blankCount != 2 : blankCount != 0)
    reportInternalError(kDelimitedFieldScannerSource, 305);
  if (blanks != nullptr) {
    // Blank and tab lie one after the other, each width bytes long; they are copied, so the
    // caller's bytes need not stay.
    blank_.assign(blanks, static_cast<size_t>(width));
    tab_.assign(blanks + width, static_cast<size_t>(width));
  }
  switch (kind) {
    case 1:
      if (length == 0 || separator == nullptr)
        reportInternalError(kDelimitedFieldScannerSource, 148);
      separator_.assign(separator, length);
      break;
    case 0:
      // Fields are separated by runs of blanks: the separator is the first blank character.
      separator_ = blank_.empty() ? std::string(static_cast<size_t>(width), ' ') : blank_;
      break;
    default:
      break;  // the separator scanner refuses the kind
  }
  defined_ = true;
  kind_ = kind;
  width_ = width;
  const std::string blankPair[2] = {
      blank_.empty() ? std::string(static_cast<size_t>(width), ' ') : blank_,
      tab_.empty() ? std::string(static_cast<size_t>(width), '\t') : tab_};
  finder_ = FieldSeparatorScanner(kind, encoding, separator_.data(),
                                  static_cast<uint32_t>(separator_.size()), blankPair);
  finderMade_ = true;
  method_ = searchMethodFor(kind, width, static_cast<uint32_t>(separator_.size()));
  // Only method 1 searches with skip_, so the table is left as it was for the others.
  if (method_ == 1) {
    buildSkipTable(separator_.data(), static_cast<uint32_t>(separator_.size()), width, skip_);
  }
}

void DelimitedFieldScanner::addEnclosingCharacters(const char* opening, const char* closing) {
  if (width_ <= 0)
    reportInternalError(kDelimitedFieldScannerSource, 253);  // no separators: nothing to enclose
  // The first pair creates the enclosure scanner from the current separator and blanks, and
  // switches scan to method 3 whatever define had chosen. Later pairs are added to the same
  // scanner.
  if (enclosed_.get() == nullptr) {
    const std::string blanks[2] = {blank_.empty() ? std::string(static_cast<size_t>(width_), ' ')
                                                  : blank_,
                                   tab_.empty() ? std::string(static_cast<size_t>(width_), '\t')
                                                : tab_};
    enclosed_.make(width_).setBlanks(separator_, blanks, width_);
    method_ = 3;
  }
  enclosed_.get()->addPair(opening, closing, width_);
  const auto w = static_cast<size_t>(width_);
  std::string open(opening, w);
  std::string close(closing, w);
  // pairs_ holds each opening once: adding ( with ) and then ( with ] leaves a single pair, ( with
  // ], in this list.
  for (auto& pair : pairs_) {
    if (pair.first == open) {
      pair.second = close;
      return;
    }
  }
  pairs_.emplace_back(std::move(open), std::move(close));
}

void DelimitedFieldScanner::setFieldCapacity(int32_t n) {
  if (n > kLargestCapacity) reportInternalError(kDelimitedFieldScannerSource, 150);
  // A negative n counts as 0, with which scan returns at once. Each call also discards the results
  // of earlier scans.
  offsets_.assign(static_cast<size_t>(n > 0 ? n : 0), 0);
  analyses_.assign(static_cast<size_t>(n > 0 ? n : 0), EnclosureAnalysis{});
  capacity_ = n > 0 ? n : 0;
  count_ = 0;
}

void DelimitedFieldScanner::scan(const char* start, const char* end) {
  count_ = 0;
  if (capacity_ <= 0) return;
  const char* p = start;
  const size_t length = separator_.size();
  switch (method_) {
    case 0:
      while (count_ < capacity_ && p < end) {
        const void* hit = std::memchr(p, separator_[0], static_cast<size_t>(end - p));
        if (hit == nullptr) break;
        const auto* at = static_cast<const char*>(hit);
        // Offsets count from start and not from p: "ab,c" split at commas gives 2. The last field
        // has no separator behind it and so adds no offset.
        offsets_[static_cast<size_t>(count_++)] = static_cast<uint32_t>(at - start);
        p = at + length;
      }
      break;
    case 1: {
      const auto n = static_cast<std::ptrdiff_t>(length);
      const auto total = end - start;
      const auto last = static_cast<unsigned char>(separator_[length - 1]);
      // b is the place where the separator's last byte would lie. For "ab" in "xxab", b starts at
      // 1, where x shifts it by 2 to 3; there b matches, the byte before it is compared, and
      // offset 2 is stored.
      std::ptrdiff_t b = n - 1;
      while (b < total) {
        const auto byte = static_cast<unsigned char>(start[b]);
        if (byte == last && std::memcmp(start + b - (n - 1), separator_.data(), length - 1) == 0) {
          offsets_[static_cast<size_t>(count_++)] = static_cast<uint32_t>(b - (n - 1));
          // The loop condition tests only the range, so the capacity is checked here. The first
          // store fits because capacity_ is above 0.
          if (count_ >= capacity_) break;
          b += n;
        } else {
          // This also covers a matching last byte whose preceding bytes differ. Each shift is at
          // least 1 and no longer than the distance to the next possible match, so the scan
          // advances without passing over a separator.
          b += skip_[byte];
        }
      }
      break;
    }
    case 2:
      while (count_ < capacity_) {
        const char* at = finder_.findSeparator(p, end);
        // An answer at or past the end means that no separator is left.
        if (at >= end) break;
        offsets_[static_cast<size_t>(count_++)] = static_cast<uint32_t>(at - start);
        p = at + length;
      }
      break;
    case 3: {
      // One separator byte: the separator usually follows the closing character at once.
      const bool oneByte = finder_.mode() == 0;
      const char separatorByte = oneByte ? separator_[0] : '\0';
      const EnclosedFieldScanner* enclosed = enclosed_.get();
      analyses_[0] = EnclosureAnalysis{};
      while (count_ < capacity_) {
        // Entry count_ describes the field that the separator at offsets_[count_] ends. The last
        // field is analysed too if there is room, so one more analysis than offsets can be filled.
        EnclosureAnalysis& a = analyses_[static_cast<size_t>(count_)];
        const char* at;
        if (width_ == 1 && oneByte) {
          // For one-byte characters with a one-byte separator, a single call analyses the field
          // and gives the separator's place; the other cases do this in two steps.
          at = enclosed->analyseNarrowFieldToSeparator(p, end, separatorByte, start, &a);
        } else {
          if (width_ == 1) {
            enclosed->analyseNarrowField(p, end, &a);
          } else {
            enclosed->analyseField(p, end, &a);
          }
          // The closing character is not a separator: the search starts at it.
          const char* from = a.enclosed != 0 ? p + a.closingOffset : p;
          // The closing offset may lead past the record's end, and the searches need a start that
          // is not behind their end.
          if (from > end) from = end;
          at = oneByte ? findByteInField(from, end, separatorByte, start)
                       : finder_.findSeparator(from, end);
        }
        if (at >= end) break;
        offsets_[static_cast<size_t>(count_++)] = static_cast<uint32_t>(at - start);
        p = at + length;
      }
      break;
    }
    default:
      reportInternalError(kDelimitedFieldScannerSource, 563);
  }
}

bool DelimitedFieldScanner::getDefinition(int32_t* kind, const char** separator,
                                          uint32_t* length, const char** blank, const char** tab,
                                          int32_t* width) const {
  // After a false answer the outputs are untouched. Otherwise the pointers lead into the scanner's
  // own strings and hold only until it is redefined or destroyed.
  if (!defined_) return false;
  *kind = kind_;
  *separator = separator_.data();
  *length = static_cast<uint32_t>(separator_.size());
  *blank = blank_.data();
  *tab = tab_.data();
  *width = width_;
  return true;
}

bool DelimitedFieldScanner::getEnclosingDefinition(
    int32_t* listForm, int32_t* width,
    const std::vector<std::pair<std::string, std::string>>** pairs) const {
  const EnclosedFieldScanner* enclosed = enclosed_.get();
  // Without enclosing characters the outputs are left alone; otherwise pairs points at the
  // scanner's own list, which the caller must not free.
  if (enclosed == nullptr) return false;
  *listForm = enclosed->listForm();
  *width = enclosed->width();
  *pairs = &pairs_;
  return true;
}

DelimitedFieldScanner* newDelimitedFieldScanner(int32_t kind, EncodingEnum encoding,
                                                const char* separator, uint32_t length,
                                                const char* blanks, int32_t blankCount,
                                                ObjectCollector* collector) {
  auto* scanner = new DelimitedFieldScanner();
  // The collector gets the scanner before define runs, so it is already registered when a bad
  // definition is reported.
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
  if (scanner == nullptr) reportInternalError(kDelimitedFieldScannerSource, 775);
  auto* copy = new DelimitedFieldScanner(*scanner);
  collector->add(copy);
  return copy;
}

void releaseDelimitedFieldScanner(DelimitedFieldScanner* scanner, ObjectCollector* collector) {
  // Null is accepted and ignored. Scanners made by the functions above were given to a collector,
  // so they are released through it and not with a plain delete.
  if (scanner != nullptr) collector->destroy(scanner);
}

void addScannerEnclosingCharacters(DelimitedFieldScanner* scanner, const char* opening,
                                   const char* closing) {
  // Unlike the copy and release functions, this one does not test for null, so it needs an
  // existing scanner, and one that has separators.
  scanner->addEnclosingCharacters(opening, closing);
}

void setScannerFieldCapacity(DelimitedFieldScanner* scanner, int32_t n) {
  // The scanner must not be null here either; results still needed from an earlier scan have to be
  // read before this call.
  scanner->setFieldCapacity(n);
}
