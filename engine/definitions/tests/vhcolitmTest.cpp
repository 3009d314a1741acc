// Report columns and column separators made by the report set-up.
#include <gtest/gtest.h>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhcolitm.h"
#include "engine/definitions/vhdefalloc.h"

namespace {

using ColumnItemTest = DefinitionsTest;

// Checks the layout items that the report set-up makes by following their pointers from item to
// value to target. Both tests pass through nodeOf, which expects a value of kind 0, the kind under
// which the untyped node is read as a ValueNode.
const ValueNode* nodeOf(const LayoutItem* item) {
  EXPECT_NE(item->itemValue, nullptr);
  EXPECT_EQ(item->itemValue->valueKind, 0);
  return static_cast<const ValueNode*>(item->itemValue->node);
}

TEST_F(ColumnItemTest, AColumnShowsTheCheckedFieldThroughItsOwnValueField) {
  FieldDefinition* field = nullptr;
  vh_new_layout_field(&field);
  field->check.checkState = 1;
  field->check.attributes.dataType = 16;
  field->check.attributes.length = 11;
  // Type 16 and length 11 stand only in the field's checked attributes, so finding them in the
  // column's value shows that they were taken from there.
  LayoutItem* item = vh_new_column_item(field, 3, 2);
  const ValueNode* node = nodeOf(item);
  ASSERT_EQ(node->referenceKind, 1);
  const auto* column = static_cast<const FieldDefinition*>(node->target);
  ASSERT_NE(column, field);
  EXPECT_EQ(column->kind, 3);
  EXPECT_EQ(column->check.checkState, 1);
  EXPECT_EQ(column->value.dataType, 16);
  EXPECT_EQ(column->value.length, 11);
  EXPECT_EQ(column->check.attributes.layoutAttribute, 3u);
  ASSERT_NE(column->check.edit, nullptr);
  EXPECT_EQ(column->check.edit->editKind, 1);
  EXPECT_EQ(column->check.edit->subKind, 2);
  // The new definition's value refers back to the field, so the chain runs item, column, field,
  // and the column's attribute and edit stay off the field.
  const auto* shown = static_cast<const ValueNode*>(column->value.value->node);
  EXPECT_EQ(shown->target, field);
  EXPECT_EQ(shown->referenceKind, 1);
  // The field itself is left as it was.
  EXPECT_EQ(field->check.attributes.layoutAttribute, 0u);
}

TEST_F(ColumnItemTest, ASeparatorIsOneLineItemOfKindTwo) {
  const ValueNode* node = nodeOf(vh_new_column_separator_item());
  const auto* line = static_cast<const LineItem*>(node->target);
  EXPECT_EQ(line->lineKind, 2);
  EXPECT_EQ(line->lineCount, 1);
}

}  // namespace
