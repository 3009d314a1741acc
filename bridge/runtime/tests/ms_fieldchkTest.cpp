/*
 * Runs tables of counted texts through the field checks and compares answers, printed messages
 * and, for tape pool names, the changed buffer. Two conventions meet here: the msg_check functions
 * answer 0 or -1, while the is-style predicates answer 1 or 0. The named checks answer 0 or an
 * error number and print one message on refusal, which the fixture's lines() hands back for
 * comparison. Lengths given to the string checks count the closing NUL, so "abc" goes with 4.
 */
#include "cmake/TestSupport.h"

#include "bridge/runtime/ms_fieldchk.h"
#include "bridge/runtime/tests/checks_catalogue.h"

namespace TALVANE_UNITY_ID {

using Lines = std::vector<std::string>;

// A counted string: the text and the length the record claims.
struct Field {
  const char* text;
  // Counts the closing NUL: 1 is a present but empty text, and 0 goes with a null pointer.
  unsigned short length;
};

// Every string check of one form at one level.
struct Check {
  const char* name;
  // Takes text, length, min and max; the last two bound the characters without the NUL, so "abc"
  // with length 4 passes 3 to 3.
  short (*check)(const char*, unsigned short, unsigned short, unsigned short);
  // Picks the expected column in FormAndCount. It concerns the space only: "a\tb" passes these
  // checks too.
  bool noBlank;
};
// FormAndCount takes the first four entries by index, so a new entry placed among them changes
// what that test covers.
const Check kChecks[] = {
    {"regular", msg_check_regular_string, false},
    {"regular_ncrc", msg_check_regular_string_ncrc, false},
    {"nospace", msg_check_nospace_string, true},
    {"nospace_ncrc", msg_check_nospace_string_ncrc, true},
    {"digit", msg_check_digit_string, true},
    {"digit_ncrc", msg_check_digit_string_ncrc, true},
};

TEST(FieldChecks, FormAndCount) {
  struct Case {
    Field f;
    unsigned short min, max;
    int regular;  // the result of the regular checks
    int noBlank;  // of the no-blank checks
  } cases[] = {
      {{nullptr, 0}, 0, 48, 0, 0},    // absent: min 0 passes, the text never read
      {{nullptr, 0}, 1, 48, -1, -1},  // and min 1 makes it mandatory
      {{"", 1}, 0, 0, 0, 0},          // present and empty: no characters
      {{"", 1}, 1, 5, -1, -1},
      {{"abc", 4}, 3, 3, 0, 0},
      {{"abc", 4}, 0, 2, -1, -1},
      {{"ab\0", 4}, 0, 48, -1, -1},  // a NUL before length - 1
      {{"abc", 3}, 0, 48, -1, -1},   // no NUL at length - 1
      {{"a b", 4}, 0, 48, 0, -1},
      {{"a\tb", 4}, 0, 48, 0, 0},
  };
  for (const Case& c : cases) {
    for (const Check& k : {kChecks[0], kChecks[1], kChecks[2], kChecks[3]}) {
      // A null text is replaced before it is streamed, because an ostream must not be given a null
      // character pointer.
      EXPECT_EQ(k.check(c.f.text, c.f.length, c.min, c.max), k.noBlank ? c.noBlank : c.regular)
          << k.name << " " << (c.f.text ? c.f.text : "null") << "/" << c.f.length;
    }
  }
  EXPECT_EQ(is_msg_valid_string("abc", 4), 1);
  EXPECT_EQ(is_msg_good_string("abc", 4, 3, 3, 1), 1);
  // Three characters fall short of the minimum of 4, and this predicate reports that as 0, not -1.
  EXPECT_EQ(is_msg_good_string("abc", 4, 4, 9, 1), 0);
}

TEST(FieldChecks, CharacterLevels) {
  // Each character, where it stands, and the levels 0-13 that refuse it ('x' refused, '.' not).
  struct Case {
    // Position matters for some characters: a leading "#" is refused at levels 3 to 11, one in the
    // middle at none. Literals such as "a\xD0" "b" are split because the hex escape would
    // otherwise take in the b.
    const char* text;
    // The index is the level, with a to d for 10 to 13. For "a@b" the x stands at 3, 8 and 9, so
    // those levels refuse it. Each string needs 14 characters, as the loop reads up to index 13.
    const char* refusedBy;  // levels 0123456789abcd
  } cases[] = {
      {"a\nb", ".x.xxxxxxxxxxx"}, {"a*b", ".x.xxxxxxxxxxx"}, {"a;b", ".x.xxxxxxxxxxx"},
      {"a?b", ".x.xxxxxxxxxxx"},  {"a\"b", ".xxxxxxxxxxxxx"}, {"a\xD0" "b", ".xxxxxxxxxxxxx"},
      {"a\xFD" "b", ".xxxxxxxxxxxxx"}, {"a/b", "...x.x........"}, {"a\\b", "...x.x........"},
      {"a@b", "...x....xx...."},  {"#ab", "...xxxxxxxxx.."}, {"a#b", ".............."},
      {"a<b", "....xx........"},  {"a>b", "....xx........"}, {"a:b", ".....x........"},
      {"a(b", ".....x........"},  {"a)b", ".....x........"}, {"a b", ".............."},
  };
  for (const Case& c : cases) {
    auto length = static_cast<unsigned short>(std::strlen(c.text) + 1);
    for (unsigned short level = 0; level <= 13; ++level) {
      int expected = c.refusedBy[level] == 'x' ? -1 : 0;
      EXPECT_EQ(msg_check_regular_string_level(c.text, length, 0, 48, level), expected)
          << c.text << " level " << level;
      // Only the "a b" row has a space at index 1, and the no-space form refuses it at every
      // level, even 0, where the regular form passes it.
      EXPECT_EQ(msg_check_nospace_string_level(c.text, length, 0, 48, level), c.text[1] == ' ' ? -1 : expected)
          << c.text << " level " << level;
    }
  }
  // A level far above the table still refuses the quote, as levels 1 to 13 do.
  EXPECT_EQ(msg_check_regular_string_level("a\"b", 4, 0, 48, 200), -1);
}

TEST(FieldChecks, DigitsOnly) {
  EXPECT_EQ(msg_check_digit_string("0123", 5, 1, 8), 0);
  EXPECT_EQ(msg_check_digit_string("12a", 4, 1, 8), -1);
  EXPECT_EQ(msg_check_digit_string("1 2", 4, 1, 8), -1);
  EXPECT_EQ(msg_check_digit_string(nullptr, 0, 0, 8), 0);
  EXPECT_EQ(msg_check_digit_string_ncrc("-1", 3, 1, 8), -1);
  // Both characters are digits; the refusal comes from the maximum of 1.
  EXPECT_EQ(msg_check_digit_string_level("12", 3, 1, 1, 0), -1);
}

TEST(FieldChecks, Predicates) {
  EXPECT_EQ(is_msg_empty(nullptr, 0), 1);
  EXPECT_EQ(is_msg_empty(" \t\n", 4), 1);
  EXPECT_EQ(is_msg_empty(" x ", 4), 0);
  // The NUL inside the counted length does not end the text as blank, so the answer is 0.
  EXPECT_EQ(is_msg_empty(" \0x", 3), 0);
  struct Length {
    int (*test)(const char*, short);
    short accepted, refused;
  } lengths[] = {{isnodename, 64, 65},  {isjobdefname, 64, 65}, {isjobname, 64, 65},  {isrequestor, 48, 49},
                 {isdeviceid, 48, 49},  {isdpoolname, 14, 15},  {isdevicename, 14, 15}, {isseldirname, 68, 69}};
  for (const Length& l : lengths) {
    // With a null text the answer can rest on the length alone, which pins each limit from both
    // sides.
    EXPECT_EQ(l.test(nullptr, l.accepted), 1);
    EXPECT_EQ(l.test(nullptr, l.refused), 0);
  }
  EXPECT_EQ(ms_is_tape_library("ACSLS"), 1);
  EXPECT_EQ(ms_is_tape_library("IBMATL"), 1);
  EXPECT_EQ(ms_is_tape_library("ADIC_AML"), 1);
  // The match is exact: neither another case nor an extra character is accepted.
  EXPECT_EQ(ms_is_tape_library("acsls"), 0);
  EXPECT_EQ(ms_is_tape_library("ACSLS2"), 0);
  EXPECT_EQ(ms_is_tape_library(nullptr), 0);
  EXPECT_EQ(is_media_status_flags(0xFFFF), 1);
}

TEST(FieldChecks, TapePoolNamesAreEndedInPlace) {
  // Needs a writable array that has a byte at index length, since istpoolname stores a NUL there:
  // index 5 turns "POOL1xyz" into "POOL1".
  char pool[] = "POOL1xyz";
  EXPECT_EQ(istpoolname(pool, 5), 1);
  EXPECT_STREQ(pool, "POOL1");  // the byte at the length is the caller's to give
  char blank[] = "PO L";
  EXPECT_EQ(istpoolname(blank, 4), 0);
  char inner[] = "PO\0L";
  EXPECT_EQ(istpoolname(inner, 4), 0);
  char longName[] = "ABCDEFGHIJKLMNO";
  EXPECT_EQ(istpoolname(longName, 15), 0);
  char one[] = "A";
  // Length 0 is refused, yet the NUL is still stored, at index 0, which is why the text is empty
  // at the end.
  EXPECT_EQ(istpoolname(one, 0), 0);
  EXPECT_EQ(istpoolname(one, -1), 0);  // nothing written before the text
  EXPECT_STREQ(one, "");
}

class NamedChecks : public checks_test::CatalogueTest {};

TEST_F(NamedChecks, RefusalsPrintTheirMessageAndAnswerTheirError) {
  struct Case {
    short (*check)(const char*, short);
    const char* text;
    // Counts the NUL. With 0 or -1 the text is not shown even when the pointer is good, and the
    // message has <NULL> instead.
    short length;
    // The error number returned differs from the number in the message: partition "65536" gives
    // 2994 and prints GEN1982E.
    short result;
    const char* line;  // null: nothing printed
  } cases[] = {
      {ms_chk_partition, "65535", 6, 0, nullptr},
      {ms_chk_partition, "65536", 6, 2994, "GEN1982E [65536]"},
      {ms_chk_partition, "-1", 3, 2994, "GEN1982E [-1]"},
      {ms_chk_partition, "1a", 3, 2994, "GEN1982E [1a]"},
      {ms_chk_job_id, "1234567890", 11, 0, nullptr},
      {ms_chk_job_id, "12345678901", 12, 2993, "GEN1983E [12345678901]"},
      {ms_chk_job_id, nullptr, 0, 2993, "GEN1983E [<NULL>]"},
      {ms_chk_requestor, "a b", 4, 3001, "GEN2018E []"},
      {ms_chk_requestor, "admin", 6, 0, nullptr},
      {ms_chk_node_name, "n1", 3, 0, nullptr},
      {ms_chk_node_name, "", 1, 3160, "GEN2122E []"},
      {ms_chk_node_addr, "10.0.0.1 x", 11, 3162, "GEN2123E [10.0.0.1 x]"},
      {ms_chk_job_name, "j", -1, 3309, "GEN2078E [<NULL>]"},
      {ms_chk_jobdef_name, "d?", 3, 3279, "GEN2092E [d?]"},
      {ms_chk_seldir_name, "s", 2, 0, nullptr},
      {ms_chk_preference_name, "p p", 4, 3349, "GEN2142E [p p]"},
      {ms_chk_device_id, "d;", 3, 3131, "GEN2115E [d;]"},
      {ms_chk_device_name, "ABCDEFGHIJKLMNO", 16, 3129, "GEN2113E [ABCDEFGHIJKLMNO]"},
      {ms_chk_device_cluster_name, "c*", 3, 3101, "GEN2106E [c*]"},
      {ms_chk_media_pool_name, "p\n", 3, 3441, "GEN2040E [p\n]"},
      {ms_chk_volume_name, "VOL0001", 8, 3069, "GEN2058E [VOL0001]"},
      {ms_chk_volume_name, "VOL001", 7, 0, nullptr},
      {ms_chk_seldir_list, "a b;c", 6, 0, nullptr},
      {ms_chk_file_path, "/x", 3, 0, nullptr},
      {ms_chk_file_path, "/x", 0, 2996, "GEN1985E [<NULL>]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.check(c.text, c.length), c.result) << (c.text ? c.text : "null");
    // Read once per case, because lines() gives only what was printed since the last read;
    // skipping it would leave a message for the next case.
    std::vector<std::string> got = lines();
    if (c.line == nullptr) {
      EXPECT_TRUE(got.empty()) << c.text;
    } else if (std::strchr(c.line, '\n')) {
      // A line feed in the text breaks the line.
      ASSERT_FALSE(got.empty());
      // Compares up to and including the line feed: "GEN2040E [p" plus the feed. The closing
      // bracket lands on the next line and is not compared.
      EXPECT_EQ(got[0] + "\n", std::string(c.line, std::strchr(c.line, '\n') + 1));
    } else {
      EXPECT_EQ(got, Lines{c.line});
    }
  }
  EXPECT_EQ(ms_chk_keyring_name("ring#", 6), 0);
  // "#" is refused at the front only; "ring#" has just passed.
  EXPECT_EQ(ms_chk_keyring_name("#ring", 6), 3895);
  EXPECT_EQ(lines(), Lines{"GEN1775E [#ring]"});
  EXPECT_EQ(ms_chk_keyring_name(nullptr, 0), 3895);
  EXPECT_EQ(lines(), Lines{"GEN1775E [<NULL>]"});
}

TEST_F(NamedChecks, OptionTextsAreShownByTheirFailingPart) {
  EXPECT_EQ(ms_chk_options("TWIN Y;MAXJOBS 4"), 0);
  EXPECT_EQ(ms_chk_options(nullptr), 0);
  EXPECT_TRUE(lines().empty());
  // Makes 5 + 195 = 200 characters, so the message holds the first 128 and then the dots.
  std::string text = "TWIN " + std::string(195, 'q');
  EXPECT_EQ(ms_chk_options(text.c_str()), 2995);
  EXPECT_EQ(lines(), Lines{"GEN1984E [" + text.substr(0, 128) + "...]"});
  // A part of up to 127 characters is shown whole, a longer one cut at 128.
  // (the part ends past its ";").
  std::string value121 = "TWIN " + std::string(121, 'q');
  EXPECT_EQ(ms_chk_options(("MAXJOBS 2;" + value121 + ";MAXJOBS 3").c_str()), 2995);
  EXPECT_EQ(lines(), Lines{"GEN1984E [" + value121 + ";]"});
  // One more character brings the part with its ";" to 128. Nothing is lost yet, but the dots
  // already appear.
  std::string value122 = value121 + "q";
  EXPECT_EQ(ms_chk_options(("MAXJOBS 2;" + value122 + ";MAXJOBS 3").c_str()), 2995);
  EXPECT_EQ(lines(), Lines{"GEN1984E [" + value122 + ";...]"});
  // The leading blanks are not part of what the message shows.
  EXPECT_EQ(ms_chk_options("  MAXJOBS 1 2"), 2995);
  EXPECT_EQ(lines(), Lines{"GEN1984E [MAXJOBS 1 2]"});
  // The value after ADM_PSWD is masked up to the end of the part, including the stray x, so a
  // refused password does not reach the output.
  EXPECT_EQ(ms_chk_options("ADM_PSWD s3cret x"), 2995);
  EXPECT_EQ(lines(), Lines{"GEN1984E [ADM_PSWD ********]"});
}

TEST_F(NamedChecks, JobOptionsNeedAKnownJobType) {
  // A null text is an error here, while ms_chk_options accepts it.
  EXPECT_EQ(ms_chk_job_options(nullptr, 1), 2995);
  EXPECT_EQ(lines(), Lines{"GEN1984E [<NULL>]"});
  // The same text passes with type 48 below, so the type causes this refusal, and the message
  // shows the type instead of the text.
  EXPECT_EQ(ms_chk_job_options("TWIN Y", 250), 3310);
  EXPECT_EQ(lines(), Lines{"GEN2079E [250]"});
  EXPECT_EQ(ms_chk_job_options("TWIN Y", 48), 0);
  EXPECT_EQ(ms_chk_job_options("TWIN 7", 48), 2995);
  EXPECT_EQ(lines(), Lines{"GEN1984E [TWIN 7]"});
}

}  // namespace TALVANE_UNITY_ID
