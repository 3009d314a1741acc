/*
 * Checks how data objects are printed as debug messages. Text goes through a print stream or a
 * bare print buffer, which cuts it into lines and hands them to the message catalogue; the fixture
 * collects these in the return buffer and compares them without their prefix. The debug level
 * vhdebug and the message options are shared by the whole process, so the fixture sets them before
 * each test and puts them back afterwards.
 */
#include "cmake/TestSupport.h"

#include <filesystem>

#include "bridge/runtime/mdat.h"
#include "bridge/runtime/mdat_ostrm.h"
#include "bridge/runtime/ms_buff.h"
#include "bridge/runtime/qrnmsg.h"

namespace TALVANE_UNITY_ID {

// Starts the catalogue with its lines collected in the return buffer only, and reads back the
// texts of the debug lines (message 2936 of module GEN) printed since the last read.
class Printing : public testing::Test {
 protected:
  void SetUp() override {
    msg_term();
    dir_ = testing::TempDir() + "/printing." + std::to_string(::getpid());
    std::filesystem::create_directories(dir_);
    std::string catalogue = std::string(TALVANE_TEST_DATA) + "/../../qrnmsg.txt";
    ASSERT_EQ(msg_init(catalogue.c_str(), (dir_ + "/m.log").c_str(), "MODULE=tlvtest STDERR_MSGCLASS="), 0);
    ASSERT_EQ(msg_buffer_init(), 0);
    vhdebug = 1;
  }
  void TearDown() override {
    vhdebug = 0;
    // The global print stream goes while the return buffer and the catalogue it prints through are
    // still up.
    mdat_print_delete_ostrm();
    msg_buffer_term();
    msg_term();
    msg_setopt("STDERR_MSGCLASS=* BUFFER_MSGCLASS=");
    std::filesystem::remove_all(dir_);
  }
  // Keeps what follows the tag, so a message without text yields an empty entry. The reset at the
  // end makes each call see new lines only.
  std::vector<std::string> lines(const char* tag = "QRNGEN2936D ") {
    const char* text = nullptr;
    int length = 0;
    msg_buffer_getinfo(&text, &length);
    std::vector<std::string> out;
    std::istringstream in(std::string(text, static_cast<size_t>(length)));
    std::string line;
    while (std::getline(in, line)) {
      size_t at = line.find(tag);
      if (at != std::string::npos) out.push_back(line.substr(at + std::strlen(tag)));
    }
    msg_buffer_reset();
    return out;
  }
  std::string dir_;
};

using Lines = std::vector<std::string>;

TEST_F(Printing, PrintBuffersEmitLineByLine) {
  ms_buff* b = ms_buff_new_msgprint(1, 0, nullptr, 0);
  ASSERT_NE(b, nullptr);
  ms_buff_sputn(b, "a\nb", 3);
  ms_buff_overflow(b);
  EXPECT_EQ(lines(), (Lines{"a", "b"}));
  // The newline already ended "a", yet the overflow still emits the empty rest as a line of its
  // own.
  ms_buff_sputn(b, "a\n", 2);
  ms_buff_overflow(b);
  EXPECT_EQ(lines(), (Lines{"a", ""}));
  // A line holds 512 characters: the full one comes out without an overflow, and the other 600 -
  // 512 = 88 wait for it.
  std::string x600(600, 'x');
  ms_buff_sputn(b, x600.data(), 600);
  EXPECT_EQ(lines(), (Lines{std::string(512, 'x')}));
  ms_buff_overflow(b);
  EXPECT_EQ(lines(), (Lines{std::string(88, 'x')}));
  std::string x510 = std::string(510, 'x') + "\nyz";
  // The count 511 passes the x characters and the newline but not "yz", which follows one
  // character at a time and must start a new line.
  ms_buff_sputn(b, x510.data(), 511);
  ms_buff_sputc(b, 'y');
  EXPECT_EQ(lines(), (Lines{std::string(510, 'x')}));
  ms_buff_sputc(b, 'z');
  ms_buff_overflow(b);
  EXPECT_EQ(lines(), (Lines{"yz"}));
  vhdebug = 0;
  ms_buff_sputn(b, "dropped", 7);
  ms_buff_overflow(b);
  vhdebug = 1;
  ms_buff_overflow(b);
  EXPECT_EQ(lines(), (Lines{""})) << "text below the level is dropped, not kept";
  ms_buff_delete(b);
}

TEST_F(Printing, ThreeStylesOfOneDataObject) {
  char hello[] = "hello";
  mdat_request_status rs{5, 0, {6, hello}};
  struct Case {
    int style;
    Lines want;
  };
  for (const Case& c : {Case{0, {"dat_p=mdat_request_status:/", "- reqid=5", "- reqrc=0", "- req_msgp=(6)\"hello.\""}},
                        Case{1, {"dat_p=mdat_request_status{reqid=(5),reqrc=(0),req_msgp=((6)\"hello.\")}"}},
                        Case{2, {"dat_p<mdat_request_status>/", "dat_p->reqid(5)", "dat_p->reqrc(0)",
                                 "dat_p->req_msgp((6)\"hello.\")"}}}) {
    mdat_ostrm* s = mdat_ostrm_new(nullptr, c.style);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(mdat_ostrm_print_request_status(s, &rs, "dat_p"), 0);
    // Deleted before the lines are read, so that text the stream still held is out.
    mdat_ostrm_delete(s);
    EXPECT_EQ(lines(), c.want) << c.style;
  }
  // The global printers emit at once, and print through the same stream each time.
  mdat_ostrm* first = mdat_print_get_ostrm();
  EXPECT_EQ(mdat_print_get_ostrm(), first);
  EXPECT_EQ(mdat_print_JOBID_(-1, "j"), 0);
  EXPECT_EQ(mdat_print_NODETYPE_(0, "n"), 0);
  EXPECT_EQ(mdat_print_long_vr_(-7, "x"), 0);
  // The newline inside the value breaks the message in two, while the tab, like the closing zero
  // of "hello" above, prints as a dot.
  EXPECT_EQ(mdat_print_string_vr_("a\nb\t", 4, "s"), 0);
  EXPECT_EQ(lines(), (Lines{"j=-1(ffffffff)", "n=0(UNKNOWN)", "x=-7", "s=(4)\"a", "b.\""}));
}

TEST_F(Printing, LevelsPathsAndLimits) {
  mdat_ostrm* s = mdat_ostrm_new(nullptr, 1);
  EXPECT_EQ(mdat_ostrm_x_print_level_end(s), 34);
  mdat_ostrm_print_long_vr_(s, 1, "top");
  // Each level adds "d={", so 255 of them make 765 characters, more than one line of 512; hence
  // the separate checks of the first and the last line. The next level is refused with 33, and
  // level stays at 255.
  for (int level = 1; level <= 255; ++level) ASSERT_EQ(mdat_ostrm_print_mdata_begin(s, "d", nullptr), 0) << level;
  EXPECT_EQ(mdat_ostrm_print_mdata_begin(s, "d", nullptr), 33);
  EXPECT_EQ(s->level, 255);
  mdat_ostrm_delete(s);
  Lines printed = lines();
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.front().substr(0, 12), "top=(1)d={d=") << "no opener at the top level after the end";
  EXPECT_EQ(printed.back().substr(printed.back().size() - 7), "d={...}");

  s = mdat_ostrm_new(nullptr, 2);
  mdat_ostrm_print_array_begin(s, 2, "arr", nullptr);
  mdat_ostrm_print_long_vr_(s, 10, "");
  mdat_ostrm_print_mdata_begin(s, "", "mdat_x");
  mdat_ostrm_print_short_vr_(s, 3, "f");
  mdat_ostrm_print_mdata_end(s);
  // The structure has ended, so the path is "arr" again. The index counts on past the announced
  // size of 2, and a name given to an element goes before it: "arrg[3]".
  mdat_ostrm_print_short_vr_(s, 4, "g");
  mdat_ostrm_print_array_end(s);
  mdat_ostrm_delete(s);
  EXPECT_EQ(lines(), (Lines{"arr([2])/", "arr[1](10)", "arr[2]<mdat_x>/", "arr[2]->f(3)", "arrg[3](4)"}))
      << "the path is cut back when a level ends";

  s = mdat_ostrm_new(nullptr, 1);
  s->flags |= MDAT_OSTRM_STRUCTSTR | MDAT_OSTRM_PRIMTYPES;
  // The length printed for a C string is 2: its closing zero is not counted.
  mdat_ostrm_print_cstring_vr_(s, "ab", "s");
  mdat_ostrm_delete(s);
  EXPECT_EQ(lines(), (Lines{"s=string_vr{len=short_vr(2),val=buff(\"ab\")}"}));
}

}  // namespace TALVANE_UNITY_ID
