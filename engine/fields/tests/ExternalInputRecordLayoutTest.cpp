// External input record layouts: fields grouped by level, and edited fields of a positional
// group taking their masks' lengths, the fields after them moved and the group grown.
#include "engine/fields/ExternalInputRecordLayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"

namespace TALVANE_UNITY_ID {

class ExternalInputRecordLayoutTest : public DefinitionsTest {
 protected:
  // A positional layout field of the level at start with the length, from the permanent area.
  FieldDefinition* positional(int32_t level, int32_t start, int32_t length,
                              const MaskHolder* mask = nullptr) {
    auto* part = static_cast<PositionPart*>(vhgtmps(sizeof(PositionPart)));
    *part = PositionPart{};
    part->subKind = 1;
    part->level = level;
    part->positional.startPosition = start;
    part->positional.length = length;
    part->positional.dataType = 16;
    auto* field = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
    *field = FieldDefinition{};
    field->kind = 2;
    field->layout.positionPart = part;
    if (mask != nullptr) {
      auto* edit = static_cast<FieldEdit*>(vhgtmps(sizeof(FieldEdit)));
      *edit = FieldEdit{};
      edit->editKind = 3;
      edit->parsed = const_cast<MaskHolder*>(mask);
      field->check.edit = edit;
    }
    return field;
  }
  static int32_t start(const FieldDefinition* f) {
    return f->layout.positionPart->positional.startPosition;
  }
  static int32_t length(const FieldDefinition* f) {
    return f->layout.positionPart->positional.length;
  }
};

TEST_F(ExternalInputRecordLayoutTest, LevelOneFieldsOpenGroups) {
  FieldDefinition* a = positional(1, 1, 10);
  FieldDefinition* a1 = positional(2, 1, 4);
  FieldDefinition* a2 = positional(3, 5, 6);
  FieldDefinition* b = positional(1, 1, 3);
  FieldDefinition* c = positional(1, 1, 2);
  FieldDefinition* c1 = positional(2, 1, 2);
  for (FieldDefinition* f : {a, a1, a2, b, c, c1}) vhexternalinputrecordlayout_add_field(f, task_);
  ExternalInputRecordLayout* layout = vhexternalinputrecordlayout_of(task_);
  ASSERT_NE(layout, nullptr);
  std::vector<FieldDefinition*> order;
  for (ExternalLayoutEntry* e = layout->fields; e != nullptr; e = e->next)
    order.push_back(e->field);
  EXPECT_EQ(order, (std::vector<FieldDefinition*>{a, a1, a2, b, c, c1}));
  struct Expected {
    FieldDefinition* first;
    FieldDefinition* last;
  };
  const Expected groups[] = {{a, a2}, {b, b}, {c, c1}};
  ExternalLayoutGroup* g = layout->groups;
  for (const Expected& want : groups) {
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->first->field, want.first);
    EXPECT_EQ(g->last->field, want.last);
    EXPECT_EQ(g->positional, 1);
    g = g->next;
  }
  EXPECT_EQ(g, nullptr);
}

// "ZZ9.99" prints 6 positions: a 4-byte edited field grows by 2, the field after it moves by 2,
// the one before it stays, and the record-level field grows by 2.
TEST_F(ExternalInputRecordLayoutTest, EditedFieldsTakeTheirMasksLengths) {
  MaskNode fraction{2, 2, 0, nullptr, nullptr};
  MaskNode point{9, 1, 0, nullptr, &fraction};
  MaskNode nine{2, 1, 0, nullptr, &point};
  MaskNode zeds{3, 2, 0, nullptr, &nine};
  const MaskHolder mask{2, -1, &zeds};
  FieldDefinition* record = positional(1, 1, 12);
  FieldDefinition* before = positional(2, 1, 3);
  FieldDefinition* edited = positional(2, 4, 4, &mask);
  FieldDefinition* after = positional(2, 8, 5);
  for (FieldDefinition* f : {record, before, edited, after})
    vhexternalinputrecordlayout_add_field(f, task_);
  vhexternalinputrecordlayout_apply_masks(vhexternalinputrecordlayout_of(task_)->groups, 8);
  struct Place {
    FieldDefinition* field;
    int32_t start, length;
  };
  const Place places[] = {{record, 1, 14}, {before, 1, 3}, {edited, 4, 6}, {after, 10, 5}};
  for (const Place& p : places) {
    EXPECT_EQ(start(p.field), p.start);
    EXPECT_EQ(length(p.field), p.length);
  }
  // A group that is not positional is left alone.
  ExternalLayoutGroup* group = vhexternalinputrecordlayout_of(task_)->groups;
  group->positional = 0;
  vhexternalinputrecordlayout_apply_masks(group, 8);
  EXPECT_EQ(length(record), 14);
}

TEST_F(ExternalInputRecordLayoutTest, ANestedFieldBeforeAnyGroupStops) {
  EXPECT_DEATH(vhexternalinputrecordlayout_add_field(positional(2, 1, 3), task_),
               "185 in VHExternalInputRecordLayout");
}

}  // namespace TALVANE_UNITY_ID
