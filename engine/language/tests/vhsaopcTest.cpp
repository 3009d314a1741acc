// The target statement /OUTPROCEDURE: its operands and its messages.
#include "engine/language/vhsaopc.h"

#include <gtest/gtest.h>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/language/tests/StatementHarness.h"

namespace {

// Parses /OUTPROCEDURE, compares the messages, and reads the entry at the tail of the output list.
// The statement may stand without operands: it then gives no message, and the field separator is a
// single space. Faulty or not, each table row must leave an entry of target kind 1.
class OutprocedureStatement : public StatementTest {
 protected:
  Messages outprocedure(const std::string& operands) {
    return parse("/OUTPROCEDURE " + operands, vhgrammar_outprocedure_init, vhsaopc);
  }
  OutputEntry* lastTarget() { return task_->outputList.tail; }
};

TEST_F(OutprocedureStatement, FaultyOperandsGiveTheirMessages) {
  struct Case {
    const char* operands;
    Messages messages;
  };
  const Case cases[] = {
      {"'x' 'y'", {87}},
      {"FIXED", {264}},
      {"0", {270}},
      {"1 2 3", {277}},
      {"RECORDNUMBER START 2 RECORDNUMBER", {87}},
      {"RECORDNUMBER START", {235}},
      {"", {}},
  };
  for (const Case& c : cases) {
    fresh();
    EXPECT_EQ(outprocedure(c.operands), c.messages) << c.operands;
    // Ends the test on null, because the next line reads through the entry.
    ASSERT_NE(lastTarget(), nullptr) << c.operands;
    EXPECT_EQ(lastTarget()->targetKind, 1) << c.operands;
  }
}

TEST_F(OutprocedureStatement, OperandsFillTheTarget) {
  ASSERT_EQ(outprocedure("80 100 ';' RECORDNUMBER"), Messages{});
  OutputEntry* o = lastTarget();
  // The larger number is the maximum whatever its position: 80 100 gives 100 and 80.
  EXPECT_EQ(o->maxRecordLength, 100);
  EXPECT_EQ(o->minRecordLength, 80);
  EXPECT_EQ(text(o->fieldSeparator->bytes, o->fieldSeparator->length), ";");
  auto* numbering = static_cast<RecordNumberRecord*>(o->recordNumber);
  ASSERT_NE(numbering, nullptr);
  // Without START, numbering begins at 1.
  EXPECT_EQ(numbering->start, 1.0);

  fresh();
  ASSERT_EQ(outprocedure(""), Messages{});
  EXPECT_EQ(text(lastTarget()->fieldSeparator->bytes, lastTarget()->fieldSeparator->length), " ");
}

}  // namespace
