// The statements of multi-level aggregate tasks (/GROUPBY, /DIMENSIONSET, /HIERARCHY) and the
// small task-wide statements (/COLLECT, /CENTURYWINDOWSTART, /DOCUMENTATION, /DEVELOPEDON)
// inside whole task texts through the definition call, and the records they leave in the task.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/definitions/AggregationDefinitions.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/tests/TaskTextFixture.h"
#include "engine/language/vhparse.h"
#include "engine/language/vhsadim.h"
#include "engine/language/vhsymref.h"
#include "include/talvane/varn.h"

namespace TALVANE_UNITY_ID {

using AggregationStatements = TaskTextTest;

// Defines whole task texts and checks either the error number they give or the records they leave,
// followed from the task through its linked lists. The records belong to the defined task, so a
// test reads them before it ends the invocations. One test bypasses the definition call and hands
// wrong values straight to a semantic action. The small helpers turn counted text into strings for
// comparison, and a missing name reference becomes an empty string.
std::string nameOf(const void* reference) {
  const auto* name = static_cast<const NameReference*>(reference);
  return name == nullptr ? "" : std::string(name->text, static_cast<size_t>(name->length));
}
std::string textOf(const CountedText& text) {
  return std::string(text.data, static_cast<size_t>(text.length));
}
// The text of a string constant inside a value.
std::string constantText(const ValueSpec* value) {
  // A value that is absent or not a constant gives a question mark, so a comparison fails with a
  // readable result instead of following a null pointer.
  if (value == nullptr || value->valueKind != 1 || value->node == nullptr) return "?";
  const auto* constant = static_cast<const ConditionOperand*>(value->node);
  // The first value word holds the address of the constant's bytes and the second their number.
  return std::string(reinterpret_cast<const char*>(constant->valueWords[0]),
                     static_cast<size_t>(constant->valueWords[1]));
}

TEST_F(AggregationStatements, TaskTextsAndTheirErrorNumbers) {
  struct Case {
    const char* text;
    int errorNumber;  // the message number plus 1000; 0 accepted
  };
  // Rows expecting 0 fix what must stay accepted, such as an empty CUBE list, and several rows sit
  // on a limit: CENTURYWINDOWSTART takes 1900 and 9900 but refuses 1899 and 9901. Different faults
  // in one statement can have different numbers: COLLECT 0 gives 1056, while a negative,
  // fractional or missing count gives 1235.
  const Case cases[] = {
      {"/DIMENSIONSET S ROLLUP (D HIERARCHY H INCLUDE ROOT - 1)", 3229},
      {"/DIMENSIONSET S ROLLUP (D HIERARCHY H OMIT LEAF + 1)", 3229},
      {"/DIMENSIONSET S ROLLUP (D HIERARCHY H OMIT LEVEL 0)", 3229},
      {"/DIMENSIONSET S ROLLUP (D HIERARCHY H OMIT LEVEL 1.5)", 1235},
      {"/DIMENSIONSET S ROLLUP (D HIERARCHY H INCLUDE ROOT OMIT LEAF - 2 OMIT LEVEL 3)", 0},
      // A pruned level needs its INCLUDE or OMIT.
      {"/DIMENSIONSET S ROLLUP (D HIERARCHY H ROOT - 1)", 1132},
      {"/DIMENSIONSET S CUBE (a, b) ALLVALUELABELS a '*' ALLVALUELABELS b '*'", 1088},
      {"/DIMENSIONSET S CUBE (a) ORPHANVALUES H OMIT NOWARN ORPHANVALUES H OMIT WARN", 1088},
      {"/DIMENSIONSET S CUBE (a) ALLVALUELABELS a '*' ORPHANVALUES H INCLUDE WARN", 0},
      {"/DIMENSIONSET S CUBE a, b", 1132},
      {"/DIMENSIONSET S CUBE (a, b", 1132},
      {"/DIMENSIONSET S PYRAMID (a)", 1132},
      {"/DIMENSIONSET S.T CUBE (a)", 1472},
      {"/DIMENSIONSET S CUBE ()", 0},
      {"/DIMENSIONSET S SUBCUBE (a), N (a, b)", 0},
      {"/DIMENSIONSET S CUBE (a) ALLVALUELABELS a FUNCTIONCALL NOSUCH ('x')", 2886},
      {"/HIERARCHY H PARENT 'a' 'b'", 3205},
      {"/HIERARCHY H PARENT 'a' OFFSPRING LOW 'b' 'c'", 3205},
      {"/HIERARCHY H PARENT OFFSPRING 'b'", 3221},
      {"/HIERARCHY H PARENT 'a' OFFSPRING", 3223},
      {"/HIERARCHY H PARENT 'a' OFFSPRING 'b' SKIPLEVELS x", 1235},
      {"/HIERARCHY H 'a'", 1132},
      {"/HIERARCHY H PARENT 1 OFFSPRING LOW 1 HIGH 6, OFFSPRING c SKIPLEVELS 0", 0},
      {"/INFILE in.dat /OUTFILE out.dat /GROUPBY S", 3283},
      {"/GROUPBY S /GROUPBY S", 1088},
      {"/COPY /GROUPBY S", 1088},
      {"/GROUPBY S.T", 1472},
      {"/GROUPBY S PREAGGREGATED x", 1132},
      {"/AGGREGATE S PAY", 1634},
      {"/AGGREGATE N COUNT x", 1132},
      {"/COLLECT 0", 1056},
      {"/COLLECT -3", 1235},
      {"/COLLECT 2.5", 1235},
      {"/COLLECT", 1235},
      {"/COLLECT 5", 0},
      {"/CENTURYWINDOWSTART 1899", 2397},
      {"/CENTURYWINDOWSTART 9901", 2397},
      {"/CENTURYWINDOWSTART 1900", 0},
      {"/CENTURYWINDOWSTART 9900", 0},
      {"/CENTURYWINDOWSTART 19.5", 1235},
      {"/DOCUMENTATION 3", 1973},
      {"/DOCUMENTATION 'a' /DOCUMENTATION 'b'", 1088},
      {"/DOCUMENTATION 'a', 2 NEWLINE, 'b'", 0},
      {"/DEVELOPEDON 'a' /DEVELOPEDON 'b'", 1087},
      {"/DEVELOPEDON 5", 2040},
  };
  for (const Case& c : cases) {
    define(c.text);
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    // Ends what this text started, accepted or not, so the next row begins from a clean state.
    endAllInvocations();
  }
}

// A child of a /HIERARCHY parent without its keyword: 2205 names the keyword the parser
// expected, OFFSPRING (HIGH for a range without its upper end), in the definition's log.
TEST_F(AggregationStatements, AChildWithoutItsKeywordIsRefusedNamingTheKeyword) {
  struct Case {
    const char* text;
    const char* shown;
  };
  // Both texts give the same error number, so the logged wording is what tells the two expected
  // keywords apart.
  const Case cases[] = {
      {"/HIERARCHY H PARENT 'a' 'b'", "(EXINDTKW) expecting the OFFSPRING keyword"},
      {"/HIERARCHY H PARENT 'a' OFFSPRING LOW 'b' 'c'", "(EXINDTKW) expecting the HIGH keyword"},
  };
  const std::string log = ::testing::TempDir() + "hierarchy_child_keyword.log";
  for (const Case& c : cases) {
    // Removing the log first means that the wording found below comes from this text and not from
    // the one before.
    std::remove(log.c_str());
    const std::string text = c.text;
    handle_ = 0;
    // Calls the interface directly because the test has to pass its own log file name; text and
    // name are both handed over with their lengths.
    EXPECT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), log.data(),
                                      static_cast<int>(log.size()), &handle_),
              -1);
    EXPECT_EQ(varn_get_error_number(), 3205) << c.text;
    endAllInvocations();
    std::ifstream in(log);
    std::stringstream shown;
    shown << in.rdbuf();
    // The wording is searched for within the log, which may hold other lines too, and a failure
    // prints the whole log.
    EXPECT_NE(shown.str().find(c.shown), std::string::npos) << c.text << "\n" << shown.str();
  }
  std::remove(log.c_str());
}

TEST_F(AggregationStatements, DimensionSetKeepsItsGroupsDimensionsAndOptionsInWrittenOrder) {
  // REGION stands in both groups, plain in A and with two hierarchies in B, so a hierarchy
  // attached to the wrong group would show. The comma after CAL ends REGION's hierarchies and
  // makes YEAR the next dimension.
  ASSERT_EQ(define("/DIMENSIONSET S SUBCUBE A (REGION), B (REGION HIERARCHY GEO OMIT LEVEL 2 "
                   "INCLUDE LEAF - 1 HIERARCHY CAL, YEAR) "
                   "ALLVALUELABELS REGION 'ALL' YEAR 3 ORPHANVALUES GEO OMIT WARN CAL INCLUDE NOWARN "
                   "/DIMENSIONSET T CUBE (X, Y)"),
            0);
  TaskDefinition* t = task();
  DimensionSet* set = t->dimensionSets;
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(textOf(set->name), "S");
  EXPECT_EQ(set->aggregationKind, kDimensionSetSubcube);
  ASSERT_NE(set->nextDimensionSet, nullptr);
  // With two sets defined, the successor of the first has to be the tail, which checks the forward
  // link and the tail pointer together.
  EXPECT_EQ(set->nextDimensionSet, t->dimensionSetsTail);
  EXPECT_EQ(t->dimensionSetsTail->aggregationKind, kDimensionSetCube);

  AggregationGroup* a = set->groups;
  ASSERT_NE(a, nullptr);
  AggregationGroup* b = a->nextGroup;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->nextGroup, nullptr);
  EXPECT_EQ(textOf(a->name), "A");
  EXPECT_EQ(textOf(b->name), "B");
  // Groups are numbered from 1 in written order, whether or not they have names.
  EXPECT_EQ(a->ordinal, 1);
  EXPECT_EQ(b->ordinal, 2);
  EXPECT_EQ(nameOf(a->dimensions->fieldReference), "REGION");
  EXPECT_EQ(a->dimensions->nextDimension, nullptr);

  AggregationDimension* region = b->dimensions;
  ASSERT_NE(region, nullptr);
  ASSERT_NE(region->nextDimension, nullptr);
  EXPECT_EQ(nameOf(region->nextDimension->fieldReference), "YEAR");
  EXPECT_EQ(region->nextDimension->nextDimension, nullptr);
  HierarchyReference* geo = region->hierarchies;
  ASSERT_NE(geo, nullptr);
  EXPECT_EQ(nameOf(geo->hierarchyName), "GEO");
  ASSERT_NE(geo->nextHierarchy, nullptr);
  EXPECT_EQ(nameOf(geo->nextHierarchy->hierarchyName), "CAL");
  EXPECT_EQ(geo->nextHierarchy->pruneItems, nullptr);
  // The hierarchy reference carries its own orphan handling, here include 1 and warn 0. The OMIT
  // WARN written for GEO in the ORPHANVALUES clause is not merged into it after definition; it is
  // found in the set's orphan items further down.
  ASSERT_NE(geo->orphanHandling, nullptr);
  EXPECT_EQ(geo->orphanHandling->include, 1);
  EXPECT_EQ(geo->orphanHandling->warn, 0);
  PruneItem* omit = geo->pruneItems;
  ASSERT_NE(omit, nullptr);
  EXPECT_EQ(omit->include, 0);
  EXPECT_EQ(omit->levelKind, kPruneLevel);
  // LEVEL 2 is stored as the plain number 2, with the level kind telling it apart from an offset.
  EXPECT_EQ(omit->level, 2);
  PruneItem* include = omit->nextPruneItem;
  ASSERT_NE(include, nullptr);
  EXPECT_EQ(include->include, 1);
  EXPECT_EQ(include->levelKind, kPruneFromLeaf);
  // LEAF - 1 is kept as a signed offset from the leaf, so the minus sign is part of the stored
  // level.
  EXPECT_EQ(include->level, -1);
  EXPECT_EQ(include->nextPruneItem, nullptr);

  LabelItem* label = set->labelItems;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(nameOf(label->field), "REGION");
  EXPECT_EQ(constantText(label->label), "ALL");
  ASSERT_NE(label->nextLabelItem, nullptr);
  EXPECT_EQ(nameOf(label->nextLabelItem->field), "YEAR");
  EXPECT_EQ(label->nextLabelItem->nextLabelItem, nullptr);

  OrphanItem* orphan = set->orphanItems;
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(nameOf(orphan->hierarchyName), "GEO");
  EXPECT_EQ(orphan->include, 0);
  EXPECT_EQ(orphan->warn, 1);
  ASSERT_NE(orphan->nextOrphanItem, nullptr);
  // The flags for CAL are the reverse of those for GEO, so swapping the two flags or the two items
  // would fail here.
  EXPECT_EQ(orphan->nextOrphanItem->include, 1);
  EXPECT_EQ(orphan->nextOrphanItem->warn, 0);
  EXPECT_EQ(orphan->nextOrphanItem->nextOrphanItem, nullptr);
}

TEST_F(AggregationStatements, AnUnnamedCubeGroupIsNumberedAndRootAloneHasOffsetZero) {
  ASSERT_EQ(define("/DIMENSIONSET S CUBE (REGION HIERARCHY H INCLUDE ROOT, PRODUCT)"), 0);
  DimensionSet* set = task()->dimensionSets;
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->groups, nullptr);
  EXPECT_EQ(set->groups->nextGroup, nullptr);
  // The text names no group, yet a group record exists, with an empty name and the same numbering
  // as a named one.
  EXPECT_EQ(set->groups->name.length, 0);
  EXPECT_EQ(set->groups->ordinal, 1);
  const PruneItem* root = set->groups->dimensions->hierarchies->pruneItems;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->levelKind, kPruneFromRoot);
  // ROOT without an offset is stored as 0. The table of refused texts above shows the other side:
  // ROOT - 1 is rejected.
  EXPECT_EQ(root->level, 0);
}

TEST_F(AggregationStatements, HierarchyKeepsParentsChildrenAndRanges) {
  // A comma continues the children of the same parent, while the word PARENT starts a new one. The
  // text therefore gives CAL two parents, Q1 with two children and Q2 with one.
  ASSERT_EQ(define("/HIERARCHY CAL PARENT 'Q1' OFFSPRING LOW 'JAN' HIGH 'MAR' SKIPLEVELS 1, "
                   "OFFSPRING 'X' PARENT 'Q2' OFFSPRING MONTH /HIERARCHY GEO PARENT 'EU' "
                   "OFFSPRING 'FR'"),
            0);
  TaskDefinition* t = task();
  HierarchyDefinition* cal = t->hierarchies;
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(textOf(cal->name), "CAL");
  ASSERT_NE(cal->nextHierarchyDefinition, nullptr);
  EXPECT_EQ(t->hierarchiesTail, cal->nextHierarchyDefinition);
  EXPECT_EQ(textOf(t->hierarchiesTail->name), "GEO");

  HierarchyParent* q1 = cal->parents;
  ASSERT_NE(q1, nullptr);
  EXPECT_EQ(constantText(q1->value), "Q1");
  HierarchyChild* range = q1->children;
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->childKind, kHierarchyChildRange);
  // A range keeps its lower end in the same member that holds a single child's value, and its
  // upper end in highValue.
  EXPECT_EQ(constantText(range->value), "JAN");
  EXPECT_EQ(constantText(range->highValue), "MAR");
  // SKIPLEVELS applies to the child it is written after; the next child of Q1, written without it,
  // has 0.
  EXPECT_EQ(range->skipLevels, 1);
  ASSERT_NE(range->nextChild, nullptr);
  EXPECT_EQ(range->nextChild->childKind, kHierarchyChildValue);
  EXPECT_EQ(constantText(range->nextChild->value), "X");
  EXPECT_EQ(range->nextChild->skipLevels, 0);
  EXPECT_EQ(range->nextChild->nextChild, nullptr);

  HierarchyParent* q2 = q1->nextParent;
  ASSERT_NE(q2, nullptr);
  EXPECT_EQ(q2->nextParent, nullptr);
  ASSERT_NE(q2->children, nullptr);
  ASSERT_NE(q2->children->value, nullptr);
  EXPECT_EQ(q2->children->value->valueKind, 0);  // a field by name
}

// A token where the grammar puts a record or a code stops the process naming the generated
// module of the rule (rules of grammars/dimensionset.y).
TEST(DimensionSetActions, APhraseOfAnotherKindStopsTheProcessNamingItsModule) {
  // The threadsafe style runs the test program again for the child process instead of continuing
  // from a bare fork, which matters if other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    int rule;
    const char* module;
  };
  // The numbers are positions in the grammar, so a rule inserted ahead of these shifts them and
  // the table has to follow.
  const Case cases[] = {
      {64, "SemanticActionAggregationLabelItem"},    // label_item: dimension_field expression
      {41, "SemanticActionHierarchyPrune"},          // prune_list: prune_list prune_item
      {44, "SemanticActionHierarchyPruneRelative"},  // prune_level: level_anchor level_offset
      {67, "SemanticActionHierarchyOrphanItem"},     // orphan_item: name include_or_omit warn
      {35, "SemanticActionHierarchyRefList1"},       // hierarchy_list: hierarchy_reference
      {36, "SemanticActionHierarchyRefList2"},       // hierarchy_list: hierarchy_list reference
  };
  for (const Case& c : cases) {
    ParserValue values[3] = {};
    // All three values get the same plain kind, so whichever symbol the action looks at is not the
    // record or code it needs.
    for (ParserValue& value : values) value.kind = kValueWord;
    SourceLocation at[3] = {};
    ParserValue result{};
    int report = 1;
    TaskDefinition task{};
    // The pointers name the last of three entries, which leaves two before them for an action that
    // steps back to earlier symbols. The module name is matched as a pattern against what the
    // dying process writes to standard error.
    EXPECT_DEATH(
        vhsadim(&task, c.rule, &values[2], &at[2], &report, &result, nullptr, nullptr),
        c.module)
        << c.rule;
  }
}

TEST_F(AggregationStatements, GroupByAndTheSmallStatementsSetTheirTaskValues) {
  ASSERT_EQ(define("/GROUPBY S PREAGGREGATED /COLLECT 12345678901234 /CENTURYWINDOWSTART 1960 "
                   "/DEVELOPEDON 'host 7' /DOCUMENTATION 2 NEWLINE, 'text'"),
            0);
  TaskDefinition* t = task();
  EXPECT_EQ(t->taskType, 5);
  EXPECT_EQ(nameOf(t->groupBy.dimensionSetName), "S");
  EXPECT_EQ(t->groupBy.preaggregated, 1);
  // Defining the task leaves the reference to the dimension set in state 0.
  EXPECT_EQ(t->groupBy.resolutionState, 0);
  // The count has fourteen digits, too many for 32 bits, but a double holds whole numbers exactly
  // up to 2 to the power 53, so comparing for equality is sound.
  EXPECT_EQ(t->collectCount, 12345678901234.0);
  EXPECT_EQ(t->centuryWindowGiven, 1);
  EXPECT_EQ(t->centuryWindowStart, 1960);
  EXPECT_EQ(std::string(t->developedOn, static_cast<size_t>(t->developedOnLength)), "host 7");
  ASSERT_NE(t->documentation, nullptr);
  auto* line = static_cast<LayoutItem*>(t->documentation->documentationLines);
  ASSERT_NE(line, nullptr);
  ASSERT_NE(line->itemValue, nullptr);
  EXPECT_EQ(line->itemValue->valueKind, 10);  // NEWLINE
  // The repeat count stays in one item: 2 NEWLINE is a single line item with a count of 2,
  // followed directly by the text.
  EXPECT_EQ(static_cast<LineItem*>(line->itemValue->node)->lineCount, 2);
  ASSERT_NE(line->next, nullptr);
  EXPECT_EQ(constantText(line->next->itemValue), "text");
  EXPECT_EQ(line->next->next, nullptr);

  // The pointers taken above are not used past this point. The second definition shows that the
  // flag is 0 when PREAGGREGATED is not written.
  endAllInvocations();
  ASSERT_EQ(define("/GROUPBY S"), 0);
  EXPECT_EQ(task()->groupBy.preaggregated, 0);
}

}  // namespace TALVANE_UNITY_ID
