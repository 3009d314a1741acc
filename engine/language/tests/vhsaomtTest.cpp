// The statement /OMIT: where the omitted group goes, and its messages.
#include "engine/language/vhsaomt.h"

#include <gtest/gtest.h>

#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/language/tests/StatementHarness.h"
#include "engine/language/vhsaopf.h"

namespace {

// Parses /OMIT and checks where its selection group lands. While the task has no target, the group
// goes to taskSelections; after an /OUTFILE it goes to the selections of the target at the tail of
// the output list. Each test reads the task that its own parse calls have filled.
class OmitStatement : public StatementTest {
 protected:
  Messages omit(const std::string& operands) {
    return parse("/OMIT " + operands, vhgrammar_omit_init, vhsaomt);
  }
  static std::string nameOf(void* condition) {
    auto* name = static_cast<NameReference*>(condition);
    return text(name->text, static_cast<int>(name->length));
  }
};

TEST_F(OmitStatement, BeforeAnyTargetTheGroupBelongsToTheTask) {
  ASSERT_EQ(omit("bigOnes"), Messages{});
  OutputSelection* group = task_->taskSelections;
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->action, 2);
  EXPECT_EQ(group->resolution, 2);
  EXPECT_EQ(nameOf(group->condition), "bigOnes");
  // "/OMIT " takes six characters, so the name starts in column 7, counted from 1.
  EXPECT_EQ(group->location.column, 7);
}

TEST_F(OmitStatement, AfterATargetTheGroupBelongsToThatTarget) {
  ASSERT_EQ(parse("/OUTFILE out", vhgrammar_outfile_init, vhsaopf), Messages{});
  // There is no fresh() before this call, because the target made by /OUTFILE must still be in the
  // task.
  ASSERT_EQ(omit("first /OMIT second"), Messages{});
  EXPECT_EQ(task_->taskSelections, nullptr);
  OutputEntry* target = task_->outputList.tail;
  ASSERT_NE(target->selections, nullptr);
  EXPECT_EQ(nameOf(target->selections->condition), "first");
  ASSERT_EQ(target->lastSelection, target->selections->nextSelection);
  EXPECT_EQ(nameOf(target->lastSelection->condition), "second");
  EXPECT_EQ(target->lastSelection->action, 2);
}

TEST_F(OmitStatement, FaultyNames) {
  struct Case {
    const char* operands;
    Messages messages;
  };
  const Case cases[] = {{"a.b", {472}}, {"5", {120}}, {"", {120}}, {"c extra", {132}}};
  for (const Case& c : cases) {
    fresh();
    EXPECT_EQ(omit(c.operands), c.messages) << c.operands;
  }
  // Starts again so that a group left by an earlier row cannot be taken for one from "a.b".
  fresh();
  omit("a.b");
  EXPECT_EQ(task_->taskSelections, nullptr) << "a refused name opens no group";
}

}  // namespace
