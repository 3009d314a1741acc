// The source statement /INPROCEDURE: its options, the default record length and its messages.
#include "engine/language/vhsaipc.h"

#include <gtest/gtest.h>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/language/tests/StatementHarness.h"

namespace {

class InprocedureStatement : public StatementTest {
 protected:
  // The blank after the keyword stays even with empty operands, so the statement alone is parsed
  // as "/INPROCEDURE ".
  Messages inprocedure(const std::string& operands) {
    return parse("/INPROCEDURE " + operands, vhgrammar_inprocedure_init, vhsaipc);
  }
  InputEntry* lastSource() { return task_->inputList.tail; }
};

TEST_F(InprocedureStatement, FaultyOptionsGiveTheirMessages) {
  struct Case {
    const char* operands;
    Messages messages;
  };
  const Case cases[] = {
      {"FIXED 80", {253}},
      {"80 0", {270}},
      {"80 1 2 3", {277}},
      {"80 10 PARSECS", {238}},
      {"80 5 K 6 K", {226}},
      {"80 1e308 TERABYTES", {400}},
      {"80 ENCLOSEDBY ''", {937}},
      {"80 ';' ','", {87}},
  };
  for (const Case& c : cases) {
    // lastSource reads the tail of the task's input list, so an entry kept from the case before
    // could pass for this one's.
    fresh();
    EXPECT_EQ(inprocedure(c.operands), c.messages) << c.operands;
    // A faulty option still leaves a source on the input list; the message does not take the entry
    // away.
    EXPECT_NE(lastSource(), nullptr) << c.operands;
  }
}

TEST_F(InprocedureStatement, NoOptionGivesTheDefaultLengthWithAWarning) {
  EXPECT_EQ(inprocedure(""), Messages{257});
  InputEntry* e = lastSource();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->sourceKind, 1);
  EXPECT_EQ(e->maxRecordLength, 256);
  EXPECT_EQ(task_->currentInput, nullptr);
}

TEST_F(InprocedureStatement, SizesAreStoredAndZeroIsAccepted) {
  struct Case {
    const char* operands;
    double size;
    int unit;
  };
  // MEG is turned into bytes before it is stored: 3 * 1048576 = 3145728, with unit 0 as for BYTES.
  // RECORDS keeps its count of 12 and is told apart by unit 2.
  const Case cases[] = {
      {"80 0 BYTES", 0.0, 0},
      {"80 3 MEG", 3145728.0, 0},
      {"80 12 RECORDS", 12.0, 2},
  };
  for (const Case& c : cases) {
    fresh();
    ASSERT_EQ(inprocedure(c.operands), Messages{}) << c.operands;
    EXPECT_EQ(lastSource()->dataSize, c.size) << c.operands;
    EXPECT_EQ(lastSource()->dataSizeUnit, c.unit) << c.operands;
  }
}

}  // namespace
