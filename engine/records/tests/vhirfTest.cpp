// The layout of an input reformat list: bit fields packed bit by bit, byte fields from the next
// whole byte, and the faults of a list (a field twice, a varying field before others).
#include "engine/records/vhirf.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/fields/FieldResolution.h"

namespace {

class InputReformatLayout : public CheckMessagesTest {
 protected:
  // A character field at a 1-based position (length 0: to the record's end).
  FieldDefinition* bytes(int32_t position, int32_t length) {
    FieldDefinition* field = nullptr;
    vh_new_layout_field(&field);
    PositionPart* part = nullptr;
    vh_new_positional_position(&part);
    part->positional.startPosition = position;
    part->positional.length = length;
    part->positional.dataType = 0;
    field->layout.positionPart = part;
    return field;
  }
  FieldDefinition* bits(int32_t position, int32_t count) {
    FieldDefinition* field = nullptr;
    vh_new_layout_field(&field);
    auto* part = new PositionPart{};
    parts_.push_back(part);
    part->subKind = 0;
    part->level = 1;
    part->bit.bytePosition = position;
    part->bit.bitLocation = 1;
    part->bit.bitCount = count;
    field->layout.positionPart = part;
    return field;
  }
  // The items of a list naming the fields in place.
  LayoutItem* list(const std::vector<FieldDefinition*>& fields) {
    LayoutItem* first = nullptr;
    LayoutItem** tail = &first;
    for (FieldDefinition* field : fields) {
      auto* node = new ValueNode{};
      node->target = field;
      node->referenceKind = 1;
      auto* value = new ValueSpec{};
      value->node = node;
      nodes_.push_back(node);
      values_.push_back(value);
      LayoutItem* item = nullptr;
      vh_new_layout_item(&item);
      item->itemValue = value;
      *tail = item;
      tail = &item->next;
    }
    return first;
  }
  void TearDown() override {
    for (auto* p : parts_) delete p;
    for (auto* n : nodes_) delete n;
    for (auto* v : values_) delete v;
    CheckMessagesTest::TearDown();
  }
  PlacedReformatField* layOut(const std::vector<FieldDefinition*>& fields, int32_t* faults) {
    FieldResolutionContext context{};
    fieldresolutioncontext_init(&context);
    return vhirfln(list(fields), &context, faults);
  }
  std::vector<PositionPart*> parts_;
  std::vector<ValueNode*> nodes_;
  std::vector<ValueSpec*> values_;
};

TEST_F(InputReformatLayout, BitFieldsPackAndByteFieldsStartAtTheNextByte) {
  int32_t faults = -1;
  PlacedReformatField* placed = layOut({bits(1, 3), bits(4, 6), bytes(9, 2), bytes(2, 4)}, &faults);
  EXPECT_EQ(faults, 0);
  struct Want {
    int32_t byteOffset;
    int32_t bitOffset;
    int32_t length;
    int32_t bitField;
  };
  const Want want[] = {{0, 0, 3, 1}, {0, 3, 6, 1}, {2, 0, 2, 0}, {4, 0, 4, 0}};
  for (const Want& w : want) {
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->byteOffset, w.byteOffset);
    EXPECT_EQ(placed->bitOffset, w.bitOffset);
    EXPECT_EQ(placed->length, w.length);
    EXPECT_EQ(placed->bitField, w.bitField);
    placed = placed->next;
  }
  EXPECT_EQ(placed, nullptr);
  EXPECT_EQ(messages(), std::vector<int>{});
}

TEST_F(InputReformatLayout, FaultsOfAListAreReportedAndCounted) {
  FieldDefinition* a = bytes(1, 2);
  int32_t faults = 0;
  PlacedReformatField* placed = layOut({a, bytes(5, 1), a}, &faults);
  EXPECT_EQ(faults, 1);
  EXPECT_EQ(messages(), std::vector<int>{304});
  ASSERT_NE(placed, nullptr);
  ASSERT_NE(placed->next, nullptr);
  EXPECT_EQ(placed->next->next, nullptr);  // the second a is not placed again

  placed = layOut({bytes(3, 0), bytes(1, 2)}, &faults);
  EXPECT_EQ(faults, 1);
  EXPECT_EQ(messages(), std::vector<int>{328});
}

// An input reformat cannot take over a nullable field, nor apply an item's own separator or
// enclosure: both are refused with their messages; a field of the list that is neither is placed.
TEST_F(InputReformatLayout, NullableFieldsAndItemModifiersAreRefused) {
  struct Case {
    const char* what;
    int32_t nullIndication;  // of the first field
    uintptr_t modifier;      // the first item's first word
    std::vector<int> messages;
  };
  const Case cases[] = {
      {"plain", 0, 0, {}},
      {"not nullable", 1, 0, {}},
      {"null if empty", 2, 0, {2083}},
      {"null byte prefix", 8, 0, {2083}},
      {"a separator of its own", 0, 2, {1899}},
  };
  for (const Case& c : cases) {
    FieldDefinition* first = bytes(2, 3);
    first->layout.nullIndication = c.nullIndication;
    LayoutItem* items = list({first, bytes(6, 1)});
    items->itemWords[0] = c.modifier;
    FieldResolutionContext context{};
    fieldresolutioncontext_init(&context);
    int32_t faults = -1;
    vhirfln(items, &context, &faults);
    EXPECT_EQ(faults, static_cast<int32_t>(c.messages.size())) << c.what;
    EXPECT_EQ(messages(), c.messages) << c.what;
  }
}

}  // namespace
