/*
 * Tests the message catalogue from loading to shutdown: msg_init reads a file for the module named
 * in its options, and prints then go to standard error, a log and an optional memory buffer. Class
 * options filter the first two, while the buffer collects lines regardless of them. Catalogue,
 * options, buffer and debug level are process-wide, so the fixture resets them. Logs are flushed
 * before a test reads them back.
 */
#include "cmake/TestSupport.h"

#include <filesystem>
#include <regex>

#include <regex>

#include "bridge/runtime/ms_memor.h"
#include "bridge/runtime/qrnmsg.h"

namespace TALVANE_UNITY_ID {

// Returns the whole file as text; a file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each case starts and ends without a catalogue, so that the process-wide state of one case does
// not reach the next.
class Catalogue : public testing::Test {
 protected:
  void SetUp() override {
    msg_term();
    // The process id keeps test processes that run side by side out of each other's directories.
    dir_ = testing::TempDir() + "/qrnmsg." + std::to_string(::getpid());
    std::filesystem::create_directories(dir_);
    fixture_ = std::string(TALVANE_TEST_DATA) + "/qrnmsg3.txt";
    shipped_ = std::string(TALVANE_TEST_DATA) + "/../../qrnmsg.txt";
  }
  void TearDown() override {
    // Shut down first, so that the log is no longer in use when its directory is removed.
    msg_term();
    msg_buffer_term();
    vhdebug = 0;
    // Options set by one case would otherwise still hold in the next, so the routing and log
    // settings are put back explicitly.
    msg_setopt("STDERR_MSGCLASS=* LOG_MSGCLASS=* CIRCULAR_LOG_KB=0 LOGBACKUP=_");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_, fixture_, shipped_;
};

TEST_F(Catalogue, BeforeInitEveryReportIsOneLineAndFails) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(msg_print(1234, "TIO", 0), -1);
  EXPECT_EQ(msg_print_syserr(2, "MEM", 0), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "QRNMSG: Message system not properly initialized  TIO: (1234)\n"
            "QRNMSG: Message system not properly initialized  MEM: (2)\n");
}

TEST_F(Catalogue, LineGoesToStandardErrorAndLogWithItsPrefix) {
  std::string log = dir_ + "/m.log";
  testing::internal::CaptureStderr();
  ASSERT_EQ(msg_init(fixture_.c_str(), log.c_str(), "MODULE=tlvtest"), 0);
  // An arbitrary marker value, to be found unchanged after the print.
  errno = 7;
  EXPECT_EQ(msg_print(42, "TIO", 0, "x"), 0);
  EXPECT_EQ(errno, 7) << "a print keeps errno";
  EXPECT_EQ(msg_print(43, "TIO", 0, "y"), -1) << "a line for another module's id is not loaded";
  std::string err = testing::internal::GetCapturedStderr();
  // 24 characters of time, then the prefix, module, four-digit number and class letter: 42 is
  // printed as 0042.
  std::regex line("^.{24} QRNTIO0042E Cannot open x$");
  std::smatch m;
  std::istringstream lines(err);
  std::string one;
  // Matching lines are counted, so other output around the expected one does not fail the test.
  int found = 0;
  while (std::getline(lines, one)) found += std::regex_match(one, line);
  EXPECT_EQ(found, 1) << err;
  EXPECT_NE(err.find("QRNMSG: Invalid error message 43 issued\n"), std::string::npos) << err;
  msg_flushlog();
  std::string logged = slurp(log);
  std::istringstream logLines(logged);
  found = 0;
  while (std::getline(logLines, one)) found += std::regex_match(one, line);
  EXPECT_EQ(found, 1) << logged;
}

TEST_F(Catalogue, OptionsAndRouting) {
  struct Case {
    const char* options;
    int rc;
  };
  // Class letters must be upper case (-5 otherwise), a null text gives -1 and an unknown module
  // gives 4. A stray word after a valid option is tolerated.
  const Case cases[] = {
      {"LOGBACKUPNUM=0", 0}, {"STDERR_MSGCLASS=e", -5}, {"LOG_MSGCLASS=E extra", 0},
      {"MODULE=nosuch", 4},  {nullptr, -1},            {"CLOG_MSGCLASS=*AZ05", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(msg_setopt(c.options), c.rc) << (c.options ? c.options : "null");
  // 257 characters are too long for an option text and are refused as such, with -2.
  std::string long_text(257, 'A');
  EXPECT_EQ(msg_setopt(long_text.c_str()), -2);
  // These three calls lack a valid module, a catalogue path or the options in turn; each gives 4.
  EXPECT_EQ(msg_init(fixture_.c_str(), nullptr, "MODULE=nosuch"), 4) << "no valid module";
  EXPECT_EQ(msg_init(nullptr, nullptr, "MODULE=tlvtest"), 4);
  EXPECT_EQ(msg_init(fixture_.c_str(), nullptr, nullptr), 4);

  // Only the classes of STDERR_MSGCLASS reach standard error; the return buffer collects all.
  std::string log = dir_ + "/r.log";
  // The two classes are deliberately crossed: W goes to standard error and E to the log, so a line
  // that lands in the wrong place shows up.
  ASSERT_EQ(msg_init(shipped_.c_str(), log.c_str(), "MODULE=tlvtest STDERR_MSGCLASS=W LOG_MSGCLASS=E"), 0);
  ASSERT_EQ(msg_buffer_init(), 0);
  testing::internal::CaptureStderr();
  gen_msg_eany(0, "TST", "%s", std::string(1000, 'z').c_str());
  gen_msg_wany(0, "TST", "warn %d", 5);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("QRNTST3069E"), std::string::npos) << err;
  EXPECT_NE(err.find("QRNTST3068W warn 5\n"), std::string::npos) << err;
  const char* text = nullptr;
  int length = 0;
  msg_buffer_getinfo(&text, &length);
  // Built from the reported length, without relying on a closing zero in the buffer.
  std::string collected(text, static_cast<size_t>(length));
  // The 1000-character insert comes out as 950 characters, and the line still ends with its
  // newline, so the warning after it starts on a line of its own.
  std::regex cut(".{24} QRNTST3069E z{950}\n.{24} QRNTST3068W warn 5\n");
  EXPECT_TRUE(std::regex_match(collected, cut)) << collected.size();
  msg_flushlog();
  std::string logged = slurp(log);
  EXPECT_NE(logged.find("QRNTST3069E"), std::string::npos);
  EXPECT_EQ(logged.find("QRNTST3068W"), std::string::npos) << "W is not a log class here";
}

TEST_F(Catalogue, BadCatalogueFilesAreRefused) {
  struct Case {
    const char* content;
    const char* report;
  };
  // A line holds number, class, module id and text. The rows break one rule at a time: a number
  // that is not numeric, one above four digits, the same number written as 1 and 0001, a
  // lower-case class, an unknown module id and a missing text.
  const Case cases[] = {
      {"12a E 0 t\n", "QRNMSGI: Invalid message number: 12a\n"},
      {"10000 E 0 t\n", "QRNMSGI: Invalid message number: 10000\n"},
      {"1 E 0 t\n0001 E 0 u\n", "QRNMSGI: Duplicate error message: 0001 0001"},
      {"1 e 0 t\n", "QRNMSGI: Invalid message class e\n"},
      {"1 E 9 t\n", "QRNMSGI: Invalid message modulid 9\n"},
      {"1 E 0\n", "Missing error message text for message: 1\n"},
  };
  std::string path = dir_ + "/bad.txt";
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before msg_init opens the file.
    std::ofstream(path) << c.content;
    testing::internal::CaptureStderr();
    EXPECT_EQ(msg_init(path.c_str(), (dir_ + "/b.log").c_str(), "MODULE=tlvtest"), 4);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string(c.report) + "QRNMSGI: Invalid error message file format\n") << c.content;
    // Captured just to keep the expected "not properly initialized" line out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(msg_print(1, "TIO", 0, "t"), -1) << "no catalogue stays loaded";
    testing::internal::GetCapturedStderr();
  }
}

TEST_F(Catalogue, SmallServices) {
  // The source text holds a backslash and an n, two characters. They become a space and a newline,
  // so the length stays the same and the change fits in place.
  char text[] = "a\\nb";
  msg_replace_slash_n(text);
  EXPECT_STREQ(text, "a \nb");
  EXPECT_STREQ(msg_get_cm_error_explanation(0), "OK");
  // Unknown codes have two different answers: a blank text for 99, but a null pointer for 10000,
  // which callers must check.
  EXPECT_STREQ(msg_get_cm_error_explanation(99), " ");
  EXPECT_STREQ(msg_get_cm_error_explanation(12004), "cm_recv_rec reported 0-len read: peer module closed connection.");
  EXPECT_EQ(msg_get_cm_error_explanation(10000), nullptr);
  EXPECT_STREQ(msg_get_cm_error_explanation(14000), "Non-specific error in the cryptology library.");
  EXPECT_STREQ(msg_get_cm_error_explanation(10036), "The last operation has not yet completed.");
  // An empty text passes as a number, so the check does not prove that digits are present.
  EXPECT_TRUE(ismsgnum(""));
  EXPECT_FALSE(ismsgnum("1a"));
  EXPECT_TRUE(ismsgclass("Z"));
  EXPECT_FALSE(ismsgclass("ZZ"));
  EXPECT_FALSE(ismsgclass("6"));
  EXPECT_TRUE(ismsgclasses("*EW"));
  EXPECT_FALSE(ismsgclasses("Ew"));
}

TEST_F(Catalogue, DebugValueTracesFormatTheirValues) {
  // Class E on standard error keeps the debug lines, which are class D, out of the test output;
  // they are read from the buffer instead.
  ASSERT_EQ(msg_init(shipped_.c_str(), (dir_ + "/t.log").c_str(), "MODULE=tlvtest STDERR_MSGCLASS=E"), 0);
  ASSERT_EQ(msg_buffer_init(), 0);
  vhdebug = 3;
  unsigned char bytes[18];
  // Byte values equal to their positions make a shifted or swapped byte visible in the dump.
  for (int i = 0; i < 18; ++i) bytes[i] = static_cast<unsigned char>(i);
  // Both halves are all ones, which gives 2^64 - 1 whichever half is the upper one.
  vlong_vr big{0xFFFFFFFFu, 0xFFFFFFFFu};
  vh_debug_msg_char_cat("c", 'A', debug_buf);
  vh_debug_msg_char_cat("z", 0, debug_buf);
  vh_debug_msg_short_cat("s", -2, debug_buf);
  vh_debug_msg_flags_cat("f", 0x1A, debug_buf);
  vh_debug_msg_vlong_cat("v", &big, debug_buf);
  vh_debug_msg_str_cat("t", "abcdef", 3, 0, debug_buf);
  // A dump row holds 16 bytes in pairs: 18 bytes leave 1011 for the row at 0x0010, and the 17
  // bytes of the next call leave a single 10. The total length follows the last row.
  vh_debug_msg_blob_cat("b", bytes, 18, 0, debug_buf);
  vh_debug_msg_blob_cat("e", bytes, 17, 0, debug_buf);
  vh_debug_msg_blob_cat("n", nullptr, 0, 0, debug_buf);
  vhdebug = 0;
  const char* text = nullptr;
  int length = 0;
  msg_buffer_getinfo(&text, &length);
  std::vector<std::string> texts;
  std::istringstream lines(std::string(text, static_cast<size_t>(length)));
  std::string one;
  while (std::getline(lines, one)) texts.push_back(one.substr(37));  // after "<time> QRNDBP2936D "
  const std::vector<std::string> want = {
      "c='A'[65](1)", "z='\\0'(1)", "s=-2(2)", "f=0x001A(4)", "v=18446744073709551615(8)", "t='abc'(3)",
      "b[0x0000]=0001 0203 0405 0607 0809 0A0B 0C0D 0E0F ", "b[0x0010]=1011 (18)",
      "e[0x0000]=0001 0203 0405 0607 0809 0A0B 0C0D 0E0F ", "e[0x0010]=10(17)", "n=NULL(0)"};
  EXPECT_EQ(texts, want);
}

TEST_F(Catalogue, CircularLogWrapsAndBlanksTheOldTail) {
  std::string log = dir_ + "/c.log";
  // W on standard error keeps these class E lines off it; 1 KB is 1024 bytes, so an 11th line of
  // 100 bytes would end at 1100.
  ASSERT_EQ(msg_init(fixture_.c_str(), log.c_str(), "MODULE=tlvtest STDERR_MSGCLASS=W CIRCULAR_LOG_KB=1"), 0);
  // Each line is 37 bytes of prefix, "Cannot open ", a 50-byte insert and the newline: 100 bytes.
  for (int i = 0; i < 12; ++i) msg_print(42, "TIO", 0, std::string(50, static_cast<char>('a' + i)).c_str());
  msg_flushlog();
  std::string logged = slurp(log);
  // Ten lines fill 1000 bytes; the 11th would pass 1 KB, so it starts again at 0 and the 12th
  // follows it over the old 1st and 2nd.
  ASSERT_EQ(logged.size(), 1000u);
  std::string letters;
  // Offset 49 is the first insert character, after 37 bytes of prefix and the 12 of "Cannot open
  // "; a step of 100 reaches the same place in the next line.
  for (size_t at = 49; at < logged.size(); at += 100) letters += logged[at];
  // k and l, the 11th and 12th lines, replaced a and b at the front, while c to j stayed where
  // they were.
  EXPECT_EQ(letters, "klcdefghij");
}

}  // namespace TALVANE_UNITY_ID
