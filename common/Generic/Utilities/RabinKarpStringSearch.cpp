// Rabin-Karp search for many patterns at once: base-2 rolling hash modulo a prime, one bucket
// list per hash value keeping insertion order, so the first pattern added wins at one window.
#include "common/Generic/Utilities/RabinKarpStringSearch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"

// Finds which of a set of patterns occurs first in a text, by hashing a window of fixed length and
// comparing bytes only with the patterns filed under that hash. The window length must be set
// before patterns are added and stay fixed afterwards, because both the filing and the search hash
// that many bytes. newRabinKarpStringSearch keeps that order. The entries are owned by the table
// and form one singly linked list per bucket.
struct RabinKarpStringSearch::Entry {
  char* bytes;     // owned copy of the pattern (NUL-terminated for dump)
  uint32_t length;
  Entry* next;
};

RabinKarpStringSearch::RabinKarpStringSearch(size_t /*patternCount*/)
    : buckets_(new Entry*[kBucketCount]()) {}

RabinKarpStringSearch::~RabinKarpStringSearch() {
  for (uint64_t i = 0; i < kBucketCount; ++i) {
    Entry* e = buckets_[i];
    while (e != nullptr) {
      Entry* next = e->next;
      delete[] e->bytes;
      delete e;
      e = next;
    }
  }
  delete[] buckets_;
}

void RabinKarpStringSearch::setWindowLength(int windowLength) {
  windowLength_ = windowLength;
  uint64_t factor = 1;
  // Reducing at each step keeps the product small for long windows: 2^14 = 16384 becomes 6377.
  for (int i = 0; i < windowLength; ++i) factor = (factor * 2) % kBucketCount;
  highFactor_ = factor;
}

uint64_t RabinKarpStringSearch::hashOf(const unsigned char* bytes) const {
  uint64_t h = 0;
  for (int i = 0; i < windowLength_; ++i) h = (h * 2 + bytes[i]) % kBucketCount;
  return h;
}

void RabinKarpStringSearch::addPattern(const char* bytes, uint32_t length) {
  if (buckets_ == nullptr || windowLength_ < 0) reportInternalError("RabinKarpStringSearch", __LINE__);
  // The hash reads a full window, so a shorter pattern would be read past its end.
  if (length < static_cast<uint32_t>(windowLength_)) return;
  Entry* entry = new Entry{new char[length + 1], length, nullptr};
  memcpy(entry->bytes, bytes, length);
  entry->bytes[length] = '\0';
  Entry** tail = &buckets_[hashOf(reinterpret_cast<const unsigned char*>(bytes))];
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = entry;
}

uint32_t RabinKarpStringSearch::findFirst(const char* text, size_t length, char*& buffer,
                                          size_t& capacity) const {
  if (buffer != nullptr && capacity > 0) memset(buffer, 0, capacity);
  // Covers a table left without patterns (window -1) and guarantees that the first hash stays
  // inside the text.
  if (windowLength_ <= 0 || length < static_cast<size_t>(windowLength_)) return 0;
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  const size_t m = static_cast<size_t>(windowLength_);
  uint64_t h = hashOf(t);
  for (size_t start = 0;; ++start) {
    for (const Entry* e = buckets_[h]; e != nullptr; e = e->next) {
      // The hash covers only the window, so the full length must fit in the remaining text and
      // match byte for byte.
      if (e->length <= length - start && memcmp(e->bytes, t + start, e->length) == 0) {
        if (capacity < e->length) {
          free(buffer);
          capacity = 2 * static_cast<size_t>(e->length);
          buffer = static_cast<char*>(calloc(capacity, 1));
        }
        memcpy(buffer, e->bytes, e->length);
        return e->length;
      }
    }
    if (start + m == length) return 0;
    const uint64_t outgoing = (t[start] * highFactor_) % kBucketCount;
    // Adding the modulus keeps the unsigned subtraction from wrapping. With window 2, "ab" hashes
    // to 292; moving on to "bc" gives (584 + 99 + 10007 - 388) % 10007 = 295, the same as hashing
    // "bc" directly.
    h = (h * 2 + t[start + m] + kBucketCount - outgoing) % kBucketCount;
  }
}

void RabinKarpStringSearch::dump() const {
  for (uint64_t i = 0; i < kBucketCount; ++i) {
    for (const Entry* e = buckets_[i]; e != nullptr; e = e->next) printf("-->%s", e->bytes);
    printf("--||\n");
  }
  printf("\n");
}

std::unique_ptr<RabinKarpStringSearch> newRabinKarpStringSearch(const std::list<std::string>& patterns) {
  auto search = std::make_unique<RabinKarpStringSearch>(patterns.size());
  int shortest = -1;
  for (const auto& p : patterns) {
    if (!p.empty() && (shortest < 0 || p.size() < static_cast<size_t>(shortest)))
      shortest = static_cast<int>(p.size());
  }
  search->setWindowLength(shortest);
  for (const auto& p : patterns) {
    if (!p.empty()) search->addPattern(p.data(), static_cast<uint32_t>(p.size()));
  }
  return search;
}
