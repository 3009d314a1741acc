// Traceable items, the trace file writer and the decoder: bytes, records and round trips.
#include "common/Trace/TraceLogger.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/Trace/TraceSettings.h"
#include "common/Trace/TraceableItem.h"
#include "common/Trace/tests/TraceTestSupport.h"

namespace {

// Checks traceable items byte by byte and line by line, then trace files written by a logger and
// read back through the decoder. The item tests go through bytesOf and decode without touching a
// file. The file tests use a fixture that points the trace directory at a scratch directory,
// builds loggers from the built-in settings text and collects their reported messages in noted_.
// The round-trip and renaming tests close the log before they read the file.
class Names : public TraceNameResolver {
 public:
  // Ids without a fixed name get one made from the number, held in names_. Such a pointer is good
  // only until a later call grows the vector, which suffices because decoding copies each name
  // into the text before asking for the next. The name for 30 has 27 characters, the longest that
  // still lines up with the value column.
  const char* getName(int id) override {
    switch (id) {
      case 7: return "Memory";
      case 22: return "Blocks";
      case 30: return "ANameOfTwentySevenCharacter";
      default:
        names_.push_back("id" + std::to_string(id));
        return names_.back().c_str();
    }
  }

 private:
  std::vector<std::string> names_;
};

std::string hexOf(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned loop variable keeps the shift from giving a negative index for bytes from 128 up.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string bytesOf(BasicTraceableItem& item) {
  const char* bytes = nullptr;
  int length = 0;
  item.serialize(&bytes, &length);
  // Built with the explicit length, since the ids alone put zero bytes into the data.
  return std::string(bytes, static_cast<size_t>(length));
}

// Decodes the bare byte form without the printable wrapper. The resolver has to be set before
// decoding starts.
std::string decode(const std::string& bytes) {
  Names names;
  std::unique_ptr<TraceableItem> item(createTraceableItem(1, 1));
  item->setNameResolver(&names);
  std::string text;
  item->deserializeToText(bytes.data(), static_cast<int>(bytes.size()), text);
  return text;
}

TEST(TraceableItems, ByteFormAndItsPrintableWrapper) {
  std::unique_ptr<BasicTraceableItem> item(BasicTraceableItem::create("G"));
  item->addBoolean(1, true);
  const std::string bytes = bytesOf(*item);
  // Tag 2, the id 1 in four bytes, the character 1 (hexadecimal 31) and the closing FF. The length
  // 7 is given because the literal contains zero bytes.
  EXPECT_EQ(bytes, std::string("\x02\x00\x00\x00\x01\x31\xFF", 7));
  item->addInt(2, 5);  // frozen by the first serialize
  EXPECT_EQ(bytesOf(*item), bytes);
  TransformedTraceableItem_Version01 wrapper;
  wrapper.wrap(item.get(), 0);
  const char* payload = nullptr;
  int length = 0;
  wrapper.serialize(&payload, &length);
  EXPECT_EQ(std::string(payload, static_cast<size_t>(length)), "10101" + hexOf(bytes));
  EXPECT_STREQ(wrapper.getGroup(), "G");

  std::unique_ptr<BasicTraceableItem> doubles(BasicTraceableItem::create(nullptr));
  doubles->addDouble(3, 0.0);
  doubles->addDouble(3, 1.0);
  // Each entry takes 17 bytes: 1 for the tag, 4 for the id, 8 for the fraction and 4 for the
  // exponent. The closing FF comes once, after both.
  EXPECT_EQ(hexOf(bytesOf(*doubles)),
            "09" "00000003" "0000000000000000" "00000000"
            "09" "00000003" "4000000000000000" "00000001" "FF");
  EXPECT_EQ(doubles->getGroup(), nullptr);
}

TEST(TraceableItems, DecodedLinesAndDamage) {
  std::unique_ptr<BasicTraceableItem> item(BasicTraceableItem::create(nullptr));
  item->beginGroup(7);
  item->addInt(22, 5);
  item->endGroup();
  item->addText(30, "x");
  item->addUnsignedLongLong(8, 18446744073709551615ull);
  item->addDouble(9, -2.5);
  item->addLine("free line");
  const std::string bytes = bytesOf(*item);
  char real[32];  // the C library's "%f", in the process locale's form
  std::snprintf(real, sizeof real, "%f", -2.5);
  // The line of four blanks comes from the end of the group, which is indented while the group
  // still counts as open. "id8" has 3 characters and so gets 27 blanks.
  EXPECT_EQ(decode(bytes), "Memory\n    Blocks:" + std::string(24, ' ') + "5\n    \n"
                           "ANameOfTwentySevenCharacter:   x\n"
                           "id8:" + std::string(27, ' ') + "18446744073709551615\n"
                           "id9:" + std::string(27, ' ') + real + "\n"
                           "free line\n");
  // Five bytes hold exactly the start of the group, its tag and its id. The next read finds
  // nothing, and the missing closing tag is reported.
  const std::string cut = decode(bytes.substr(0, 5));
  EXPECT_NE(cut.find("******* Serialization ERROR in BasicTraceableItem_Version01"), std::string::npos);
  // Hexadecimal 0E is 14, one above the highest entry tag.
  const std::string wrong = decode(std::string("\x0E", 1));
  EXPECT_NE(wrong.find("unrecognizez message type"), std::string::npos);
}

TEST(TraceableItems, ScrambledPayloadsDecodeAndHideTheirText) {
  std::unique_ptr<BasicTraceableItem> item(BasicTraceableItem::create("C"));
  item->addText(22, "secret-password");
  TransformedTraceableItem_Version01 wrapper;
  wrapper.wrap(item.get(), 1);
  const char* payload = nullptr;
  int length = 0;
  wrapper.serialize(&payload, &length);
  const std::string printable(payload, static_cast<size_t>(length));
  EXPECT_EQ(printable.substr(0, 5), "20101");
  EXPECT_EQ(printable.find("secret"), std::string::npos);
  // The hexadecimal form is looked for as well, since a payload that was merely hexadecimal would
  // pass the check above.
  EXPECT_EQ(printable.find(hexOf("secret")), std::string::npos);
  Names names;
  std::unique_ptr<TraceableItem> reader(createTraceableItem(2, 1));
  reader->setNameResolver(&names);
  std::string text;
  reader->deserializeToText(printable.data(), length, text);
  EXPECT_EQ(text, "Blocks:" + std::string(24, ' ') + "secret-password\n");
  // Decoding appends, so the earlier lines must go before the next check.
  text.clear();
  reader->deserializeToText("9", 1, text);  // damaged: an error line, no stop
  EXPECT_NE(text.find("Conversion ERROR"), std::string::npos);
}

class TraceFiles : public ::testing::Test {
 protected:
  // The directory is set after the clearing, so that the clearing cannot remove it again.
  void SetUp() override {
    clearTraceEnvironment();
    setenv("TLVTraceDirectory", dir_.path.c_str(), 1);
  }
  // The environment belongs to the whole process, so settings left behind would reach the tests
  // that follow.
  void TearDown() override { clearTraceEnvironment(); }
  // The caller owns the logger. All loggers of one test report into the same noted_, so its
  // contents cover them together.
  TraceLoggerDecoder* newLogger() {
    auto* settings =
        TraceSettingsImp::create(vhtrace_builtin_settings_text(), new NotingNotifier(&noted_));
    return static_cast<TraceLoggerDecoder*>(createTraceLogger(settings));
  }
  // Skips names that start with a dot, among them the directory's own entries. The order is
  // whatever readdir gives, so a test may rely on a position only when there is a single file.
  std::vector<std::string> files() {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.path.c_str())) {
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
      }
      closedir(d);
    }
    return names;
  }
  // Binary mode keeps the bytes as they are, which the checks at fixed offsets depend on. A file
  // that cannot be opened yields an empty string.
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Runs the decoder over a string instead of a file. The callbacks capture nothing, so the input
  // position and the output reach them through the untyped pointers.
  static std::string decodeText(const std::string& file) {
    struct Input {
      std::string data;
      size_t at = 0;
    } input{file};
    std::string out;
    Names names;
    std::unique_ptr<TraceDecoder> decoder(createTraceDecoder(
        [](void* c, char* buffer, int capacity) {
          auto* in = static_cast<Input*>(c);
          // Hands out at most what fits the decoder's buffer and what is left; once the input is
          // used up, this gives 0.
          const size_t n = std::min(in->data.size() - in->at, static_cast<size_t>(capacity));
          std::memcpy(buffer, in->data.data() + in->at, n);
          in->at += n;
          return static_cast<int>(n);
        },
        &input,
        [](void* c, const char* text, int length) {
          static_cast<std::string*>(c)->append(text, static_cast<size_t>(length));
        },
        &out, &names));
    decoder->decodeAll();
    return out;
  }

  ScratchDirectory dir_;
  std::vector<NotedMessage> noted_;
};

TEST_F(TraceFiles, RecordsRoundTripThroughTheDecoder) {
  std::unique_ptr<TraceLoggerDecoder> logger(newLogger());
  ASSERT_TRUE(logger->enabled());
  std::unique_ptr<BasicTraceableItem> first(BasicTraceableItem::create("Context 1"));
  first->beginGroup(7);
  first->addInt(22, 5);
  first->endGroup();
  std::unique_ptr<BasicTraceableItem> second(BasicTraceableItem::create(nullptr));
  // The 148 bytes are the tag, 4 for the id, 141 characters, the zero byte and the closing tag.
  // Each becomes two digits behind the five-character header.
  second->addText(30, std::string(141, 'z').c_str());  // 5 + 2 x 148 = 301 payload bytes
  EXPECT_TRUE(logger->logItem(first.get(), 0));
  EXPECT_TRUE(logger->logItem(second.get(), 1));
  logger->closeLog();
  const std::string file = read(logger->path());
  ASSERT_GE(file.size(), 58u);
  EXPECT_EQ(file.substr(0, 58), std::string(kTraceFileHeading, 58));
  // A record header is 15 characters: the brackets, class 02 and version 01 of the wrapper, eight
  // digits of payload length and the line end.
  EXPECT_TRUE(std::regex_search(file.substr(58, 15), std::regex("^<0201[0-9A-F]{8}>\n"))) << file;
  // The group follows in hexadecimal: 9 characters give 18 digits, and the line end makes 19.
  EXPECT_EQ(file.substr(58 + 15, 19), hexOf("Context 1") + "\n");
  // 301 is 12D in hexadecimal. An item without a group leaves its group line empty, hence the two
  // line ends.
  EXPECT_NE(file.find("<02010000012D>\n\n"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat(logger->path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  // Noise before the file and a record of the unknown class 03 after it must add nothing to the
  // text, nor keep the good records from being decoded.
  const std::string text = decodeText("noise line\n<zz>\n" + file + "<0301000000FF>\n\nxx");
  EXPECT_EQ(text, "<ITEM group='Context 1'>\nMemory\n    Blocks:" + std::string(24, ' ') +
                      "5\n    \n</ITEM>\n\n<ITEM group=''>\nANameOfTwentySevenCharacter:   " +
                      std::string(141, 'z') + "\n</ITEM>\n\n");
  EXPECT_EQ(decodeText(std::string(kTraceFileHeading, 58)), "");
  EXPECT_EQ(decodeText("<0201000000ff>\n\n10101FF"), "");  // lower case: no header
}

TEST_F(TraceFiles, ASecondWriterOfTheSameDayReportsAndTracesNothing) {
  std::unique_ptr<TraceLoggerDecoder> first(newLogger());
  ASSERT_TRUE(first->enabled());
  std::unique_ptr<TraceLoggerDecoder> second(newLogger());
  EXPECT_FALSE(second->enabled());
  // Exactly one message in the shared list also shows that the first logger reported none.
  ASSERT_EQ(numbersOf(noted_), std::vector<int>{898});
  EXPECT_EQ(noted_[0].arguments[0], first->path());
  std::unique_ptr<BasicTraceableItem> item(BasicTraceableItem::create(nullptr));
  EXPECT_TRUE(second->logItem(item.get(), 1));  // off: nothing written, no failure
  EXPECT_EQ(second->getLevel("TLV_TRACE_ALL"), 0);
  EXPECT_EQ(files().size(), 1u);
}

TEST_F(TraceFiles, RenamingMovesTheFileAndKeepsItsRecords) {
  std::unique_ptr<TraceLoggerDecoder> logger(newLogger());
  std::unique_ptr<BasicTraceableItem> item(BasicTraceableItem::create(nullptr));
  item->addInt(22, 1);
  // One record goes in before the renaming and one after it; both must turn up in the single file
  // that remains.
  logger->logItem(item.get(), 1);
  logger->renameLog("month.end");
  std::unique_ptr<BasicTraceableItem> after(BasicTraceableItem::create(nullptr));
  after->addInt(22, 2);
  logger->logItem(after.get(), 1);
  logger->closeLog();
  const std::vector<std::string> names = files();
  ASSERT_EQ(names.size(), 1u);
  // The new name is the given prefix, eight digits, the process id and the ending.
  EXPECT_TRUE(std::regex_match(names[0], std::regex("month\\.end_[0-9]{8}_" +
                                                    std::to_string(getpid()) + "\\.trc")))
      << names[0];
  const std::string text = decodeText(read(dir_.path + "/" + names[0]));
  EXPECT_NE(text.find("Blocks:" + std::string(24, ' ') + "1\n"), std::string::npos);
  EXPECT_NE(text.find("Blocks:" + std::string(24, ' ') + "2\n"), std::string::npos);
}

TEST_F(TraceFiles, AnUnwritableDirectoryReportsAndSwitchesTracingOff) {
  // Replaces the directory from SetUp with one that does not exist. It must be set before
  // newLogger, because the settings read the environment when they are created.
  setenv("TLVTraceDirectory", (dir_.path + "/missing").c_str(), 1);
  std::unique_ptr<TraceLoggerDecoder> logger(newLogger());
  EXPECT_FALSE(logger->enabled());
  EXPECT_EQ(numbersOf(noted_), std::vector<int>{898});
  // The message must also carry the system's own error text, not only its number.
  EXPECT_FALSE(noted_[0].systemError.empty());
}

}  // namespace
