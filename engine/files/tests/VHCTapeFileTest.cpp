// Tapes with IBM standard labels through the factory, on volumes kept as AWS tape files:
// Hercules' hetmap and hetget read what the labelled targets write, a data set runs on over a
// second volume after the mount wait, and sources are checked against their labels.
#include "engine/files/VHCTapeFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhtty.h"
#include "engine/conversions/vhgettbl.h"
#include "engine/files/VHCFileObjectFactory.h"
#include "engine/files/VHCTapeControl.h"
#include "engine/files/tests/AwsTapeControl.h"

namespace TALVANE_UNITY_ID {

// Translates byte for byte, so the length stays the same and an 80-byte label stays 80 bytes. The
// index goes through unsigned char because a plain char above 0x7F may be negative.
std::string ebcdic(const std::string& text) {
  const unsigned char* table = vhgettbl(2, 0);
  std::string out(text);
  for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return out;
}

// Brings the text to exactly 80 bytes: shorter text is padded with blanks, longer text is cut.
std::string label(const std::string& text) {
  std::string padded = text;
  padded.resize(80, ' ');
  return padded;
}

// A label template: the leading int, then VOL1, HDR1 and HDR2 in ASCII.
std::vector<unsigned char> labelTemplate(const std::string& serial, const std::string& dataSet) {
  // 4 bytes for the int and 3 labels of 80 bytes each. The labels therefore start at offset 4,
  // which is what a caller of setLabels has to pass.
  std::vector<unsigned char> area(4 + 240, ' ');
  const int32_t one = 1;
  std::memcpy(area.data(), &one, 4);
  const std::string labels = label("VOL1" + serial) + label("HDR1" + dataSet) + label("HDR2");
  std::memcpy(area.data() + 4, labels.data(), 240);
  return area;
}

// An AWS block (data or tape mark) with the previous block's length.
std::string awsBlock(const std::string& data, int* previous) {
  // The 6-byte header holds this block's length and then the previous one's, low byte first: 80
  // bytes give 0x50 0x00. Two bytes hold at most 65535. The fifth byte tells a data block (0xA0)
  // from a tape mark (0x40). Since *previous is read and then replaced, calls must be made in tape
  // order.
  std::string header(6, '\0');
  header[0] = static_cast<char>(data.size() & 0xFF);
  header[1] = static_cast<char>(data.size() >> 8);
  header[2] = static_cast<char>(*previous & 0xFF);
  header[3] = static_cast<char>(*previous >> 8);
  header[4] = static_cast<char>(0xA0);
  *previous = static_cast<int>(data.size());
  return header + data;
}

// A mark has a header and no data, so it leaves 0 as the previous length for the block that
// follows it.
std::string awsMark(int* previous) {
  std::string header(6, '\0');
  header[2] = static_cast<char>(*previous & 0xFF);
  header[3] = static_cast<char>(*previous >> 8);
  header[4] = 0x40;
  *previous = 0;
  return header;
}

// A labelled volume as another system writes it: VOL1, HDR1, HDR2, the data blocks and the
// trailers, each section ended by a tape mark.
std::string labelledVolume(const std::string& hdr1, const std::string& hdr2,
                           const std::vector<std::string>& blocks, const std::string& trailer1,
                           const std::string& trailer2) {
  int previous = 0;
  // Each block is added by a statement of its own, because calls within one expression could run
  // in any order and chain the wrong lengths.
  std::string tape = awsBlock(ebcdic(label("VOL1000777")), &previous);
  tape += awsBlock(ebcdic(label(hdr1)), &previous);
  tape += awsBlock(ebcdic(label(hdr2)), &previous);
  tape += awsMark(&previous);
  // The data blocks go in as they are; only the labels are translated here, so callers pass data
  // already in EBCDIC.
  for (const std::string& block : blocks) tape += awsBlock(block, &previous);
  tape += awsMark(&previous);
  tape += awsBlock(ebcdic(label(trailer1)), &previous);
  tape += awsBlock(ebcdic(label(trailer2)), &previous);
  tape += awsMark(&previous);
  return tape;
}

// Runs the tape objects against volumes that are files in a folder of the test. install() puts a
// control over those files in place, the factory or a tape object then works through it, and the
// files can be read back as bytes or by outside tools.
class TapeObjects : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    char pattern[] = "/tmp/tlv_tape_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    vhtty_set_interactive(0);
  }
  void TearDown() override {
    // The installed pointer is a plain one and control_ dies with the fixture, so it is taken out
    // here before it could dangle.
    vhctape_install_control(nullptr);
    std::system(("rm -rf '" + dir_ + "'").c_str());
    InvocationTest::TearDown();
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write(const std::string& name, const std::string& data) {
    std::ofstream(path(name), std::ios::binary) << data;
  }
  std::string read(const std::string& name) {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The output of a command run in the folder; the exit status in *status.
  std::string run(const std::string& command, int* status) {
    const int raw = std::system(("cd '" + dir_ + "' && " + command + " > cmd.out 2>&1").c_str());
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return read("cmd.out");
  }
  // Makes a missing volume as an empty file but keeps an existing one, so a test can write a tape
  // and install it again for reading. A second call destroys the control of the first, so a
  // pointer returned earlier must not be used after it.
  AwsTapeControl* install(const std::vector<std::string>& names) {
    std::vector<std::string> volumes;
    for (const std::string& name : names) {
      if (access(path(name).c_str(), F_OK) != 0) write(name, "");
      volumes.push_back(path(name));
    }
    control_ = std::make_unique<AwsTapeControl>(volumes);
    vhctape_install_control(control_.get());
    return control_.get();
  }
  // Fixed records of the length whose bytes are EBCDIC letters and digits.
  static std::string records(int count, int length) {
    std::string all;
    for (int i = 0; i < count; ++i) {
      // Record 1 of length 40 is "RECORD 1 " and 31 times A, record 2 ends in B, and so on. The
      // differing numbers and letters make a lost or swapped record show up in a comparison.
      std::string text = "RECORD " + std::to_string(i + 1) + " ";
      while (static_cast<int>(text.size()) < length) text += static_cast<char>('A' + i % 26);
      all += ebcdic(text.substr(0, static_cast<size_t>(length)));
    }
    return all;
  }
  // Writes the bytes through a labelled fixed target on the first volume, in uneven chunks.
  int writeLabelledFixed(std::vector<unsigned char>* labels, const std::string& bytes,
                         int recordLength, int blockSize) {
    VHCFileSettings settings{};
    const std::string first = path("vol1.aws");
    settings.path = first.c_str();
    settings.descriptor = -1;
    settings.labelType = 1;
    settings.labelTemplate = labels->data();
    settings.recordFormat = 1;
    settings.recordLength = recordLength;
    settings.blockSize = blockSize;
    settings.spanned = 2;
    settings.blocked = 1;
    int status = 0;
    int detail = 0;
    std::unique_ptr<VHCFileInterface> file(
        vhcrfobj(&settings, kVhcFactoryTarget, &status, &detail));
    // Failures are returned and not asserted, since the fatal assertions of gtest work only in
    // functions that return void.
    if (status != kVhcSuccess) return status;
    size_t done = 0;
    size_t chunk = 7;
    while (done < bytes.size()) {
      const size_t size = std::min(chunk, bytes.size() - done);
      int64_t written = vhcfile_guarded_write(file.get(), bytes.data() + done,
                                              static_cast<int64_t>(size), &status, &detail);
      if (written < 0) return status;
      done += size;
      // The chunks run 7, 22, 67, 101, 1, 4, 13 and so on. The remainder plus 1 stays between 1
      // and 101, so the loop always moves on, and records of 40 bytes are cut at changing places.
      chunk = chunk * 3 % 101 + 1;
    }
    // A short last block and the trailers can only be written once the end of the data is known,
    // so a failed close fails the whole write. The close itself only says whether it failed; the
    // code is fetched from the close slot.
    if (vhcfile_guarded_close(file.get()) != 0) return vhcfile_caught(kVhcSlotClose).code;
    return kVhcSuccess;
  }
  std::string dir_;
  std::unique_ptr<AwsTapeControl> control_;
};

TEST_F(TapeObjects, ALabelledFixedTargetReadsInHercules) {
  if (system("command -v hetmap > /dev/null && command -v hetget > /dev/null") != 0) {
    GTEST_SKIP() << "Hercules' tape tools are not installed";
  }
  install({"vol1.aws"});
  // The data set name is left empty on purpose: the labels on the tape are then expected to carry
  // UNIXOUT.
  auto labels = labelTemplate("000123", "");
  // 5 records of 40 bytes are 200 bytes, which blocks of 80 split into 80, 80 and 40; hence the
  // smallest block of 40 in the map below.
  const std::string data = records(5, 40);
  ASSERT_EQ(writeLabelledFixed(&labels, data, 40, 80), kVhcSuccess);
  int status = 0;
  const std::string map = run("hetmap vol1.aws", &status);
  ASSERT_EQ(status, 0) << map;
  // The labels, the data file of three blocks (two full, one short) and the trailers.
  for (const char* expected :
       {"Label               : 'VOL1'\nVolume Serial       : '000123'",
        "Label               : 'HDR1'\nDataset ID          : 'UNIXOUT          '",
        "Label               : 'HDR2'\nRecord Format       : 'F'\nBlock Size          : "
        "'00080'\nRecord Length       : '00040'",
        "File #              : 2\nBlocks              : 3\nMin Blocksize       : 40\n"
        "Max Blocksize       : 80",
        "Label               : 'EOF1'\nDataset ID          : 'UNIXOUT          '",
        "Block Count Low     : '000003'"}) {
    EXPECT_NE(map.find(expected), std::string::npos) << expected << "\n" << map;
  }
  const std::string got = run("hetget -u vol1.aws back.dat 1", &status);
  ASSERT_EQ(status, 0) << got;
  // The data is EBCDIC and is compared byte for byte, so what comes back must be untranslated and
  // free of labels and block headers.
  EXPECT_EQ(read("back.dat"), data);
}

TEST_F(TapeObjects, ADataSetRunsOnOverASecondVolumeAfterTheMountWait) {
  AwsTapeControl* control = install({"vol1.aws", "vol2.aws"});
  // 7 records of 40 bytes are 280 bytes, in blocks of 80, 80, 80 and 40. At two blocks a volume
  // they fill exactly the two volumes installed.
  control->blocksPerVolume = 2;
  auto labels = labelTemplate("000123", "PAYROLL");
  const std::string data = records(7, 40);
  ASSERT_EQ(writeLabelledFixed(&labels, data, 40, 80), kVhcSuccess);
  EXPECT_EQ(control->mounted(), 2);
  // Not mounted after 30 seconds, mounted after 30 + 42.
  EXPECT_EQ(control->sleeps, (std::vector<int>{30, 42}));
  // Only the look at the labels needs the outside tool; the read back below runs without it.
  if (system("command -v hetmap > /dev/null") == 0) {
    int status = 0;
    const std::string first = run("hetmap vol1.aws", &status);
    // The first volume closes with EOV1 because the data set goes on, and only the last one
    // carries EOF1.
    EXPECT_NE(first.find("Label               : 'EOV1'"), std::string::npos) << first;
    const std::string second = run("hetmap vol2.aws", &status);
    // The template names serial 000123 for the first volume; the second gets the number after it
    // and volume sequence 2.
    EXPECT_NE(second.find("Volume Serial       : '000124'"), std::string::npos) << second;
    EXPECT_NE(second.find("Volume Sequence     : '0002'"), std::string::npos) << second;
    EXPECT_NE(second.find("Label               : 'EOF1'"), std::string::npos) << second;
  }

  // Read back as a labelled source: the records of both volumes, in order.
  AwsTapeControl* reader = install({"vol1.aws", "vol2.aws"});
  // The serial stays blank in this template, and the source still accepts volume 000123.
  auto sourceLabels = labelTemplate("", "PAYROLL");
  const std::string first = path("vol1.aws");
  VHCFileSettings settings{};
  settings.path = first.c_str();
  settings.descriptor = -1;
  settings.labelType = 1;
  settings.labelTemplate = sourceLabels.data();
  // Format 6 and block size -1 do not describe this tape. The factory replaces them in settings
  // with what the labels say, and the checks below expect the values the target was written with.
  settings.recordFormat = 6;
  settings.blockSize = -1;
  int status = 0;
  int detail = 0;
  std::unique_ptr<VHCFileInterface> source(
      vhcrfobj(&settings, kVhcFactorySource, &status, &detail));
  ASSERT_EQ(status, kVhcSuccess) << detail;
  EXPECT_EQ(settings.recordFormat, 1);
  EXPECT_EQ(settings.blockSize, 80);
  EXPECT_EQ(settings.blocked, 1);
  EXPECT_EQ(settings.spanned, 2);
  std::string back;
  char block[100];
  for (;;) {
    const int64_t got = vhcfile_guarded_read(source.get(), block, sizeof block, &status, &detail);
    ASSERT_GE(got, 0) << status;
    // The change of volume takes place inside a read, so 0 comes only at the end of the whole data
    // set and not at the end of the first volume.
    if (got == 0) break;
    back.append(block, static_cast<size_t>(got));
  }
  EXPECT_EQ(status, kVhcEndOfFile);
  EXPECT_EQ(back, data);
  EXPECT_EQ(reader->mounted(), 2);
}

TEST_F(TapeObjects, SourcesAreCheckedAgainstTheirLabels) {
  struct Case {
    std::string hdr2;
    int code;  // of the factory
    int32_t blockSize;
  };
  // Behind HDR2 stand the record format in one character, the block size in five and the record
  // length in five. 32760 is the largest block size accepted and 32761 is refused, as are letters
  // in its place. The Q of the last case stands at offset 38: 15 characters of text and 23 blanks.
  const Case cases[] = {
      {"HDR2F3276000040", kVhcSuccess, 32760},
      {"HDR2F3276100040", kVhcHeaderBlockSize, 0},
      {"HDR2FABCDE00040", kVhcHeaderBlockSize, 0},
      {"HDR2X0008000040", kVhcHeaderRecordFormat, 0},
      {"HDR2F0008000040" + std::string(23, ' ') + "Q", kVhcHeaderBlockAttribute, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hdr2);
    // 8 characters, 13 blanks and 6 more put the volume sequence at offset 27 and the file
    // sequence at offset 31.
    const std::string hdr1 = "HDR1DATA" + std::string(13, ' ') + "      0001" + "0001";
    // The trailer repeats everything behind the label's name, so the HDR2 text is the only thing
    // that can fail a case.
    const std::string eof1 = "EOF1" + hdr1.substr(4);
    write("in.aws", labelledVolume(hdr1, c.hdr2, {ebcdic(std::string(80, 'A'))}, eof1,
                                   "EOF2" + c.hdr2.substr(4)));
    install({"in.aws"});
    auto labels = labelTemplate("", "");
    const std::string tape = path("in.aws");
    // Made anew for each case, because the factory writes the label's values into it.
    VHCFileSettings settings{};
    settings.path = tape.c_str();
    settings.descriptor = -1;
    settings.labelType = 1;
    settings.labelTemplate = labels.data();
    settings.recordFormat = 6;
    settings.blockSize = -1;
    int status = 0;
    int detail = 0;
    std::unique_ptr<VHCFileInterface> source(
        vhcrfobj(&settings, kVhcFactorySource, &status, &detail));
    // No read has been made yet: the factory itself reads and checks the headers, so a bad label
    // gives an error before there is a source to use.
    EXPECT_EQ(status, c.code);
    if (c.code == kVhcSuccess) {
      EXPECT_EQ(settings.blockSize, c.blockSize);
    }
  }
}

// From file 10000 on, the trailers carry the headers' reduced numbers, so a tape written here
// reads back; trailers of earlier writers (the number cut to four characters) are accepted too.
TEST_F(TapeObjects, TrailersMatchTheirHeadersFromFile10000On) {
  install({"vol1.aws"});
  {
    VHCIBMLabeledTape tape(path("vol1.aws").c_str(), false, 0);
    auto labels = labelTemplate("000001", "BIG");
    // Fills the format, lengths and block attributes into the template, so it comes before the
    // labels are handed to the tape.
    vhctape_complete_target_labels(labels.data(), 1, 80, 80, false, false);
    tape.setLabels(labels.data() + 4);
    // 10000 needs five characters and the label fields have four; both numbers are expected on the
    // tape as 0001.
    tape.setFileSequenceNumber(10000);
    tape.setVolumeNumber(10000);
    int status = 0;
    int detail = 0;
    // One guard covers open, write and close, so a failure in any of the three ends up in status.
    status = vhcfile_guard_call(kVhcSlotWrite, &detail, [&] {
      tape.open(2);
      int64_t put = 0;
      tape.write(records(1, 80).data(), 80, &put);
      tape.close();
    });
    ASSERT_EQ(status, kVhcSuccess);
  }
  // The written labels: HDR1 and EOF1 both say 0001 for the volume and the file.
  const std::string bytes = read("vol1.aws");
  // The volume holds EBCDIC, so the search text is translated too; 7 characters are enough to find
  // HDR1 with its data set name.
  const std::string hdr1 = ebcdic(label("HDR1BIG")).substr(0, 7);
  const size_t header = bytes.find(hdr1);
  const size_t trailer = bytes.find(ebcdic("EOF1BIG"));
  ASSERT_NE(header, std::string::npos);
  ASSERT_NE(trailer, std::string::npos);
  // Offset 27 holds the volume sequence and the file sequence behind it, four characters each.
  EXPECT_EQ(bytes.substr(header + 27, 8), ebcdic("00010001"));
  EXPECT_EQ(bytes.substr(trailer + 27, 8), ebcdic("00010001"));

  struct Case {
    std::string trailerSequence;
    int code;
  };
  // The header says 0001. A trailer may repeat that or say 1000, the first four characters of
  // 10000; 0002 is neither and is a mismatch.
  for (const Case& c : {Case{"0001", kVhcSuccess}, Case{"1000", kVhcSuccess},
                        Case{"0002", kVhcHeaderTrailerMismatch}}) {
    SCOPED_TRACE(c.trailerSequence);
    const std::string hdr1Text = "HDR1BIG" + std::string(14, ' ') + "      0001" + "0001";
    const std::string eof1Text = "EOF1BIG" + std::string(14, ' ') + "      0001" +
                                 c.trailerSequence;
    write("old.aws", labelledVolume(hdr1Text, "HDR2F0008000080",
                                    {ebcdic(std::string(80, 'B'))}, eof1Text,
                                    "EOF2F0008000080"));
    install({"old.aws"});
    VHCIBMLabeledTape tape(path("old.aws").c_str(), false, 0);
    // The full number has to be set, as the shortened trailer 1000 can only be recognised from
    // 10000.
    tape.setFileSequenceNumber(10000);
    tape.setVolumeNumber(1);
    int detail = 0;
    // The trailers stand behind the data, so the mismatch comes up only when the loop has read
    // past the last block.
    const int status = vhcfile_guard_call(kVhcSlotRead, &detail, [&] {
      tape.open(1);
      char block[80];
      int64_t got = 0;
      do {
        tape.read(block, sizeof block, &got);
      } while (got > 0);
    });
    EXPECT_EQ(status, c.code);
  }
}

TEST_F(TapeObjects, AVolumeOutOfSequenceAsksTheOperator) {
  // The header claims volume 2 while the tape is opened at its first volume.
  const std::string hdr1 = "HDR1DATA" + std::string(13, ' ') + "      0002" + "0001";
  write("in.aws", labelledVolume(hdr1, "HDR2F0008000080", {ebcdic(std::string(80, 'A'))},
                                 "EOF1DATA", "EOF2F0008000080"));
  install({"in.aws"});
  VHCIBMLabeledTape tape(path("in.aws").c_str(), false, 0);
  // The question to the operator arrives as pending message 859. The handler jumps out of the
  // guarded body for that number only and declines others, so a different error cannot pass for
  // it. If the body runs to its end, stopped stays 0 and the test fails.
  ErrorFrame frame{};
  int stopped = 0;
  vherrframe_guard(
      frame,
      [](ErrorFrame*, int*) {
        const MessageRecord* first = vhmsg_first_pending();
        return first != nullptr && first->number == 859 ? kFrameJump : kFrameDecline;
      },
      nullptr,
      [&] {
        tape.open(1);
        tape.readHeaders();
      },
      [&] {
        // The number is taken before the pending messages are discarded, as the pointer leads into
        // them.
        stopped = vhmsg_first_pending()->number;
        vhmsg_discard_pending();
      });
  EXPECT_EQ(stopped, 859);
}

// An unlabelled tape of three files: the factory positions a source to the third over the tape
// marks, spacing back over a mark leaves the tape before it, and a buffered read ends at a short
// block.
TEST_F(TapeObjects, UnlabelledFilesAreFoundOverTheirTapeMarks) {
  // Each block names the one before it: they are made one after the other.
  int previous = 0;
  std::string tape = awsBlock("first", &previous);
  tape += awsMark(&previous);
  tape += awsBlock("second", &previous);
  tape += awsMark(&previous);
  tape += awsBlock(std::string(10, 'x'), &previous);
  tape += awsBlock("abc", &previous);
  tape += awsMark(&previous);
  write("plain.aws", tape);
  install({"plain.aws"});
  const std::string name = path("plain.aws");
  VHCFileSettings settings{};
  settings.path = name.c_str();
  settings.descriptor = -1;
  // File 3 lies behind two tape marks, which the factory has to pass before it returns the source.
  settings.fileSequenceNumber = 3;
  int status = 0;
  int detail = 0;
  std::unique_ptr<VHCFileInterface> source(
      vhcrfobj(&settings, kVhcFactorySource, &status, &detail));
  ASSERT_EQ(status, kVhcSuccess);
  auto* multi = dynamic_cast<VHCMultiVolumeTape*>(source.get());
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->fileSequenceNumber(), 3);
  // Larger than both blocks, so results of 10 and 3 show that an unbuffered read returns one block
  // and does not join two.
  char block[32];
  EXPECT_EQ(vhcfile_guarded_read(source.get(), block, sizeof block, &status, &detail), 10);
  EXPECT_EQ(vhcfile_guarded_read(source.get(), block, sizeof block, &status, &detail), 3);
  EXPECT_EQ(vhcfile_guarded_read(source.get(), block, sizeof block, &status, &detail), 0);
  EXPECT_EQ(status, kVhcEndOfFile);
  // Back over the mark just read and the one before the third file: the second file's mark.
  multi->resetStatus();
  // The tape stands behind the third mark. Going back over two marks leaves it before the second
  // one, at the end of the second file.
  status = vhcfile_guard_call(kVhcSlotRead, &detail, [&] { multi->spaceFiles(-2); });
  ASSERT_EQ(status, kVhcSuccess);
  // Crosses the second mark again and so reaches the start of the third file. Had the tape been
  // left behind that mark, this would skip the third file and the read of 10 would fail.
  status = vhcfile_guard_call(kVhcSlotRead, &detail, [&] { multi->spaceFiles(1); });
  ASSERT_EQ(status, kVhcSuccess);
  EXPECT_EQ(vhcfile_guarded_read(source.get(), block, sizeof block, &status, &detail), 10);

  // Buffered with blocks of 10: the short block of 3 ends a read of 20 after 13 bytes.
  install({"plain.aws"});
  VHCTapeFile buffered(name.c_str(), true, 10);
  status = vhcfile_guard_call(kVhcSlotRead, &detail, [&] {
    buffered.open(1);
    buffered.spaceFiles(2);
  });
  ASSERT_EQ(status, kVhcSuccess);
  EXPECT_EQ(vhcfile_guarded_read(&buffered, block, 20, &status, &detail), 13);
  EXPECT_EQ(std::string(block, 13), std::string(10, 'x') + "abc");
  // The two blocks read are counted, while the files spaced over to get there are not.
  EXPECT_EQ(buffered.blockCounter(), 2);
}

TEST_F(TapeObjects, ALabelTemplateNeedsATape) {
  write("disk.dat", "");
  auto labels = labelTemplate("000001", "");
  const std::string name = path("disk.dat");
  VHCFileSettings settings{};
  settings.path = name.c_str();
  settings.descriptor = -1;
  settings.labelType = 1;
  // The template is what calls for a tape: the path is an ordinary file, so the factory makes no
  // object and reports kVhcNotATape, for a target and a source alike.
  settings.labelTemplate = labels.data();
  settings.recordFormat = 1;
  settings.recordLength = 80;
  settings.blockSize = 80;
  int status = 0;
  int detail = 0;
  for (int kind : {kVhcFactoryTarget, kVhcFactorySource}) {
    EXPECT_EQ(vhcrfobj(&settings, kind, &status, &detail), nullptr);
    EXPECT_EQ(status, kVhcNotATape);
  }
}

}  // namespace TALVANE_UNITY_ID
