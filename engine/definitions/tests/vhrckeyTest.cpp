// The check of one key before a run.
#include "engine/definitions/tests/FieldChecksFixture.h"
#include "engine/definitions/vhrckey.h"

namespace {

class KeyCheckTest : public FieldChecksTest {
 protected:
  // The defaults make a key with no direction and no date period.
  KeyDefinition* key(FieldDefinition* field, int32_t order = 0, int32_t datePart = 0) {
    KeyDefinition* k = nullptr;
    vh_new_key(&k);
    k->field = field;
    k->fieldReferenceKind = 1;
    k->order = order;
    k->datePart = datePart;
    return k;
  }
  int check(KeyDefinition* k) {
    // Each check gets new attributes, so nothing carries over from an earlier key; the tests look
    // at the answer, the messages and the key itself.
    ValueAttributes result = fresh();
    return vhrckey(&context_, k, &result);
  }
};

// Each refused row answers 0 with a single message, whose number tells which rule refused the key.
TEST_F(KeyCheckTest, KeysOfFieldsThatCannotBeSortedAreRefused) {
  FieldDefinition* aggregate = positional("A", 1, 0, 4);
  aggregate->kind = 0;  // an aggregate
  struct Case {
    const char* what;
    KeyDefinition* key;
    int valid;
    Messages expected;
  };
  const std::vector<Case> cases = {
      {"character field", key(positional("C", 1, 0, 10)), 1, {}},
      {"large object", key(positional("L", 1, 21, 8)), 0, {2699}},
      {"aggregate", key(aggregate), 0, {665}},
      {"date period on a character field", key(positional("D", 1, 0, 8), 1, 3), 0, {1895}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check(c.key), c.valid) << c.what;
    EXPECT_EQ(messages(), c.expected) << c.what;
  }
}

// The check writes into the key: order 0 becomes 1, order 2 is kept, and resolvedField is set to
// the field. Both keys share one field, so the direction belongs to the key and not to the field.
TEST_F(KeyCheckTest, AKeyWithoutDirectionBecomesAscendingAndKeepsItsField) {
  FieldDefinition* field = positional("C", 1, 0, 10);
  KeyDefinition* plain = key(field);
  KeyDefinition* descending = key(field, 2);
  ASSERT_EQ(check(plain), 1);
  ASSERT_EQ(check(descending), 1);
  EXPECT_EQ(plain->order, 1);
  EXPECT_EQ(descending->order, 2);
  EXPECT_EQ(plain->resolvedField, field);
  EXPECT_EQ(messages(), Messages{});
}

}  // namespace
