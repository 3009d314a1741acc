// Hierarchies of aggregation dimensions from their statements: the definition checks, the trees
// (one root, no value twice, one depth, pruned levels, the orphan element) and the expansion of a
// record's dimension values across the kept levels, the first dimension turning fastest.
#include "engine/tasks/vhhrytree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/tests/TaskTextFixture.h"
#include "engine/tasks/vhhryopt.h"
#include "engine/tasks/vhhryproc.h"

namespace TALVANE_UNITY_ID {

// Cities under regions under countries, and a calendar of months under quarters.
const char* const kGeography =
    "/HIERARCHY GEO PARENT 'WORLD' OFFSPRING 'FR', OFFSPRING 'DE' "
    "PARENT 'FR' OFFSPRING 'NORD', OFFSPRING 'SUD' "
    "PARENT 'DE' OFFSPRING 'OST' "
    "PARENT 'NORD' OFFSPRING 'LILLE' "
    "PARENT 'SUD' OFFSPRING 'NICE', OFFSPRING 'NIMES' "
    "PARENT 'OST' OFFSPRING 'DRESDEN' ";

// Each test passes a definition text and a body to withDimensions. It defines the text, runs the
// body inside a call with the message log open, and answers the message numbers once the call is
// over. Results leave the body through captured variables, since the body itself returns nothing.
class HierarchyTrees : public TaskTextTest {
 protected:
  void TearDown() override {
    TaskTextTest::TearDown();
    std::remove(log_.c_str());
  }

  // Defines the text, then runs body on the first dimension set's dimensions inside a call;
  // answers the messages issued and the raised one (last, when any).
  std::vector<int> withDimensions(const std::string& text,
                                  const std::function<void(DimensionSet*)>& body) {
    EXPECT_EQ(define(text), 0) << text;
    // A table-driven test comes here once per case under the same log name, so the file left by
    // the case before is removed first and its messages can't be counted again.
    std::remove(log_.c_str());
    int raised = 0;
    callMapped(
        [&](StateRecord* state) {
          vhperr_set_message_mode(1);
          vhctx_set_run_mode(4, 2);  // errors are collected, as while a task is checked
          vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
          // Just the body is wrapped, so a message raised in it ends the body early but the log is
          // still closed afterwards. Closing has to come before messageNumbersInLog reads the file
          // below.
          raised = raisedMessageNumber([&] { body(state->task->dimensionSets); });
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle_);
    std::vector<int> numbers = messageNumbersInLog(log_);
    // Zero stands for nothing raised. A raised number goes behind the logged ones, so a body that
    // logs one message and then raises another gives two entries, in that order.
    if (raised != 0) numbers.push_back(raised);
    return numbers;
  }

  // The tree of the first dimension's first hierarchy.
  std::vector<int> buildTree(const std::string& text, int32_t valueClass, HierarchyTree** tree) {
    return withDimensions(text, [&](DimensionSet* set) {
      HierarchyReference* reference = set->groups->dimensions->hierarchies;
      // Resolving comes first and must answer 1 before a tree is built from the reference. On a
      // failed check the body leaves early and the caller's pointer keeps the null it started
      // with.
      if (vh_hierarchy_resolve(reference, set->orphanItems, valueClass) != 1) return;
      *tree = vh_hierarchy_tree_build(reference, valueClass, 1);
    });
  }

  // The process id in the name keeps test processes that run side by side in one directory from
  // writing or removing each other's log.
  std::string log_ = "vhhrytree_test_" + std::to_string(::getpid()) + ".log";
};

// Copies exactly length bytes, so the value needs no terminating zero and the string stays usable
// after the processing that owned the bytes is freed.
std::string text(const HierarchyValue& value) {
  return std::string(static_cast<const char*>(value.bytes), static_cast<size_t>(value.length));
}

// The value borrows the string's bytes and doesn't copy them. Calls such as expand(processing,
// {character("BONN")}) work because the temporary string lives to the end of the full expression;
// a value kept in a variable past that statement would point at freed bytes.
HierarchyValue character(const std::string& s) {
  HierarchyValue value{};
  value.bytes = s.data();
  value.length = static_cast<int32_t>(s.size());
  return value;
}

// The expansion of one record: per combination, each dimension's value ("=" for its own).
std::vector<std::string> expand(HierarchyProcessing* processing,
                                const std::vector<HierarchyValue>& values) {
  // One flag per dimension, all 1: no value of the record counts as missing.
  std::vector<int32_t> present(values.size(), 1);
  vh_hierarchy_take_record(processing, values.data(), present.data());
  std::vector<std::string> records;
  // The first answer of 1 already stands for a combination, so the replacements are read after
  // each step and not before the loop. Any answer other than 1 ends the record.
  while (vh_hierarchy_next_record(processing) == 1) {
    std::string record;
    for (int32_t i = 0; i < processing->count; ++i) {
      // Null means that the dimension keeps the record's own value in this combination, written as
      // "=". For NICE in the geography the four answers are null, SUD, FR and WORLD.
      const HierarchyValue* replaced = vh_hierarchy_replacement(processing->dimensions[i]);
      record += (i > 0 ? "," : "") + (replaced != nullptr ? text(*replaced) : std::string("="));
    }
    records.push_back(record);
  }
  return records;
}

TEST_F(HierarchyTrees, DefinitionChecksReportAtTheirPlaces) {
  struct Case {
    const char* what;
    const char* text;
    int32_t valueClass;
    std::vector<int> messages;
  };
  // The value class is handed to the check and not taken from the field f. That is why a number
  // under a character class and the string 'a' under the numeric class both give 2209.
  const std::vector<Case> cases = {
      {"hierarchies naming each other", "/HIERARCHY A PARENT 'X' OFFSPRING B "
       "/HIERARCHY B PARENT 'Y' OFFSPRING A /DIMENSIONSET S CUBE (f HIERARCHY A)",
       kTypeClassCharacter, {2195}},
      {"a range in a character hierarchy", "/HIERARCHY A PARENT 'X' OFFSPRING LOW 'a' HIGH 'c' "
       "/DIMENSIONSET S CUBE (f HIERARCHY A)", kTypeClassCharacter, {2211}},
      {"a number in a character hierarchy", "/HIERARCHY A PARENT 'X' OFFSPRING 5 "
       "/DIMENSIONSET S CUBE (f HIERARCHY A)", kTypeClassCharacter, {2209}},
      {"a string range end in a numeric hierarchy", "/HIERARCHY A PARENT 1 OFFSPRING LOW 'a' HIGH 3 "
       "/DIMENSIONSET S CUBE (f HIERARCHY A)", kTypeClassNumeric, {2209}},
      {"include and omit mixed", "/HIERARCHY A PARENT 'X' OFFSPRING 'Y' "
       "/DIMENSIONSET S CUBE (f HIERARCHY A INCLUDE ROOT OMIT LEAF)", kTypeClassCharacter, {2198}},
      {"a repeated pruning item", "/HIERARCHY A PARENT 'X' OFFSPRING 'Y' "
       "/DIMENSIONSET S CUBE (f HIERARCHY A OMIT LEVEL 1 OMIT LEVEL 1)", kTypeClassCharacter, {226}},
      {"two orphan items for one hierarchy", "/HIERARCHY A PARENT 'X' OFFSPRING 'Y' "
       "/DIMENSIONSET S CUBE (f HIERARCHY A) ORPHANVALUES A INCLUDE WARN A OMIT NOWARN",
       kTypeClassCharacter, {2284}},
      {"an undefined hierarchy", "/DIMENSIONSET S CUBE (f HIERARCHY NONE)", kTypeClassCharacter,
       {2224}},
  };
  for (const Case& c : cases) {
    // Neither answer of the check is -1, so a body that was not reached or was cut short by a
    // raised message fails the comparison below.
    int resolved = -1;
    std::vector<int> messages = withDimensions(c.text, [&](DimensionSet* set) {
      resolved = vh_hierarchy_resolve(set->groups->dimensions->hierarchies, set->orphanItems,
                                      c.valueClass);
    });
    EXPECT_EQ(messages, c.messages) << c.what;
    // A repeated item is only dropped; everything else fails the dimension.
    EXPECT_EQ(resolved, c.messages == std::vector<int>{226} ? 1 : 0) << c.what;
    // The next case defines the names A and S again, so this case's invocation is ended first.
    endAllInvocations();
  }
}

TEST_F(HierarchyTrees, TreeFaultsStopTheRun) {
  struct Case {
    const char* what;
    const char* hierarchy;
    int32_t valueClass;
    int message;
  };
  // Ranges 1 to 6 and 5 to 11 share 5 and 6. With two roots, neither A nor B is anyone's
  // offspring; with none, each is the other's. In the last case X is a leaf on level 3 while B is
  // a leaf on level 2.
  const Case cases[] = {
      {"overlapping numeric leaves", "PARENT 0 OFFSPRING LOW 1 HIGH 6, OFFSPRING LOW 5 HIGH 11",
       kTypeClassNumeric, 2219},
      {"one value in two places", "PARENT 'R' OFFSPRING 'A', OFFSPRING 'B' PARENT 'A' OFFSPRING "
       "'X' PARENT 'B' OFFSPRING 'X'", kTypeClassCharacter, 2219},
      {"a range running downwards", "PARENT 0 OFFSPRING LOW 9 HIGH 2", kTypeClassNumeric, 2216},
      {"a parent that is its own child", "PARENT 'A' OFFSPRING 'A'", kTypeClassCharacter, 2210},
      {"two roots", "PARENT 'A' OFFSPRING 'X' PARENT 'B' OFFSPRING 'Y'", kTypeClassCharacter, 2206},
      {"no root", "PARENT 'A' OFFSPRING 'B' PARENT 'B' OFFSPRING 'A'", kTypeClassCharacter, 2206},
      {"leaves at two depths", "PARENT 'R' OFFSPRING 'A', OFFSPRING 'B' PARENT 'A' OFFSPRING 'X'",
       kTypeClassCharacter, 2396},
  };
  for (const Case& c : cases) {
    HierarchyTree* tree = nullptr;
    std::vector<int> messages =
        buildTree(std::string("/HIERARCHY H ") + c.hierarchy + " /DIMENSIONSET S CUBE (f HIERARCHY H)",
                  c.valueClass, &tree);
    // The whole list is compared, so a fault must give its one message and nothing before or after
    // it.
    EXPECT_EQ(messages, std::vector<int>{c.message}) << c.what;
    endAllInvocations();
  }
}

TEST_F(HierarchyTrees, PruningKeepsTheLevelsItsItemsName) {
  // The first member is 1 to include and 0 to omit, the third is the level or the distance from
  // the root or leaf, and the last links the next item.
  PruneItem omit2{0, kPruneLevel, 2, {}, nullptr};
  PruneItem includeRoot{1, kPruneFromRoot, 0, {}, nullptr};
  // Distances from the leaf run upwards as negative numbers: with four levels, -1 is level 3, the
  // bit 0b0100.
  PruneItem includeAboveLeaf{1, kPruneFromLeaf, -1, {}, nullptr};
  PruneItem omitLeaf{0, kPruneFromLeaf, 0, {}, nullptr};
  PruneItem includeRootThenLeaf{1, kPruneFromRoot, 0, {}, &includeAboveLeaf};
  struct Case {
    const PruneItem* items;
    uint64_t kept;  // levels 1 .. 4
  };
  // The lowest bit is level 1, the root. Without items all levels stay; omitting starts from all
  // of them, so omitting level 2 clears one bit and leaves 0b1101. Including starts from none, and
  // chained items add up: root and level 3 give 0b0101.
  const Case cases[] = {
      {nullptr, 0b1111},         {&omit2, 0b1101},    {&includeRoot, 0b0001},
      {&includeAboveLeaf, 0b0100}, {&omitLeaf, 0b0111}, {&includeRootThenLeaf, 0b0101},
  };
  for (const Case& c : cases) EXPECT_EQ(vh_hierarchy_kept_levels(c.items, 4), c.kept);
}

TEST_F(HierarchyTrees, ARecordExpandsToItsLeafAndEveryKeptAncestor) {
  struct Case {
    const char* pruning;
    const char* city;
    std::vector<std::string> records;
  };
  // WORLD is level 1, the countries level 2, the regions level 3 and the cities level 4. Omitting
  // level 2 therefore takes FR out of the ancestors of NICE, and the records run from the leaf up
  // to the root.
  const Case cases[] = {
      {"", "NICE", {"=", "SUD", "FR", "WORLD"}},
      {"OMIT LEVEL 2", "NICE", {"=", "SUD", "WORLD"}},
      {"OMIT ROOT", "DRESDEN", {"=", "OST", "DE"}},
      {"INCLUDE LEAF", "LILLE", {"="}},
      // No leaf: orphans are kept unless the set says otherwise, through the orphan element.
      {"", "PARIS", {"="}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> records;
    withDimensions(std::string(kGeography) + "/DIMENSIONSET S CUBE (city HIERARCHY GEO " +
                       c.pruning + ")",
                   [&](DimensionSet* set) {
                     AggregationDimension* d = set->groups->dimensions;
                     // A failed ASSERT returns from the lambda and not from the test. The records
                     // then stay empty and the comparison after the call fails as well.
                     ASSERT_EQ(vh_hierarchy_resolve(d->hierarchies, nullptr, kTypeClassCharacter), 1);
                     // The name is passed as a length and a pointer, so the 4 has to match the
                     // text CITY.
                     HierarchyDimension* dimension =
                         vh_hierarchy_dimension_new({4, const_cast<char*>("CITY")},
                                                    kTypeClassCharacter, d->hierarchies, 0);
                     HierarchyProcessing* processing = vh_hierarchy_processing_new(&dimension, 1);
                     records = expand(processing, {character(c.city)});
                     // The records are already copied into strings here, so they outlive the
                     // processing.
                     vh_hierarchy_processing_free(processing);
                   });
    EXPECT_EQ(records, c.records) << c.pruning << " " << c.city;
    endAllInvocations();
  }
}

// A child naming another hierarchy grafts that hierarchy's tree below its parent; two
// dimensions naming it each build their tree from the one checked definition.
TEST_F(HierarchyTrees, AGraftedHierarchyExpandsThroughItsOwnElements) {
  // The unquoted DE names the second hierarchy, while the quoted 'DE' is that hierarchy's root
  // value. Grafted below WORLD, it puts BONN on level 3, the same depth as NICE, so the tree keeps
  // one depth.
  const std::string definitions =
      "/HIERARCHY W PARENT 'WORLD' OFFSPRING 'FR', OFFSPRING DE PARENT 'FR' OFFSPRING 'NICE' "
      "/HIERARCHY DE PARENT 'DE' OFFSPRING 'DRESDEN', OFFSPRING 'BONN' "
      "/DIMENSIONSET S CUBE (city HIERARCHY W, town HIERARCHY W)";
  std::vector<std::string> records;
  const std::vector<int> messages = withDimensions(definitions, [&](DimensionSet* set) {
    HierarchyDimension* dimensions[2] = {};
    int32_t n = 0;
    for (AggregationDimension* d = set->groups->dimensions; d != nullptr; d = d->nextDimension) {
      // Each dimension has its own reference to W and resolves it separately before its tree is
      // built.
      ASSERT_EQ(vh_hierarchy_resolve(d->hierarchies, nullptr, kTypeClassCharacter), 1);
      dimensions[n++] =
          vh_hierarchy_dimension_new({4, const_cast<char*>("CITY")}, kTypeClassCharacter,
                                     d->hierarchies, 0);
    }
    ASSERT_EQ(n, 2);
    HierarchyProcessing* processing = vh_hierarchy_processing_new(dimensions, 2);
    records = expand(processing, {character("BONN"), character("NICE")});
    vh_hierarchy_processing_free(processing);
  });
  // The streamed front() is evaluated only when the check fails, which is when the list holds at
  // least one message.
  EXPECT_TRUE(messages.empty()) << messages.front();
  // BONN gives =, DE and WORLD, and NICE gives =, FR and WORLD: three times three records, with
  // the city moving on every record and the town on every third.
  EXPECT_EQ(records, (std::vector<std::string>{"=,=", "DE,=", "WORLD,=", "=,FR", "DE,FR",
                                               "WORLD,FR", "=,WORLD", "DE,WORLD", "WORLD,WORLD"}));
}

TEST_F(HierarchyTrees, AnOrphanIsReportedAndAggregatedThroughTheOrphanElement) {
  std::vector<std::string> records;
  int16_t number = -1;
  std::vector<int> messages = withDimensions(
      std::string(kGeography) +
          "/DIMENSIONSET S ROLLUP (city HIERARCHY GEO OMIT LEVEL 2) ORPHANVALUES GEO INCLUDE WARN",
      [&](DimensionSet* set) {
        AggregationDimension* d = set->groups->dimensions;
        ASSERT_EQ(vh_hierarchy_resolve(d->hierarchies, set->orphanItems, kTypeClassCharacter), 1);
        // The last argument is 1 here and 0 in the other tests; with it the dimension writes level
        // numbers, which the test reads below.
        HierarchyDimension* dimension = vh_hierarchy_dimension_new(
            {4, const_cast<char*>("CITY")}, kTypeClassCharacter, d->hierarchies, 1);
        EXPECT_EQ(dimension->writesLevelNumbers, 1);
        HierarchyProcessing* processing = vh_hierarchy_processing_new(&dimension, 1);
        records = expand(processing, {character("PARIS")});
        // Read before the next expansion, because that one takes a new record into the same
        // processing.
        number = processing->levelNumbers[0];
        // A city of the tree after the orphan shows that the processing can go on with further
        // records. NIMES loses FR to the omitted level 2, and it adds no message to the single
        // 2489 expected below.
        EXPECT_EQ(expand(processing, {character("NIMES")}),
                  (std::vector<std::string>{"=", "SUD", "WORLD"}));
      });
  EXPECT_EQ(records, std::vector<std::string>{"="});
  EXPECT_EQ(number, 1);  // the orphan element of the first hierarchy
  EXPECT_EQ(messages, std::vector<int>{2489});
}

TEST_F(HierarchyTrees, TwoDimensionsExpandAsAnOdometerFirstDimensionFastest) {
  std::vector<std::string> records;
  withDimensions(
      "/HIERARCHY Q PARENT 'YEAR' OFFSPRING 'Q1' PARENT 'Q1' OFFSPRING 'JAN' "
      "/HIERARCHY P PARENT 'ALL' OFFSPRING 'TOOLS' PARENT 'TOOLS' OFFSPRING 'SAW' "
      "/DIMENSIONSET S CUBE (month HIERARCHY Q OMIT ROOT, product HIERARCHY P)",
      [&](DimensionSet* set) {
        AggregationDimension* month = set->groups->dimensions;
        AggregationDimension* product = month->nextDimension;
        ASSERT_EQ(vh_hierarchy_resolve(month->hierarchies, nullptr, kTypeClassCharacter), 1);
        ASSERT_EQ(vh_hierarchy_resolve(product->hierarchies, nullptr, kTypeClassCharacter), 1);
        HierarchyDimension* dimensions[] = {
            vh_hierarchy_dimension_new({5, const_cast<char*>("MONTH")}, kTypeClassCharacter,
                                       month->hierarchies, 0),
            vh_hierarchy_dimension_new({7, const_cast<char*>("PRODUCT")}, kTypeClassCharacter,
                                       product->hierarchies, 0)};
        HierarchyProcessing* processing = vh_hierarchy_processing_new(dimensions, 2);
        records = expand(processing, {character("JAN"), character("SAW")});
      });
  // JAN has two kept values, = and Q1, since the root YEAR is omitted; SAW has three, =, TOOLS and
  // ALL. The month changes on every record and the product after every two, which makes six.
  EXPECT_EQ(records, (std::vector<std::string>{"=,=", "Q1,=", "=,TOOLS", "Q1,TOOLS", "=,ALL",
                                               "Q1,ALL"}));
}

TEST_F(HierarchyTrees, NumericRangesHoldTheirValues) {
  std::vector<std::string> records;
  std::vector<int> messages = withDimensions(
      "/HIERARCHY AGE PARENT 9999 OFFSPRING 1000, OFFSPRING 2000 "
      "PARENT 1000 OFFSPRING LOW 0 HIGH 17 PARENT 2000 OFFSPRING LOW 18 HIGH 120 "
      "/DIMENSIONSET S CUBE (age HIERARCHY AGE)",
      [&](DimensionSet* set) {
        AggregationDimension* d = set->groups->dimensions;
        ASSERT_EQ(vh_hierarchy_resolve(d->hierarchies, nullptr, kTypeClassNumeric), 1);
        HierarchyDimension* dimension = vh_hierarchy_dimension_new(
            {3, const_cast<char*>("AGE")}, kTypeClassNumeric, d->hierarchies, 0);
        HierarchyProcessing* processing = vh_hierarchy_processing_new(&dimension, 1);
        // 17 is the high end of the first range and 18 the low end of the second, so both ends
        // belong to their range. 121 lies above 120, has no leaf and is expanded as an orphan.
        for (double age : {17.0, 18.0, 121.0}) {
          HierarchyValue value{};
          value.number = age;
          std::vector<int32_t> present{1};
          vh_hierarchy_take_record(processing, &value, present.data());
          std::string record;
          while (vh_hierarchy_next_record(processing) == 1) {
            const HierarchyValue* replaced = vh_hierarchy_replacement(dimension);
            // The cast drops the decimals to_string would print for a double, so the parent shows
            // as 1000.
            record += replaced != nullptr ? std::to_string(static_cast<int>(replaced->number))
                                          : std::string("=");
            record += ";";
          }
          records.push_back(record);
        }
      });
  // With null passed for the orphan items, the age 121 is kept without a message.
  EXPECT_EQ(messages, std::vector<int>{});
  EXPECT_EQ(records, (std::vector<std::string>{"=;1000;9999;", "=;2000;9999;", "=;"}));
}

}  // namespace TALVANE_UNITY_ID
