// The period value of a grouping item: a value field over the item's datetime field whose mask
// keeps exactly the parts of the period that the field has.
#include "engine/definitions/tests/FieldChecksFixture.h"

#include <string>

#include "common/ValueHandling/DateMaskElement.h"
#include "common/ValueHandling/DateMaskTokens.h"
#include "common/ValueHandling/vhgdtpc.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/fields/vhgroupbyperiod.h"
#include "engine/language/vhdte.h"

namespace TALVANE_UNITY_ID {

// Runs date masks through vhgroupbyperiod_make_value and checks the field it leaves in the
// grouping item. The mask is registered and its format settings hang on a positional field, a key
// names that field and the period, and after the call the key holds a new value field whose mask
// is printed as text and compared. Kept parts stand year first, even where the source mask begins
// with the day.
class PeriodValueTest : public FieldChecksTest {
 protected:
  // A datetime field of the mask at column 1.
  FieldDefinition* datetime(const char* mask) {
    const int code = vh_add_datetime_format(mask, static_cast<int32_t>(std::strlen(mask)));
    FieldDefinition* field = positional("D", 1, 15, 0);
    int32_t type = 0;
    vh_user_format(code, &type, &field->layout.positionPart->positional.formatSettings);
    field->layout.positionPart->positional.length = 30;
    return field;
  }
  KeyDefinition* item(FieldDefinition* field, int32_t period) {
    KeyDefinition* key = nullptr;
    vh_new_key(&key);
    key->field = field;
    key->fieldReferenceKind = 1;
    key->datePart = period;
    return key;
  }
  // The mask as text: keywords by name, literals quoted, a fraction as SF0 and its digits.
  static std::string describe(const DateMaskElement* e) {
    std::string out;
    for (; e != nullptr; e = e->next) {
      // An element's value has two meanings: the token to look up for kind 2, the length of the
      // text for a literal. The length bounds the copy, so the text needs no terminator.
      if (e->kind == 2) out += dateMaskTokenInfo(e->value)->keyword;
      else if (e->kind == 3) out += "SF" + std::to_string(e->digits);
      else out += "'" + std::string(e->text, static_cast<size_t>(e->value)) + "'";
    }
    return out;
  }
};

TEST_F(PeriodValueTest, APeriodKeepsThePartsOfItsFieldUpToThePeriod) {
  struct Case {
    const char* mask;
    int32_t period;
    const char* kept;
    int32_t parts;
  };
  // The parts numbers add up by part: YEAR alone gives 8, MM0 brings it to 12 and DD0 to 15. A
  // period finer than the field adds nothing, so MM0/YEAR by day stays at 12. By hour, HR0:MI0 AM
  // loses its minutes but keeps AM.
  const Case cases[] = {
      {"YEAR-MM0-DD0", kPeriodMonth, "YEAR'-'MM0", 12},
      {"YEAR-MM0-DD0", kPeriodYear, "YEAR", 8},
      {"DD0.MM0.YEAR HH0:MI0", kPeriodDay, "YEAR'-'MM0'-'DD0", 15},
      {"DD0.MM0.YEAR HH0:MI0", kPeriodSecond, "YEAR'-'MM0'-'DD0' 'HH0':'MI0", 127},
      {"HH0:MI0:SE0.SF0[3]", kPeriodSecond, "HH0':'MI0':'SE0'.'SF3", 240},
      {"HR0:MI0 AM", kPeriodHour, "HR0' 'AM", 48},
      {"MM0/YEAR", kPeriodDay, "YEAR'-'MM0", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " by period " + std::to_string(c.period));
    FieldDefinition* field = datetime(c.mask);
    KeyDefinition* key = item(field, c.period);
    // Taken before the call, so that a changed tail afterwards shows that a field was appended to
    // the task's list.
    FieldDefinition* before = task_->valueFieldsTail;
    vhgroupbyperiod_make_value(key, task_, &context_);
    auto* value = static_cast<FieldDefinition*>(key->field);
    // Fatal, because the checks below read the value member, which the positional source field was
    // never given.
    ASSERT_NE(value, field);
    EXPECT_EQ(key->resolvedField, value);
    // The period now lives in the new field's mask, so the key no longer carries one.
    EXPECT_EQ(key->datePart, 0);
    EXPECT_EQ(task_->valueFieldsTail, value);
    EXPECT_NE(before, value);
    EXPECT_EQ(value->kind, 3);
    EXPECT_EQ(value->value.dataType, 15);
    const auto* format = static_cast<const DateFormatNode*>(value->value.formatSettings);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(describe(format->mask->elements), c.kept);
    EXPECT_EQ(vhgdtpc(format->mask->elements), c.parts);
    EXPECT_EQ(messages(), Messages{});
  }
}

}  // namespace TALVANE_UNITY_ID
