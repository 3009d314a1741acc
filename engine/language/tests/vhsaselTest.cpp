// Record selection and pad character statements: the counts of /SKIPRECORD, /STOPAFTER and
// /IGNORE, the byte of /PADBYTE, and where /INCLUDE puts its record group.
#include "engine/language/vhsasel.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/language/vhsymref.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/tests/StatementCallHarness.h"

namespace {

// Parses selection and pad statements one at a time and reads their effect on the task inside a
// callback, which copies what it needs into locals of the test. Counts and the pad byte are
// compared only for rows that expect no error. /INCLUDE is checked both before a target, where it
// adds a group to the task, and after one, where the group belongs to the last target. A final
// test sends whole task texts through the call interface, where the order of statements matters
// too.
class SelectionStatements : public StatementCallTest {};

TEST_F(SelectionStatements, RecordCounts) {
  struct Case {
    const char* text;
    GrammarSetup setup;
    ParserAction action;
    // A pointer to member names the field that the statement fills, so one loop can check three
    // different counts.
    double TaskDefinition::*count;
    int errorNumber;
    double value;
  };
  // Zero is refused with a separate number for each statement: 1271, 1274 and 1252. Counts are
  // doubles, so 12345678901234567890 is accepted although it is beyond a signed 64-bit integer; it
  // is compared with the same literal, rounded the same way. A fraction gives 1235.
  const Case cases[] = {
      {"/STOPAFTER 0", vhgrammar_stopafter_init, vhsaasa, &TaskDefinition::stopAfterCount, 1271, 0},
      {"/STOPAFTER 1", vhgrammar_stopafter_init, vhsaasa, &TaskDefinition::stopAfterCount, 0, 1},
      {"/STOPAFTER", vhgrammar_stopafter_init, vhsaasa, &TaskDefinition::stopAfterCount, 1235, 0},
      {"/STOPAFTER 5 6", vhgrammar_stopafter_init, vhsaasa, &TaskDefinition::stopAfterCount, 1132, 5},
      {"/SKIPRECORD 0", vhgrammar_skiprecord_init, vhsaasr, &TaskDefinition::skipRecordCount, 1274, 0},
      {"/SKIPRECORD 1.5", vhgrammar_skiprecord_init, vhsaasr, &TaskDefinition::skipRecordCount, 1235, 0},
      {"/SKIPRECORD 12345678901234567890", vhgrammar_skiprecord_init, vhsaasr,
       &TaskDefinition::skipRecordCount, 0, 12345678901234567890.0},
      {"/SKIPRECORD 2147483647", vhgrammar_skiprecord_init, vhsaasr,
       &TaskDefinition::skipRecordCount, 0, 2147483647.0},
      {"/IGNORE 0", vhgrammar_ignore_init, vhsaign, &TaskDefinition::ignoreRecordCount, 1252, 0},
      {"/IGNORE 7", vhgrammar_ignore_init, vhsaign, &TaskDefinition::ignoreRecordCount, 0, 7},
  };
  for (const Case& c : cases) {
    // No row expects -1, so an accepted row fails if the callback never stores a count.
    double value = -1;
    Parsed parsed = parse(c.text, c.setup, c.action,
                          [&](TaskDefinition* task) { value = task->*c.count; });
    EXPECT_EQ(parsed.errorNumber, c.errorNumber) << c.text;
    // The value in a row with an error number is only a filler, such as the 5 for "/STOPAFTER 5
    // 6".
    if (c.errorNumber == 0) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST_F(SelectionStatements, PadByteTakesOneByte) {
  struct Case {
    const char* text;
    int errorNumber;
    char byte;
  };
  // X"FF" writes one byte in hexadecimal. Two characters are refused, and so is a bare number: 5
  // is not taken as a byte value.
  const Case cases[] = {
      {"/PADBYTE '*'", 0, '*'},
      {"/PADBYTE X\"FF\"", 0, '\xff'},
      {"/PADBYTE 'ab'", 1127, 0},
      {"/PADBYTE 5", 1127, 0},
  };
  for (const Case& c : cases) {
    int given = -1;
    char byte = 0;
    Parsed parsed = parse(c.text, vhgrammar_padbyte_init, vhsaapb, [&](TaskDefinition* task) {
      given = task->padByteGiven;
      byte = task->padByte;
    });
    EXPECT_EQ(parsed.errorNumber, c.errorNumber) << c.text;
    if (c.errorNumber == 0) {
      EXPECT_EQ(given, 1) << c.text;
      // Both sides are char, so '\xff' compares equal whether char is signed or not.
      EXPECT_EQ(byte, c.byte) << c.text;
    }
  }
}

TEST_F(SelectionStatements, IncludeBeforeAnyTargetAddsARecordGroup) {
  struct Case {
    const char* text;
    int action;
    const char* condition;  // null for ALL
    int resolution;
  };
  // A named condition gives action 0 and resolution 2; ALL gives action 1 and resolution 1 and
  // leaves the condition null.
  const Case cases[] = {
      {"/INCLUDE big", 0, "big", 2},
      {"/INCLUDE ALL", 1, nullptr, 1},
  };
  for (const Case& c : cases) {
    int groups = 0;
    OutputSelection group{};
    std::string condition;
    Parsed parsed = parse(c.text, vhgrammar_include_init, vhsainc, [&](TaskDefinition* task) {
      for (OutputSelection* s = task->taskSelections; s != nullptr; s = s->next) ++groups;
      // Leaves before the list head is read through; groups is then still 0, and the check after
      // parsing reports it.
      if (task->taskSelections == nullptr) return;
      group = *task->taskSelections;
      if (group.condition != nullptr) {
        const auto* name = static_cast<const NameReference*>(group.condition);
        // The group copy holds just a pointer to the name, so the characters are copied here while
        // the task is at hand. The length is passed along, so no terminating zero is needed.
        condition.assign(name->text, name->length);
      }
    });
    EXPECT_EQ(parsed.errorNumber, 0) << c.text;
    ASSERT_EQ(groups, 1) << c.text;
    EXPECT_EQ(group.action, c.action) << c.text;
    EXPECT_EQ(group.resolution, c.resolution) << c.text;
    EXPECT_EQ(condition, c.condition == nullptr ? "" : c.condition) << c.text;
    // Only the pointer is compared with null; the line it points to is not read.
    EXPECT_NE(group.location.line, nullptr) << c.text;
  }
}

TEST_F(SelectionStatements, IncludeAfterATargetSelectsForThatTargetOnly) {
  int items = 0;
  // Starts as true, the opposite of what is expected, so the test fails if the callback does not
  // run.
  bool taskGroups = true;
  Parsed parsed = parse(
      "/INCLUDE big", vhgrammar_include_init, vhsainc,
      [&](TaskDefinition* task) {
        taskGroups = task->taskSelections != nullptr;
        for (SelectionItem* s = task->outputList.tail->selections; s != nullptr;
             s = s->nextSelection) {
          ++items;
          // Each item must be the last one, which can hold only for a list of one.
          EXPECT_EQ(s, task->outputList.tail->lastSelection);
          EXPECT_EQ(s->action, 0);
        }
        EXPECT_EQ(task->outputList.head->selections, nullptr) << "only the last target";
      },
      false,
      [](TaskDefinition* task) {
        OutputEntry* first = nullptr;
        OutputEntry* last = nullptr;
        vh_new_file_output(&first, nullptr);
        vh_new_file_output(&last, nullptr);
        // The two entries are linked by hand, so next, head and tail must all be set for the list
        // to be consistent. With two targets the test can tell the last from the first.
        first->next = last;
        task->outputList.head = first;
        task->outputList.tail = last;
      });
  EXPECT_EQ(parsed.errorNumber, 0);
  EXPECT_EQ(items, 1);
  EXPECT_FALSE(taskGroups);
}

TEST_F(SelectionStatements, IncludeWithoutAUsableName) {
  // A name with a dot and a missing name are told apart by their numbers.
  EXPECT_EQ(parse("/INCLUDE a.b", vhgrammar_include_init, vhsainc).errorNumber, 1472);
  EXPECT_EQ(parse("/INCLUDE", vhgrammar_include_init, vhsainc).errorNumber, 1120);
}

TEST_F(SelectionStatements, TaskTextsThroughTheCallInterface) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  // Order decides for /INCLUDE: a named condition after ALL gives 1112, while ALL after a named
  // condition is accepted.
  const Case cases[] = {
      {"/STOPAFTER 0 /COPY", 1271},
      {"/STOPAFTER 10 /COPY", 0},
      {"/PADBYTE 'ab' /COPY", 1127},
      {"/PADBYTE 'x' /COPY", 0},
      {"/SKIPRECORD 5 /IGNORE 2 /COPY", 0},
      {"/INCLUDE ALL /INCLUDE big /COPY", 1112},
      {"/INCLUDE big /INCLUDE ALL /COPY", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(defineErrorNumber(c.text), c.errorNumber) << c.text;
}

}  // namespace
