// Aggregates of report footers: totals, running totals, counts, averages, maxima and minima over
// the detail lines of a section, a page or the whole report. Each writes its running value
// straight into the buffer of its aggregate node, so formatting the footer prints the current
// value; its overflow flag (in the node too) marks a value that is missing or not exact.
//
// Nothing here stops a report: a line without a value, an add that overflows and a data type
// that cannot add, compare or divide set the overflow flag instead (totals and averages then
// restart from zero, and the value shown is that of the lines taken).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/reports/TValue.h"

class TLine;

// Aggregate kind codes of the aggregate node.
enum AggregateKind : int32_t {
  kAggregateTotal = 2,
  kAggregateRunningTotal = 3,
  kAggregateMaximum = 4,
  kAggregateMinimum = 5,
  kAggregateAverage = 6,
  kAggregateCount = 10,
  kAggregateRunningCount = 11,
};

class TAggregate : public TValue {
 public:
  // The value shows buffer (length bytes, not owned); source is owned (null for counts);
  // the overflow flag is cleared.
  TAggregate(TDataType* type, char* buffer, int32_t length, TValue* source, int32_t* overflow);
  ~TAggregate() override;
  TAggregate(const TAggregate&) = delete;
  TAggregate& operator=(const TAggregate&) = delete;

  int evaluate(TLine*) override { return 0; }
  // Takes the line's value into the aggregate.
  virtual void accumulate(TLine* line) = 0;
  // Starts again, as the owning entity opens.
  virtual void reset() = 0;

 protected:
  void markOverflow() {
    if (*overflow_ == 0) *overflow_ = 1;
  }
  // An add did not fit: the node's overflow flag says so until the reset (2, the report line's
  // kAggregateSumOverflowed).
  void markSumOverflow() { *overflow_ = 2; }
  void clearOverflow() { *overflow_ = 0; }
  TValue* source() const { return source_; }
  // Takes the source's value: copies the aggregate's length from it.
  void take();

 private:
  TValue* source_;     // owned
  int32_t* overflow_;  // in the aggregate node

 protected:
  int32_t first_ = 1;  // maximum and minimum: no value taken yet
};

// The sum of the lines' values; starts again at zero on reset. A sum that overflowed shows zero
// until then: the lines after it would give a value that looks right and is not.
class TTotal : public TAggregate {
 public:
  TTotal(TDataType* type, char* buffer, int32_t length, TValue* source, int32_t* overflow);
  void accumulate(TLine* line) override;
  void reset() override;

 private:
  bool overflowed_ = false;
};

// A total over the whole report: never reset.
class TRunningTotal : public TTotal {
 public:
  using TTotal::TTotal;
  void reset() override {}
};

// The number of lines: a total of ones. Only an unsigned integer (kind 9) holds a one; a count
// of another data type shows no value and its overflow flag.
class TCount : public TTotal {
 public:
  TCount(TDataType* type, char* buffer, int32_t length, int32_t* overflow);
  void accumulate(TLine* line) override;
};

class TRunningCount : public TCount {
 public:
  using TCount::TCount;
  void reset() override {}
};

// The greatest (or least) value of the lines; the first line is taken as it is.
class TMaximum : public TAggregate {
 public:
  using TAggregate::TAggregate;
  void accumulate(TLine* line) override;
  void reset() override { first_ = 1; }

 protected:
  // The compare result that makes a line's value the new one.
  virtual int wins() const { return 1; }
};

class TMinimum : public TMaximum {
 public:
  using TMaximum::TMaximum;

 protected:
  int wins() const override { return -1; }
};

// The total of the lines that had a value divided by their number. A line without a value sets
// the overflow flag and does not count.
class TAverage : public TAggregate {
 public:
  TAverage(TDataType* type, char* buffer, int32_t length, TValue* source, int32_t* overflow);
  ~TAverage() override;
  void accumulate(TLine* line) override;
  void reset() override;

 private:
  TLiteral total_;  // private sum over the node's length
  TLiteral count_;  // private 4-byte unsigned count of the lines taken
};

// A new aggregate of the kind over the node's buffer, of the data-type code (made through the
// invocation's data-type manager). Another kind stops the process (source "vhfmchar", 370).
TAggregate* vh_new_aggregate(int32_t kind, int32_t dataType, char* buffer, int32_t length,
                             TValue* source, int32_t* overflow);

// The aggregates of an entity (report, section, page): accumulated and reset together, owned.
class TAggregateList {
 public:
  TAggregateList() = default;
  ~TAggregateList();
  TAggregateList(const TAggregateList&) = delete;
  TAggregateList& operator=(const TAggregateList&) = delete;

  void add(TAggregate* aggregate) { items_.push_back(aggregate); }
  // Takes over the other list's aggregates (the other list is left empty).
  void takeAll(TAggregateList* other) {
    items_.insert(items_.end(), other->items_.begin(), other->items_.end());
    other->items_.clear();
  }
  void accumulate(TLine* line);
  void reset();
  int32_t count() const { return static_cast<int32_t>(items_.size()); }

 private:
  std::vector<TAggregate*> items_;  // owned, in the order added
};
