// The reformatting writers: records built by a plan (or copied) into fixed, variable and stream
// targets, with their framing, cuts, padding, warnings and statistics; the stream target's header
// line.
#include "engine/records/vhrfmr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/vhfldesc.h"
#include "engine/records/tests/OutputRecords.h"
#include "engine/fields/vhfldsep.h"
#include "engine/records/vhrfm1in.h"

namespace {

// Tests build a format with a plan from plan(), wrap it with target() and run a writer over a
// StoredSource. The plans, their entries and the statistics belong to the fixture, so they stay
// valid for the whole test, and statistics add up over several writes.
class ReformatWriterTest : public CheckMessagesTest {
 protected:
  // A plan of one entry whose steps copy the given (position, length) pieces of the record,
  // each padded or cut to its length, then append the constant tail.
  OutputReformatPlan* plan(std::vector<std::pair<int32_t, int32_t>> pieces,
                           const char* tail = nullptr) {
    // The tail, if there is one, takes one step more than the pieces. With no pieces and a tail
    // the plan is a single constant step, as the stream header line uses it.
    const int32_t count = static_cast<int32_t>(pieces.size()) + (tail != nullptr ? 1 : 0);
    ReformatStep* steps = vhrfm1in_new_array(count);
    for (size_t i = 0; i < pieces.size(); ++i) {
      steps[i].kind = kStepSourceField;
      steps[i].sourcePosition = pieces[i].first;
      steps[i].outputLength = pieces[i].second;
      steps[i].fixedLength = 1;
      steps[i].fillByte = ' ';
      steps[i].stepCallback = vhrfm1in_source_step;
    }
    if (tail != nullptr) {
      // The constant step is the last one, so its text follows the copied pieces in the output.
      steps[count - 1].kind = kStepConstant;
      // The step keeps the caller's pointer and the text is not copied, so the tail must outlive
      // the plan; string literals do.
      steps[count - 1].value = tail;
      steps[count - 1].valueLength = static_cast<int32_t>(std::strlen(tail));
    }
    entries_.push_back({nullptr, 0, 0, steps, count, reformat_evaluate_fields, vhrfm_entry_length});
    entryPointers_.push_back(&entries_.back());
    plans_.push_back({});
    OutputReformatPlan& p = plans_.back();
    p.entries = &entryPointers_.back();
    p.entryCount = 1;
    return &p;
  }
  // The format travels as an untyped pointer, so the compiler cannot check that it fits the code.
  // A caller has to pair kLevelOutputFixed with a FixedOutputFormat, and likewise for variable and
  // stream targets.
  RecLevelProcInfo target(int32_t code, void* format) {
    RecLevelProcInfo t{};
    t.code = code;
    t.format = format;
    t.counters = &stats_;
    return t;
  }
  // Plans point to elements of entryPointers_, which point to elements of entries_. A deque keeps
  // its elements in place when more are appended, so a test can build several plans; a vector
  // could move them and leave earlier plans with dangling pointers.
  std::deque<ReformatInputDescriptor> entries_;
  std::deque<ReformatInputDescriptor*> entryPointers_;
  std::deque<OutputReformatPlan> plans_;
  OutputStatistics stats_{};
  RecordInstance record_{};
};

TEST_F(ReformatWriterTest, AFixedRecordLongerThanTheTargetIsCutWithItsWarning) {
  // The plan builds 13 bytes from a 10-byte record: the record and a 3-byte tail.
  StoredSource source = StoredSource::fixed({"0123456789"});
  FixedOutputFormat fmt{};
  // A record of 10 bytes aligned to 8 fills a slot of 16, so six fill bytes follow the data.
  fmt.recordLength = 10;
  fmt.alignment = 8;
  fmt.alignmentFill = '#';
  fmt.reformatPlan = plan({{0, 10}}, "abc");
  RecLevelProcInfo t = target(kLevelOutputFixed, &fmt);
  // The record is built whole before it is cut: 16 + 3 bytes are needed.
  EXPECT_EQ(writeOnce(vhrfmrf, source, t, record_, 18).consumed, 0);
  EXPECT_EQ(writeOnce(vhrfmrf, source, t, record_, 19).bytes, "0123456789######");
  EXPECT_NE(logText().find("record 1 to target 1 (length 13) is truncated to the maximum length "
                           "(10)"),
            std::string::npos);
  // The count covers the 10 data bytes: neither the 3 bytes cut off nor the 6 alignment bytes are
  // in it.
  EXPECT_EQ(stats_.bytesWritten, 10);
  EXPECT_EQ(stats_.recordsTruncated, 1);
}

TEST_F(ReformatWriterTest, AShortFixedRecordIsCompletedWithThePadPattern) {
  StoredSource source = StoredSource::fixed({"12345678"});
  FixedOutputFormat fmt{};
  fmt.recordLength = 10;
  fmt.alignment = 1;
  // Two bytes are missing from 8 to 10, so the pattern is started and broken off after "AB".
  fmt.padPattern = "ABC";
  fmt.padPatternLength = 3;
  fmt.reformatPlan = plan({{0, 8}});
  RecLevelProcInfo t = target(kLevelOutputFixed, &fmt);
  EXPECT_EQ(writeAll(vhrfmrf, source, t, record_, 4096), "12345678AB");
  EXPECT_EQ(messages(), (Messages{279}));
  EXPECT_EQ(stats_.recordsPadded, 1);
}

// The second record has index -1 and is passed over. The record numbers in the warnings therefore
// count what this target gets: "cccccc" is the third record of the source but record 2 here.
TEST_F(ReformatWriterTest, ARecordNotForThisTargetIsConsumedWithoutANumber) {
  StoredSource source = StoredSource::fixed({"aaaaaa", "bbbbbb", "cccccc"});
  FixedOutputFormat fmt{};
  fmt.recordLength = 4;
  fmt.alignment = 1;
  fmt.reformatPlan = plan({{0, 6}});
  RecLevelProcInfo t = target(kLevelOutputFixed, &fmt);
  const int32_t indexes[] = {0, -1, 0};
  EXPECT_EQ(writeAll(vhrfmrf, source, t, record_, 4096, indexes), "aaaacccc");
  const std::string log = logText();
  // Length 6 is the length before the cut to 4 bytes, and the number 2 belongs to the source's
  // third record.
  EXPECT_NE(log.find("record 2 to target 1 (length 6)"), std::string::npos) << log;
  EXPECT_EQ(log.find("record 3 "), std::string::npos) << log;
  EXPECT_EQ(stats_.recordsWritten, 2);
}

// Counts the computations, which the output alone cannot show when two records give the same
// value.
int g_upperCalls = 0;
int32_t upperCase(const unsigned char* value, int32_t length, unsigned char* out, uint8_t, void*) {
  ++g_upperCalls;
  // Subtracting 32 turns lower-case ASCII letters into capitals, such as 'a' (97) into 'A' (65).
  // Other bytes would come out wrong, so test records for this routine must hold lower-case
  // letters.
  for (int32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(value[i] - 32);
  return length;
}

TEST_F(ReformatWriterTest, AValueMemoisedForOneRecordIsComputedAgainForTheNext) {
  // A computed item over the first 3 bytes, memoised per record: each record of the batch is
  // bound as a new record, so the second does not get the first one's value.
  ProcessingDescriptor* node = vh_new_processing_descriptor(kDescFunction);
  node->slot[kFuncSlotChild].descriptor = vh_new_field_descriptor(0, 0, 3, 1, ' ', 0, nullptr, 0);
  node->slot[kFuncSlotPadBuffer].pointer = vhgtmef(3);
  node->slot[kFuncSlotOutput].pointer = vhgtmef(3);
  // The cast drops the function's type, so upperCase has to keep exactly the signature with which
  // the evaluation calls a node's routine.
  node->routine = reinterpret_cast<void*>(upperCase);
  node->length = 3;
  // Index 0 is the single place in the memo of size 1 created below; a further memoised node would
  // need a larger memo.
  node->memoIndex = 0;
  record_.valueMemo = vh_new_value_memo(1);
  FieldSeparatorDescription comma{1, ",", 1, 0, 0, nullptr, nullptr};
  // The last two records are equal on purpose. A memo that was kept from one record to the next
  // would still give the right output for the third, and only the call count would reveal it.
  StoredSource source = StoredSource::fixed({"abc", "xyz", "xyz"});
  source.info.fieldSeparator = &comma;
  FixedOutputFormat fmt{};
  fmt.recordLength = 3;
  fmt.alignment = 1;
  fmt.reformatPlan = plan({{0, 3}});
  // plan() builds source-field steps, so its one step is turned into a computed step here. It
  // keeps the output length of 3 and the blank as fill byte from plan(). The entry just added is
  // the last in entries_, so this has to happen before another plan is built.
  ReformatStep& step = entries_.back().steps[0];
  step.kind = kStepComputed;
  step.valueNode = node;
  step.stepCallback = vhrfm1in_value_step;
  RecLevelProcInfo t = target(kLevelOutputFixed, &fmt);
  // The counter is global and would otherwise carry over when the test is run repeatedly in one
  // process.
  g_upperCalls = 0;
  EXPECT_EQ(writeAll(vhrfmrf, source, t, record_, 4096), "ABCXYZXYZ");
  // Three records give three calls, although the second and third hold the same bytes.
  EXPECT_EQ(g_upperCalls, 3);
  // The record's own delimited layout is bound with it.
  EXPECT_EQ(record_.layout, static_cast<const void*>(&comma));
}

TEST_F(ReformatWriterTest, VariableRecordsAreFramedByWhatIsWritten) {
  const std::string ten = "0123456789";
  const std::string big(300, 'x');
  struct Case {
    const char* name;
    std::string record;
    int32_t prefix;  // bytes of the source's own header
    // These are copied straight into the format's fields of similar name; 0 switches off the
    // trailer, the type bits, the suppression, the leading part and the self-counting.
    int32_t header, trailer, type, suppressed, leading, selfCounting, alignment;
    std::string expected;
  };
  // In the trailer case 300 bytes are framed low byte first, as 0x2C + 1 * 256; the 2-byte headers
  // have the high byte first, and type bits put 0x40 into the first byte. Fill is not counted in
  // the header: "ab" keeps length 2 although "##" follows. Alignment covers header and data: 2 + 4
  // bytes grow to 8 for "a", and 2 + 5 to 8 for "abcde". A leading part counts as data, so 2 + 3
  // gives 5, and self-counting adds the header's own 2 for 7.
  const std::vector<Case> cases = {
      {"trailer", big, 0, 4, 1, 0, 0, 0, 0, 1,
       bytesOf({0x2C, 1, 0, 0}) + big + bytesOf({0x2C, 1, 0, 0})},
      {"2-byte header with type bits", ten, 0, 2, 0, 1, 0, 0, 0, 1, bytesOf({0x40, 0x0A}) + ten},
      // Short Micro Focus records fill 4 data bytes, then the slot is aligned.
      {"type bits, 2 bytes fill 4", "ab", 0, 2, 0, 1, 0, 0, 0, 1, bytesOf({0x40, 2}) + "ab##"},
      {"type bits, 1 byte fills 4, aligned 4", "a", 0, 2, 0, 1, 0, 0, 0, 4,
       bytesOf({0x40, 1}) + "a#####"},
      {"4-byte header with type bits", ten, 0, 4, 0, 1, 0, 0, 0, 1,
       bytesOf({0x40, 0, 0, 0x0A}) + ten},
      {"alignment 4 of a 5-byte record", "abcde", 0, 2, 0, 0, 0, 0, 0, 4,
       bytesOf({0, 5}) + "abcde#"},
      {"header suppressed: the slot is what is written", "abcdef", 0, 2, 0, 0, 1, 0, 0, 4,
       "abcdef##"},
      {"leading part from the source's header", "abc", 2, 2, 0, 0, 0, 2, 1, 1,
       bytesOf({0, 7}) + "PQ" + "abc"},
      {"leading part of zeros", "abc", 0, 2, 0, 0, 0, 2, 0, 1,
       bytesOf({0, 5, 0, 0}) + "abc"},
      {"leading part longer than the source's header", "abc", 1, 2, 0, 0, 0, 2, 0, 4,
       bytesOf({0, 5}) + "P" + bytesOf({0}) + "abc#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoredSource source = StoredSource::variable({c.record}, c.prefix);
    VariableOutputFormat fmt{};
    // Well above the longest record of 300 bytes, so that no case is cut.
    fmt.maximumLength = 1000;
    fmt.headerLength = c.header;
    fmt.trailer = c.trailer;
    fmt.recordType = c.type;
    fmt.headerSuppressed = c.suppressed;
    fmt.leadingLength = c.leading;
    fmt.selfCounting = c.selfCounting;
    fmt.alignment = c.alignment;
    fmt.alignmentFill = '#';
    fmt.derivedChain = &fmt;  // reformatting without a plan: records are copied
    RecLevelProcInfo t = target(kLevelOutputVariable, &fmt);
    Written w = writeOnce(vhrfmrv, source, t, record_, 4096);
    EXPECT_EQ(w.bytes, c.expected);
  }
}

// The buffer of 6 bytes holds just the 2-byte header and the maximum of 4 data bytes. The record
// built by the plan has 10 bytes, yet it is consumed and written cut, with message 1860, instead
// of being held back for a larger buffer.
TEST_F(ReformatWriterTest, AnOverlongVariableRecordNearTheBufferEndIsWrittenAtTheMaximum) {
  StoredSource source = StoredSource::fixed({"abcdefghij"});
  VariableOutputFormat fmt{};
  fmt.maximumLength = 4;
  fmt.headerLength = 2;
  fmt.alignment = 1;
  fmt.reformatPlan = plan({{0, 10}});
  RecLevelProcInfo t = target(kLevelOutputVariable, &fmt);
  Written w = writeOnce(vhrfmrv, source, t, record_, 6);
  EXPECT_EQ(w.consumed, 1);
  EXPECT_EQ(w.bytes, bytesOf({0, 4}) + "abcd");
  EXPECT_EQ(messages(), (Messages{1860}));
}

// Presets a stream format with single-byte terminators, no minimum length and no alignment gaps;
// the tests change just the fields they are about. The format points into ascii_, which is why
// both are members with the same lifetime.
class StreamReformatTest : public ReformatWriterTest {
 protected:
  void SetUp() override {
    // The base part comes first so that the message capture is ready before a test writes
    // anything.
    ReformatWriterTest::SetUp();
    fmt_.terminatorKind = 4;
    fmt_.terminators = &ascii_.list;
    fmt_.tablePresent = 1;
    fmt_.width = 1;
    fmt_.maximumLength = 100;
    fmt_.fillByte = '.';
    fmt_.alignment = 1;
  }
  TerminatorsOf ascii_{bytesOf({10, 11, 12, 13, 27}), 1};
  StreamOutputFormat fmt_{};
};

TEST_F(StreamReformatTest, ReformattedLinesKeepOneTerminator) {
  struct Case {
    const char* name;
    const char* tail;  // appended by the plan
    std::string record;
    int32_t minimum;
    std::string expected;
  };
  // A record that already ends in a terminator keeps it and gets no second one; otherwise carriage
  // return and line feed are added. The minimum length counts a kept terminator but not an added
  // one: "abc\n" becomes 5 bytes and the line feed, 6 in all, while "abc" is filled to 6 bytes and
  // the pair comes on top, 8 in all.
  const std::vector<Case> cases = {
      {"a pair is added", nullptr, "abc", 0, "abc\r\n"},
      {"its own line feed is kept", "\n", "abc", 0, "abc\n"},
      {"a pair is written once", "\r\n", "abc", 0, "abc\r\n"},
      {"minimum 6 before a kept line feed", "\n", "abc", 6, "abc..\n"},
      {"minimum 6 without a terminator", nullptr, "abc", 6, "abc...\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoredSource source = StoredSource::fixed({c.record});
    fmt_.minimumLength = c.minimum;
    // The piece is as long as the record, so the step neither cuts nor pads, and fill bytes in the
    // output come from the minimum length.
    fmt_.reformatPlan = plan({{0, static_cast<int32_t>(c.record.size())}}, c.tail);
    RecLevelProcInfo t = target(kLevelOutputStream, &fmt_);
    EXPECT_EQ(writeAll(vhrfmrs, source, t, record_, 4096), c.expected);
  }
  // The last case left a minimum of 6, which would fill this record as well.
  fmt_.minimumLength = 0;
  // Kind 5 takes the terminator from the given string instead of the list. The plan's tail already
  // ends the record with that string, so it is not added again.
  fmt_.terminatorKind = 5;
  fmt_.terminatorString = "|;";
  fmt_.terminatorLength = 2;
  StoredSource source = StoredSource::fixed({"abc"});
  fmt_.reformatPlan = plan({{0, 3}}, "|;");
  RecLevelProcInfo t = target(kLevelOutputStream, &fmt_);
  EXPECT_EQ(writeAll(vhrfmrs, source, t, record_, 4096), "abc|;");
}

TEST_F(StreamReformatTest, TheHeaderLineIsWrittenOnceAndCountsInNoStatistic) {
  // The mark that the header has been written lies outside the header record, and the writer sets
  // it through the pointer. It outlives the single write, which is what keeps the header out of
  // the second run.
  int32_t written = 0;
  StreamHeaderRecord header{plan({}, "NAME,CITY"), &written};
  fmt_.header = &header;
  fmt_.maximumLength = 4;  // the header may be longer than a record
  fmt_.reformatPlan = plan({{0, 4}});
  StoredSource source = StoredSource::fixed({"abcd", "efgh"});
  RecLevelProcInfo t = target(kLevelOutputStream, &fmt_);
  EXPECT_EQ(writeAll(vhrfmrs, source, t, record_, 4096), "NAME,CITY\r\nabcd\r\nefgh\r\n");
  EXPECT_EQ(written, 1);
  // Two records of 4 bytes make 8: the header line and the terminators are left out of both
  // counts.
  EXPECT_EQ(stats_.recordsWritten, 2);
  EXPECT_EQ(stats_.bytesWritten, 8);
  // A second run over the same target starts with the first record, because the mark is still set.
  EXPECT_EQ(writeAll(vhrfmrs, source, t, record_, 4096), "abcd\r\nefgh\r\n");
  // The header has 9 bytes against a maximum of 4, and still no cut is reported.
  EXPECT_EQ(messages(), Messages{});
}

}  // namespace

namespace {

TEST_F(ReformatWriterTest, CopiedRecordsTakeTheTargetsSeparator) {
  FieldSeparatorDescription comma{1, ",", 1, 0, 0, nullptr, nullptr};
  FieldSeparatorDescription colons{1, "::", 2, 0, 0, nullptr, nullptr};
  StoredSource source = StoredSource::variable({"a,b,c", "d"});
  // The copy has to know the source's separator to find the fields; the target's one then takes
  // its place.
  source.info.fieldSeparator = &comma;
  VariableOutputFormat fmt{};
  // The maximum applies to the re-separated record: "a,b,c" has 5 bytes and would fit, but each
  // comma grows by one byte to 7. The second record has no separator and stays as it is.
  fmt.maximumLength = 6;
  fmt.headerLength = 2;
  fmt.alignment = 1;
  fmt.derivedChain = &fmt;
  fmt.fieldSeparator = &colons;
  RecLevelProcInfo t = target(kLevelOutputVariable, &fmt);
  // "a::b::c" is 7 bytes long after re-separation: cut to the maximum with its warning.
  EXPECT_EQ(writeAll(vhrfmrv, source, t, record_, 4096),
            bytesOf({0, 6}) + "a::b::" + bytesOf({0, 1}) + "d");
  EXPECT_NE(logText().find("record 1 to target 1 (length 7) is truncated to the maximum length (6)"),
            std::string::npos);
}

}  // namespace

namespace {

// Tests the delivery of one record straight into a caller's buffer, where the buffer's size can
// cut the record as well as the format's maximum.
class SingleRecordTest : public ReformatWriterTest {
 protected:
  // Delivers the first record into a buffer of size bytes; answers the bytes delivered.
  std::string deliver(StoredSource& source, VariableOutputFormat& fmt, int32_t size,
                      int32_t* answer = nullptr) {
    RecLevelProcInfo t = target(kLevelOutputVariable, &fmt);
    std::string buffer(static_cast<size_t>(size), '?');
    // The length goes in as the buffer's size and comes back as the number of bytes delivered, so
    // the question marks beyond it are not part of the result.
    int32_t length = size;
    const int r = vhrfmr1(&source.info, &t, &record_, nullptr, source.pointers.data(), 0,
                          buffer.data(), &length);
    if (answer != nullptr) *answer = r;
    return buffer.substr(0, static_cast<size_t>(length));
  }
  // Room for a whole target record when the buffer is too small; it has to hold at least the
  // maximum length of 200 that these tests set.
  char spare_[256];
};

TEST_F(SingleRecordTest, ABufferSmallerThanTheRecordGetsItsFirstBytesAndAWarning) {
  StoredSource source = StoredSource::variable({std::string(120, 'r')});
  VariableOutputFormat fmt{};
  fmt.maximumLength = 200;
  fmt.spareRecord = spare_;
  EXPECT_EQ(deliver(source, fmt, 100), std::string(100, 'r'));
  EXPECT_NE(logText().find("supplied buffer (100) for record 1 is smaller than target record "
                           "(120)"),
            std::string::npos);
  // The statistics say what the caller got: 100 bytes of a cut record.
  EXPECT_EQ(stats_.recordsWritten, 1);
  EXPECT_EQ(stats_.bytesWritten, 100);
  EXPECT_EQ(stats_.recordsTruncated, 1);
}

// The record is first filled from 3 to its minimum of 20 bytes (279), then cut to the buffer's 16
// (348), which leaves "abc" and 13 fill bytes. The order of the two messages follows from that.
TEST_F(SingleRecordTest, APaddedRecordIntoASmallBufferWarnsTwice) {
  StoredSource source = StoredSource::variable({"abc"});
  VariableOutputFormat fmt{};
  fmt.maximumLength = 200;
  fmt.minimumLength = 20;
  fmt.fillByte = '.';
  fmt.spareRecord = spare_;
  EXPECT_EQ(deliver(source, fmt, 16), "abc.............");
  EXPECT_EQ(messages(), (Messages{279, 348}));
  EXPECT_EQ(stats_.recordsPadded, 1);
}

TEST_F(SingleRecordTest, ANegativeBufferLengthGetsNothingAndTheWarning) {
  StoredSource source = StoredSource::variable({"abc"});
  VariableOutputFormat fmt{};
  fmt.maximumLength = 200;
  fmt.spareRecord = spare_;
  RecLevelProcInfo t = target(kLevelOutputVariable, &fmt);
  char buffer[8] = {'?'};
  // A negative size counts as no room: the call still answers 0, sets the length to 0 and leaves
  // the buffer alone.
  int32_t length = -5;
  EXPECT_EQ(vhrfmr1(&source.info, &t, &record_, nullptr, source.pointers.data(), 0, buffer,
                    &length),
            0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(buffer[0], '?');
  EXPECT_EQ(messages(), (Messages{348}));
}

TEST_F(SingleRecordTest, NoRecordAnswers2AndCountsNothing) {
  StoredSource source = StoredSource::variable({"abc"});
  VariableOutputFormat fmt{};
  fmt.maximumLength = 200;
  RecLevelProcInfo t = target(kLevelOutputVariable, &fmt);
  char buffer[8] = {};
  int32_t length = 8;
  // Index -1 stands for no record, and the answer 2 tells this apart from a record that was
  // delivered, which answers 0.
  EXPECT_EQ(vhrfmr1(&source.info, &t, &record_, nullptr, source.pointers.data(), -1, buffer,
                    &length),
            2);
  EXPECT_EQ(stats_.recordsWritten, 0);
  EXPECT_EQ(buffer[0], 0);
  int answer = -1;
  // The same target then delivers a record normally, so the earlier call has left nothing behind
  // that gets in the way.
  EXPECT_EQ(deliver(source, fmt, 8, &answer), "abc");
  EXPECT_EQ(answer, 0);
}

}  // namespace
