// Weight tables of the standard collating sequences, with the C library's IBM 500 converter as
// the oracle of the EBCDIC weights.
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/vhmem.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhstdsq.h"

namespace {

using StandardSequenceTest = DefinitionsTest;

// The IBM 500 form of one ASCII byte, converted by iconv.
int ibm500(unsigned char ascii) {
  iconv_t converter = iconv_open("IBM500", "ISO-8859-1");
  // iconv_open reports failure as -1 cast to its handle type. Answering -1 makes the comparison
  // fail visibly, as no table weight is negative.
  if (converter == reinterpret_cast<iconv_t>(-1)) return -1;
  char in[1] = {static_cast<char>(ascii)};
  char out[4] = {};
  char* inPointer = in;
  char* outPointer = out;
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  const size_t converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  // The cast through unsigned char matters for EBCDIC letters and digits, which lie above 0x7F and
  // would otherwise come out negative where char is signed.
  return converted == static_cast<size_t>(-1) ? -1 : static_cast<unsigned char>(out[0]);
}

// The transform of a text through a width-1 table.
std::string weigh(const uint8_t* table, const std::string& text) {
  std::string out;
  // The loop variable is unsigned so that bytes from 128 up index the table correctly. The result
  // is a string because std::string compares its characters as unsigned bytes, which is the order
  // the weights are meant for.
  for (unsigned char c : text) out.push_back(static_cast<char>(table[c]));
  return out;
}

// Only the 128 ASCII bytes are checked against the converter. Bytes 128 to 254 all share the
// weight 0x3F and so compare equal, while 255 keeps the highest weight, 0xFF.
TEST_F(StandardSequenceTest, EbcdicWeighsAsciiAsCodePage500) {
  const uint8_t* table = nullptr;
  int32_t width = -1;
  vhstdsq(2, &table, &width);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(width, 1);
  for (int b = 0; b < 128; ++b) {
    // The table's weight for the vertical bar differs from the converter's result, so it is
    // checked on its own against 0x6A below.
    if (b == '|') continue;
    ASSERT_EQ(table[b], ibm500(static_cast<unsigned char>(b))) << b;
  }
  EXPECT_EQ(table['|'], 0x6A);
  for (int b = 128; b < 255; ++b) EXPECT_EQ(table[b], 0x3F) << b;
  EXPECT_EQ(table[255], 0xFF);
  // In EBCDIC the digit 1 is 0xF1 and Z is 0xE9, while a is 0x81 and A is 0xC1, which reverses the
  // ASCII order in both comparisons.
  EXPECT_GT(weigh(table, "1"), weigh(table, "Z"));  // digits sort after letters
  EXPECT_LT(weigh(table, "a"), weigh(table, "A"));
}

// Sequence 3 folds in byte order and sequence 4 folds on EBCDIC weights. In sequence 4 both 'a'
// and 'A' must therefore have the weight that sequence 2 gives 'A'.
TEST_F(StandardSequenceTest, FoldedSequencesWeighLettersAsTheirCapitals) {
  struct Case {
    int32_t number;
    const char* lower;
    const char* upper;
  };
  const std::vector<Case> cases = {{3, "abcxyz", "ABCXYZ"}, {4, "abcxyz", "ABCXYZ"}};
  for (const Case& c : cases) {
    const uint8_t* table = nullptr;
    int32_t width = 0;
    vhstdsq(c.number, &table, &width);
    ASSERT_NE(table, nullptr) << c.number;
    EXPECT_EQ(width, 1) << c.number;
    EXPECT_EQ(weigh(table, c.lower), weigh(table, c.upper)) << c.number;
    EXPECT_NE(weigh(table, "1"), weigh(table, "A")) << c.number;
  }
  const uint8_t* folded = nullptr;
  int32_t width = 0;
  vhstdsq(3, &folded, &width);
  EXPECT_EQ(folded[223], 223);  // sharp s has no capital
  EXPECT_EQ(folded[255], 255);
  // Folding reaches past ASCII: 0xE0 is a small accented letter in Latin-1 and its capital is
  // 0xC0, 32 lower.
  EXPECT_EQ(folded[0xE0], 0xC0);
  const uint8_t* plain = nullptr;
  vhstdsq(4, &plain, &width);
  const uint8_t* ebcdic = nullptr;
  vhstdsq(2, &ebcdic, &width);
  EXPECT_EQ(plain['A'], ebcdic['A']);
  EXPECT_EQ(plain['a'], ebcdic['A']);
}

TEST_F(StandardSequenceTest, AsciiIsPlainByteOrder) {
  // Both outputs start with values the function would not produce, so the null table and zero
  // width show they were really written. A null table means the bytes need no weighing.
  const uint8_t* table = reinterpret_cast<const uint8_t*>(1);
  int32_t width = -1;
  vhstdsq(1, &table, &width);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(width, 0);
}

TEST_F(StandardSequenceTest, NumberOutsideTheStandardSequencesIsAnInternalError) {
  // The statement runs in a child process, so the parent carries on to the second number. The
  // parentheses in the expected text are escaped because it is a regular expression.
  const uint8_t* table = nullptr;
  int32_t width = 0;
  EXPECT_DEATH(vhstdsq(6, &table, &width), "\\(1 in VHSTDSQ\\)");
  EXPECT_DEATH(vhstdsq(0, &table, &width), "\\(1 in VHSTDSQ\\)");
}

TEST_F(StandardSequenceTest, ContextCollationOfAnEbcdicDescriptorTakesTheEbcdicTable) {
  auto* context = static_cast<ProcessingContext*>(vhgtmps(sizeof(ProcessingContext)));
  // Zeroing both records leaves the descriptor with its kind as the only setting and no pointer to
  // modifications, which would lead to a different outcome.
  std::memset(context, 0, sizeof(ProcessingContext));
  auto* descriptor =
      static_cast<CollatingSequenceDescriptor*>(vhgtmps(sizeof(CollatingSequenceDescriptor)));
  std::memset(descriptor, 0, sizeof(CollatingSequenceDescriptor));
  descriptor->sequenceKind = 2;
  // The number argument is 0, so the sequence must come from the descriptor's kind. The table is
  // compared by address: the collation uses the standard table itself, not a copy.
  ContextCollation* collation = vh_context_collation(context, descriptor, 0);
  const uint8_t* ebcdic = nullptr;
  int32_t width = 0;
  vhstdsq(2, &ebcdic, &width);
  EXPECT_EQ(collation->standardNumber, 2);
  EXPECT_EQ(collation->table, ebcdic);
  EXPECT_EQ(collation->tableBased, 1);
  EXPECT_EQ(collation->width, 1);
}

TEST_F(StandardSequenceTest, SequencesNotBuiltYetEndTheRunWithMessage1402) {
  struct Case {
    const char* what;
    int32_t sequenceKind;
    bool modifications;
    int32_t number;
  };
  const std::vector<Case> cases = {
      {"multinational by number", 0, false, 5},
      {"multinational by descriptor", 3, false, 0},
      {"an alternate sequence with modifications", 1, true, 0},
      {"an explicit alternate sequence", 0, true, 0},
  };
  for (const Case& c : cases) {
    handle_ = 0;  // a severity-1024 message ends the invocation: each case gets a new one
    setState(2, &handle_);
    CallOutcome outcome = call([&](StateRecord*) {
      auto* context = static_cast<ProcessingContext*>(vhgtmps(sizeof(ProcessingContext)));
      std::memset(context, 0, sizeof(ProcessingContext));
      CollatingSequenceDescriptor* descriptor = nullptr;
      // The first case passes no descriptor at all, so that the number 5 alone selects the
      // sequence.
      if (c.sequenceKind != 0 || c.modifications) {
        descriptor = static_cast<CollatingSequenceDescriptor*>(
            vhgtmps(sizeof(CollatingSequenceDescriptor)));
        std::memset(descriptor, 0, sizeof(CollatingSequenceDescriptor));
        descriptor->sequenceKind = c.sequenceKind;
        // Any non-null pointer in this slot marks the descriptor as having modifications; its own
        // address is simply one at hand.
        if (c.modifications) descriptor->pointers[1] = descriptor;
      }
      vh_context_collation(context, descriptor, c.number);
    });
    EXPECT_EQ(outcome.result.errorNumber, 2402) << c.what;
  }
}

}  // namespace
