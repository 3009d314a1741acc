// Finds the leftmost occurrence of any of a set of byte patterns in one rolling-hash pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

// A fixed set of patterns searched for in many texts. The table is only read after the patterns
// are added, so one object may serve several threads; each caller brings its own result buffer.
class RabinKarpStringSearch {
 public:
  // Number of hash buckets; also the modulus of the hash (a prime).
  static constexpr uint64_t kBucketCount = 10007;

  // An empty table with no window length yet; the pattern count is only a hint and is not used.
  explicit RabinKarpStringSearch(size_t patternCount);
  ~RabinKarpStringSearch();

  RabinKarpStringSearch(const RabinKarpStringSearch&) = delete;
  RabinKarpStringSearch& operator=(const RabinKarpStringSearch&) = delete;

  // Sets the window length m (the shortest pattern's length) and the factor 2^m mod kBucketCount.
  void setWindowLength(int windowLength);

  // Files a copy of the pattern under the hash of its first m bytes. Needs a window length;
  // a pattern shorter than the window is never filed.
  void addPattern(const char* bytes, uint32_t length);

  // Returns the length of the leftmost pattern occurring in the text (0 when none does) and
  // leaves a copy of it in the malloc'ed buffer, which is regrown when it is too small.
  uint32_t findFirst(const char* text, size_t length, char*& buffer, size_t& capacity) const;

  // Prints every bucket to standard output (a debugging aid).
  void dump() const;

 private:
  struct Entry;

  uint64_t hashOf(const unsigned char* bytes) const;

  Entry** buckets_;           // kBucketCount list heads, owned
  int windowLength_ = -1;     // m; -1 until set
  uint64_t highFactor_ = 0;   // 2^m mod kBucketCount
};

// A search object for the list: the window is the shortest non-empty string's length (-1 when
// there is none) and every non-empty string is added in list order.
std::unique_ptr<RabinKarpStringSearch> newRabinKarpStringSearch(const std::list<std::string>& patterns);
