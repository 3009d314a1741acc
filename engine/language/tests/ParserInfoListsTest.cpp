// The planning questions about group-by lists and the merge of aggregation-path statistics.
#include <vector>

#include "engine/definitions/tests/FieldChecksFixture.h"
#include "engine/language/vhParserInfo.h"

namespace {

// Builds chains of group-by keys and aggregation-path statistics by hand and hands them straight
// to the planning routines, with no task text involved. The key tests look for a date period and
// complete each item while collecting messages. The merge tests pass statistics into an
// accumulator pointer, which takes over the first object and then has later figures merged into
// it.
class GroupByList : public FieldChecksTest {
 protected:
  // A list of keys over the fields, each with its date period (0 for none).
  KeyDefinition* list(const std::vector<std::pair<FieldDefinition*, int32_t>>& items) {
    KeyDefinition* first = nullptr;
    // The link points at the place where the next key belongs, first the head and then each key's
    // next member, so the order is kept and an empty list returns null.
    KeyDefinition** link = &first;
    for (const auto& [field, datePart] : items) {
      KeyDefinition* k = nullptr;
      vh_new_key(&k);
      k->field = field;
      k->fieldReferenceKind = 1;
      k->datePart = datePart;
      *link = k;
      link = &k->next;
    }
    return first;
  }
};

TEST_F(GroupByList, ADatePeriodAnywhereInTheListIsFound) {
  FieldDefinition* a = positional("A", 1, 0, 10);
  FieldDefinition* b = positional("B", 11, 0, 10);
  EXPECT_EQ(vhparserinfo_any_date_period(nullptr), 0);
  EXPECT_EQ(vhparserinfo_any_date_period(list({{a, 0}, {b, 0}})), 0);
  EXPECT_EQ(vhparserinfo_any_date_period(list({{a, 0}, {b, 3}})), 1);
}

TEST_F(GroupByList, EveryItemIsCompletedAndEachFaultReported) {
  FieldDefinition* good = positional("G", 1, 0, 10);
  FieldDefinition* lob = positional("L", 11, 21, 8);
  FieldDefinition* text = positional("T", 19, 0, 8);
  KeyDefinition* first = list({{lob, 0}, {good, 0}, {text, 3}});
  // The result is 0 as soon as one item has a fault and 1 when none has, but the walk does not
  // stop at the first fault.
  EXPECT_EQ(vhfield_items_complete(first, &context_), 0);
  // The faults of the first and third items; the valid one between them is still completed.
  EXPECT_EQ(messages(), (Messages{2699, 1895}));
  EXPECT_EQ(first->next->resolvedField, good);
  EXPECT_EQ(first->next->order, 1);

  EXPECT_EQ(vhfield_items_complete(list({{good, 0}}), &context_), 1);
  EXPECT_EQ(messages(), Messages{});
}

// A partitioner's statistics that count how often they were merged and from what.
class CountingPartition : public PartitionStatistics {
 public:
  explicit CountingPartition(int records) : records(records) {}
  // The cast is unchecked, so both sides of a merge must be of this same class.
  void merge(const PartitionStatistics& other) override {
    records += static_cast<const CountingPartition&>(other).records;
  }
  int records;
};

TEST(AggregationPathStatistics, TheFirstBecomesTheAccumulatedThenFiguresMergeByTheirRule) {
  double firstPeak = 7.5;
  CountingPartition firstObject(10);
  // An entry either carries a partitioner's object, which merges itself, or a null object and
  // plain figures.
  AggregationPartitionEntry firstParts[2] = {{&firstObject, 0, {}}, {nullptr, 4, {1, 2, 3, 4}}};
  AggregationPathStatistics first{{1, 2}, {10.0, 1.5}, 5, &firstPeak, 2, firstParts};

  AggregationPathStatistics* accumulated = nullptr;
  vhaggpath_merge_statistics(&first, &accumulated);
  // The first statistics are adopted and not copied, so later merges write into them and into the
  // arrays they point to; these must outlive the accumulation.
  ASSERT_EQ(accumulated, &first);

  double secondPeak = 9.25;
  CountingPartition secondObject(32);
  AggregationPartitionEntry secondParts[2] = {{&secondObject, 0, {}}, {nullptr, 3, {10, 20, 30, 40}}};
  AggregationPathStatistics second{{3, 4}, {5.0, 0.5}, 9, &secondPeak, 2, secondParts};
  vhaggpath_merge_statistics(&second, &accumulated);

  EXPECT_EQ(accumulated, &first);
  // The identity is replaced by the latest one, totals are added (10 + 5 = 15) and the greatest is
  // the larger of 5 and 9. The peak is updated through its pointer.
  EXPECT_EQ(first.identity[0], 3);
  EXPECT_EQ(first.identity[1], 4);
  EXPECT_EQ(first.totals[0], 15.0);
  EXPECT_EQ(first.totals[1], 2.0);
  EXPECT_EQ(first.greatest, 9);
  EXPECT_EQ(firstPeak, 9.25);
  EXPECT_EQ(firstObject.records, 42);
  // Plain entries follow the same rule: the greater of 4 and 3 stays, and 1 + 10 = 11.
  EXPECT_EQ(firstParts[1].greatest, 4);
  EXPECT_EQ(firstParts[1].totals[0], 11);
  EXPECT_EQ(firstParts[1].totals[3], 44);
}

TEST(AggregationPathStatistics, APathWithFewerPartitionsLeavesTheOthersAlone) {
  AggregationPartitionEntry intoParts[2] = {{nullptr, 1, {1, 1, 1, 1}}, {nullptr, 1, {5, 5, 5, 5}}};
  AggregationPathStatistics into{{0, 0}, {0, 0}, 0, nullptr, 2, intoParts};
  AggregationPartitionEntry fromParts[1] = {{nullptr, 2, {1, 1, 1, 1}}};
  AggregationPathStatistics from{{0, 0}, {0, 0}, 0, nullptr, 1, fromParts};
  // Starting with an accumulator already set skips the adoption. Only entry 0 has a partner,
  // giving 1 + 1 = 2, and both peaks may be null.
  AggregationPathStatistics* accumulated = &into;
  vhaggpath_merge_statistics(&from, &accumulated);
  EXPECT_EQ(intoParts[0].totals[2], 2);
  EXPECT_EQ(intoParts[0].greatest, 2);
  EXPECT_EQ(intoParts[1].totals[2], 5);
}

}  // namespace
