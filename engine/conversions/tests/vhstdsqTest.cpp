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
#include "engine/definitions/vhaltseq.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/conversions/vhstdsq.h"

namespace TALVANE_UNITY_ID {

using StandardSequenceTest = DefinitionsTest;

// The IBM 500 form of one ASCII byte, converted by iconv.
int ibm500(unsigned char ascii) {
  // Opened and closed for a single byte, so no converter state passes between calls. A failure
  // gives -1, which no table byte can equal, so a system without the converter fails the
  // comparison instead of passing it.
  iconv_t converter = iconv_open("IBM500", "ISO-8859-1");
  if (converter == reinterpret_cast<iconv_t>(-1)) return -1;
  char in[1] = {static_cast<char>(ascii)};
  char out[4] = {};
  char* inPointer = in;
  char* outPointer = out;
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  // iconv moves the pointers and lowers the counts it is given, which is why it gets variables of
  // their own and not the arrays.
  const size_t converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  // The cast to unsigned char keeps bytes from 0x80 up from turning negative where char is signed.
  return converted == static_cast<size_t>(-1) ? -1 : static_cast<unsigned char>(out[0]);
}

// The transform of a text through a width-1 table.
std::string weigh(const uint8_t* table, const std::string& text) {
  std::string out;
  // The loop variable is unsigned so that characters above 127 index the upper half of the table.
  for (unsigned char c : text) out.push_back(static_cast<char>(table[c]));
  return out;
}

TEST_F(StandardSequenceTest, EbcdicWeighsAsciiAsCodePage500) {
  const uint8_t* table = nullptr;
  int32_t width = -1;
  vhstdsq(2, &table, &width);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(width, 1);
  for (int b = 0; b < 128; ++b) {
    // The table departs from the converter at this one character, so its weight is checked by
    // value after the loop.
    if (b == '|') continue;
    ASSERT_EQ(table[b], ibm500(static_cast<unsigned char>(b))) << b;
  }
  EXPECT_EQ(table['|'], 0x6A);
  // Bytes 128 to 254 share one weight and so compare equal to one another. 255 has a weight of its
  // own, the highest there is.
  for (int b = 128; b < 255; ++b) EXPECT_EQ(table[b], 0x3F) << b;
  EXPECT_EQ(table[255], 0xFF);
  // "1" weighs 0xF1 and "Z" 0xE9, while "a" weighs 0x81 and "A" 0xC1. The strings compare their
  // bytes as unsigned, so these weights order as expected.
  EXPECT_GT(weigh(table, "1"), weigh(table, "Z"));  // digits sort after letters
  EXPECT_LT(weigh(table, "a"), weigh(table, "A"));
}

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
    // Guards against a table that would pass the line above by giving all characters one weight.
    EXPECT_NE(weigh(table, "1"), weigh(table, "A")) << c.number;
  }
  const uint8_t* folded = nullptr;
  int32_t width = 0;
  vhstdsq(3, &folded, &width);
  EXPECT_EQ(folded[223], 223);  // sharp s has no capital
  EXPECT_EQ(folded[255], 255);
  // Folding also reaches the accented letters: 0xE0 less 0x20 is 0xC0. Bytes without a capital,
  // such as 223, weigh as themselves.
  EXPECT_EQ(folded[0xE0], 0xC0);
  const uint8_t* plain = nullptr;
  vhstdsq(4, &plain, &width);
  const uint8_t* ebcdic = nullptr;
  vhstdsq(2, &ebcdic, &width);
  // Sequence 4 is the EBCDIC order with folding: both forms of the letter get the weight that
  // sequence 2 gives to the capital.
  EXPECT_EQ(plain['A'], ebcdic['A']);
  EXPECT_EQ(plain['a'], ebcdic['A']);
}

TEST_F(StandardSequenceTest, AsciiIsPlainByteOrder) {
  // Starts from a pointer that is not null and a width of -1, so that the null and the 0 below
  // must have been written by the call.
  const uint8_t* table = reinterpret_cast<const uint8_t*>(1);
  int32_t width = -1;
  vhstdsq(1, &table, &width);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(width, 0);
}

TEST_F(StandardSequenceTest, NumberOutsideTheStandardSequencesIsAnInternalError) {
  const uint8_t* table = nullptr;
  int32_t width = 0;
  // Each call dies in a child process, so the second one still runs. The parentheses are escaped
  // because the expected text is a regular expression.
  EXPECT_DEATH(vhstdsq(6, &table, &width), "\\(1 in VHSTDSQ\\)");
  EXPECT_DEATH(vhstdsq(0, &table, &width), "\\(1 in VHSTDSQ\\)");
}

TEST_F(StandardSequenceTest, ContextCollationOfAnEbcdicDescriptorTakesTheEbcdicTable) {
  auto* context = static_cast<ProcessingContext*>(vhgtmps(sizeof(ProcessingContext)));
  std::memset(context, 0, sizeof(ProcessingContext));
  auto* descriptor =
      static_cast<CollatingSequenceDescriptor*>(vhgtmps(sizeof(CollatingSequenceDescriptor)));
  std::memset(descriptor, 0, sizeof(CollatingSequenceDescriptor));
  descriptor->sequenceKind = 2;
  // The number passed is 0, so the sequence comes from the descriptor's sequenceKind.
  ContextCollation* collation = vh_context_collation(context, descriptor, 0);
  const uint8_t* ebcdic = nullptr;
  int32_t width = 0;
  vhstdsq(2, &ebcdic, &width);
  EXPECT_EQ(collation->standardNumber, 2);
  // The very pointer that vhstdsq hands out: the collation refers to the standard table and does
  // not copy it.
  EXPECT_EQ(collation->table, ebcdic);
  EXPECT_EQ(collation->tableBased, 1);
  EXPECT_EQ(collation->width, 1);
}

// A /COLLATINGSEQUENCE definition of the base with one change record (none for kind -1).
CollatingSequenceDescriptor* definedSequence(int32_t base, int32_t changeKind) {
  AlternateSequence* definition = vh_new_alternate_sequence();
  definition->baseCode = base;
  if (changeKind >= 0) {
    // Kind 2 gets a change record with neither elements nor characters; the other two kinds are
    // filled in below.
    definition->changes = vhisqchg(nullptr, changeKind);
    if (changeKind == 0) {  // 'a' EQ "xy"
      SequenceChangeElement* e = vh_new_sequence_change_element();
      e->first[0] = 'a';
      e->second[0] = 'x';
      e->second[1] = 'y';
      // Marks "xy" as one weight of two bytes. That one pair makes the width of the whole sequence
      // 2 in the test below.
      e->secondTwoBytes = 1;
      definition->changes->elements = e;
    } else if (changeKind == 1) {  // NULLCHAR '-'
      SequenceCharacter* c = vh_new_sequence_character();
      c->bytes[0] = '-';
      definition->changes->characters = c;
    }
  }
  return vh_alternate_sequence_descriptor(definition);
}

TEST_F(StandardSequenceTest, SequencesWhoseWeightsAreNotOneBytePerByteCompareThroughTheirTransform) {
  // Weights longer or shorter than the value, and the locale's order changed by the task, keep
  // the whole transform; nothing is weighed in place.
  struct Case {
    const char* what;
    int32_t number;
    int32_t base;
    int32_t changeKind;  // -2: no definition
    int32_t width;
    int32_t locale;
  };
  const std::vector<Case> cases = {
      {"multinational by number", 5, 0, -2, 4, 0},
      {"multinational by definition", 0, 3, -1, 4, 0},
      {"two-byte weights", 0, 1, 0, 2, 0},
      {"ignored characters", 0, 1, 1, 1, 0},
      {"the locale's order folded", 0, 4, 2, 1, 1},
      {"the locale's order ignoring a character", 0, 4, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* context = static_cast<ProcessingContext*>(vhgtmps(sizeof(ProcessingContext)));
    std::memset(context, 0, sizeof(ProcessingContext));
    // With no descriptor the sequence is picked by number. In the cases with a definition the
    // number is 0.
    CollatingSequenceDescriptor* descriptor =
        c.changeKind == -2 ? nullptr : definedSequence(c.base, c.changeKind);
    ContextCollation* collation = vh_context_collation(context, descriptor, c.number);
    // A sequence is held either as a table or as weights; in these cases the table has to stay
    // null.
    ASSERT_NE(collation->weights, nullptr);
    EXPECT_EQ(collation->table, nullptr);
    EXPECT_EQ(collation->width, c.width);
    EXPECT_EQ(collation->localeFlag, c.locale);
  }
  // memset returns its first argument, so the zeroed context can be made within the call. Sequence
  // 5 by number uses the shared standard collation itself.
  EXPECT_EQ(vh_context_collation(static_cast<ProcessingContext*>(std::memset(
                                     vhgtmps(sizeof(ProcessingContext)), 0,
                                     sizeof(ProcessingContext))),
                                 nullptr, 5)
                ->weights,
            vh_standard_collation(5));
}

TEST_F(StandardSequenceTest, CallerSequencesWithoutAComparisonTheEngineCanMakeEndTheRunWith415) {
  // The caller's routine type given no routine, and the type that names no comparison at all.
  for (int32_t type : {0, 1}) {
    handle_ = 0;  // a severity-1024 message ends the invocation: each case gets a new one
    setState(2, &handle_);
    // The context and key are made inside the call as well, so the message that ends the
    // invocation is caught there and reported as the outcome.
    CallOutcome outcome = call([&](StateRecord*) {
      auto* context = static_cast<ProcessingContext*>(vhgtmps(sizeof(ProcessingContext)));
      std::memset(context, 0, sizeof(ProcessingContext));
      SpecialKey* key = nullptr;
      vh_new_special_key(&key);
      // The key is given just its type. No routine is set, which is what leaves type 0 without a
      // comparison.
      key->sequenceType = type;
      vh_context_collation(context, vh_special_key_descriptor(key), 0);
    });
    EXPECT_EQ(outcome.result.errorNumber, 1415) << type;
  }
}

}  // namespace TALVANE_UNITY_ID
