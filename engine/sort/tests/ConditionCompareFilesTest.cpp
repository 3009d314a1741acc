// Comparisons of /CONDITION statements run end to end through the command program: byte order,
// containment (CT, NC), regular-expression matches (MT, NM) and numbers, each checked against
// what awk or grep and GNU sort (LC_ALL=C sort -s) select and order from the same lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

// Lines of a 6-letter name drawn from a few letters (so that patterns hit often), a blank and a
// 5-digit number.
std::string makeNamedNumbers(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  for (int r = 0; r < count; ++r) {
    for (int i = 0; i < 6; ++i) s += static_cast<char>('A' + rng() % 5);
    char number[8];
    std::snprintf(number, sizeof number, " %05u\n", static_cast<unsigned>(rng() % 100000));
    s += number;
  }
  return s;
}

class ConditionCompareFiles : public TalvaneDirectoryTest {
 protected:
  void SetUp() override {
    TalvaneDirectoryTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    writeFile(dir_ + "/in.txt", makeNamedNumbers(20000, 23));
  }
  std::string expected(const std::string& pipeline) {
    EXPECT_EQ(shell("cd '" + dir_ + "' && " + pipeline + " > expected.out"), 0) << pipeline;
    return readFile(dir_ + "/expected.out");
  }
};

TEST_F(ConditionCompareFiles, SelectionsMatchAwkAndGrep) {
  struct Case {
    const char* what;
    const char* condition;
    const char* filter;
  };
  const Case cases[] = {
      {"bytes, constant as long as the field", "name GT \"CCAAAA\"",
       "awk 'substr($0,1,6) > \"CCAAAA\"'"},
      {"bytes, a longer constant is cut to the field", "name LE \"BBBBBBZZZ\"",
       "awk 'substr($0,1,6) <= \"BBBBBB\"'"},
      {"contains", "name CT \"ABE\"", "grep '^[A-E]*ABE'"},
      {"does not contain", "name NC \"DD\"", "awk 'index(substr($0,1,6), \"DD\") == 0'"},
      {"contains, the empty text", "name CT \"\"", "cat"},
      {"matches", "name MT /^A.*E$/", "grep '^A[A-E]*E '"},
      {"does not match", "name NM /C{2}/", "awk 'substr($0,1,6) !~ /CC/'"},
      {"matches anywhere in the value", "name MT /B[CD]A/", "awk 'substr($0,1,6) ~ /B[CD]A/'"},
      {"a number against a constant", "number GT 49999", "awk 'substr($0,8,5) + 0 > 49999'"},
      {"a number equal to a constant", "number EQ 123", "awk 'substr($0,8,5) + 0 == 123'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell("cd '" + dir_ + "' && rm -f t.out.txt");
    std::string log;
    ASSERT_EQ(run(std::string("/INFILE in.txt STREAM LF\n/FIELDS name 1 CHARACTER 6, "
                              "number 8 AN 5\n/CONDITION pick ") +
                      c.condition + "\n/KEYS name\n/INCLUDE pick\n/OUTFILE t.out.txt STREAM LF\n",
                  &log),
              0)
        << log;
    const std::string want =
        expected(std::string(c.filter) + " in.txt | LC_ALL=C sort -s -k1.1,1.6");
    EXPECT_FALSE(want.empty());
    EXPECT_TRUE(readFile(dir_ + "/t.out.txt") == want) << "output differs";
  }
}

// Two 8-byte integers per record that differ only in their low bits: as doubles they would be
// equal. The records that pass are compared with the same comparison on the numbers themselves.
TEST_F(ConditionCompareFiles, LongIntegerFieldsCompareExactly) {
  struct Pair {
    int64_t a;
    int64_t b;
  };
  const int64_t big = int64_t{1} << 60;
  std::vector<Pair> pairs;
  for (int64_t i = 0; i < 200; ++i) {
    pairs.push_back({big + i, big + (i * 7) % 5});
    pairs.push_back({-big - i, -big - (i % 3)});
    pairs.push_back({(int64_t{1} << 62) + 1, (int64_t{1} << 62) + i % 2});
  }
  std::string bytes;
  for (const Pair& p : pairs) bytes.append(reinterpret_cast<const char*>(&p), sizeof p);
  writeFile(dir_ + "/in.bin", bytes);
  struct Case {
    const char* condition;
    std::function<bool(int64_t, int64_t)> holds;
  } cases[] = {
      {"a EQ b", [](int64_t a, int64_t b) { return a == b; }},
      {"a NE b", [](int64_t a, int64_t b) { return a != b; }},
      {"a GT b", [](int64_t a, int64_t b) { return a > b; }},
      {"a LE b", [](int64_t a, int64_t b) { return a <= b; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    shell("cd '" + dir_ + "' && rm -f out.bin");
    std::string log;
    ASSERT_EQ(run(std::string("/INFILE in.bin 16 FIXED\n/FIELDS a 1 INTEGER 8, b 9 INTEGER 8\n"
                              "/CONDITION pick ") +
                      c.condition + "\n/KEYS a\n/INCLUDE pick\n/OUTFILE out.bin 16 FIXED\n",
                  &log),
              0)
        << log;
    std::vector<Pair> want;
    for (const Pair& p : pairs)
      if (c.holds(p.a, p.b)) want.push_back(p);
    std::stable_sort(want.begin(), want.end(),
                     [](const Pair& x, const Pair& y) { return x.a < y.a; });
    ASSERT_FALSE(want.empty());
    const std::string got = readFile(dir_ + "/out.bin");
    ASSERT_EQ(got.size(), want.size() * sizeof(Pair));
    EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size()), 0);
  }
}

// Short integer fields against integer constants, including constants their form cannot hold
// (300 or -1 against a one-byte unsigned field), which still compare by value.
TEST_F(ConditionCompareFiles, ShortIntegerFieldsAgainstConstants) {
#pragma pack(push, 1)
  struct Record {
    int16_t s;
    uint8_t u;
    uint8_t n;  // the record's number, which keeps the expected order unambiguous
  };
#pragma pack(pop)
  std::vector<Record> records;
  for (int i = 0; i < 250; ++i)
    records.push_back({static_cast<int16_t>((i * 263) % 65536 - 32768),
                       static_cast<uint8_t>((i * 37) % 256), static_cast<uint8_t>(i)});
  std::string bytes(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(Record));
  writeFile(dir_ + "/in.bin", bytes);
  struct Case {
    const char* condition;
    std::function<bool(const Record&)> holds;
  } cases[] = {
      {"s GT -100", [](const Record& r) { return r.s > -100; }},
      {"s LE 7", [](const Record& r) { return r.s <= 7; }},
      {"u EQ 37", [](const Record& r) { return r.u == 37; }},
      {"u GE 200", [](const Record& r) { return r.u >= 200; }},
      {"u LT 300", [](const Record&) { return true; }},
      {"u GT -1", [](const Record&) { return true; }},
      {"5 LT u", [](const Record& r) { return 5 < r.u; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    shell("cd '" + dir_ + "' && rm -f out.bin");
    std::string log;
    ASSERT_EQ(run(std::string("/INFILE in.bin 4 FIXED\n/FIELDS s 1 INTEGER 2, u 3 UINTEGER 1, "
                              "n 4 UINTEGER 1\n/CONDITION pick ") +
                      c.condition + "\n/KEYS n\n/INCLUDE pick\n/OUTFILE out.bin 4 FIXED\n",
                  &log),
              0)
        << log;
    std::string want;
    for (const Record& r : records)
      if (c.holds(r)) want.append(reinterpret_cast<const char*>(&r), sizeof r);
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(readFile(dir_ + "/out.bin") == want) << "output differs";
  }
}

}  // namespace
