// Names of the files of output partitions: by count after the caller's registered items, and by
// condition with the target of unselected records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/PartitionSchemeFuntions.h"

namespace TALVANE_UNITY_ID {

using PartitionNamesTest = InvocationTest;

// Builds partition schemes by hand, asks for the names of their output files and compares the
// returned list with the expected strings. The small helpers wrap literals as counted text, make a
// scheme for a given count and flatten the linked list of names into a vector, so that one
// comparison covers content, order and length. Schemes by count and by condition are covered, then
// those that must end the process.
CountedText text(const char* bytes) {
  return CountedText{static_cast<int32_t>(std::strlen(bytes)), const_cast<char*>(bytes)};
}

// An entry without nameText stands for a registered item: nameLength then carries the item's
// number and valueText its value, so item 7 with "second.dat" is shown as "#7=second.dat". Texts
// are cut by their stored lengths, not by a terminator.
std::vector<std::string> namesOf(const PartitionName* name) {
  std::vector<std::string> names;
  for (; name != nullptr; name = name->nextName) {
    names.push_back(name->nameText != nullptr
                        ? std::string(name->nameText, static_cast<size_t>(name->nameLength))
                        : "#" + std::to_string(name->nameLength) + "=" +
                              std::string(name->valueText, static_cast<size_t>(name->valueLength)));
  }
  return names;
}

PartitionScheme* countScheme(int32_t count) {
  PartitionScheme* scheme = nullptr;
  vh_new_partition_scheme(&scheme);
  vh_new_partition_size_option(&scheme->sizeOption);
  // Size kind 2 goes with a number of partitions in sizeValue.count.
  scheme->sizeOption->sizeKind = 2;
  scheme->sizeOption->sizeValue.count = count;
  return scheme;
}

TEST_F(PartitionNamesTest, ByCountTheRegisteredItemsComeFirstAndTheRestAreNumberedFromOne) {
  // Declared before the item that points to it; the list itself runs 3, then 7.
  PartitionTargetItem second{7, text("second.dat"), nullptr};
  PartitionTargetItem first{3, text("first.dat"), &second};
  const CountedText base = text("out");
  const CountedText extension = text(".txt");
  // Two of the four partitions are taken by registered items, and the two left are numbered 1 and
  // 2, not 3 and 4.
  EXPECT_EQ(namesOf(vh_partition_names_by_count(countScheme(4), &first, &base, &extension)),
            (std::vector<std::string>{"#3=first.dat", "#7=second.dat", "out_1.txt", "out_2.txt"}));
  EXPECT_EQ(namesOf(vh_partition_names_by_count(countScheme(3), nullptr, &base, nullptr)),
            (std::vector<std::string>{"out_1", "out_2", "out_3"}));
  // The underscore stays even when there is no base name to put before it.
  EXPECT_EQ(namesOf(vh_partition_names_by_count(countScheme(2), nullptr, nullptr, &extension)),
            (std::vector<std::string>{"_1.txt", "_2.txt"}));
}

TEST_F(PartitionNamesTest, ByConditionOneNamePerConditionAndTheUnselectedTarget) {
  PartitionScheme* scheme = nullptr;
  vh_new_partition_scheme(&scheme);
  scheme->distribution = 2;
  ConditionDistribution* distribution = nullptr;
  vh_new_condition_distribution(&distribution);
  EXPECT_EQ(distribution->keepEmpty, 1);
  PartitionCondition* high = nullptr;
  PartitionCondition* low = nullptr;
  vh_new_partition_condition(&high);
  vh_new_partition_condition(&low);
  EXPECT_EQ(high->kind, 2);
  high->name = "HIGH";
  high->nameLength = 4;
  low->name = "LOW";
  low->nameLength = 3;
  // The conditions are chained through next, and the list holds both ends of that chain.
  high->next = low;
  PartitionConditionList list{high, low};
  distribution->conditionList = &list;
  vh_new_unselected_records_item(&distribution->unselectedRecords);
  scheme->distributionDetails = distribution;
  const CountedText base = text("base");
  const CountedText extension = text(".dat");
  // The item for unselected records is present but names no target yet, so it adds no third name.
  EXPECT_EQ(namesOf(vh_partition_names_by_condition(scheme, &base, &extension)),
            (std::vector<std::string>{"base_HIGH.dat", "base_LOW.dat"}));
  // With this flag set, the item's name gets the same base and extension as the conditions and
  // comes after them.
  distribution->unselectedRecords->targetNamed = 1;
  distribution->unselectedRecords->name = "REST";
  distribution->unselectedRecords->nameLength = 4;
  EXPECT_EQ(namesOf(vh_partition_names_by_condition(scheme, &base, &extension)),
            (std::vector<std::string>{"base_HIGH.dat", "base_LOW.dat", "base_REST.dat"}));
}

using PartitionNamesDeathTest = PartitionNamesTest;

TEST_F(PartitionNamesDeathTest, SchemesThatCannotNameTheirPartitionsAreInternalErrors) {
  // Two registered items against a count of 1: more items than partitions. The next check uses a
  // count of 0.
  PartitionTargetItem second{2, text("b"), nullptr};
  PartitionTargetItem first{1, text("a"), &second};
  // EXPECT_DEATH runs the call in a child process, so the test goes on after it and can check the
  // next scheme. The pattern must appear in what the child writes to its error stream.
  EXPECT_DEATH(vh_partition_names_by_count(countScheme(1), &first, nullptr, nullptr),
               "PartitionSchemeFuntions");
  EXPECT_DEATH(vh_partition_names_by_count(countScheme(0), nullptr, nullptr, nullptr),
               "PartitionSchemeFuntions");
  // Left as created, with no distribution details from which conditions could be taken.
  PartitionScheme* byCondition = nullptr;
  vh_new_partition_scheme(&byCondition);
  EXPECT_DEATH(vh_partition_names_by_condition(byCondition, nullptr, nullptr),
               "PartitionSchemeFuntions");
}

}  // namespace TALVANE_UNITY_ID
