// File encodings and byte-order marks: what a mark at the start of a source says, which
// encodings go together, and the mark a target is written with.
#include "engine/modules/FileEncodingSpecHelper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"

namespace {

// Checks byte-order marks at two levels. The plain tests call the detection, compatibility and
// byte-order functions directly with tables of inputs. The fixture tests resolve a whole target or
// source inside an invocation, because those functions also issue messages; the messages go to a
// log file, and their numbers are compared together with the fields the call changed.
TEST(ByteOrderMarks, DetectionByTheFirstBytes) {
  struct Case {
    std::vector<unsigned char> bytes;
    int encoding;
  } cases[] = {
      {{0xFF, 0xFE, 0x00, 0x00}, kEncodingUtf32LE},
      {{0xFF, 0xFE, 0x41, 0x00}, kEncodingUtf16LE},
      {{0x00, 0x00, 0xFE, 0xFF}, kEncodingUtf32BE},
      {{0xEF, 0xBB, 0xBF, 0x41}, kEncodingUtf8},
      {{0xEF, 0xBB, 0xBF}, kEncodingUtf8},
      {{0xFE, 0xFF, 0x41}, kEncodingDefaultAscii},
      {{0xFE, 0xFF, 0x00, 0x41}, kEncodingUtf16BE},
      {{0xFF, 0xFE}, kEncodingUtf16LE},
      {{0xEF, 0xBB}, kEncodingDefaultAscii},
      {{}, kEncodingDefaultAscii},
      {{'a', 'b', 'c', 'd'}, kEncodingDefaultAscii},
  };
  // FF FE 00 00 must give UTF-32LE although its first two bytes alone are the UTF-16LE mark, so
  // the longer mark has to win. Length matters too: FE FF 00 41 is UTF-16BE, but the three bytes
  // FE FF 41 count as no mark. The empty case passes length 0, possibly with a null pointer.
  for (const Case& c : cases) {
    EXPECT_EQ(vhfileencodingspec_detect_bom(c.bytes.data(), static_cast<int>(c.bytes.size())),
              c.encoding)
        << c.bytes.size();
  }
}

TEST(ByteOrderMarks, CompatibilityAndByteOrder) {
  struct Case {
    int a, b, compatible;
  } cases[] = {
      {kEncodingUtf8, kEncodingAscii, 1},    {kEncodingLocal, kEncodingUtf8, 1},
      {kEncodingUtf16, kEncodingUtf16LE, 1}, {kEncodingUtf16BE, kEncodingUtf16, 1},
      {kEncodingUtf16BE, kEncodingUtf16LE, 0}, {kEncodingUtf32, kEncodingUtf32BE, 1},
      {kEncodingUtf32LE, kEncodingUtf32BE, 0}, {kEncodingEbcdic, kEncodingUtf8, 0},
      {kEncodingDefaultAscii, kEncodingAscii, 0}, {kEncodingCp500Global, kEncodingCp500Global, 1},
      {kEncodingUtf16, kEncodingUtf32, 0},
  };
  // An encoding without a stated byte order goes with either of its ordered forms, in both
  // argument positions, while two opposite orders exclude each other. UTF-16 and UTF-32 never mix.
  for (const Case& c : cases)
    EXPECT_EQ(vhfileencodingspec_are_compatible(c.a, c.b), c.compatible) << c.a << " " << c.b;
  // An open byte order is taken from the second argument when that is of the same family, and
  // otherwise becomes big-endian. An encoding that leaves nothing open, such as ASCII, comes back
  // unchanged.
  EXPECT_EQ(vhfileencodingspec_settle_byte_order(kEncodingUtf16, kEncodingUtf16LE), kEncodingUtf16LE);
  EXPECT_EQ(vhfileencodingspec_settle_byte_order(kEncodingUtf16, kEncodingDefaultAscii), kEncodingUtf16BE);
  EXPECT_EQ(vhfileencodingspec_settle_byte_order(kEncodingUtf32, kEncodingUtf8), kEncodingUtf32BE);
  EXPECT_EQ(vhfileencodingspec_settle_byte_order(kEncodingAscii, kEncodingUtf16LE), kEncodingAscii);
}

// Gives each test a log and a data file of its own process and removes both afterwards, along with
// the invocations the test started.
class EncodingSettling : public ::testing::Test {
 protected:
  void TearDown() override {
    endAllInvocations();
    std::remove(log_.c_str());
    std::remove(file_.c_str());
  }

  // Runs body in a call with its messages going to a log; the message numbers.
  std::vector<int> inCall(const std::function<void()>& body) {
    // A log left by the previous case would mix its numbers into this one, as the cases of a test
    // share one file name.
    std::remove(log_.c_str());
    int handle = 0;
    callMapped(
        [&](StateRecord*) {
          vhctx_set_run_mode(4, 2);
          // Opened before the body runs, so that messages the body issues land in the log.
          vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
          body();
          // Closed inside the call, before the file is read back for its message numbers.
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle);
    return messageNumbersInLog(log_);
  }

  // The process id keeps test processes running at the same time from sharing files.
  std::string log_ = "/tmp/tlv_enc_" + std::to_string(getpid()) + ".log";
  std::string file_ = "/tmp/tlv_enc_" + std::to_string(getpid()) + ".dat";
};

TEST_F(EncodingSettling, ATargetAskingForAMarkGetsItsEncodingsBytes) {
  struct Case {
    int encoding;
    int bomLength;
    unsigned char first;
    std::vector<int> messages;
  } cases[] = {
      {kEncodingUtf8, 3, 0xEF, {}},
      {kEncodingUtf16LE, 2, 0xFF, {}},
      {kEncodingUtf32BE, 4, 0x00, {}},
      {kEncodingEbcdic, 0, 0, {2622}},
  };
  for (const Case& c : cases) {
    FileTargetPart file{};
    file.name = "out.dat";
    file.nameLength = 7;
    file.encoding = c.encoding;
    // Asks for a mark; the call answers through bomLength and bomBytes of this same part.
    file.byteOrderMark = 1;
    TargetSpecification spec{};
    spec.specKind = 1;
    spec.specPart = &file;
    OutputEntry entry{};
    entry.targetSpecification = &spec;
    int reformat = 0;
    entry.reformat = &reformat;  // the records are reformatted: no source check
    TaskDefinition task{};
    task.outputList.head = &entry;
    EXPECT_EQ(inCall([&] { vhfileencoding_resolve_output(&task, &entry); }), c.messages)
        << c.encoding;
    // UTF-8 gets the three bytes EF BB BF, UTF-16LE two and UTF-32BE four. EBCDIC has no mark, so
    // its length stays 0 and message 2622 is expected instead.
    EXPECT_EQ(file.bomLength, c.bomLength) << c.encoding;
    // With length 0 there is no first byte to compare.
    if (c.bomLength > 0) EXPECT_EQ(file.bomBytes[0], c.first) << c.encoding;
  }
}

TEST_F(EncodingSettling, ASourceWithAMarkSettlesItsGivenEncoding) {
  struct Case {
    std::vector<unsigned char> bytes;
    int given;
    int settled;
    std::vector<int> messages;
  } cases[] = {
      {{0xFF, 0xFE, 0x41, 0x00}, kEncodingUtf16, kEncodingUtf16LE, {}},
      {{'a', 'b', 'c', 'd'}, kEncodingUtf16, kEncodingUtf16BE, {2544}},
      {{0xEF, 0xBB, 0xBF, 'a'}, kEncodingAscii, kEncodingAscii, {2532}},
      {{0xEF, 0xBB, 0xBF, 'a'}, kEncodingEbcdic, kEncodingEbcdic, {2533}},
      {{0xEF, 0xBB, 0xBF, 'a'}, kEncodingDefaultAscii, kEncodingUtf8, {}},
  };
  for (const Case& c : cases) {
    // Mode wb truncates the file, so each case sees just its own four bytes.
    FILE* f = std::fopen(file_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    FileSourcePart file{};
    file.name = file_.c_str();
    file.nameLength = static_cast<int32_t>(file_.size());
    file.encoding = c.given;
    file.byteOrderMark = 1;
    // Starts at the value the detection also returns when it finds no mark.
    file.detectedEncoding = kEncodingDefaultAscii;
    SourceSpecification spec{};
    spec.recordFormat = 6;
    spec.specKind = 1;
    spec.specPart = &file;
    InputEntry entry{};
    entry.sourceKind = 2;
    entry.sourcePart = &spec;
    // Without a mark, UTF-16 settles on big-endian and 2544 is issued. A UTF-8 mark on a source
    // given as ASCII brings 2532, and on one given as EBCDIC, which is not compatible with UTF-8,
    // 2533; both keep the given encoding. The default ASCII gives way to the mark silently.
    EXPECT_EQ(inCall([&] { vhfileencoding_resolve_input(&entry, 0); }), c.messages) << c.given;
    EXPECT_EQ(file.encoding, c.settled) << c.given;
  }
}

}  // namespace
