// The layout base's own answers: whether a field the layout writes is computed from the record
// number, asked of the fields' output fields (an item may hold an enclosing wrapper instead).
#include "engine/layouts/ReformattedLayout.h"

#include <gtest/gtest.h>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhvalchk.h"

namespace TALVANE_UNITY_ID {

// A layout whose fields the test gives.
class GivenLayout : public ReformattedLayout {
 public:
  GivenLayout() : ReformattedLayout("out", nullptr, false, 0, nullptr, 0, nullptr) {}
  bool build() override { return true; }
  bool hasExpandedFields() const override { return false; }
  bool attachXMLDocumentLayout() override { return false; }
  void add(FieldDefinition* output, bool included) {
    auto* field = new ReformattedLayoutField("f", 1, 0);
    field->outputField = output;
    field->included = included;
    fields_.push_back(field);
  }
};

TEST(ReformattedLayoutFields, AWrittenFieldFromTheRecordNumberIsFlagged) {
  FieldDefinition numbered{};
  numbered.kind = 3;
  ValueAttributes attributes{};
  vh_value_record_number(&attributes);
  numbered.check.attributes = attributes;
  FieldDefinition plain{};
  plain.kind = 3;
  FieldDefinition side{};
  side.kind = 5;
  side.side.parent = &numbered;
  struct Case {
    const char* what;
    FieldDefinition* second;
    bool included;
    bool flagged;
  };
  const Case cases[] = {
      {"plain fields", &plain, true, false},
      {"a record-number field", &numbered, true, true},
      {"through a join side's copy", &side, true, true},
      {"a composite is not written itself", &numbered, false, false},
  };
  for (const Case& c : cases) {
    GivenLayout layout;
    layout.add(&plain, true);
    layout.add(c.second, c.included);
    EXPECT_EQ(layout.hasFlaggedValueItems(), c.flagged) << c.what;
  }
}

}  // namespace TALVANE_UNITY_ID
