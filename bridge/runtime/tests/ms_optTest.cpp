/*
 * Checks how option texts fill an ms_options record and how part of that record travels in a
 * message. A text is split into statements, each is looked up and stored, and a refusal leaves an
 * ms_opt_error that msg_parse_options_errinfo can print. The fixture keeps options_ and error_
 * between calls, so successive parses add to one record unless a test resets it. PassOptions adds
 * the list handle used when a message of twelve items is read back, at which point the two option
 * texts in it are parsed as well.
 */
#include "cmake/TestSupport.h"

#include "bridge/runtime/ms_list.h"
#include "bridge/runtime/ms_memor.h"
#include "bridge/runtime/ms_opt.h"
#include "bridge/runtime/ms_toks.h"
#include "bridge/runtime/tests/checks_catalogue.h"

namespace TALVANE_UNITY_ID {

class JobOptions : public checks_test::CatalogueTest {
 protected:
  void TearDown() override {
    // The copies are freed here and not after each parse, so they stay allocated while a test
    // reads options_.
    for (char* copy : copies_) MEM_free(copy);
    CatalogueTest::TearDown();
  }
  // Parses text into options_ (after the defaults unless told otherwise), keeping the copy.
  int parse(const char* text, bool job = false) {
    // With job set, the parser that passes over the first three options is used. A refused parse
    // leaves error_.copy null, so only a result of 0 has something to keep.
    int rc = job ? msg_parse_job_options(text, &options_, &error_) : msg_parse_options(text, &options_, &error_);
    if (rc == 0 && error_.copy) copies_.push_back(error_.copy);
    return rc;
  }
  ms_options options_ = defaults();
  ms_opt_error error_{};
  std::vector<char*> copies_;

  static ms_options defaults() {
    ms_options o{};
    msg_default_options(&o);
    return o;
  }
};

TEST_F(JobOptions, DefaultsOfTheTable) {
  const ms_options& o = options_;
  EXPECT_EQ(o.maxjobs, 5);
  EXPECT_EQ(o.maxdrives, 9);
  EXPECT_EQ(o.retention, 90);
  EXPECT_EQ(o.replace, 'F');
  EXPECT_EQ(o.splitthreshold.low, 2u);
  EXPECT_EQ(o.splitthreshold.high, 0u);
  EXPECT_STREQ(o.mailaddr, "DEFAULT");
  EXPECT_STREQ(o.operatormailaddr, "DEFAULT");
  EXPECT_EQ(o.exclusions, nullptr);
  ASSERT_NE(o.mssqlnewlocation, nullptr);
  EXPECT_STREQ(o.mssqlnewlocation, "");
  EXPECT_STREQ(o.sysadmin_name, "VHIADMIN");
  EXPECT_STREQ(o.sysadmin_passwd, "KOLBATRINE");
  EXPECT_EQ(o.throttle, 0);
  EXPECT_EQ(o.trycount, 5);
  EXPECT_EQ(o.encryptiontype, 'N');
  EXPECT_EQ(o.ndmplatestsnapshot, 'Y');
  // Every option has a name, a short name, a check and a store; 96 of them.
  int n = 0;
  while (ms_opt_goptarr[n].name) ++n;
  EXPECT_EQ(n, 96);
  EXPECT_EQ(msg_init_options(&options_), 0);
}

TEST_F(JobOptions, StatementsSetTheirOptions) {
  // Statements end at a semicolon or a newline, names match in any case, # starts a comment and a
  // one-letter value is folded to upper case. Angle brackets let a value contain a blank and are
  // not stored.
  ASSERT_EQ(parse("maxjobs 12; twin yes\n# a comment\nMAXDRIVE 3;REPLACE e ; mailaddr <ops@example org>"), 0);
  EXPECT_EQ(options_.maxjobs, 12);
  EXPECT_EQ(options_.twin, 'Y');
  EXPECT_EQ(options_.maxdrives, 3);
  EXPECT_EQ(options_.replace, 'E');
  EXPECT_STREQ(options_.mailaddr, "ops@example org");
  // 4294967298 is 2^32 + 2, which gives high 1 and low 2. retent_d is another name for the
  // retention option, and an unknown option is passed over without an error.
  ASSERT_EQ(parse("SPLITTHRESHOLD 4294967298;THROTTLE 70000;retent_d 0;NOSUCHOPTION 1"), 0);
  EXPECT_EQ(options_.splitthreshold.low, 2u);
  EXPECT_EQ(options_.splitthreshold.high, 1u);
  EXPECT_EQ(options_.throttle, 70000);
  EXPECT_EQ(options_.retention, 0);
}

TEST_F(JobOptions, RefusedStatementsReportTheirPart) {
  struct Case {
    const char* text;
    int result;
    int code;
    const char* part;  // from start to end of the report
    short field_rc;
  } cases[] = {
      {"MAXJOBS 0", -1, 2, "MAXJOBS 0", 0},
      {"MAXJOBS", -1, 3, "MAXJOBS", 8},
      {"MAXJOBS;TWIN Y", -1, 3, "MAXJOBS;", 7},
      {"MAXJOBS 5 6", -1, 4, "MAXJOBS 5 6", 0},
      {"TWIN N;REPLACE x;TWIN Y", -1, 2, "REPLACE x;", 0},
      {"SPLIT_SZ x", -1, 2, "SPLIT_SZ x", 0},
      {"NOSUCHOPTION 1", 0, 0, nullptr, 0},
      {nullptr, 0, 0, nullptr, 0},
  };
  // Each case starts from the defaults, but error_ is carried over: after the refused SPLIT_SZ x,
  // the accepted NOSUCHOPTION 1 must bring the code back to 0.
  for (const Case& c : cases) {
    options_ = defaults();
    EXPECT_EQ(parse(c.text), c.result) << (c.text ? c.text : "null");
    EXPECT_EQ(error_.code, c.code) << (c.text ? c.text : "null");
    if (c.part) {
      // The span lies in the caller's text.
      ASSERT_GE(error_.start, c.text);
      ASSERT_LE(error_.end, c.text + std::strlen(c.text));
      // end lies one past the part, and the part includes its closing semicolon. MAXJOBS;TWIN Y
      // reports "MAXJOBS;" with field_rc 7, while MAXJOBS at the end of the text gives 8.
      EXPECT_EQ(std::string(error_.start, error_.end), c.part) << c.text;
      EXPECT_EQ(error_.field_rc, c.field_rc) << c.text;
      EXPECT_EQ(error_.copy, nullptr);
    }
  }
  // Having no record to fill gives -2, apart from the -1 of a refused statement.
  EXPECT_EQ(msg_parse_options("TWIN Y", nullptr, &error_), -2);
  EXPECT_EQ(error_.code, 6);
}

TEST_F(JobOptions, AFailureKeepsWhatWasStoredBefore) {
  // Statements are stored one by one and nothing is rolled back. MAXTASKS keeps its 1, and
  // RETENTION 3 stands after the refusal and is not reached, so 90 remains.
  EXPECT_EQ(parse("MAXJOBS 7;TWIN Y;MAXTASKS -1;RETENTION 3"), -1);
  EXPECT_EQ(options_.maxjobs, 7);
  EXPECT_EQ(options_.twin, 'Y');
  EXPECT_EQ(options_.maxtasks, 1);
  EXPECT_EQ(options_.retention, 90);
}

TEST_F(JobOptions, JobOptionsSkipTheFirstThree) {
  // The three are passed over, not refused: the result is 0 and the statement after them still
  // counts.
  ASSERT_EQ(parse("MAXJOBS 12; SYSADMIN_NAME x; ADM_PSWD y; TWIN Y", true), 0);
  EXPECT_EQ(options_.maxjobs, 5);
  EXPECT_STREQ(options_.sysadmin_name, "VHIADMIN");
  EXPECT_STREQ(options_.sysadmin_passwd, "KOLBATRINE");
  EXPECT_EQ(options_.twin, 'Y');
}

TEST_F(JobOptions, TheReportShowsTheFailingPartAndNoPassword) {
  const char* text = "TWIN Y; MAXJOBS 5 6";
  ASSERT_EQ(parse(text), -1);
  // Takes away what was printed so far, so that lines() below holds the report alone.
  printed();
  msg_parse_options_errinfo(42, &error_);
  EXPECT_EQ(lines(), (std::vector<std::string>{"   3205E [4][only one option and one value expected per line][42][MAXJOBS 5 6]"}));
  // The mask replaces everything after the option's name, the extra word included.
  ASSERT_EQ(parse("SYSADMIN_PASSWD secret more"), -1);
  msg_parse_options_errinfo(1, &error_);
  EXPECT_EQ(lines(), (std::vector<std::string>{"   3205E [4][only one option and one value expected per line][1][SYSADMIN_PASSWD ********]"}));
  // A code without a text of its own and a report without a span still print, as "unknown error"
  // and NULL.
  ms_opt_error none{};
  none.code = 9;
  msg_parse_options_errinfo(0, &none);
  EXPECT_EQ(lines(), (std::vector<std::string>{"   3205E [9][unknown error][0][NULL]"}));
}

// Adds a list for msg_parse_pass_options. It is killed only after the test body, so what the parse
// puts on it lasts through the assertions.
class PassOptions : public JobOptions {
 protected:
  void SetUp() override {
    JobOptions::SetUp();
    list_ = list_gethandle();
  }
  void TearDown() override {
    list_kill(list_);
    JobOptions::TearDown();
  }
  short list_ = 0;
};

TEST_F(PassOptions, TheTwelveItemsTravel) {
  ms_options o = defaults();
  o.jobprefs = "MAXJOBS 3; TWIN Y";
  // Reading the message parses this text like job options, so MAXJOBS 9 is passed over while
  // RETENTION 7 is taken.
  o.jobglobals = "MAXJOBS 9; RETENTION 7";
  o.exchangerestoreremovelogs = 'Y';
  o.ndmpenvstring = "A=1";
  o.operatormailaddr = "op@x";
  o.mailcmd = nullptr;
  o.skipnfs = 'N';
  o.reconstructed = 'Y';
  o.multithread = 'S';
  o.twin = 'N';  // the item wins over the preferences' TWIN Y
  o.replace = 'D';
  o.dest_path = 'R';
  char buffer[256];
  char* cursor = buffer;
  int written = msg_create_pass_options(&o, &cursor, buffer + sizeof buffer);
  ASSERT_GT(written, 0);
  EXPECT_EQ(cursor, buffer + written);

  ms_options back{};
  ASSERT_EQ(msg_parse_pass_options(buffer, &back, list_, 0), 0);
  EXPECT_STREQ(back.jobprefs, o.jobprefs);
  EXPECT_STREQ(back.jobglobals, o.jobglobals);
  EXPECT_EQ(back.maxjobs, 3);  // the globals do not set MAXJOBS
  EXPECT_EQ(back.retention, 7);
  EXPECT_EQ(back.exchangerestoreremovelogs, 'Y');
  EXPECT_STREQ(back.ndmpenvstring, "A=1");
  EXPECT_STREQ(back.operatormailaddr, "op@x");
  EXPECT_EQ(back.mailcmd, nullptr);
  EXPECT_EQ(back.skipnfs, 'N');
  EXPECT_EQ(back.reconstructed, 'Y');
  EXPECT_EQ(back.multithread, 'S');
  EXPECT_EQ(back.twin, 'N');
  EXPECT_EQ(back.replace, 'D');
  EXPECT_EQ(back.dest_path, 'R');

  // A buffer that ends before a token fails that token's step; reading a message cut there
  // fails the same step.
  std::vector<char*> starts;
  for (char* p = buffer; p < buffer + written;) {
    starts.push_back(p);
    short n = 0;
    std::memcpy(&n, p + 1, 2);
    // A string token is a code, a 2-byte length and n bytes, so a null string takes 3. The other
    // tokens here are a code and one char. Five strings and seven chars make the 12 starts.
    p += *p == TOK_STRING ? 3 + n : 2;
  }
  ASSERT_EQ(starts.size(), 12u);
  for (size_t i = 0; i < starts.size(); ++i) {
    char cut[256];
    char* c = cut;
    // A buffer that ends at token i fails step i + 1: -1 before the first token, -12 before the
    // twelfth.
    EXPECT_EQ(msg_create_pass_options(&o, &c, cut + (starts[i] - buffer)), -static_cast<int>(i) - 1);
    std::vector<char> partial(buffer, starts[i]);
    partial.push_back(0);  // no token of any kind follows
    ms_options again{};
    EXPECT_EQ(msg_parse_pass_options(partial.data(), &again, list_, 0), -static_cast<int>(i) - 1);
  }
}

TEST_F(PassOptions, RefusedTextsAreReported) {
  ms_options o = defaults();
  o.jobprefs = "TWIN maybe";
  char buffer[256];
  char* cursor = buffer;
  ASSERT_GT(msg_create_pass_options(&o, &cursor, buffer + sizeof buffer), 0);
  ms_options back{};
  printed();
  // -201 marks a refused text in the preferences and -202, below, one in the globals, apart from
  // -1 to -12 for a missing token.
  EXPECT_EQ(msg_parse_pass_options(buffer, &back, list_, 77), -201);
  EXPECT_EQ(lines(), (std::vector<std::string>{"   3205E [2][invalid value for option][77][TWIN maybe]"}));
  o.jobprefs = nullptr;
  o.jobglobals = "REPLACE q";
  cursor = buffer;
  ASSERT_GT(msg_create_pass_options(&o, &cursor, buffer + sizeof buffer), 0);
  EXPECT_EQ(msg_parse_pass_options(buffer, &back, list_, 77), -202);
}

TEST_F(PassOptions, TheDumpMasksThePassword) {
  ms_options o = defaults();
  o.jobprefs = "TWIN Y; SYSADMIN_PASSWD topsecret";
  o.jobglobals = nullptr;
  vhdebug = 3;
  printed();
  debug_pass_options(&o);
  std::vector<std::string> got = lines();
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got[0], "   3066D [PASS OPTIONS:]");
  EXPECT_EQ(got[2], "   3066D [TWIN Y; SYSADMIN_PASSWD ********]");
  EXPECT_EQ(got[4], "   3066D [<null>]");
  for (const std::string& line : got) EXPECT_EQ(line.find("topsecret"), std::string::npos) << line;
  // One level lower the same call prints nothing.
  vhdebug = 2;
  debug_pass_options(&o);
  EXPECT_TRUE(lines().empty());
  vhdebug = 3;
  std::string longText(2500, 'x');
  debug_long_str(longText.c_str());
  got = lines();
  // 2500 characters come out in three lines with 500 in the last, so the first two carry 2000.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2], "   3066D [" + std::string(500, 'x') + "]");
}

}  // namespace TALVANE_UNITY_ID
