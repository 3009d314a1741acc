// The target statement /OUTBUFFER: its operands, the checks of fixed records, and its messages.
#include "engine/language/vhsaobf.h"

#include <gtest/gtest.h>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/language/tests/StatementHarness.h"

namespace {

// Parses operand texts of /OUTBUFFER, compares the messages that come back, and reads the target
// entry that the statement leaves at the tail of the task's output list. lastTarget() only reads
// that tail, so outbuffer() has to run first. The table test calls fresh() ahead of each row.
class OutbufferStatement : public StatementTest {
 protected:
  Messages outbuffer(const std::string& operands) {
    return parse("/OUTBUFFER " + operands, vhgrammar_outbuffer_init, vhsaobf);
  }
  OutputEntry* lastTarget() { return task_->outputList.tail; }
};

TEST_F(OutbufferStatement, FaultyOperandsGiveTheirMessages) {
  struct Case {
    const char* operands;
    Messages messages;
  };
  // FIXED needs a record length (243 without one), and two lengths given with it must be equal: 80
  // 60 gives 244, while 80 80 passes.
  const Case cases[] = {
      {"FIXED", {243}},
      {"80 60 FIXED", {244}},
      {"80 80 FIXED", {}},
      {"80 FIXED", {}},
      {"MFLINESEQUENTIAL", {261}},
      {"0", {270}},
      {"70000", {270}},
      {"1 2 3", {277}},
      {"',' ';'", {87}},
      {"FIXED VARIABLE", {87}},
      {"ALIGNED2 ALIGNED4", {87}},
      {"RDW4 RDW4", {87}},
      {"RECORDNUMBER RECORDNUMBER", {87}},
      {"RECORDNUMBER START x", {235}},
      {"CUSTOMSTREAM 'abc'", {964}},
      {"", {261}},
  };
  for (const Case& c : cases) {
    fresh();
    EXPECT_EQ(outbuffer(c.operands), c.messages) << c.operands;
    // A refused statement still leaves its entry in the list.
    EXPECT_NE(lastTarget(), nullptr) << c.operands;
  }
}

TEST_F(OutbufferStatement, OperandsFillABufferTarget) {
  ASSERT_EQ(outbuffer("120 100 STREAM CRLF UNALIGNED RDW4 '|' RECORDNUMBER START 5"), Messages{});
  OutputEntry* o = lastTarget();
  EXPECT_EQ(o->targetKind, 2);
  EXPECT_EQ(o->targetSpecification->specKind, 2);
  EXPECT_EQ(o->maxRecordLength, 120);
  EXPECT_EQ(o->minRecordLength, 100);
  EXPECT_EQ(o->targetSpecification->recordFormat, 5u);
  EXPECT_EQ(text(o->targetSpecification->recordTerminator->bytes,
                 o->targetSpecification->recordTerminator->length),
            "\r\n");
  // UNALIGNED is stored as the number 1, not as 0.
  EXPECT_EQ(o->targetSpecification->alignment, 1);
  EXPECT_EQ(o->targetSpecification->rdwSize, 4);
  EXPECT_EQ(text(o->fieldSeparator->bytes, o->fieldSeparator->length), "|");
  auto* numbering = static_cast<RecordNumberRecord*>(o->recordNumber);
  // Ends the test on null, since the next line reads through the pointer.
  ASSERT_NE(numbering, nullptr);
  EXPECT_EQ(numbering->start, 5.0);
}

}  // namespace
