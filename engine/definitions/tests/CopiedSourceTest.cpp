// A source made from a model (a /FILE declaration used by /INFILE) owns its separator text.
#include <gtest/gtest.h>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhdefalloc.h"

namespace {

class CopiedSource : public InvocationTest {};

TEST_F(CopiedSource, OwnsItsSeparatorText) {
  InputEntry* model = nullptr;
  vh_new_file_input(&model, nullptr);
  SeparatorText given{1, "|", 1, 8};
  model->fieldSeparator = &given;
  model->separatorMode = 1;
  InputEntry* copy = nullptr;
  vh_new_file_input(&copy, model);
  ASSERT_NE(copy->fieldSeparator, nullptr);
  EXPECT_NE(copy->fieldSeparator, model->fieldSeparator);
  EXPECT_EQ(copy->fieldSeparator->separatorKind, 1);
  EXPECT_EQ(copy->fieldSeparator->bytes[0], '|');
  copy->fieldSeparator->bytes = ";";
  EXPECT_EQ(model->fieldSeparator->bytes[0], '|');
}

}  // namespace
