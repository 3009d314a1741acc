// The enclosure analysis of delimited fields; see EnclosedFieldScanner.h.
#include "common/FieldHandling/EnclosedFieldScanner.h"

#include <cstring>

void EnclosedFieldScanner::setBlanks(const std::string& separator, const std::string* blanks,
                                     int32_t width) {
  blank_ = blanks[0];
  tab_ = blanks[1];
  const auto w = static_cast<size_t>(width);
  size_t at = 0;
  while (at + w <= separator.size() && (separator.compare(at, w, blank_) == 0 ||
                                        separator.compare(at, w, tab_) == 0)) {
    at += w;
  }
  skipBlanks_ = at < separator.size();
}

void EnclosedFieldScanner::addPair(const char* opening, const char* closing, int32_t width) {
  const auto w = static_cast<size_t>(width);
  std::string open(opening, w);
  std::string close(closing, w);
  width_ = width;
  if (width == 1) {
    const auto b = static_cast<unsigned char>(opening[0]);
    opening_[b] = 1;
    closingOf_[b] = closing[0];
  }
  for (auto& pair : pairs_) {
    if (pair.first == open) {
      pair.second = std::move(close);
      return;
    }
  }
  pairs_.emplace_back(std::move(open), std::move(close));
}

bool EnclosedFieldScanner::isBlank(const char* p) const {
  const auto w = static_cast<size_t>(width_);
  return (!blank_.empty() && std::memcmp(p, blank_.data(), w) == 0) ||
         (!tab_.empty() && std::memcmp(p, tab_.data(), w) == 0);
}

void EnclosedFieldScanner::analyseField(const char* p, const char* end,
                                        EnclosureAnalysis* analysis) const {
  *analysis = EnclosureAnalysis{};
  analysis->width = width_;
  const char* at = p;
  if (skipBlanks_) {
    while (end - at >= width_ && isBlank(at)) at += width_;
  }
  if (end - at < width_) return;
  const char* closing = nullptr;
  if (width_ == 1) {
    const auto b = static_cast<unsigned char>(*at);
    if (opening_[b] == 0) return;
    for (const auto& pair : pairs_) {
      if (pair.first[0] == static_cast<char>(b)) closing = pair.second.data();
    }
  } else {
    for (const auto& pair : pairs_) {
      if (std::memcmp(at, pair.first.data(), static_cast<size_t>(width_)) == 0) {
        closing = pair.second.data();
        break;
      }
    }
    if (closing == nullptr) return;
  }
  analysis->enclosed = 1;
  analysis->opening = at;
  analysis->openingOffset = static_cast<int32_t>(at - p);
  analysis->closing = closing;
  analysis->open = 1;
  // Runs of closing characters toggle the state one by one; a run that leaves it closed ends the
  // enclosure, an even run (doubled characters) does not.
  int32_t counted = 0;
  const char* q = at + width_;
  const char* lastClosing = nullptr;
  const auto w = static_cast<size_t>(width_);
  while (end - q >= width_) {
    if (std::memcmp(q, closing, w) != 0) {
      q += width_;
      continue;
    }
    while (end - q >= width_ && std::memcmp(q, closing, w) == 0) {
      analysis->open ^= 1;
      ++counted;
      lastClosing = q;
      q += width_;
    }
    if (analysis->open == 0) break;
  }
  analysis->doubled = counted / 2;
  analysis->closingOffset = analysis->open == 0 ? static_cast<int32_t>(lastClosing - p)
                                                : static_cast<int32_t>(end - p);
}
