// The per-record build of a reformat: values fitted to their output lengths, bit fields, merged
// neighbouring copies and re-separated values.
#include "engine/sort/vhrfm1in.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/modules/RecordInstance.h"

namespace {

class ReformatStepTest : public InvocationTest {};

// The value is cut when longer than the output and filled when shorter. A pattern, if there is
// one, takes the place of the fill byte '_' and may be cut at the end: "ab" to 7 bytes leaves 5,
// which "xy" fills as "xyxyx".
TEST_F(ReformatStepTest, AValueIsFittedToItsOutputLength) {
  struct Case {
    const char* name;
    std::string value;
    int32_t output;
    const char* pattern;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"cut", "abcde", 3, nullptr, "abc"},
      {"one fill byte", "ab", 3, nullptr, "ab_"},
      {"pattern twice and a cut copy", "ab", 7, "xy", "abxyxyx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReformatStep* step = vhrfm1in_new_array(1);
    step->padPattern = c.pattern;
    step->padPatternLength = c.pattern != nullptr ? 2 : 0;
    // The output is preset with '?' so that a byte the fit failed to write shows up in the
    // comparison.
    std::string out(static_cast<size_t>(c.output), '?');
    vhDoReformat_fit(step, '_', c.value.data(), static_cast<int32_t>(c.value.size()), out.data(),
                     c.output);
    EXPECT_EQ(out, c.expected);
  }
}

// Source positions count from 0: position 6 of "1234567890" with length 3 gives "789", and
// position 8 gives "90" plus three blanks to make 5.
TEST_F(ReformatStepTest, StepsAreLaidOutOneAfterAnotherWithSeparators) {
  ReformatStep* steps = vhrfm1in_new_array(3);
  const std::string record = "1234567890";
  RecordInstance instance{};
  instance.data = record.data();
  instance.length = static_cast<int32_t>(record.size());
  steps[0].kind = kStepSourceField;
  steps[0].sourcePosition = 6;
  steps[0].outputLength = 3;
  steps[0].fixedLength = 1;
  steps[0].separatorsToAppend = 1;
  steps[0].stepCallback = vhrfm1in_source_step;
  // The constant step carries its value from the start and gets no callback, while the source
  // steps on both sides are given one.
  steps[1].kind = kStepConstant;
  steps[1].value = "K";
  steps[1].valueLength = 1;
  steps[1].separatorsToAppend = 1;
  steps[2].kind = kStepSourceField;
  steps[2].sourcePosition = 8;  // 2 bytes left of 5 wanted: filled
  steps[2].outputLength = 5;
  steps[2].fixedLength = 1;
  steps[2].fillByte = ' ';
  steps[2].stepCallback = vhrfm1in_source_step;
  ReformatEntry entry{nullptr, 0, 0, steps, 3, vhrfm_entry_prepare, vhrfm_entry_length};
  // Preparing has to come first: the build below is handed only the steps, not the record, so the
  // record's bytes can reach it only through what was prepared.
  entry.prepare(&entry, &instance, nullptr, nullptr, 0);
  EXPECT_EQ(entry.length(&entry, ";", 1, 0), 3 + 1 + 1 + 1 + 5);
  std::string out(32, '?');
  char* cursor = out.data();
  vhDoReformat(&cursor, 32, steps, 3, nullptr, ";", 1, 0);
  EXPECT_EQ(std::string(out.data(), cursor), "789;K;90   ");
}

// Bits count from the high end of a byte. With base 6 the first two bits land in bits 6 and 7 of
// out[0], giving 0x03, and the third becomes the top bit of out[1], turning 0x7F into 0xFF. The
// cursor still moves by one byte, although two were touched.
TEST_F(ReformatStepTest, ABitFieldIsCopiedBitExactAndMovesTheCursorByItsByteSpan) {
  ReformatStep* step = vhrfm1in_new_array(1);
  const unsigned char source[] = {0xE0};  // bits 1 1 1
  step->value = reinterpret_cast<const char*>(source);
  step->bitLength = 3;
  step->sourceBitOffset = 0;
  step->targetBitBase = 6;
  unsigned char out[2] = {0x00, 0x7F};
  char* cursor = reinterpret_cast<char*>(out);
  vhDoReformat(&cursor, 2, step, 1, nullptr, nullptr, 0, 0);
  EXPECT_EQ(cursor - reinterpret_cast<char*>(out), 1);
  EXPECT_EQ(out[0], 0x03);
  EXPECT_EQ(out[1], 0xFF);  // the other bits of the byte are kept
}

TEST_F(ReformatStepTest, NeighbouringCopiesMergeOnlyWhenTheyAreContiguous) {
  // A fresh step for every call keeps one merge from changing the operands of the next.
  auto copy = [](int32_t position, int32_t length) {
    ReformatStep* s = vhrfm1in_new_array(1);
    s->kind = kStepSourceField;
    s->sourcePosition = position;
    s->outputLength = length;
    s->fixedLength = 1;
    s->stepCallback = vhrfm1in_source_step;
    return s;
  };
  // The first copy ends at 0 + 4 = 4, exactly where the second begins, so one copy of 8 bytes does
  // for both.
  ReformatStep* merged = vhrfm1in_merge(copy(0, 4), copy(4, 4), ' ');
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->sourcePosition, 0);
  EXPECT_EQ(merged->outputLength, 8);
  EXPECT_EQ(merged->nested, 0);
  // A second part at 5 would leave byte 4 out, so there is no merged step and the answer is null.
  EXPECT_EQ(vhrfm1in_merge(copy(0, 4), copy(5, 4), ' '), nullptr);
  ReformatStep* padded = copy(0, 4);
  // A pad pattern on the first part also rules out the merge, even though the positions are
  // contiguous.
  padded->padPattern = "x";
  padded->padPatternLength = 1;
  EXPECT_EQ(vhrfm1in_merge(padded, copy(4, 4), ' '), nullptr);

  // With a described field and a fill that is not a blank, each part keeps its own fit: a short
  // record fills both parts separately.
  ReformatStep* first = copy(0, 4);
  ReformatStep* second = copy(4, 4);
  int description = 0;
  first->sourceDescription[0] = &description;
  first->fillByte = second->fillByte = '*';
  ReformatStep* nested = vhrfm1in_merge(first, second, '*');
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->nested, 1);
  const std::string record = "abcdef";
  RecordInstance instance{};
  instance.data = record.data();
  instance.length = 6;
  ReformatEntry entry{nullptr, 0, 0, nested, 1, vhrfm_entry_prepare, vhrfm_entry_length};
  entry.prepare(&entry, &instance, nullptr, nullptr, 0);
  std::string out(8, '?');
  char* cursor = out.data();
  // The 6-byte record fills the first part with "abcd" and leaves "ef" for the second, which is
  // completed with two '*'.
  vhDoReformat(&cursor, 8, nested, 1, nullptr, nullptr, 0, 0);
  EXPECT_EQ(out, "abcdef**");
}

// Steps 0 and 1 share one node and step 2 has another, so the three computed steps hold two
// distinct values; step 3 copies a source field and has no node.
TEST_F(ReformatStepTest, ARepeatedComputedValueIsCountedOnce) {
  ReformatStep* steps = vhrfm1in_new_array(4);
  int a = 7, b = 21;
  steps[0].kind = steps[1].kind = steps[2].kind = kStepComputed;
  steps[0].valueNode = &a;
  steps[1].valueNode = &a;
  steps[2].valueNode = &b;
  steps[3].kind = kStepSourceField;
  auto type = [](const void* node) { return *static_cast<const int32_t*>(node); };
  EXPECT_EQ(vhrfm1in_count_repeated_values(steps, 4, 2, type), 4);
}

TEST_F(ReformatStepTest, AReseparatedValueThatDoesNotFitEndsTheBuild) {
  ReformatStep* step = vhrfm1in_new_array(1);
  step->value = "a,b,c";
  step->valueLength = 5;
  step->reseparate = 1;
  step->valueSeparator = {1, ",", 1, 0, 0, nullptr};
  std::string out(16, '?');
  char* cursor = out.data();
  // Each "," becomes "::", so 5 bytes grow to 7, which fit in 16.
  vhDoReformat(&cursor, 16, step, 1, nullptr, "::", 2, 1);
  EXPECT_EQ(std::string(out.data(), cursor), "a::b::c");
  cursor = out.data();
  vhDoReformat(&cursor, 6, step, 1, nullptr, "::", 2, 1);
  // With room for only 6 of the 7 bytes the cursor comes back null, so a caller has to test it
  // before using it as the end of the output.
  EXPECT_EQ(cursor, nullptr);
}

}  // namespace
