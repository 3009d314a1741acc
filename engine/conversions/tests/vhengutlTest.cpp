// Small routines of the conversion modules.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/conversions/vhengutl.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhscan.h"
#include "engine/sort/vhigen.h"
#include "engine/conversions/vhnumchr.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/language/vhread.h"

namespace {

// Checks small routines that work in place or hand back text with a length: guarded double
// arithmetic, pieces of scientific notation, the process id suffix, writing task text to a file,
// restarting the scan at a token, and narrowing numeric text. The arithmetic routines return a
// code and change their target only on success. The restart test builds linked lines by hand and
// catches the restart in an error frame. The narrowing tests use their own fixture, which supplies
// the character table.
class EngineUtilityTest : public DefinitionsTest {};

TEST_F(EngineUtilityTest, DoubleDivisionByZeroKeepsTheTarget) {
  double target = 6;
  const double zero = 0;
  const double two = 2;
  ConversionStatus quiet{0, -1, -1};
  // The target is both the dividend and the result. A zero divisor returns 74 and leaves 6 in
  // place, while dividing by two returns 42 and stores 3.
  EXPECT_EQ(vh_double_divide(&target, &zero, 8, &quiet), 74);
  EXPECT_EQ(target, 6);
  EXPECT_EQ(vh_double_divide(&target, &two, 8, &quiet), 42);
  EXPECT_EQ(target, 3);
  const double huge = 1e308;
  double big = 1e308;
  // The product of 1e308 with itself exceeds the range of a double, so it counts as a failure and
  // no infinity is stored.
  EXPECT_EQ(vh_double_multiply(&big, &huge, 8, &quiet), 74);
  EXPECT_EQ(big, 1e308);
  EXPECT_EQ(vh_percent(1, 3), 33);
}

TEST_F(EngineUtilityTest, ScientificTextPieces) {
  EXPECT_TRUE(vh_sci_zero_exponent("00", 2));
  EXPECT_FALSE(vh_sci_zero_exponent("012", 3));
  EXPECT_FALSE(vh_sci_zero_exponent("10", 2));
  // The last marker wins: in "1.5e3E" the answer is 5, not 3. Both cases of the letter count.
  EXPECT_EQ(vh_sci_find_marker("1.5e3E", 6), 5);
  EXPECT_EQ(vh_sci_find_marker("1.5e3", 5), 3);
  EXPECT_EQ(vh_sci_find_marker("15", 2), -1);
  char out[32];
  EXPECT_EQ(std::string(out, static_cast<size_t>(vh_sci_join("1.5", 3, "E", 1, "+03", 3, out))),
            "1.5E+03");
  // A zero exponent adds nothing, so the marker and the exponent are both left out.
  EXPECT_EQ(std::string(out, static_cast<size_t>(vh_sci_join("1.5", 3, "E", 1, "+00", 3, out))),
            "1.5");
  char* text = nullptr;
  int32_t length = 0;
  vh_double_to_e_text(&text, &length, 2.5);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "2.500000000000000E+00");
}

TEST_F(EngineUtilityTest, ProcessIdSuffixIsHexadecimal) {
  char buffer[8];
  // All eight bytes are digits, which leaves no room for a terminating null; the check below
  // passes the length for that reason.
  vh_pid_suffix(buffer, 8);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%08X", static_cast<unsigned>(getpid()));
  EXPECT_EQ(std::string(buffer, 8), expected);
}

TEST_F(EngineUtilityTest, TaskTextGoesToAPrivateFileUnderTmpdir) {
  char line1[] = "/INFILE=a";
  char line2[] = "/END";
  // Built before the first line, which points to it. The recorded lengths are one more than the
  // visible text: 5 for "/END", 10 for "/INFILE=a".
  TaskTextLine second{line2, 5, 5, 1, 0, 2, nullptr, nullptr, nullptr};
  TaskTextLine first{line1, 10, 10, 1, 0, 1, nullptr, &second, nullptr};
  TaskTextReader reader{&first, &first, 1, nullptr, 0};
  char directory[] = "/tmp/taskdirXXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const char* saved = std::getenv("TMPDIR");
  // Copied at once, because the pointer from getenv may become invalid when the variable is set
  // again.
  const std::string old = saved != nullptr ? saved : "";
  setenv("TMPDIR", directory, 1);
  char created[256] = {};
  // Without a given name the routine chooses one and returns it in the buffer.
  EXPECT_EQ(vh_write_task_text(nullptr, &reader, created, sizeof created), 1);
  char other[256] = {};
  // A second call with the same reader has to choose another name, and the first file is still
  // there.
  EXPECT_EQ(vh_write_task_text(nullptr, &reader, other, sizeof other), 1);
  if (saved != nullptr) setenv("TMPDIR", old.c_str(), 1);
  else unsetenv("TMPDIR");
  // Searching backwards from position 0 can match only at the start, so this tests for the
  // directory as a prefix.
  EXPECT_EQ(std::string(created).rfind(std::string(directory) + "/", 0), 0u) << created;
  EXPECT_NE(std::string(created), std::string(other));
  std::ifstream in(created);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "/INFILE=a\n/END\n");
  std::remove(created);
  std::remove(other);
  // Removes only an empty directory, so both files have to go first.
  rmdir(directory);
  // With a name given, that path is used; it cannot be opened here and the result is 0.
  EXPECT_EQ(vh_write_task_text("/nonexistent-dir/x", &reader, nullptr, 0), 0);
}

TEST_F(EngineUtilityTest, ReparseRestartsAtTheTokenAndKeepsTheLinesAfterIt) {
  TaskTextReader reader{};
  char line1[] = "/INFILE=a";
  char line2[] = "junk /SORT x";
  char line3[] = "/END";
  TaskTextLine third{line3, 5, 5, 1, 0, 3, nullptr, nullptr, nullptr};
  TaskTextLine second{line2, 13, 13, 1, 0, 2, nullptr, &third, nullptr};
  TaskTextLine first{line1, 10, 10, 1, 0, 1, nullptr, &second, nullptr};
  second.previous = &first;
  third.previous = &second;
  reader.first = &first;
  reader.current = &second;
  reader.column = 8;
  // Columns count from 1. In "junk /SORT x" the token starts at column 6, and an end at column 10
  // gives "/SORT".
  struct Case {
    TaskTextLine* endLine;
    int32_t endColumn;
    const char* expected;
  } cases[] = {
      {nullptr, 0, "/SORT x"},   // no recorded end: to the end of the line's text
      {&second, 10, "/SORT"},    // the recorded end on the token's line
      {&third, 2, "/SORT x"},    // a recorded end on a later line: the whole rest of this one
  };
  for (const Case& c : cases) {
    // A restart changes links and lengths, so they are restored for each case. The reader's place
    // is not, so the restart point has to come from the token.
    second.next = &third;
    third.previous = &second;
    first.length = 10;
    second.length = 13;
    TokenLocation token{&second, 6, c.endLine, c.endColumn};
    int reparse = 0;
    std::string text;
    TaskTextLine* after = nullptr;
    call([&](StateRecord*) {
      ErrorFrame frame{};
      // vhscan_reparse leaves by raising message 61 instead of returning. The filter jumps for
      // that number alone and declines the rest, so other errors are not mistaken for a restart.
      vherrframe_guard(
          frame,
          [](ErrorFrame*, int*) {
            MessageRecord* pending = vhmsg_first_pending();
            return pending != nullptr && pending->number == 61 ? kFrameJump : kFrameDecline;
          },
          nullptr, [&] { vhscan_reparse(&reader, &token); },
          [&] {
            // Set only after the jump, so an ordinary return from vhscan_reparse fails the test.
            reparse = 1;
            // The message has served its purpose as a signal and must not stay pending for later
            // code.
            vhmsg_discard_pending();
            // The line made for the restart records the length of its text alone, without the
            // extra one the lines above carry.
            text.assign(reader.current->text, static_cast<size_t>(reader.current->length));
            after = reader.current->next;
          });
    });
    EXPECT_EQ(reparse, 1) << c.expected;
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(reader.column, 1);
    EXPECT_EQ(after, &third) << "the lines after the token stay";
    // The lines up to and including the token's are emptied by a zero length, so their text is not
    // read again.
    EXPECT_EQ(first.length, 0);
    EXPECT_EQ(second.length, 0);
  }
}

}  // namespace

namespace {

// Supplies a table with the ten digits, blank and tab as ignorable characters, a point as decimal
// character and a comma for grouping. trim() runs one text through vhtrimen and returns both the
// narrowed text and the mode, since the mode carries over to the next text.
class NumericTrimTest : public DefinitionsTest {
 protected:
  void SetUp() override {
    DefinitionsTest::SetUp();
    table_ = NumericCharTable{};
    for (int c = '0'; c <= '9'; ++c) table_.digitFlags[c] = 1;
    ignored_[static_cast<unsigned char>(' ')] = 1;
    ignored_[static_cast<unsigned char>('\t')] = 1;
    table_.charTable = ignored_;
    table_.decimalCharacter = '.';
    table_.groupingCharacter = ',';
  }
  // The narrowed text and the mode afterwards.
  std::pair<std::string, int32_t> trim(std::string text, int32_t mode) {
    NumericTrimState state{&table_, mode};
    // Points into the by-value copy, because narrowing rewrites the characters in place. The
    // result is copied out before that text goes away.
    char* cursor = text.data();
    auto length = static_cast<int32_t>(text.size());
    vhtrimen(&cursor, &length, &state);
    return {std::string(cursor, static_cast<size_t>(length)), state.mode};
  }
  NumericCharTable table_;
  unsigned char ignored_[256] = {};
};

TEST_F(NumericTrimTest, TextsNarrowToTheirIntegerDigits) {
  struct Case {
    const char* text;
    int32_t mode;
    const char* narrowed;
    int32_t modeAfter;
  };
  // Mode 3 settles on 1 when the text has grouping and on 2 when it has none. A text that
  // contradicts a settled mode stays whole and sets 0, which turns narrowing off. In "  -1,234.50"
  // the blanks, the comma and the fraction go and the sign stays, giving "-1234" and mode 1.
  const Case cases[] = {
      {"  -1,234.50", 3, "-1234", 1},
      {"\t+000123.9", 3, "123", 2},
      {"-000.75", 3, "", 2},        // zero: no sign
      {"-0012,345", 1, "-12345", 1},
      {"987", 2, "987", 2},
      {"1,234", 2, "1,234", 0},    // grouping where none may come: kept whole
      {"1234", 1, "1234", 0},
      {" -5", 0, " -5", 0},        // narrowing is off
  };
  for (const Case& c : cases) {
    const auto [narrowed, mode] = trim(c.text, c.mode);
    EXPECT_EQ(narrowed, c.narrowed) << c.text;
    EXPECT_EQ(mode, c.modeAfter) << c.text;
  }
}

TEST_F(NumericTrimTest, ASeparatorOfSeveralBytesIsTakenOutWhole) {
  // The first byte of the separator goes here and the remaining ones into separatorRest.
  table_.groupingCharacter = '\xC2';
  table_.separatorRest = "\xA0";  // a no-break space in UTF-8
  // The second C2 is not followed by A0, so it is no separator and ends the number; the 5 is lost.
  // The literals are split because a hexadecimal escape would otherwise swallow the digits after
  // it.
  EXPECT_EQ(trim("1\xC2\xA0" "234\xC2" "5", 3), std::make_pair(std::string("1234"), 1));
}

TEST_F(NumericTrimTest, AnUnknownModeStopsTheProcess) {
  // The modes used above run from 0 to 3, and 4 lies just outside. The call runs in a child
  // process, so the test itself goes on.
  EXPECT_DEATH(trim("1", 4), "1 in VHTRIMEN");
}

TEST_F(EngineUtilityTest, TheKeySetIsThatOfTheLastKeyGeneration) {
  // Has to be asked before vhigen runs, as the answer is null only while no keys have been
  // generated.
  EXPECT_EQ(vhigen_key_set(), nullptr);
  KeyPart part{};
  part.kind = kKeyBytes;
  KeyDescList keys{};
  keys.partCount = 1;
  keys.parts = &part;
  vhigen(&keys, 10, 0);
  // The same address comes back, not that of a copy, so the caller's key description has to live
  // as long as the key set is in use.
  EXPECT_EQ(vhigen_key_set(), &keys);
}

}  // namespace
