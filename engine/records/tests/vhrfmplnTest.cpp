// The check of a target's reformat items: record numbers where the caller allows them and where
// it does not.
#include "engine/records/vhrfmpln.h"

#include <gtest/gtest.h>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhenghlp.h"
#include "engine/fields/FieldResolution.h"

namespace {

class ReformatItemCheck : public CheckMessagesTest {
 protected:
  // Two RECORDNUMBER items.
  LayoutItem* numbers() {
    LayoutItem* first = nullptr;
    LayoutItem* second = nullptr;
    vh_new_layout_item(&first);
    vh_new_layout_item(&second);
    static ValueSpec number{0, 0, 5, nullptr};
    first->itemValue = &number;
    second->itemValue = &number;
    first->next = second;
    return first;
  }
};

TEST_F(ReformatItemCheck, RecordNumbersAreTenDigitFieldsWhereAllowedAnd967Elsewhere) {
  FieldResolutionContext context{};
  fieldresolutioncontext_init(&context);
  FieldDefinition* fields[2] = {};
  ASSERT_EQ(vhorfln(numbers(), 1, &context, fields), 2);
  for (FieldDefinition* field : fields) {
    EXPECT_EQ(vh_is_record_number_field(field), 1);
    EXPECT_EQ(field->value.dataType, 1);  // unsigned decimal
    EXPECT_EQ(field->value.length, 10);
  }
  EXPECT_NE(fields[0], fields[1]);  // each item its own field
  EXPECT_EQ(messages(), std::vector<int>{});

  EXPECT_EQ(vhorfln(numbers(), 0, &context, fields), 0);
  EXPECT_EQ(messages(), (std::vector<int>{967, 967}));
}

}  // namespace
