// Conditions over layout fields in UTF-16 and UTF-32 of either byte order compared with text
// constants and with each other, run end to end through the command program on files that iconv
// makes from one UTF-8 original; python3 computes the expected records from that original.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/definitions/tests/UnicodeText.h"
#include "engine/definitions/tests/TargetTable.h"

namespace {

// The conditions, each with the same predicate over the UTF-8 original in Python: a and b are
// texts of 4 characters; a constant is padded with blanks to the field's 4 characters, or cut
// there, before it is compared by code point; a search looks for the constant as it is.
struct ConditionCase {
  const char* condition;
  const char* predicate;
};

const ConditionCase kCases[] = {
    {"r.a GT \"ab\"", "a > fit('ab')"},
    {"r.a EQ \"ab\"", "a == fit('ab')"},
    {"\"Ab\" LT r.a", "fit('Ab') < a"},
    {"r.a EQ \"abAbxx\"", "a == fit('abAbxx')"},
    {"r.a NE r.b", "a != b"},
    {"r.a LT r.b", "a < b"},
    {"r.a CT \"b\"", "'b' in a"},
    {"r.a NC \"Ab\"", "'Ab' not in a"},
};

// Prints, for each predicate in order, one line with the numbers of the records it holds for.
const char kOracle[] = R"(
import sys
predicates = sys.argv[2:]
def fit(t):
    return t[:4].ljust(4)
rows = []
with open(sys.argv[1], encoding='utf-8') as f:
    for line in f:
        rows.append((line[0:4], line[4:8], line[8:14]))
for p in predicates:
    print(' '.join(n for a, b, n in rows if eval(p)))
)";

// The numbers of the records of each file named, in the encoding named first, on one line a
// file.
const char kNumbers[] = R"(
import sys
for name in sys.argv[2:]:
    with open(name, encoding=sys.argv[1]) as f:
        print(' '.join(line[8:14] for line in f))
)";

class UnicodeReencodedConditions : public TargetTableTest {
 protected:
  // A UTF-8 original of `count` lines: a and b of 4 characters (some a of a constant's text, some
  // b equal to a), a 6-digit number and a line feed.
  void writeOriginal(int count) {
    const std::u32string alphabet = U"abAB x\u00e9\u00fc\u03a9\u4e2d\uff21";
    std::mt19937 rng(14);
    auto text = [&]() {
      std::u32string t;
      const int used = 1 + static_cast<int>(rng() % 4);
      for (int i = 0; i < used; ++i) t += alphabet[rng() % alphabet.size()];
      while (t.size() < 4) t += U' ';
      return t;
    };
    const std::u32string usual[] = {U"ab  ", U"abAb", U"b   ", U"Ab  ", U"Abx "};
    std::string data;
    for (int i = 0; i < count; ++i) {
      std::u32string a = rng() % 4 == 0 ? usual[rng() % 5] : text();
      std::u32string b = rng() % 4 == 0 ? a : text();
      char number[16];
      std::snprintf(number, sizeof number, "%06d\n", i);
      data += utf8Of(a) + utf8Of(b) + number;
    }
    writeFile(dir_ + "/original.txt", data);
  }

  std::vector<std::string> expected() {
    writeFile(dir_ + "/oracle.py", kOracle);
    writeFile(dir_ + "/numbers.py", kNumbers);
    std::string command = "cd '" + dir_ + "' && python3 oracle.py original.txt";
    for (const ConditionCase& c : kCases) command += std::string(" \"") + c.predicate + "\"";
    EXPECT_EQ(shell(command + " > expected.txt"), 0);
    std::vector<std::string> lines;
    std::istringstream in(readFile(dir_ + "/expected.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The numbers of the records that each condition includes, one run for all, read back
  // through python3's codec of the encoding.
  std::vector<std::string> included(const std::string& encoding, int unit) {
    const std::string length = std::to_string(15 * unit);
    auto field = [&](const char* name, int characters) {
      return std::string(name) + " CHARACTER " + std::to_string(characters * unit) +
             " ENCODING " + encoding;
    };
    std::vector<std::string> conditions;
    for (const ConditionCase& c : kCases) conditions.push_back(c.condition);
    const std::string task = "/RECORDLAYOUT r { " + field("a", 4) + ", " + field("b", 4) + ", " +
                             field("n", 6) + ", " + field("e", 1) + " }\n/INFILE in.dat FIXED " +
                             length + "\n" + conditionsOf(conditions) + "/KEYS r.n\n";
    std::vector<std::string> outputs;
    std::string log;
    EXPECT_EQ(runTargets(task, includesOf(conditions.size()), "FIXED " + length, &outputs, &log),
              0)
        << task << log;
    std::string command = "cd '" + dir_ + "' && python3 numbers.py " + encoding;
    for (size_t i = 0; i < conditions.size(); ++i) command += " " + caseFile(i);
    std::vector<std::string> got(conditions.size(), kMissing);
    if (shell(command + " > got.txt") != 0) return got;
    std::istringstream in(readFile(dir_ + "/got.txt"));
    std::string line;
    for (size_t i = 0; i < got.size() && std::getline(in, line); ++i) got[i] = line;
    return got;
  }
};

TEST_F(UnicodeReencodedConditions, ConstantsAndFieldsCompareByCodePointInEveryByteOrder) {
  if (shell("command -v iconv >/dev/null && command -v python3 >/dev/null") != 0)
    GTEST_SKIP() << "iconv or python3 is missing";
  writeOriginal(400);
  const std::vector<std::string> want = expected();
  ASSERT_EQ(want.size(), std::size(kCases));
  const struct {
    const char* encoding;
    int unit;
  } encodings[] = {{"UTF-16LE", 2}, {"UTF-16BE", 2}, {"UTF-32LE", 4}, {"UTF-32BE", 4}};
  for (const auto& e : encodings) {
    ASSERT_EQ(shell("cd '" + dir_ + "' && iconv -f UTF-8 -t " + e.encoding +
                    " original.txt > in.dat"),
              0);
    const std::vector<std::string> got = included(e.encoding, e.unit);
    for (size_t i = 0; i < std::size(kCases); ++i) {
      SCOPED_TRACE(std::string(e.encoding) + ": " + kCases[i].condition);
      ASSERT_FALSE(want[i].empty());
      EXPECT_EQ(got[i], want[i]);
    }
  }
}

}  // namespace
