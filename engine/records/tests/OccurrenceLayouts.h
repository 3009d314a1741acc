// Occurrence maps written in a few lines for the tests: fields with their fill values, count
// fields of unsigned decimal digits, and groups whose body is given once and laid out for each
// occurrence at the largest count.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/conversions/vhdtypes.h"
#include "engine/fields/CountedCounts.h"
#include "engine/records/vhoccicp.h"

class OccurrenceLayout {
 public:
  // A delimited layout with this separator; none: positional.
  explicit OccurrenceLayout(const std::string& separator = "") : separatorText_(separator) {}
  OccurrenceLayout(const OccurrenceLayout&) = delete;
  OccurrenceLayout& operator=(const OccurrenceLayout&) = delete;

  // A field of length bytes (a delimited layout: no fixed length) whose missing occurrences hold
  // fill; gap bytes lie in front of it by its position.
  OccurrenceLayout& field(int32_t length, const std::string& fill, int32_t gap = 0) {
    fills_.push_back(fill);
    OccurrenceField f{};
    f.fixedLength = length + gap;
    f.gap = gap;
    f.length = length;
    f.countOf = -1;
    f.fillLength = static_cast<int32_t>(fill.size());
    fields_.push_back(f);
    fillOf_.push_back(static_cast<int32_t>(fills_.size()) - 1);
    return *this;
  }

  // A field without a fill value.
  OccurrenceLayout& bare(int32_t length) {
    field(length, "");
    fillOf_.back() = -1;
    return *this;
  }

  // A count field of length unsigned decimal digits; answers its number among the counts.
  int32_t count(int32_t length) {
    field(length, std::string(static_cast<size_t>(length), '0'));
    CountedCountField c{};
    vh_counted_count_reader(kTypeUnsignedDecimal, length, nullptr, &c);
    c.length = length;
    countFields_.push_back(c);
    fields_.back().countOf = static_cast<int32_t>(countFields_.size()) - 1;
    return fields_.back().countOf;
  }

  // A group of smallest..largest occurrences counted by count (-1: always largest); body lays
  // out one occurrence.
  OccurrenceLayout& group(int32_t smallest, int32_t largest, int32_t count,
                          const std::function<void(OccurrenceLayout&)>& body) {
    groups_.emplace_back();
    OccurrenceGroup& g = groups_.back();
    g.smallest = smallest;
    g.largest = largest;
    g.count = count;
    OccurrenceField f{};
    f.countOf = -1;
    f.group = &g;
    fields_.push_back(f);
    fillOf_.push_back(-1);
    for (int32_t k = 0; k < largest; ++k) {
      const size_t before = fields_.size();
      body(*this);
      if (k == 0) {
        g.occurrenceFields = static_cast<int32_t>(fields_.size() - before);
        g.occurrenceLength = width(before, fields_.size());
      }
    }
    return *this;
  }

  // The map (made again after each change).
  OccurrenceMap* map() {
    for (size_t i = 0; i < fields_.size(); ++i) {
      fields_[i].fill = fillOf_[i] >= 0 && !fills_[static_cast<size_t>(fillOf_[i])].empty()
                            ? reinterpret_cast<const unsigned char*>(
                                  fills_[static_cast<size_t>(fillOf_[i])].data())
                            : nullptr;
      if (fillOf_[i] < 0) fields_[i].fillLength = 0;
    }
    counts_.counts = countFields_.data();
    counts_.countCount = static_cast<int32_t>(countFields_.size());
    separator_.bytes = reinterpret_cast<const unsigned char*>(separatorText_.data());
    separator_.length = static_cast<int32_t>(separatorText_.size());
    map_.fields = fields_.data();
    map_.fieldCount = static_cast<int32_t>(fields_.size());
    map_.counts = &counts_;
    map_.separator = separatorText_.empty() ? nullptr : &separator_;
    map_.expandedLength = width(0, fields_.size());
    int32_t fill = 0;
    for (const OccurrenceField& f : fields_) {
      fill += f.group != nullptr ? 0 : f.fixedLength + f.fillLength + separator_.length;
    }
    map_.fillBytes = fill;
    return &map_;
  }

  std::vector<OccurrenceField>& fields() { return fields_; }

 private:
  // The positional bytes of descriptors [from, to) at the largest counts.
  int32_t width(size_t from, size_t to) const {
    int32_t bytes = 0;
    for (size_t i = from; i < to; ++i) {
      if (fields_[i].group == nullptr) bytes += fields_[i].fixedLength;
    }
    return bytes;
  }

  std::string separatorText_;
  std::vector<OccurrenceField> fields_;
  std::vector<int32_t> fillOf_;
  std::deque<std::string> fills_;
  std::deque<OccurrenceGroup> groups_;
  std::vector<CountedCountField> countFields_;
  CountedCounts counts_{};
  OccurrenceSeparator separator_{};
  OccurrenceMap map_{};
};
