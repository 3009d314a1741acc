// The resolvers of report field references: a base field by name, and a date component of a
// base field as a value field of its own.
#include "engine/reports/vhrbsfld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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
#include "engine/language/QualifiedNamePart.h"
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

// A reference to a member of a repeated group: the lexer's chain of name and subscript parts
// (last written first) resolves to the chosen occurrence, the subscripts taken outermost first.
TEST_F(ReportReferences, SubscriptsPickTheOccurrenceOfALayoutField) {
  auto positional = [](int32_t start, int32_t length, int32_t occurrences) {
    auto* part = static_cast<PositionPart*>(vhgtmps(sizeof(PositionPart)));
    part->subKind = 1;
    part->positional.startPosition = start;
    part->positional.length = length;
    part->positional.occurrenceCount = occurrences;
    return part;
  };
  auto layoutField = [](const char* name, PositionPart* part, FieldDefinition* parent) {
    auto* field = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
    field->kind = 2;
    field->name = CountedText{static_cast<int32_t>(std::strlen(name)), const_cast<char*>(name)};
    field->layout.positionPart = part;
    field->layout.parent = parent;
    return field;
  };
  // g (8 bytes from byte 11) repeats 3 times; its member f (2 bytes) repeats 4 times.
  FieldDefinition* g = layoutField("G", positional(11, 8, 3), nullptr);
  FieldDefinition* f = layoutField("F", positional(11, 2, 4), g);
  date_->layout.nextLayoutField = g;
  g->layout.nextLayoutField = f;
  // Parts in text order; a number is a subscript.
  auto chain = [](std::initializer_list<const char*> parts) {
    QualifiedNamePart* list = nullptr;
    for (const char* p : parts) {
      auto* part = static_cast<QualifiedNamePart*>(vhgtmps(sizeof(QualifiedNamePart)));
      if (*p >= '0' && *p <= '9') {
        part->subscript = std::atoi(p);
      } else {
        part->text = p;
        part->length = static_cast<int32_t>(std::strlen(p));
      }
      part->next = list;
      list = part;
    }
    return reinterpret_cast<NameReference*>(list);
  };
  struct Case {
    std::initializer_list<const char*> parts;
    int32_t status;
    int32_t start;
  } cases[] = {
      {{"G", "2", "F", "3"}, 0, 11 + 8 + 4},
      {{"F", "3", "2"}, 0, 11 + 16 + 2},
      {{"F", "1", "4"}, 0, 11 + 6},
      {{"F", "3"}, 0, 11 + 16},  // the whole array of the third g
      {{"F"}, 473, 0},
      {{"F", "4", "1"}, 471, 0},
      {{"F", "1", "5"}, 471, 0},
      {{"F", "1", "1", "1"}, 466, 0},
  };
  for (const Case& c : cases) {
    int32_t status = -1;
    FieldDefinition* field = vhrbsfld(chain(c.parts), &context_, &status);
    EXPECT_EQ(status, c.status) << c.start;
    if (c.status != 0) {
      EXPECT_EQ(field, nullptr);
      continue;
    }
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->layout.positionPart->positional.startPosition, c.start);
  }
}

}  // namespace TALVANE_UNITY_ID
