// The same-format test, the date-mask element codes, the planning questions of a parsed task and
// the texts of a data dictionary's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/language/vhParserInfo.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsadde.h"
#include "engine/language/vhsamefg.h"
#include "include/talvane/varn.h"

namespace {

// Calls small routines directly with hand-made arguments, then asks the planning questions of
// tasks defined from text. The direct tests cover format comparison, the pieces of a data
// dictionary, date-mask codes and size arithmetic. The planning tests share a define() helper that
// returns the task of a live invocation, and its pointer is used only until that invocation is
// ended.
TEST(SameFormat, ByClassOfTheDataType) {
  // What the untyped details point to depends on the data type: precision and scale for packed
  // decimal, a byte-order word for integers, an encoding descriptor for character data. Details of
  // the wrong shape would be misread.
  const int32_t packed52[4] = {5, 2, 0, 0};
  const int32_t packed53[4] = {5, 3, 0, 0};
  const int32_t native[1] = {0};
  const int32_t bigEndian[1] = {1};
  FieldEncodingDescriptor ascii{};
  ascii.code = 1;
  FieldEncodingDescriptor ebcdic{};
  ebcdic.code = 2;
  struct Case {
    int32_t type1, length1;
    const void* details1;
    int32_t type2, length2;
    const void* details2;
    int same;
  };
  const Case cases[] = {
      {6, 4, packed52, 6, 4, packed52, 1},    // packed decimal, same precision and scale
      {6, 4, packed52, 6, 4, packed53, 0},    // another scale
      {6, 4, packed52, 6, 5, packed52, 0},    // another length
      {10, 4, native, 10, 4, native, 0},      // floating point is never the same
      {0, 4, &ascii, 8, 4, native, 0},        // character against integer
      {0, 4, &ascii, 0, 4, &ascii, 1},
      {0, 4, &ascii, 0, 4, &ebcdic, 0},
      {8, 4, native, 8, 4, bigEndian, 0},     // integers of another byte order
      {8, 4, native, 8, 4, native, 1},
      {8, 4, nullptr, 8, 4, native, 0},       // missing details
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VHSAMEFG(c.type1, c.length1, c.details1, c.type2, c.length2, c.details2), c.same)
        << c.type1 << "/" << c.type2;
  }
}

TEST(DataDictionaryLines, TheTextsAreTheLinesWithoutTheirEnds) {
  // Lines as read count their NUL; an empty line is one NUL.
  char first[] = "/RECORDLAYOUT A";
  char empty[] = "";
  char last[] = "{ F1 CHARACTER 4 }";
  // The chain is built from the last line back, since each buffer needs the address of its
  // follower. The sizes come from sizeof and so include the NUL: the empty line has size 1 and
  // must give a text of length 0.
  TextLineBuffer third{nullptr, last, static_cast<int32_t>(sizeof last), 64};
  TextLineBuffer second{&third, empty, 1, 8};
  TextLineBuffer lines{&second, first, static_cast<int32_t>(sizeof first), 64};
  const std::vector<CountedText> texts = vhdatadictionary_file_pieces(&lines);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(std::string(texts[0].data, static_cast<size_t>(texts[0].length)), first);
  EXPECT_EQ(texts[1].length, 0);
  EXPECT_EQ(std::string(texts[2].data, static_cast<size_t>(texts[2].length)), last);
  EXPECT_EQ(texts[2].data, last);  // the lines' own bytes, not copies
  EXPECT_TRUE(vhdatadictionary_file_pieces(nullptr).empty());
}

TEST(DateMaskElements, CodesTokensAndSpellings) {
  // The second argument is the answer for a code without a counterpart, so 290 gives -1 here and
  // element 4 gives -7 below.
  EXPECT_EQ(vhdate_token_to_element(289, -1), 11);
  EXPECT_EQ(vhdate_token_to_element(290, -1), -1);
  EXPECT_EQ(vhdate_element_to_token(12, -1), 288);
  EXPECT_EQ(vhdate_element_to_token(4, -7), -7);
  struct Case {
    int element;
    int fallback;
    const char* spelling;
  };
  // Element 4 has no token of its own and is spelled by the fallback token: 289 gives "YY", while
  // 5 matches nothing and gives an empty text.
  const Case cases[] = {{12, 0, "YEAR"}, {0, 0, "DD"}, {24, 0, "A.M."}, {4, 289, "YY"}, {4, 5, ""}};
  for (const Case& c : cases) {
    const char* spelling = nullptr;
    // The routine has to overwrite this even when it finds no spelling; a length left at -1 would
    // become a huge size in the cast below.
    int length = -1;
    vhdate_element_spelling(c.element, &spelling, &length, c.fallback);
    EXPECT_EQ(std::string(spelling == nullptr ? "" : spelling, static_cast<size_t>(length)),
              c.spelling)
        << c.element;
  }
}

TEST(ParserInfo, AverageLengthAndRecordsFromSize) {
  EXPECT_EQ(vhparserinfo_average_length(100, 100), 100.0);
  // The result is a whole number: 667 is what a third of 2000 rounds to.
  EXPECT_EQ(vhparserinfo_average_length(2000, 10), 667.0);
  // With 0 as the first argument the size is divided by the length, 1000000 / 100 = 10000. With 2
  // the figure is returned undivided, 5000 and not 50.
  EXPECT_EQ(vhparserinfo_records_from_size(0, 100.0, 1000000.0), 10000.0);
  EXPECT_EQ(vhparserinfo_records_from_size(2, 100.0, 5000.0), 5000.0);
}

class ParserInfoOfTasks : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }
  TaskDefinition* define(const std::string& text) {
    handle_ = 0;
    EXPECT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      &handle_),
              0)
        << text;
    TaskDefinition* defined = nullptr;
    // The task is picked up from the state of the mapped call. The handle is kept in the fixture
    // so that a test can enter the same invocation again.
    callMapped([&](StateRecord* state) { defined = state->task; }, StatePair{0, 7}, &handle_);
    return defined;
  }
  int handle_ = 0;
};

TEST_F(ParserInfoOfTasks, EstimatesFromDataSizes) {
  double count = 0;
  TaskDefinition* task = define("/DATASIZE 1000000 BYTES /INFILE in 100 FIXED");
  // The input has fixed records of 100 bytes, so 1000000 bytes make 10000 records.
  EXPECT_EQ(vhparserinfo_estimate_records(task, &count), 1);
  EXPECT_EQ(count, 10000.0);
  EXPECT_EQ(vhparserinfo_record_count(task, &count), 1);
  EXPECT_EQ(count, 10000.0);

  // A file source without a data size needs its file's size, which is not known yet: the run
  // ends with 1402 rather than planning on a guess.
  endAllInvocations();
  task = define("/INFILE in 100 FIXED");
  // The question is asked inside a mapped call because it ends with an error instead of returning;
  // the harness hands that back as an outcome, with 1000 added to the message number.
  CallOutcome outcome = callMapped([&](StateRecord*) { vhparserinfo_record_count(task, &count); },
                                   StatePair{0, 7}, &handle_);
  EXPECT_EQ(outcome.result.errorNumber, 2402);
}

TEST_F(ParserInfoOfTasks, SizePartitionedOutputsAndInputReformats) {
  TaskDefinition* task = define("/PARTITION p RANDOM PARTITIONSIZE 10 MEGABYTES "
                                "/OUTFILE o PARTITION p /REFORMAT a");
  // Only a partition limited by size counts here; the one with PARTITIONCOUNT below gives 0.
  EXPECT_EQ(vhparserinfo_size_partitioned_output(task), 1);
  EXPECT_EQ(vhparserinfo_has_input_reformat(task), 0);
  endAllInvocations();
  // The place of /REFORMAT decides: before the first /OUTFILE it applies to the input, after it to
  // that output.
  task = define("/REFORMAT a /PARTITION p RANDOM PARTITIONCOUNT 3 /OUTFILE o PARTITION p");
  EXPECT_EQ(vhparserinfo_size_partitioned_output(task), 0);
  EXPECT_EQ(vhparserinfo_has_input_reformat(task), 1);
}

}  // namespace
