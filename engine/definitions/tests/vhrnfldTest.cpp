// Layout field names entered at their levels, and collating sequences named through the call
// interface that the task defines.
#include <string>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/definitions/vhrnfld.h"
#include "engine/language/vhsymb.h"

namespace {

// A layout field with a positional part at the level, kept as the entry's data.
FieldDefinition* fieldAt(SymbolEntry* entry, int32_t level) {
  // The level is stored in the positional part as well as passed to vhrnfld, because the
  // renumbering test checks both the symbol entry and this field record.
  FieldDefinition* field = nullptr;
  vh_new_layout_field(&field);
  vh_new_positional_position(&field->layout.positionPart);
  field->layout.positionPart->level = level;
  entry->data = field;
  return field;
}

// Keeps the entries and field records of both siblings, so a test can see whether a later vhrnfld
// call changed either record of an earlier sibling.
struct Layout {
  SymbolEntry* b;
  FieldDefinition* fieldB;
  SymbolEntry* c;
  FieldDefinition* fieldC;
};

// REC at level 1 with the siblings B and C at level 5.
Layout defineRecord() {
  // Starts from a fresh symbol table, so that REC is the only possible parent at level 1 and no
  // earlier names take part.
  vhsymb_init();
  int32_t level = 1;
  vhrnfld("REC", nullptr, 3, &level, 0);
  Layout layout{};
  level = 5;
  layout.b = vhrnfld("B", nullptr, 1, &level, 0);
  layout.fieldB = fieldAt(layout.b, 5);
  // Set again before the call because vhrnfld takes the level by pointer and may write a different
  // one back.
  level = 5;
  layout.c = vhrnfld("C", nullptr, 1, &level, 0);
  layout.fieldC = fieldAt(layout.c, 5);
  return layout;
}

}  // namespace

// The dialect is a global that outlives a test, so TearDown puts it back to 1 for whichever test
// runs next.
class LayoutFieldNames : public DefinitionsTest {
 protected:
  void TearDown() override {
    currentCobolDialect = 1;
    DefinitionsTest::TearDown();
  }
};

// Level 5 equals that of B and C, so nothing is adjusted: no message, the level stays 5, and REC
// at level 1 is the parent.
TEST_F(LayoutFieldNames, ALevelThatFitsIsKeptWithoutMessage) {
  int32_t level = 0;
  SymbolEntry* d = nullptr;
  CallOutcome outcome = call([&](StateRecord*) {
    defineRecord();
    level = 5;
    d = vhrnfld("D", nullptr, 1, &level, 1);
  });
  EXPECT_EQ(outcome.result.errorNumber, 0);
  EXPECT_EQ(level, 5);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->level, 5);
  EXPECT_EQ(std::string(d->parent->name, 3), "REC");
}

// D is given level 3, between REC at 1 and its siblings at 5. In dialects 1 and 3 the call reports
// 1469, writes 5 back through the pointer and leaves B and C alone.
TEST_F(LayoutFieldNames, OutsideVsCobolADifferentSiblingLevelWarnsAndIsTaken) {
  for (int dialect : {1, 3}) {
    int handle = 0;
    setState(2, &handle);
    currentCobolDialect = dialect;
    int32_t level = 0;
    Layout layout{};
    CallOutcome outcome = callMapped(
        [&](StateRecord*) {
          layout = defineRecord();
          level = 3;
          vhrnfld("D", nullptr, 1, &level, 0);
        },
        StatePair{2, 2}, &handle);
    EXPECT_EQ(outcome.result.errorNumber, 1469) << dialect;
    EXPECT_EQ(level, 5) << dialect;
    EXPECT_EQ(layout.b->level, 5) << dialect;
    EXPECT_EQ(layout.fieldC->layout.positionPart->level, 5) << dialect;
  }
}

// The same level 3 under dialect 2 goes the other way: D keeps 3 without a message, and B and C
// drop from 5 to 3 in both their symbol entries and their positional parts.
TEST_F(LayoutFieldNames, VsCobolKeepsTheGivenLevelAndRenumbersTheEarlierSiblings) {
  currentCobolDialect = 2;
  int32_t level = 0;
  Layout layout{};
  SymbolEntry* d = nullptr;
  CallOutcome outcome = call([&](StateRecord*) {
    layout = defineRecord();
    level = 3;
    d = vhrnfld("D", nullptr, 1, &level, 0);
  });
  EXPECT_EQ(outcome.result.errorNumber, 0);
  EXPECT_EQ(level, 3);
  EXPECT_EQ(d->level, 3);
  EXPECT_EQ(layout.b->level, 3);
  EXPECT_EQ(layout.c->level, 3);
  EXPECT_EQ(layout.fieldB->layout.positionPart->level, 3);
  EXPECT_EQ(layout.fieldC->layout.positionPart->level, 3);
}

// The name is defined as K_0000 and looked up as k_0000, so the match ignores case. The sequence
// handed back is the very address given to vhsymb_define, here that of a local int.
TEST_F(LayoutFieldNames, CollatingSequencesDefinedByTheTaskAreFound) {
  int descriptor = 0;
  int result = 0;
  int32_t number = -1, kind = -1;
  void* sequence = nullptr;
  CallOutcome outcome = call([&](StateRecord*) {
    vhsymb_init();
    int32_t level = 1;
    vhsymb_define(6, "K_0000", &descriptor, 3, &level);
    result = vh_resolve_collating_name(&number, &sequence, &kind, "k_0000", 6, nullptr);
  });
  EXPECT_EQ(outcome.result.errorNumber, 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(sequence, &descriptor);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(number, 0);
}
