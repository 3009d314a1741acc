// The separator search of delimited records; see FieldSeparatorScanner.h.
#include "common/FieldHandling/FieldSeparatorScanner.h"

#include <cstddef>
#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
constexpr const char* kSeparatorSource = "common/FieldHandling FieldSeparatorScanner";
}  // namespace

// Mode 4 makes findSeparator answer the end at once, so locateFields writes no offsets and the
// whole record is one field; the width of 0 is never used as a step.
FieldSeparatorScanner::FieldSeparatorScanner() : kind_(2), mode_(4), width_(0) {
  std::memset(table_, 0, sizeof table_);
}

// Kind chooses the family of search, and the code unit width then chooses between the one-byte
// modes and the wider ones.
FieldSeparatorScanner::FieldSeparatorScanner(int32_t kind, EncodingEnum encoding,
                                             const char* separator, uint32_t length,
                                             const std::string* blanks)
    : kind_(kind), mode_(4), width_(CharacterEncodingHelper::getCodeUnitSize(encoding)) {
  std::memset(table_, 0, sizeof table_);
  if (blanks != nullptr) {
    blank_ = blanks[0];
    tab_ = blanks[1];
  }
  switch (kind) {
    case 1:
      if (length == 0 || separator == nullptr) reportInternalError(kSeparatorSource, 148);
      if (width_ <= 0) reportInternalError(kSeparatorSource, 149);
      separator_.assign(separator, length);
      // A comma in a one-byte encoding gives mode 0; two characters, or one two-byte character,
      // give mode 1.
      mode_ = width_ == 1 && length == 1 ? 0 : 1;
      if (mode_ == 0) table_[static_cast<unsigned char>(separator[0])] = 1;
      break;
    case 0:
      if (width_ <= 0) reportInternalError(kSeparatorSource, 179);
      if (blank_.empty()) blank_ = std::string(static_cast<size_t>(width_), ' ');
      if (tab_.empty()) tab_ = blank_;
      // locateFields steps over a hit by the length of separator_, so one blank unit stands here
      // for the whole run; the next search skips the rest of the run.
      separator_ = blank_;
      mode_ = width_ == 1 ? 2 : 3;
      table_[static_cast<unsigned char>(blank_[0])] = 1;
      table_[static_cast<unsigned char>(tab_[0])] = 1;
      break;
    default:
      reportInternalError(kSeparatorSource, 69);
  }
}

bool FieldSeparatorScanner::isBlank(const char* p) const {
  const auto w = static_cast<size_t>(width_);
  return std::memcmp(p, blank_.data(), w) == 0 || std::memcmp(p, tab_.data(), w) == 0;
}

const char* FieldSeparatorScanner::findSeparator(const char* p, const char* end) const {
  switch (mode_) {
    case 0: {
      const void* hit = p < end ? std::memchr(p, separator_[0], static_cast<size_t>(end - p))
                                : nullptr;
      return hit != nullptr ? static_cast<const char*>(hit) : end;
    }
    case 1: {
      const auto n = static_cast<std::ptrdiff_t>(separator_.size());
      // Steps go by code unit, so a match cannot begin in the middle of a wide character, and the
      // bound keeps the comparison inside the record.
      for (; end - p >= n; p += width_) {
        if (std::memcmp(p, separator_.data(), static_cast<size_t>(n)) == 0) return p;
      }
      return end;
    }
    // Leading blanks are passed first, so a run never yields an empty field: in "  ab  cd" the
    // search from 0 answers 4.
    case 2:
      while (p < end && table_[static_cast<unsigned char>(*p)] != 0) ++p;
      while (p < end && table_[static_cast<unsigned char>(*p)] == 0) ++p;
      return p;
    case 3:
      while (end - p >= width_ && isBlank(p)) p += width_;
      // A tail shorter than one code unit is not compared and counts as no separator.
      for (; end - p >= width_; p += width_) {
        if (isBlank(p)) return p;
      }
      return end;
    case 4:
      return end;
    default:
      reportInternalError(kSeparatorSource, 300);
  }
}

int32_t FieldSeparatorScanner::locateFields(const char* start, const char* end, uint32_t* offsets,
                                            int32_t capacity) const {
  int32_t count = 0;
  const char* p = start;
  while (count < capacity) {
    const char* at = findSeparator(p, end);
    // A real hit lies before end, so reaching end means that no separator is left.
    if (at >= end) break;
    offsets[count++] = static_cast<uint32_t>(at - start);
    p = at + separator_.size();
  }
  return count;
}
