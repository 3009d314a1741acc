// The count fields of a record with counted groups (engine/fields/CountedGroups.h) and how one
// record's counts are read: each count where the counts before it put it, every node measured
// from them. The reading is inline, for the summary fold and the field reading, which read each
// record's counts; the set-up and the counts' message are in CountedGroups.cpp.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/conversions/vhcvstat.h"
#include "engine/fields/CountedGroups.h"

// A node as the counts measure it (CountedNode without its definitions).
struct CountedCountsNode {
  int64_t step;
  int32_t largest;
  int32_t smallest;
  int32_t count;   // the count (an index of CountedCounts::counts) that counts it; -1 fixed
  int32_t parent;
  int32_t threshold;  // an occurrence of an unrolled group: its one occurrence is there when
                      // the count reaches threshold (smallest and largest are the count's
                      // limits); 0 otherwise
};

// A count field, read where its terms put it once the nodes before it are measured.
struct CountedCountField {
  ConversionRoutine read;  // into a double; none for a double, read as it stands
  int64_t placeAtLargest;
  int32_t length;
  int32_t termsStart;   // its terms in CountedCounts::terms, then its needs
  int32_t termsCount;
  int32_t needsCount;   // the occurrences it stands in: a record without them has no such count
  int32_t opensBefore;  // the nodes (a leading run of them) that start before its end
  int32_t closesBefore;  // the nodes of CountedCounts::closeOrder (a leading run) that end
                         // before it
  uint8_t bigEndian;    // a binary count stored high byte first (a copybook's COMP)
};

// Chooses the reader of a count field of the type, length and attributes: any numeric kind
// (zoned, packed, binary, floating, edited) and characters holding a number as text. False for
// a field of no such kind.
bool vh_counted_count_reader(int32_t dataType, int32_t length, const void* formatSettings,
                             CountedCountField* count);

struct CountedCounts {
  CountedCountsNode* nodes;
  int32_t nodeCount;
  CountedCountField* counts;
  int32_t countCount;
  CountedTerm* terms;
  int32_t* closeOrder;  // the nodes by the end of their bytes, each after the nodes it holds
};

// Stops the run with 2169 (ODOFOOR): the count of node, standing in the record, is outside the
// node's limits.
void vh_counted_out_of_limits(const CountedCounts* counts, int32_t node,
                              const unsigned char* standing, int64_t recordNumber);

// Stops the run with 2169 (ODOFOOR): a count, whose text of length bytes stands in the record,
// is outside smallest..largest.
void vh_counted_out_of_range(int32_t smallest, int32_t largest, const unsigned char* standing,
                             int32_t length, int64_t recordNumber);

// The number a count field of length bytes at value holds, or -1 when it holds none or one that
// is not a whole number from 0 to the largest 32-bit count, which is out of every group's limits
// (vh_counted_open).
inline int64_t vh_counted_count_value(const CountedCountField& f, const unsigned char* value,
                                      int32_t length) {
  unsigned char reversed[8];
  if (f.bigEndian != 0) {
    // At most 8 bytes (set-up): read in the host's order.
    for (int32_t i = 0; i < length; ++i) reversed[i] = value[length - 1 - i];
    value = reversed;
  }
  double number = -1;
  ConversionStatus status = vh_private_conversion_status();
  if (f.read == nullptr) std::memcpy(&number, value, sizeof number);
  else if (f.read(value, length, &number, 8, &status) != 42) return -1;
  if (!(number >= 0 && number <= 2147483647.0)) return -1;
  const auto whole = static_cast<int64_t>(number);
  return static_cast<double>(whole) == number ? whole : -1;
}

// Opens node i once its count and its outer node are read: its occurrences (within its limits,
// else 2169; a node under no occurrence of its outer node is not looked at). Figures:
// CountedFigures, or the same members as arrays.
template <typename Figures>
inline void vh_counted_open(const CountedCounts* k, Figures& s, int32_t i, int64_t recordNumber) {
  const CountedCountsNode& n = k->nodes[i];
  s.shrink[i] = 0;
  s.occurrences[i] = n.count >= 0 ? s.value[n.count] : n.largest;
  s.reached[i] = n.parent < 0 || (s.reached[n.parent] != 0 && s.occurrences[n.parent] > 0);
  if (s.reached[i] == 0) {
    s.occurrences[i] = 0;
    return;
  }
  if (s.occurrences[i] < n.smallest || s.occurrences[i] > n.largest)
    vh_counted_out_of_limits(k, i, s.standing[n.count], recordNumber);
  if (n.threshold > 0) s.occurrences[i] = s.occurrences[i] >= n.threshold ? 1 : 0;
}

// Closes node i once the nodes it holds are closed: the bytes each of its occurrences lacks and
// the bytes it lacks, which its outer node's occurrence lacks too.
template <typename Figures>
inline void vh_counted_close(const CountedCounts* k, Figures& s, int32_t i) {
  const CountedCountsNode& n = k->nodes[i];
  const int64_t placed = n.threshold > 0 ? 1 : n.largest;
  s.missing[i] = placed * n.step - s.occurrences[i] * (n.step - s.shrink[i]);
  if (n.parent >= 0) s.shrink[n.parent] += s.missing[i];
}

// Reads the record's counts, each where the counts before it put it, and measures every node
// into figures (CountedFigures, or the same members as arrays); a count in an occurrence the
// record lacks is not looked at. False when the record ends before a count. A count outside its
// limits stops the run with 2169 (ODOFOOR) naming recordNumber.
template <typename Figures>
inline bool vh_counted_read_counts(const CountedCounts* k, const unsigned char* data,
                                      int32_t length, int64_t recordNumber, Figures& s) {
  int32_t opened = 0;
  int32_t closed = 0;
  for (int32_t j = 0; j < k->countCount; ++j) {
    const CountedCountField& f = k->counts[j];
    while (opened < f.opensBefore) vh_counted_open(k, s, opened++, recordNumber);
    while (closed < f.closesBefore) vh_counted_close(k, s, k->closeOrder[closed++]);
    const CountedTerm* terms = k->terms + f.termsStart;
    if (!vh_counted_reaches(s, terms + f.termsCount, f.needsCount)) {
      // The count of an occurrence the record lacks: nothing it counts is there.
      s.standing[j] = nullptr;
      s.value[j] = 0;
      continue;
    }
    const int64_t at = f.placeAtLargest - vh_counted_shift(s, terms, f.termsCount);
    if (at + f.length > length) return false;
    s.standing[j] = data + at;
    // A count that does not read as a number is out of its limits (vh_counted_open).
    s.value[j] = vh_counted_count_value(f, data + at, f.length);
  }
  while (opened < k->nodeCount) vh_counted_open(k, s, opened++, recordNumber);
  while (closed < k->nodeCount) vh_counted_close(k, s, k->closeOrder[closed++]);
  return true;
}
