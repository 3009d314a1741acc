// The resolvers of report field references: a base field by name, and a date component of a
// base field as a value field of its own.
#include "engine/reports/vhrbsfld.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/fields/FieldResolution.h"
#include "engine/language/vhsymref.h"

namespace TALVANE_UNITY_ID {

class ReportReferences : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    vhperr_set_message_mode(1);
    vhctx_set_run_mode(4, 2);  // outside the call interface: errors are reported, not raised
    task_ = static_cast<TaskDefinition*>(vhgtmps(sizeof(TaskDefinition)));
    date_ = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
    date_->kind = 2;
    date_->name = CountedText{5, const_cast<char*>("SHIPD")};
    task_->layoutFields = date_;
    fieldresolutioncontext_init(&context_);
    context_.task = task_;
  }

  // A reference written as the parts in order ("SHIPD", "YEAR"): the chain runs last first.
  NameReference* reference(std::initializer_list<const char*> parts) {
    NameReference* chain = nullptr;
    for (const char* part : parts) {
      NameReference* node = nullptr;
      vhsymref_new(&node, static_cast<int64_t>(std::strlen(part)), part);
      node->next = chain;
      chain = node;
    }
    return chain;
  }

  TaskDefinition* task_ = nullptr;
  FieldDefinition* date_ = nullptr;
  FieldResolutionContext context_{};
};

TEST_F(ReportReferences, ABaseFieldIsFoundByItsName) {
  int32_t status = -1;
  EXPECT_EQ(vhrbsfld(reference({"shipd"}), &context_, &status), date_);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vhrbsfld(reference({"NOSUCH"}), &context_, &status), nullptr);
  EXPECT_EQ(status, 297);
}

TEST_F(ReportReferences, ADateComponentOfABaseBecomesAValueField) {
  struct Case {
    const char* component;
    int32_t mask;
  } cases[] = {{"YEAR", 8}, {"month", 4}, {"DATE", 15}, {"TIME", 240}, {"HOUR", 48}};
  for (const Case& c : cases) {
    CountedText name{4, const_cast<char*>("YEAR")};
    vhrc_reset();
    FieldDefinition* field = vhrdtcfl(reference({"SHIPD", c.component}), &context_, &name);
    ASSERT_NE(field, nullptr) << c.component;
    EXPECT_EQ(field->kind, 3);
    EXPECT_EQ(field->value.dataType, 15);
    ASSERT_NE(field->check.edit, nullptr);
    EXPECT_EQ(field->check.edit->editKind, 6);
    EXPECT_EQ(field->check.edit->component, c.mask) << c.component;
    auto* node = static_cast<ValueNode*>(field->value.value->node);
    EXPECT_EQ(node->target, date_);
    EXPECT_EQ(vhrc_message_number(), 42);
  }
}

// What is no date component of a known base is reported as undefined, whatever the form.
TEST_F(ReportReferences, AnythingElseIsReportedAsUndefined) {
  struct Case {
    std::initializer_list<const char*> parts;
    const char* name;
  } cases[] = {
      {{"SHIPD", "WEEK"}, "SHIPD.WEEK"},
      {{"YEAR"}, "YEAR"},
      {{"NOSUCH", "YEAR"}, "NOSUCH.YEAR"},
  };
  for (const Case& c : cases) {
    CountedText name{static_cast<int32_t>(std::strlen(c.name)), const_cast<char*>(c.name)};
    vhrc_reset();
    EXPECT_EQ(vhrdtcfl(reference(c.parts), &context_, &name), nullptr) << c.name;
    EXPECT_EQ(vhrc_message_number(), 297) << c.name;
  }
}

}  // namespace TALVANE_UNITY_ID
