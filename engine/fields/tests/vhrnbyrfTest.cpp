// Record-number tests of reformats: a value field whose checked value is the record number (or
// is computed from it) makes a reformat's items answer 1, also through a join side's copy; other
// fields, literals and names not yet resolved answer 0.
#include "engine/fields/vhrnbyrf.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhvalchk.h"

namespace TALVANE_UNITY_ID {

struct ReformatFields {
  ReformatFields() {
    numbered.kind = 3;
    ValueAttributes attributes{};
    vh_value_record_number(&attributes);  // what the check of /DERIVEDFIELD r RECORDNUMBER finds
    numbered.check.attributes = attributes;
    plain.kind = 3;
    layout.kind = 2;
    side.kind = 5;
    side.side.parent = &numbered;
    plainSide.kind = 5;
    plainSide.side.parent = &layout;
  }
  // An item writing the field: held in place (reference kind 1, as layouts make them) or by name.
  LayoutItem* item(FieldDefinition* field, int32_t referenceKind = 1) {
    nodes.push_back(ValueNode{field, referenceKind, {}, 0, {}, 1});
    values.push_back(ValueSpec{0, 0, 0, nullptr});
    items.push_back(LayoutItem{});
    return &items.back();
  }
  // Links the items made, in order, and points each at its value.
  LayoutItem* chain() {
    for (size_t i = 0; i < items.size(); ++i) {
      values[i].node = &nodes[i];
      items[i].itemValue = &values[i];
      items[i].next = i + 1 < items.size() ? &items[i + 1] : nullptr;
    }
    return items.empty() ? nullptr : &items[0];
  }
  FieldDefinition numbered{}, plain{}, layout{}, side{}, plainSide{};
  std::vector<ValueNode> nodes;
  std::vector<ValueSpec> values;
  std::vector<LayoutItem> items;
};

TEST(RecordNumberTest, AFieldComputedFromTheRecordNumberIsFoundAmongTheItems) {
  struct Case {
    const char* what;
    std::vector<FieldDefinition ReformatFields::*> fields;
    int32_t referenceKind;
    int32_t answer;
  };
  const Case cases[] = {
      {"record number last", {&ReformatFields::plain, &ReformatFields::layout,
                              &ReformatFields::numbered}, 1, 1},
      {"through a side field", {&ReformatFields::plainSide, &ReformatFields::side}, 1, 1},
      {"no record number", {&ReformatFields::plain, &ReformatFields::layout,
                            &ReformatFields::plainSide}, 1, 0},
      {"a name not resolved", {&ReformatFields::numbered}, 2, 0},
      {"no items", {}, 1, 0},
  };
  for (const Case& c : cases) {
    ReformatFields f;
    f.items.reserve(8);
    f.nodes.reserve(8);
    f.values.reserve(8);
    for (auto member : c.fields) f.item(&(f.*member), c.referenceKind);
    EXPECT_EQ(vhrnbyrf(f.chain()), c.answer) << c.what;
  }
  ReformatFields f;
  EXPECT_EQ(vhrnbyrf_field(&f.numbered), 1);
  EXPECT_EQ(vhrnbyrf_field(&f.side), 1);
  EXPECT_EQ(vhrnbyrf_field(nullptr), 0);
  // A literal item holds no field.
  LayoutItem literal{};
  ValueSpec constant{0, 0, 1, &f.numbered};
  literal.itemValue = &constant;
  EXPECT_EQ(vhrnbyrf(&literal), 0);
}

}  // namespace TALVANE_UNITY_ID
