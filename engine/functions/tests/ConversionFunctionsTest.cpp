// ToChar, ToNumber and ToText run end to end through the command program: derived fields over
// packed, binary, date/time and text fields laid out by a target's /REFORMAT (hand-made
// expected bytes), functions of constants, the checks that reject an argument before the run,
// a record whose text is no number, and numbers in exponent form against awk's printf.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

// The record numbers below are written with a period: their runs take the C locale's numbers.
const char* const kCNumbers = "LC_ALL=C";

class ConversionFunctions : public TalvaneDirectoryTest {
 protected:
  // Three 32-byte records: a key, a 5-digit packed number, a 4-byte binary integer (this
  // machine's order), a date/time text with blanks around it and 9 spare bytes.
  void writeFixedRecords() {
    struct Row {
      const char* key;
      const char* packed;  // 3 bytes
      int32_t integer;
      const char* date;    // 13 bytes
    };
    const Row rows[] = {
        {"bbb", "\x12\x34\x5C", -42, "  2026-01-05 "},
        {"aaa", "\x00\x50\x0D", 0, "\t2025-12-31  "},
        {"ccc", "\x00\x00\x0C", 7000000, "1999-02-03   "},
    };
    std::string bytes;
    for (const Row& row : rows) {
      std::string record(32, ' ');
      std::memcpy(&record[0], row.key, 3);
      std::memcpy(&record[3], row.packed, 3);
      std::memcpy(&record[6], &row.integer, 4);
      std::memcpy(&record[10], row.date, 13);
      bytes += record;
    }
    writeFile(dir_ + "/in.dat", bytes);
  }

  // Runs the derived field v over the fixed records, each output line "key|v|".
  int runValue(const std::string& derived, std::string* log) {
    unlink((dir_ + "/out").c_str());
    return run("/INFILE in.dat 32 FIXED\n"
               "/FIELDS a 1 CHARACTER 3, p 4 PD 3, i 7 INTEGER 4, "
               "d 11 DATETIME (YEAR-MM0-DD0) 13\n"
               "/DERIVEDFIELD bar '|' 1 CHARACTER\n" +
                   derived +
                   "\n/KEYS a\n/OUTFILE out STREAM LF\n/REFORMAT a, bar, v, bar\n",
               log);
  }
};

TEST_F(ConversionFunctions, NumbersAndDatesBecomeCharacterValues) {
  writeFixedRecords();
  struct Case {
    const char* derived;
    const char* expected;
  };
  const Case cases[] = {
      // The edited-numeric length of the field: sign and five digits, sign and ten digits.
      {"/DERIVEDFIELD v FUNCTIONCALL ToChar(p) 8 CHARACTER",
       "aaa|  -500  |\nbbb| 12345  |\nccc|     0  |\n"},
      {"/DERIVEDFIELD v FUNCTIONCALL ToChar(i) 12 CHARACTER",
       "aaa|          0 |\nbbb|        -42 |\nccc|    7000000 |\n"},
      // A date/time text as it stands, blanks and tab included.
      {"/DERIVEDFIELD v FUNCTIONCALL ToChar(d) 13 CHARACTER",
       "aaa|\t2025-12-31  |\nbbb|  2026-01-05 |\nccc|1999-02-03   |\n"},
      // The shortest text: no leading blanks or zeros, "-" kept, zero as "0".
      {"/DERIVEDFIELD v FUNCTIONCALL ToText(p) 8 CHARACTER",
       "aaa|-500    |\nbbb|12345   |\nccc|0       |\n"},
      {"/DERIVEDFIELD v FUNCTIONCALL totext(i) 12 CHARACTER",
       "aaa|0           |\nbbb|-42         |\nccc|7000000     |\n"},
      // Functions of constants are computed once at set-up.
      {"/DERIVEDFIELD v FUNCTIONCALL ToChar(42) 4 CHARACTER", "aaa|  42|\nbbb|  42|\nccc|  42|\n"},
      {"/DERIVEDFIELD v FUNCTIONCALL ToText(42) 4 CHARACTER", "aaa|42  |\nbbb|42  |\nccc|42  |\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.derived);
    std::string log;
    EXPECT_EQ(runValue(c.derived, &log), 0) << log;
    EXPECT_EQ(readFile(dir_ + "/out"), c.expected);
  }
}

TEST_F(ConversionFunctions, ArgumentsOfTheWrongKindAreRejectedBeforeTheRun) {
  writeFixedRecords();
  struct Case {
    const char* derived;
    const char* message;
  };
  const Case cases[] = {
      {"/DERIVEDFIELD v FUNCTIONCALL ToChar(a) 3 CHARACTER",
       "(FUNEXPDT) the function ToChar expects argument 1 to be number or date/time"},
      {"/DERIVEDFIELD v FUNCTIONCALL ToText(a) 3 CHARACTER",
       "(FUNEXPDT) the function ToText expects argument 1 to be number, date/time or large "
       "object"},
      {"/DERIVEDFIELD v FUNCTIONCALL ToNumber(p) 8 EN",
       "(FUNEXPDT) the function ToNumber expects argument 1 to be text"},
      // A constant must be a plain number: the exponent form is converted only in records.
      {"/DERIVEDFIELD v FUNCTIONCALL ToNumber(\"1.5E3\") 8 EN",
       "(INVNMCON) unable to interpret (\"1.5E3\") as number in argument 1 of function ToNumber"},
      {"/DERIVEDFIELD v FUNCTIONCALL ToChar(p, i) 8 CHARACTER", "(NUMFUNCARGSINCORRECT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.derived);
    std::string log;
    EXPECT_EQ(runValue(c.derived, &log), 2) << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(log.find("(PROCSTART)"), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/out"));
  }
}

// Edited numerics lose leading zeros, trailing fraction zeros and a dangling decimal point;
// zero in any form is "0".
TEST_F(ConversionFunctions, EditedNumericsBecomeTheirShortestText) {
  writeFile(dir_ + "/in.txt", "a-001.500\nb   0.000\nc  12.000\nd    -0.5\n");
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, n 2 EN 8\n"
                "/DERIVEDFIELD bar '|' 1 CHARACTER\n"
                "/DERIVEDFIELD v FUNCTIONCALL ToText(n) 8 CHARACTER\n"
                "/KEYS k\n/OUTFILE out STREAM LF\n/REFORMAT k, bar, v, bar\n",
                &log, kCNumbers),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out"), "a|-1.5    |\nb|0       |\nc|12      |\nd|-0.5    |\n");
}

TEST_F(ConversionFunctions, TextsBecomeEditedNumerics) {
  // A plain number keeps its bytes; another text is read as a double and written with 15
  // significant digits.
  writeFile(dir_ + "/in.txt", "bbb-7.250\naaa1.5E03\nddd   -12\nccc000042\neee2.5e-1\n");
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 3, t 4 CHARACTER 6\n"
                "/DERIVEDFIELD bar '|' 1 CHARACTER\n"
                "/DERIVEDFIELD v FUNCTIONCALL ToNumber(t) 10 EN\n"
                "/KEYS a\n/OUTFILE out STREAM LF\n/REFORMAT a, bar, v, bar\n",
                &log, kCNumbers),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out"),
            "aaa|      1500|\nbbb|    -7.250|\nccc|        42|\nddd|       -12|\neee|      0.25|\n");
}

TEST_F(ConversionFunctions, ATextThatIsNoNumberFailsItsRecordWithTheRecordShown) {
  writeFile(dir_ + "/in.txt", "aaa000012\nbbb12abc \n");
  std::string log;
  EXPECT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 3, t 4 CHARACTER 6\n"
                "/DERIVEDFIELD v FUNCTIONCALL ToNumber(t) 10 EN\n"
                "/KEYS a\n/OUTFILE out STREAM LF\n/REFORMAT a, v\n",
                &log),
            2)
      << log;
  EXPECT_NE(log.find("(INVNMCON) unable to interpret (\"313261626320\") as number in argument 1 "
                     "of function ToNumber"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("bbb12abc"), std::string::npos) << log;
}

TEST_F(ConversionFunctions, NumbersInExponentFormMatchAwksFifteenDigits) {
  std::mt19937 rng(15);
  std::string lines;
  for (int r = 0; r < 300; ++r) {
    // sd.dddddEskk with exponents from -4 to 9, which %.15g writes without an exponent.
    std::ostringstream text;
    text << (rng() % 2 ? '-' : '+') << 1 + rng() % 9 << '.';
    for (int i = 0; i < 5; ++i) text << rng() % 10;
    const int exponent = static_cast<int>(rng() % 14) - 4;
    text << 'E' << (exponent < 0 ? '-' : '+') << (exponent < 0 ? -exponent : exponent) / 10
         << (exponent < 0 ? -exponent : exponent) % 10;
    const std::string t = text.str();
    char key[8];
    std::snprintf(key, sizeof key, "%05d", r);
    lines += std::string(key) + t + "\n";
  }
  writeFile(dir_ + "/in.txt", lines);
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 5, t 6 CHARACTER 12\n"
                "/DERIVEDFIELD v FUNCTIONCALL ToNumber(t) 24 EN\n"
                "/KEYS k\n/OUTFILE out STREAM LF\n/REFORMAT v\n",
                &log, kCNumbers),
            0)
      << log;
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C awk '{printf \"%.15g\\n\", substr($0, 6) + 0}' "
                  "in.txt > expected && sed 's/^ *//' out > got"),
            0);
  EXPECT_EQ(readFile(dir_ + "/got"), readFile(dir_ + "/expected"));
}

}  // namespace
