// The source statement /INBUFFER: its options, the completion of formats and lengths, and its
// messages.
#include "engine/language/vhsaibf.h"

#include <gtest/gtest.h>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/language/tests/StatementHarness.h"

namespace {

// Parses /INBUFFER statements and checks both the messages they give and the source entry they
// leave. Each test passes operands only; inbuffer puts the keyword in front, and lastSource then
// takes the newest entry from the tail of the task's input list. The format, terminator, alignment
// and RDW size are read from the specification behind that entry, the record length and enclosing
// characters from the entry itself.
class InbufferStatement : public StatementTest {
 protected:
  Messages inbuffer(const std::string& operands) {
    return parse("/INBUFFER " + operands, vhgrammar_inbuffer_init, vhsaibf);
  }
  InputEntry* lastSource() { return task_->inputList.tail; }
  static SourceSpecification* spec(InputEntry* e) {
    return static_cast<SourceSpecification*>(e->sourcePart);
  }
};

TEST_F(InbufferStatement, FaultyOptionsGiveTheirMessages) {
  struct Case {
    const char* operands;
    Messages messages;
  };
  // With FIXED, two lengths must agree: "80 80 FIXED" passes and "80 40 FIXED" gives 244.
  const Case cases[] = {
      {"FIXED", {243}},
      {"80 40 FIXED", {244}},
      {"80 FIXED", {}},
      {"80 80 FIXED", {}},
      {"MFLINESEQUENTIAL", {247}},
      {"FSKIPRECORD 2", {247}},
      {"STREAM CRLF FIXED", {87}},
      {"ALIGNED2 ALIGNED4", {87}},
      {"0", {270}},
      {"1 2 3", {277}},
      {"ENCLOSEDBY 'ab'", {937}},
      {"FIELDSEPARATOR 5", {589}},
      {"CUSTOMSTREAM 'abc'", {964}},
      {"',' FIELDSEPARATOR ';'", {87}},
      {"", {247}},
  };
  for (const Case& c : cases) {
    // Each row needs a new task, or sources from earlier rows would still be there.
    fresh();
    Messages got = inbuffer(c.operands);
    // Without a length the default of 256 is used and warned about (257).
    if (!got.empty() && got.back() == 257) got.pop_back();
    EXPECT_EQ(got, c.messages) << c.operands;
    // The source under construction is released even when its options were refused.
    EXPECT_EQ(task_->currentInput, nullptr) << c.operands;
  }
}

TEST_F(InbufferStatement, WithoutAFormatRecordsAreLinesOfTheDefaultLength) {
  // 257 alone shows that the missing length is only warned about and the source is still made.
  EXPECT_EQ(inbuffer("FIELDSEPARATOR ','"), Messages{257});
  InputEntry* e = lastSource();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->sourceKind, 2);
  EXPECT_EQ(spec(e)->specKind, 2);
  EXPECT_EQ(spec(e)->recordFormat, 5u);
  EXPECT_EQ(text(spec(e)->recordTerminator->bytes, spec(e)->recordTerminator->length), "\n");
  EXPECT_EQ(e->maxRecordLength, 256);
  EXPECT_EQ(e->hiddenFromSetSource, 0);
}

TEST_F(InbufferStatement, OptionsFillTheSource) {
  // The written length of 200 keeps the 257 warning away, so the list is empty.
  ASSERT_EQ(inbuffer("200 STREAM CRLF ALIGNED4 RDW4 ENCLOSEDBY '<', '>'"), Messages{});
  InputEntry* e = lastSource();
  EXPECT_EQ(e->maxRecordLength, 200);
  EXPECT_EQ(spec(e)->recordFormat, 5u);
  EXPECT_EQ(text(spec(e)->recordTerminator->bytes, spec(e)->recordTerminator->length), "\r\n");
  EXPECT_EQ(spec(e)->alignment, 4);
  EXPECT_EQ(spec(e)->rdwSize, 4);
  ASSERT_NE(e->enclosingCharacters, nullptr);
  // Two strings after ENCLOSEDBY make one pair, the opening in text and the closing in secondText.
  EXPECT_EQ(e->enclosingCharacters->text[0], '<');
  EXPECT_EQ(e->enclosingCharacters->secondText[0], '>');
}

}  // namespace
