// Sorts by edited-numeric keys run end to end through the command program under a locale's
// decimal and grouping characters, compared with GNU sort -n in the same locale: the engine
// must order the text lines exactly as GNU sort's stable numeric sort does.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// The integer digits grouped by threes with the separator (none when it is 0).
std::string grouped(unsigned long long value, char separator) {
  std::string digits = std::to_string(value);
  if (separator == 0) return digits;
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

// Lines of 20 bytes: an edited number (at most 12 characters) right-justified in 12 positions, a blank, the line's
// number as 6 digits, a newline. Values repeat (small pools), negative zero and a decimal
// character without fraction digits occur, so equal keys and their input order show.
std::string makeLines(int count, unsigned seed, char decimal, char separator) {
  std::mt19937 rng(seed);
  const unsigned long long magnitudes[] = {0, 1, 9, 12, 999, 1000, 1234, 99999, 100000, 250000};
  std::string text;
  for (int i = 0; i < count; ++i) {
    const bool negative = rng() % 3 == 0;
    const unsigned long long whole =
        rng() % 2 == 0 ? magnitudes[rng() % 10] : static_cast<unsigned long long>(rng() % 100000);
    std::string value = (negative ? "-" : "") + grouped(whole, separator);
    switch (rng() % 5) {
      case 0: break;
      case 1: value += decimal; break;
      case 2: value += decimal + std::to_string(rng() % 10); break;
      case 3: value += decimal + std::string("00"); break;
      default: {
        char fraction[4];
        std::snprintf(fraction, sizeof fraction, "%03u", static_cast<unsigned>(rng() % 1000));
        value += decimal + std::string(fraction);
      }
    }
    char line[32];
    std::snprintf(line, sizeof line, "%12s %06d\n", value.c_str(), i);
    text += line;
  }
  return text;
}

class EditedNumericKeySort : public TalvaneDirectoryTest {
 protected:
  static bool localeInstalled(const char* name) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool found = std::setlocale(LC_ALL, name) != nullptr;
    std::setlocale(LC_ALL, saved.c_str());
    return found;
  }
  // Sorts in.txt with the engine's key and with GNU sort's, both under the locale.
  void expectGnuOrder(const std::string& locale, const std::string& keys, const std::string& gnu) {
    SCOPED_TRACE(locale + " " + keys);
    std::ofstream(dir_ + "/job.task") << "/INFILE in.txt 20\n" << keys << "\n/OUTFILE out.txt 20\n";
    shell("rm -f '" + dir_ + "/out.txt'");
    const std::string env = "LC_ALL=" + locale + " ";
    ASSERT_EQ(shell("cd '" + dir_ + "' && " + env + "'" + program_ + "' < job.task > job.log 2>&1"),
              0)
        << readFile(dir_ + "/job.log");
    ASSERT_EQ(shell("cd '" + dir_ + "' && " + env + "sort -s " + gnu + " in.txt > gnu.txt"), 0);
    const std::string expected = readFile(dir_ + "/gnu.txt");
    const std::string actual = readFile(dir_ + "/out.txt");
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected) << "first lines:\n" << actual.substr(0, 200);
  }
};

TEST_F(EditedNumericKeySort, GroupedNumbersWithADecimalCommaOrderAsGnuSortOrdersThem) {
  if (!localeInstalled("de_DE.utf8")) GTEST_SKIP() << "no de_DE.utf8 locale";
  std::ofstream(dir_ + "/in.txt") << makeLines(4000, 5, ',', '.');
  expectGnuOrder("de_DE.utf8", "/KEYS 1 EN 12", "-k1,1n");
  expectGnuOrder("de_DE.utf8", "/KEYS 1 EN 12 DESCENDING", "-k1,1nr");
  // Equal values go on to the second key (the line number's last three digits; GNU sort's field 2
  // starts with the blank).
  expectGnuOrder("de_DE.utf8", "/KEYS 1 EN 12 DESCENDING, 17 CHARACTER 3", "-k1,1nr -k2.5,2.7");
}

TEST_F(EditedNumericKeySort, NumbersWithADecimalPointOrderAsGnuSortOrdersThemInTheCLocale) {
  std::ofstream(dir_ + "/in.txt") << makeLines(4000, 9, '.', 0);
  expectGnuOrder("C", "/KEYS 1 EN 12", "-k1,1n");
  expectGnuOrder("C", "/KEYS 1 EN 12 DESCENDING", "-k1,1nr");
}

TEST_F(EditedNumericKeySort, SignsZerosAndGroupingCompareByValue) {
  if (!localeInstalled("de_DE.utf8")) GTEST_SKIP() << "no de_DE.utf8 locale";
  // Each line's value, in input order; the expected order is by value, ties in input order.
  std::ofstream(dir_ + "/in.txt") << "   1.234,5 a\n"
                                     "    999,99 b\n"
                                     "     -0,50 c\n"
                                     "       0,4 d\n"
                                     "     -0,00 e\n"
                                     "         0 f\n"
                                     "  -1.000,1 g\n"
                                     "       12, h\n";
  std::ofstream(dir_ + "/job.task") << "/INFILE in.txt 12\n/KEYS 1 EN 10\n/OUTFILE out.txt 12\n";
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=de_DE.utf8 '" + program_ +
                  "' < job.task > job.log 2>&1"),
            0)
      << readFile(dir_ + "/job.log");
  std::string order;
  std::istringstream lines(readFile(dir_ + "/out.txt"));
  for (std::string line; std::getline(lines, line);) order += line.back();
  EXPECT_EQ(order, "gcefdhba");
}

TEST_F(EditedNumericKeySort, CommaGroupingAndDecimalPointOfEnUsCompareByValue) {
  if (!localeInstalled("en_US.utf8")) GTEST_SKIP() << "no en_US.utf8 locale";
  // "1,234.5" > "999.99", "-0.50" < "0.4", "-0.00" = " 0" (ties keep input order).
  std::ofstream(dir_ + "/in.txt") << "    999.99 a\n"
                                     "   1,234.5 b\n"
                                     "       0.4 c\n"
                                     "     -0.50 d\n"
                                     "         0 e\n"
                                     "     -0.00 f\n"
                                     "  -1,000.1 g\n";
  std::ofstream(dir_ + "/job.task") << "/INFILE in.txt 12\n/KEYS 1 EN 10\n/OUTFILE out.txt 12\n";
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=en_US.utf8 '" + program_ +
                  "' < job.task > job.log 2>&1"),
            0)
      << readFile(dir_ + "/job.log");
  std::string order;
  std::istringstream lines(readFile(dir_ + "/out.txt"));
  for (std::string line; std::getline(lines, line);) order += line.back();
  EXPECT_EQ(order, "gdefcab");

  std::ofstream(dir_ + "/in.txt") << makeLines(4000, 13, '.', ',');
  expectGnuOrder("en_US.utf8", "/KEYS 1 EN 12", "-k1,1n");
  expectGnuOrder("en_US.utf8", "/KEYS 1 EN 12 DESCENDING", "-k1,1nr");
}

}  // namespace TALVANE_UNITY_ID
