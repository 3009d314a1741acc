// Aggregates over the detail lines of a section: totals that restart, running totals that go
// on, counts, averages of the lines with a value, extremes, and values that cannot be computed.
#include "engine/reports/TAggregate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/reports/vhdatatypemanager.h"

namespace TALVANE_UNITY_ID {

// Drives aggregate nodes with ready-made byte strings and checks the text and flag they leave in
// plain memory. A test body runs inside an invocation because the data types come from a
// per-invocation manager. It makes a Node for each result, wires it to an aggregate fed by Lines,
// adds that to a TAggregateList, then calls accumulate once for each detail line and reset where a
// section breaks. Nodes and value vectors are declared before the list, so they outlive the
// aggregates that point into them.
void inInvocation(const std::function<void()>& body) {
  int handle = 0;
  callMapped([&](StateRecord*) { body(); }, StatePair{0, 7}, &handle);
  endAllInvocations();
}

// The aggregated field: one value per line (none where the line has no value), in line order.
class Lines : public TValue {
 public:
  // Only the pointer to the vector is kept, so the vector must outlive this object. Construct it
  // inside an invocation, since it asks the manager for its type.
  Lines(int type, std::vector<std::optional<std::string>>* values)
      : TValue(vhdtmgr_get_type(type)), values_(values) {}
  int evaluate(TLine*) override {
    // The position moves on before the check, so a line without a value still uses up its entry.
    // Nothing stops it at the end: the vector needs an entry for each accumulate call.
    std::optional<std::string>& v = (*values_)[next_++];
    // A result of 1 says that the line has no value; 0 says that the bytes are set.
    if (!v.has_value()) return 1;
    borrow(v->data(), static_cast<int32_t>(v->size()));
    return 0;
  }

 private:
  std::vector<std::optional<std::string>>* values_;
  size_t next_ = 0;
};

// One aggregate node: its buffer and its overflow flag.
struct Node {
  // The 'x' bytes and the 7 in overflow are marks that no expected result contains, so a zero
  // found later was really written by the aggregate.
  explicit Node(int32_t length) : buffer(static_cast<size_t>(length), 'x') {}
  std::string buffer;
  int32_t overflow = 7;
  std::string text() const { return buffer; }
};

uint32_t countOf(const Node& node) {
  uint32_t n = 0;
  // Reads the count in the host's byte order, so the node must be at least 4 bytes long.
  std::memcpy(&n, node.buffer.data(), 4);
  return n;
}

TEST(ReportAggregates, TotalsRestartAtTheirBreakWhileRunningTotalsGoOn) {
  inInvocation([] {
    std::vector<std::optional<std::string>> a = {"+005", "+007", "+009", "+004"};
    // Each Lines keeps its own position, so both totals see the same four values in step.
    std::vector<std::optional<std::string>> b = a;
    Node total(4), running(4), count(4);
    TAggregateList section;
    section.add(vh_new_aggregate(kAggregateTotal, kTypeLeadingSeparate, total.buffer.data(), 4,
                                 new Lines(kTypeLeadingSeparate, &a), &total.overflow));
    section.add(vh_new_aggregate(kAggregateRunningTotal, kTypeLeadingSeparate,
                                 running.buffer.data(), 4,
                                 new Lines(kTypeLeadingSeparate, &b), &running.overflow));
    // A count needs no value to evaluate, hence the null; it goes up by one for each line.
    section.add(vh_new_aggregate(kAggregateCount, kTypeUnsignedInteger, count.buffer.data(), 4,
                                 nullptr, &count.overflow));
    // Checked before the first line: a new total already shows zero and a cleared flag, so a
    // section without lines prints properly.
    EXPECT_EQ(total.overflow, 0);
    EXPECT_EQ(total.text(), "+000");
    for (int line = 0; line < 3; ++line) section.accumulate(nullptr);
    EXPECT_EQ(total.text(), "+021");
    EXPECT_EQ(running.text(), "+021");
    EXPECT_EQ(countOf(count), 3u);
    // Only the running total survives this. The fourth line then gives 0 + 4 = 4 in the total, but
    // 21 + 4 = 25 in the running total.
    section.reset();  // the section broke
    EXPECT_EQ(total.text(), "+000");
    EXPECT_EQ(countOf(count), 0u);
    section.accumulate(nullptr);
    EXPECT_EQ(total.text(), "+004");
    EXPECT_EQ(running.text(), "+025");
    EXPECT_EQ(countOf(count), 1u);
    EXPECT_EQ(total.overflow, 0);
  });
}

TEST(ReportAggregates, ExtremesTakeTheFirstLineAsItIs) {
  inInvocation([] {
    std::vector<std::optional<std::string>> a = {"+003", "+009", "+004"}, b = a;
    // All values below zero at first: a maximum that started from zero would show +000 after the
    // first line instead of -999.
    std::vector<std::optional<std::string>> c = {"-999", "+001"};
    Node maximum(4), minimum(4), lowest(4);
    TAggregateList list;
    list.add(vh_new_aggregate(kAggregateMaximum, kTypeLeadingSeparate, maximum.buffer.data(), 4,
                              new Lines(kTypeLeadingSeparate, &a), &maximum.overflow));
    list.add(vh_new_aggregate(kAggregateMinimum, kTypeLeadingSeparate, minimum.buffer.data(), 4,
                              new Lines(kTypeLeadingSeparate, &b), &minimum.overflow));
    // The minimum is the first line's +003, which also rules out a start from zero, as that would
    // stay lowest.
    for (int line = 0; line < 3; ++line) list.accumulate(nullptr);
    EXPECT_EQ(maximum.text(), "+009");
    EXPECT_EQ(minimum.text(), "+003");
    TAggregateList other;
    other.add(vh_new_aggregate(kAggregateMaximum, kTypeLeadingSeparate, lowest.buffer.data(), 4,
                               new Lines(kTypeLeadingSeparate, &c), &lowest.overflow));
    other.accumulate(nullptr);
    EXPECT_EQ(lowest.text(), "-999");
    other.accumulate(nullptr);
    EXPECT_EQ(lowest.text(), "+001");
  });
}

// The average divides by the lines that had a value; a line without one is marked.
TEST(ReportAggregates, AveragesCountOnlyTheLinesWithAValue) {
  inInvocation([] {
    // The sum is 2 + 4 = 6 and two lines had a value, so the average is 3; dividing by all three
    // lines would give 2.
    std::vector<std::optional<std::string>> a = {"+002", "+004", std::nullopt};
    Node average(4);
    TAggregateList list;
    list.add(vh_new_aggregate(kAggregateAverage, kTypeLeadingSeparate, average.buffer.data(), 4,
                              new Lines(kTypeLeadingSeparate, &a), &average.overflow));
    for (int line = 0; line < 3; ++line) list.accumulate(nullptr);
    EXPECT_EQ(average.text(), "+003");
    // Flag 1 goes with a usable result here: the average still stands, but a line was left out of
    // it.
    EXPECT_EQ(average.overflow, 1);
    list.reset();
    EXPECT_EQ(average.text(), "+000");
    EXPECT_EQ(average.overflow, 0);
  });
}

TEST(ReportAggregates, AnOverflowedTotalShowsZeroUntilItsReset) {
  inInvocation([] {
    std::vector<std::optional<std::string>> a = {"+50", "+60", "+05", "+05"};
    // Three bytes hold a sign and two digits, so +99 is the largest total; 50 + 60 = 110 does not
    // fit.
    Node total(3);
    TAggregateList list;
    list.add(vh_new_aggregate(kAggregateTotal, kTypeLeadingSeparate, total.buffer.data(), 3,
                              new Lines(kTypeLeadingSeparate, &a), &total.overflow));
    list.accumulate(nullptr);
    list.accumulate(nullptr);
    EXPECT_EQ(total.text(), "+00");
    EXPECT_EQ(total.overflow, 2);  // the sum overflowed, not a line without a value
    // +05 would fit on its own, but adding must not resume from the zero shown, or a partial sum
    // would pass for the total.
    list.accumulate(nullptr);
    EXPECT_EQ(total.text(), "+00");
    EXPECT_EQ(total.overflow, 2);
    list.reset();
    EXPECT_EQ(total.overflow, 0);
    list.accumulate(nullptr);
    EXPECT_EQ(total.text(), "+05");
  });
}

// Data types that cannot compare, divide or hold a one give no value and the flag; the report
// goes on.
TEST(ReportAggregates, ValuesThatCannotBeComputedAreMarkedNotStopped) {
  inInvocation([] {
    // Packed +5 and +7, with the sign in the last half byte. The length is given because the
    // leading zero byte would otherwise end the string.
    std::vector<std::optional<std::string>> packed = {std::string("\x00\x5c", 2),
                                                      std::string("\x00\x7c", 2)};
    std::vector<std::optional<std::string>> again = packed;
    Node maximum(2), average(2), count(4);
    TAggregateList list;
    list.add(vh_new_aggregate(kAggregateMaximum, kTypePacked, maximum.buffer.data(), 2,
                              new Lines(kTypePacked, &packed), &maximum.overflow));
    list.add(vh_new_aggregate(kAggregateAverage, kTypePacked, average.buffer.data(), 2,
                              new Lines(kTypePacked, &again), &average.overflow));
    // This type has no setOne, which a count needs. Called directly, that stops the process, as
    // vhdtypeTest checks; through an aggregate it only sets the flag.
    list.add(vh_new_aggregate(kAggregateCount, kTypeLeadingSeparate, count.buffer.data(), 4,
                              nullptr, &count.overflow));
    list.accumulate(nullptr);
    list.accumulate(nullptr);
    EXPECT_EQ(maximum.overflow, 1);
    EXPECT_EQ(average.overflow, 1);
    // The average falls back to a packed zero, still a valid number to print, rather than the
    // undivided sum of 12.
    EXPECT_EQ(average.text(), std::string("\x00\x0c", 2));
    EXPECT_EQ(count.overflow, 1);
  });
}

TEST(ReportAggregatesDeathTest, AnUnknownKindIsABrokenInvariant) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The invocation is set up inside the death statement, so it belongs to the child process that
  // is expected to stop.
  EXPECT_DEATH(inInvocation([] {
                 Node node(4);
                 vh_new_aggregate(7, kTypeLeadingSeparate, node.buffer.data(), 4, nullptr,
                                  &node.overflow);
               }),
               "370 in vhfmchar");
}

}  // namespace TALVANE_UNITY_ID
