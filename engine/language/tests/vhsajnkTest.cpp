// The join statements: join sides with their sources and join fields, SORTED, and the /JOIN
// flags and sides with the messages of their faults.
#include "engine/language/vhsajnk.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhinvstate.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhread.h"
#include "engine/language/vhtaskparse.h"

namespace TALVANE_UNITY_ID {

// What define hands back. inspected stays false when the parse raised, so a test can tell
// expectations that held from expectations that never ran.
struct Defined {
  CallOutcome outcome;
  bool inspected = false;
};

// Parses a task text under the call wrapper; inspect runs when the parse ended without raising.
Defined define(const std::string& text, const std::function<void(TaskDefinition*)>& inspect) {
  Defined defined;
  int handle = 0;
  defined.outcome = callMapped(
      [&](StateRecord* state) {
        vhctx_set_run_mode(kRunModeProgram, 2);
        TaskTextReader reader{};
        TaskTextSource* sources = nullptr;
        vhread_program_text(&reader, &sources, text.data(), static_cast<int>(text.size()));
        ParseAndCompleteOptionAssignments(state->task, &reader, &sources);
        // The task is looked at here, before endAllInvocations below; tests copy what they need
        // out of it instead of keeping it for later.
        if (inspect) inspect(state->task);
        defined.inspected = true;
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
  return defined;
}

// A join field as text: its name in upper case, or "@start" for a field written in place.
std::string describe(const JoinField* field) {
  // referenceKind decides what the untyped field pointer points to: 1 is a FieldDefinition,
  // anything else is read as a NameReference. The cast is only right after this test.
  if (field->referenceKind == 1) {
    const auto* definition = static_cast<const FieldDefinition*>(field->field);
    return "@" + std::to_string(definition->layout.positionPart->positional.startPosition);
  }
  const auto* name = static_cast<const NameReference*>(field->field);
  std::string out;
  // The name is read by its length, not up to a terminator. The cast to unsigned char is needed
  // because toupper is undefined for negative char values.
  for (int64_t i = 0; i < name->length; ++i)
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(name->text[i])));
  return out;
}

struct SideView {
  int sources;
  int sorted;
  std::vector<std::string> fields;
  bool operator==(const SideView&) const = default;
};

std::vector<SideView> sidesOf(const TaskDefinition* task) {
  std::vector<SideView> sides;
  for (const JoinSide* side = task->joinSides; side != nullptr; side = side->next) {
    SideView view{0, side->sorted, {}};
    for (const InputEntry* e = side->inputs.head; e != nullptr; e = e->next) {
      ++view.sources;
      // The side's own tail ends the walk, not a null next, so entries linked behind it are not
      // counted. With sources a, b, c, d and a /JOINKEYS after b and after d, each side must count
      // 2.
      if (e == side->inputs.tail) break;
    }
    for (const JoinField* f = side->firstJoinField; f != nullptr; f = f->next)
      view.fields.push_back(describe(f));
    // The last-field pointer must agree with the end of the chain just walked; a side without
    // fields has to give the empty text on both sides.
    EXPECT_EQ(side->lastJoinField == nullptr ? "" : describe(side->lastJoinField),
              view.fields.empty() ? "" : view.fields.back());
    sides.push_back(view);
  }
  return sides;
}

TEST(JoinKeysStatement, EachStatementMakesASideOfItsSourcesAndFields) {
  struct Case {
    const char* text;
    std::vector<SideView> expected;
  };
  // SORTED is the option only when it stands first and a field follows: "SORTED k, sorted" sets
  // the flag and gives K and SORTED, while "sorted" alone is a field of that name with the flag at
  // 0.
  const std::vector<Case> cases = {
      {"/INFILE a /INFILE b /JOINKEYS f1, f2 /INFILE c /INFILE d /JOINKEYS g1, g2",
       {{2, 0, {"F1", "F2"}}, {2, 0, {"G1", "G2"}}}},
      {"/INFILE a /JOINKEYS SORTED k, sorted /INFILE b /JOINKEYS sorted",
       {{1, 1, {"K", "SORTED"}}, {1, 0, {"SORTED"}}}},
      {"/INFILE a /JOINKEYS 1 AN 4, 5:8 /INFILE b /JOINKEYS x", {{1, 0, {"@1", "@5"}},
                                                               {1, 0, {"X"}}}},
  };
  for (const Case& c : cases) {
    std::vector<SideView> sides;
    Defined defined = define(c.text, [&](TaskDefinition* task) {
      sides = sidesOf(task);
      EXPECT_EQ(task->taskType, 4) << c.text;
    });
    EXPECT_EQ(defined.outcome.result.errorNumber, 0) << c.text;
    ASSERT_TRUE(defined.inspected) << c.text;
    EXPECT_EQ(sides, c.expected) << c.text;
  }
}

// Fields written in place join the task's layout fields after those defined before, in order,
// and the join field refers to the very field on the list.
TEST(JoinKeysStatement, FieldsWrittenInPlaceAreAppendedToTheLayoutFields) {
  // These addresses outlive the parse but are only compared with each other afterwards, never
  // followed.
  std::vector<const void*> listed;
  std::vector<const void*> joined;
  const void* tail = nullptr;
  // The layout list should become n, 1 AN 4, 5:8, 2:3. The join field n refers to its field by
  // name, so only the last three are collected in joined.
  Defined defined = define("/FIELDS n 1:3 /INFILE a /JOINKEYS 1 AN 4, n, 5:8 "
                           "/INFILE b /JOINKEYS 2:3",
                           [&](TaskDefinition* task) {
                             for (const FieldDefinition* f = task->layoutFields; f != nullptr;
                                  f = f->layout.nextLayoutField)
                               listed.push_back(f);
                             tail = task->layoutFieldsTail;
                             for (const JoinSide* side = task->joinSides; side != nullptr;
                                  side = side->next)
                               for (const JoinField* f = side->firstJoinField; f != nullptr;
                                    f = f->next)
                                 if (f->referenceKind == 1) joined.push_back(f->field);
                           });
  EXPECT_EQ(defined.outcome.result.errorNumber, 0);
  ASSERT_TRUE(defined.inspected);
  // Fatal, because begin() + 1 and back() below need a list that is not empty.
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(std::vector<const void*>(listed.begin() + 1, listed.end()), joined);
  EXPECT_EQ(tail, listed.back());
}

TEST(JoinKeysStatement, FaultsEndTheDefinitionWithTheirMessage) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  // The second text fails on the comma where a field is expected, the third on the literal left
  // over after a complete field.
  const Case cases[] = {
      {"/INFILE a /JOINKEYS f1 /JOINKEYS f2", 1864},  // no source between
      {"/INFILE a /JOINKEYS , f1", 1120},
      {"/INFILE a /JOINKEYS f1, 1 AN 4 'x'", 1132},
  };
  for (const Case& c : cases)
    EXPECT_EQ(define(c.text, nullptr).outcome.result.errorNumber, c.errorNumber) << c.text;
}

// The join specification as plain values; sides holds the numbers in the order of their chain.
struct JoinView {
  int unpaired;
  int only;
  std::vector<int> sides;
  bool operator==(const JoinView&) const = default;
};

TEST(JoinStatement, SetsItsFlagsAndSidesOrReportsTheConflict) {
  struct Case {
    const char* text;
    int errorNumber;
    JoinView expected;
  };
  // Keywords may be shortened, and sides keep the order written: "RIG LEF" gives 2, 1. LEFTSIDE
  // and SIDE1 both mean side 1, so naming both is a repetition (1088). ONLY without UNPAIRED
  // before it is a stray operand (1132).
  const Case cases[] = {
      {"/JOIN UNPAIRED SIDE1 ONLY", 0, {1, 1, {1}}},
      {"/JOIN UNPAIRED", 0, {1, 0, {}}},
      {"/JOIN UNP RIG LEF", 0, {1, 0, {2, 1}}},
      {"/JOIN UNPAIRED LEFTSIDE SIDE1", 1088, {}},
      {"/JOIN UNPAIRED SIDE2 UNPAIRED", 1088, {}},
      {"/JOIN UNPAIRED ONLY ONLY", 1088, {}},
      {"/JOIN ONLY", 1132, {}},
      {"/JOIN UNPAIRED 5", 1132, {}},
  };
  for (const Case& c : cases) {
    JoinView view{};
    Defined defined = define(c.text, [&](TaskDefinition* task) {
      // A failed ASSERT leaves only this lambda. The view then stays all zero, which no successful
      // case expects, so the comparison below fails too.
      ASSERT_NE(task->joinSpec, nullptr);
      view.unpaired = task->joinSpec->unpaired;
      view.only = task->joinSpec->only;
      for (const UnpairedSide* s = task->joinSpec->unpairedSides; s != nullptr; s = s->next)
        view.sides.push_back(s->side);
    });
    EXPECT_EQ(defined.outcome.result.errorNumber, c.errorNumber) << c.text;
    // After an error inspect has not run and the view is still empty, so there is nothing to
    // compare.
    if (c.errorNumber == 0) {
      EXPECT_EQ(view, c.expected) << c.text;
    }
  }
}

}  // namespace TALVANE_UNITY_ID
