// Aggregates of report footers; see TAggregate.h.
#include "engine/reports/TAggregate.h"

#include <cstring>

#include "engine/conversions/vhdtypes.h"
#include "engine/reports/vhdatatypemanager.h"
#include "engine/reports/vhdtype.h"

namespace {

// Computes footer values line by line: an aggregate evaluates its owned source for the line and
// combines the result with the value kept in the caller's buffer, so the buffer is current after
// each line. vh_new_aggregate picks the class for a kind, and TAggregateList passes accumulate and
// reset on to its members. Trouble is recorded in the overflow flag: 1 for a value that is missing
// or unusable, 2 for a sum that did not fit, and a later 1 does not replace a 2.
constexpr int32_t kCountLength = 4;

}  // namespace

TAggregate::TAggregate(TDataType* type, char* buffer, int32_t length, TValue* source,
                       int32_t* overflow)
    : TValue(type), source_(source), overflow_(overflow) {
  borrow(buffer, length);
  *overflow_ = 0;
}

TAggregate::~TAggregate() { delete source_; }

void TAggregate::take() {
  // When the two lengths differ, the shorter one bounds the copy, so neither buffer is overrun.
  const int32_t n = source_->length() < length() ? source_->length() : length();
  if (n > 0) std::memmove(data(), source_->data(), static_cast<size_t>(n));
}

TTotal::TTotal(TDataType* type, char* buffer, int32_t length, TValue* source, int32_t* overflow)
    : TAggregate(type, buffer, length, source, overflow) {
  if (dataType()->canAdd()) dataType()->setZero(*this);
}

void TTotal::accumulate(TLine* line) {
  if (overflowed_) return;  // the flag keeps the overflow until the reset
  if (!dataType()->canAdd()) {
    markOverflow();
    return;
  }
  if (source()->evaluate(line) != 0) {
    markOverflow();
    return;
  }
  // The add works in place on the value the footer prints; a nonzero result means the sum did not
  // fit.
  if (dataType()->add(*this, *source()) == 0) return;
  dataType()->setZero(*this);
  overflowed_ = true;
  markSumOverflow();
}

void TTotal::reset() {
  if (dataType()->canAdd()) dataType()->setZero(*this);
  overflowed_ = false;
  clearOverflow();
}

// Counts by adding a literal one per line through TTotal, which also supplies the overflow
// handling. Only the unsigned integer kind gets its literal allocated and set, so accumulate has
// to turn other kinds away before the base class uses it.
TCount::TCount(TDataType* type, char* buffer, int32_t length, int32_t* overflow)
    : TTotal(type, buffer, length, new TLiteral(type), overflow) {
  if (type->kind == kTypeUnsignedInteger) {
    source()->allocate(length);
    type->setOne(*source());
  }
}

void TCount::accumulate(TLine* line) {
  if (dataType()->kind != kTypeUnsignedInteger) {
    markOverflow();
    return;
  }
  TTotal::accumulate(line);
}

void TMaximum::accumulate(TLine* line) {
  if (source()->evaluate(line) != 0 || !dataType()->canCompare()) {
    markOverflow();
    return;
  }
  if (first_ == 1) {
    first_ = 0;
    take();
    return;
  }
  // The result must equal wins() exactly, so a tie keeps the old value: a maximum holding 7 takes
  // a 9 but not another 7.
  if (dataType()->compare(*source(), *this) == wins()) take();
}

TAverage::TAverage(TDataType* type, char* buffer, int32_t length, TValue* source,
                   int32_t* overflow)
    : TAggregate(type, buffer, length, source, overflow),
      total_(type),
      count_(vhdtmgr_get_type(kTypeUnsignedInteger)) {
  total_.allocate(length);
  count_.allocate(kCountLength);
  // Runs after both allocations because it writes into total_ and count_.
  reset();
}

TAverage::~TAverage() = default;

void TAverage::accumulate(TLine* line) {
  TDataType* type = dataType();
  if (!type->canAdd() || !type->canDivide() || source()->evaluate(line) != 0) {
    markOverflow();
    return;
  }
  if (type->add(total_, *source()) != 0) {
    // The sum no longer fits: the average starts again from the lines after this one.
    type->setZero(total_);
    std::memset(count_.data(), 0, kCountLength);
    type->setZero(*this);
    markSumOverflow();
    return;
  }
  uint32_t lines = 0;
  std::memcpy(&lines, count_.data(), kCountLength);
  ++lines;
  std::memcpy(count_.data(), &lines, kCountLength);
  // The division is done on a copy so that total_ keeps the full sum: after 10, 20 and 30 it holds
  // 60 while the buffer shows 60 / 3 = 20. Dividing total_ itself would spoil the next line's
  // average.
  std::memcpy(data(), total_.data(), static_cast<size_t>(length()));
  if (!type->divide(*this, count_)) {
    type->setZero(*this);
    markOverflow();
  }
}

void TAverage::reset() {
  std::memset(count_.data(), 0, kCountLength);
  if (dataType()->canAdd()) {
    dataType()->setZero(total_);
    dataType()->setZero(*this);
  }
  clearOverflow();
}

TAggregate* vh_new_aggregate(int32_t kind, int32_t dataType, char* buffer, int32_t length,
                             TValue* source, int32_t* overflow) {
  TDataType* type = vhdtmgr_get_type(dataType);
  switch (kind) {
    case kAggregateTotal: return new TTotal(type, buffer, length, source, overflow);
    case kAggregateRunningTotal: return new TRunningTotal(type, buffer, length, source, overflow);
    case kAggregateMaximum: return new TMaximum(type, buffer, length, source, overflow);
    case kAggregateMinimum: return new TMinimum(type, buffer, length, source, overflow);
    case kAggregateAverage: return new TAverage(type, buffer, length, source, overflow);
    case kAggregateCount:
      // The factory takes ownership of source for every kind; a count brings its own literal, so
      // the one passed in is freed here.
      delete source;
      return new TCount(type, buffer, length, overflow);
    case kAggregateRunningCount:
      delete source;
      return new TRunningCount(type, buffer, length, overflow);
    default:
      delete source;
      vhdtype_stop("vhfmchar", 370);
  }
}

TAggregateList::~TAggregateList() {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) delete *it;
}

void TAggregateList::accumulate(TLine* line) {
  for (TAggregate* aggregate : items_) aggregate->accumulate(line);
}

void TAggregateList::reset() {
  for (TAggregate* aggregate : items_) aggregate->reset();
}
