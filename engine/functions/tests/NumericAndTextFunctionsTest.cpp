// LengthOf, Mod, Pow, Abs, Sqrt, Rand, Substring, ToUpper, ToLower, CharacterLengthOf and
// Replace through the command program on generated CSV records against python3, their messages
// at analysis and per record, and the tables of the pieces they are built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/conversions/vhdigitstr.h"
#include "engine/functions/TVector.h"
#include "engine/functions/VHCharacterLengthOfFunctionNode.h"
#include "engine/functions/VHRandFunctionNode.h"
#include "engine/functions/VHReplaceFunctionNode.h"
#include "engine/functions/VHSubStringFunctionNode.h"
#include "engine/functions/tests/AccentedWords.h"
#include "engine/functions/tests/CaseTable.h"
#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Each test writes its input into dir_, runs the command program on it and judges the log and
// out.txt, either here or through a python3 script written beside them. Results of type double
// reach out.txt as 8 raw bytes, so tests either read them by fixed offsets or turn them into text
// with ToText first.
class NumericAndTextFunctions : public CaseTableTest {
 protected:
  // Records "a,b,c,w": integers, b never 0, decimals with 3 places, words of 1-12 letters
  // (a and b drawn from a small alphabet so that "ab" occurs often).
  void writeRecords(int count) {
    // The seed is fixed and the values come from plain remainders, so each run of the test sees
    // the same records. A std distribution could give other values with another standard library.
    std::mt19937 random(52);
    std::string text;
    for (int i = 0; i < count; ++i) {
      const long a = static_cast<long>(random() % 200001) - 100000;
      long b = static_cast<long>(random() % 2001) - 1000;
      // Mod(a, b) over these records must have a divisor in each of them, so a drawn 0 becomes 7.
      // Division by zero has its own test.
      if (b == 0) b = 7;
      const long c = static_cast<long>(random() % 2000001) - 1000000;
      std::string word;
      const int letters = 1 + static_cast<int>(random() % 12);
      for (int j = 0; j < letters; ++j) word += "abcdxyz"[random() % 7];
      char line[128];
      // The sign is written apart from the digits because c / 1000 loses it for small values: c =
      // -500 gives "-" and then "0.500", where a plain quotient would print 0 with no sign. The
      // longest line is 37 bytes, well inside the buffer.
      std::snprintf(line, sizeof line, "%ld,%ld,%s%ld.%03ld,%s\n", a, b, c < 0 ? "-" : "",
                    std::labs(c) / 1000, std::labs(c) % 1000, word.c_str());
      text += line;
    }
    writeFile(dir_ + "/in.csv", text);
  }

  // A copy of one CSV record "a,b,c,w" with the given derived fields written by /REFORMAT.
  int runCsv(const std::string& derived, const std::string& reformat, std::string* log) {
    // The derived text is pasted in front of the bar definition, so it must be empty or end with a
    // newline. bar is defined for each caller, whether or not its reformat uses it. OVERWRITE lets
    // a test call this several times on the same out.txt.
    return run("/COPY /INFILE in.csv STREAM LF FIELDSEPARATOR ','\n"
               "/FIELDS a 1: EN, b 2: EN, c 3: EN, w 4:\n" +
                   derived + "/DERIVEDFIELD bar '|' 1 CHARACTER\n"
                   "/OUTFILE out.txt STREAM LF OVERWRITE 400\n/REFORMAT " + reformat + "\n",
               log);
  }

  // The 8-byte floating-point numbers of a file of raw results, one after another.
  std::vector<double> doublesOf(const std::string& bytes) {
    // Bytes after the last full group of 8 are dropped, and fewer than 8 bytes give an empty
    // vector. The input must hold numbers only: a newline inside it would shift each number after
    // it, so callers cut the numbers out of their record first.
    std::vector<double> out(bytes.size() / 8);
    // memcpy is used because the bytes of a string need not be aligned for a double.
    for (size_t i = 0; i < out.size(); ++i) std::memcpy(&out[i], bytes.data() + 8 * i, 8);
    return out;
  }
};

TEST_F(NumericAndTextFunctions, ResultsAgreeWithPython) {
  writeRecords(100000);
  std::string log;
  // Mod and Pow give doubles, whose raw bytes could hold a '|' or a newline and break the line
  // format that the script splits. ToText makes them readable first. Round and Truncate of the
  // decimal field c already give text.
  ASSERT_EQ(runCsv("/DERIVEDFIELD m0 FUNCTIONCALL Mod(a, b)\n"
                   "/DERIVEDFIELD m FUNCTIONCALL ToText(m0)\n"
                   "/DERIVEDFIELD p0 FUNCTIONCALL Pow(b, 2)\n"
                   "/DERIVEDFIELD p FUNCTIONCALL ToText(p0)\n"
                   "/DERIVEDFIELD l FUNCTIONCALL LengthOf(w)\n"
                   "/DERIVEDFIELD s1 FUNCTIONCALL Substring(w, 2, 3)\n"
                   "/DERIVEDFIELD s2 FUNCTIONCALL Substring(w, -2)\n"
                   "/DERIVEDFIELD u FUNCTIONCALL ToUpper(w)\n"
                   "/DERIVEDFIELD r FUNCTIONCALL Replace(w, \"ab\", \"x\")\n"
                   "/DERIVEDFIELD rc FUNCTIONCALL Round(c, 2)\n"
                   "/DERIVEDFIELD tc FUNCTIONCALL Truncate(c, 1)\n",
                   "m, bar, p, bar, l, bar, s1, bar, s2, bar, u, bar, r, bar, rc, bar, tc", &log),
            0)
      << log;
  // math.fmod keeps the sign of the dividend, which Python's % does not. Substring(w, -2) of a
  // one-letter word is expected to be empty, while w[-2:] would give the letter, hence the length
  // test. Numbers are compared as float or Decimal, so "1.2" and "1.20" count as equal.
  const std::string check =
      "import math,sys\n"
      "from decimal import Decimal as D, ROUND_HALF_UP, ROUND_DOWN\n"
      "bad=0\n"
      "for i,(x,y) in enumerate(zip(open('in.csv'),open('out.txt'))):\n"
      "  a,b,c,w=x.rstrip('\\n').split(',')\n"
      "  f=y.rstrip('\\n').split('|')\n"
      "  want=[math.fmod(int(a),int(b)),float(int(b)**2),'%010d'%len(w),w[1:4],w[-2:] if len(w)>=2 else '',"
      "w.upper(),w.replace('ab','x'),D(c).quantize(D('0.01'),ROUND_HALF_UP),"
      "D(c).quantize(D('0.1'),ROUND_DOWN)]\n"
      "  got=[float(f[0]),float(f[1])]+f[2:7]+[D(f[7]),D(f[8])]\n"
      "  if got!=want:\n"
      "    bad+=1\n"
      "    if bad<5: print(i,x.strip(),got,want)\n"
      "sys.exit(1 if bad else 0)\n";
  writeFile(dir_ + "/check.py", check);
  // zip stops at the end of the shorter file, so the script alone would accept an output that
  // breaks off early. The line count is therefore checked first.
  EXPECT_EQ(shell("cd '" + dir_ + "' && test $(wc -l < out.txt) -eq 100000 && python3 check.py"),
            0);
}

TEST_F(NumericAndTextFunctions, TableOfSmallCases) {
  // The calls below use constants only, but one record is needed for the program to write one
  // result.
  writeFile(dir_ + "/in.csv", "0,0,0,abcdef\n");
  struct Case {
    const char* call;
    double expected;
  };
  // The remainder takes the sign of the dividend: -7 is -2 times 3 with -1 left, and 7 is -2 times
  // -3 with 1 left. Divisors and exponents may be fractions, and 0 to the power 0 counts as 1.
  const Case cases[] = {
      {"Mod(-7, 3)", -1},   {"Mod(7, -3)", 1},    {"Mod(7.5, 2)", 1.5}, {"Pow(0, 0)", 1},
      {"Pow(-2, 3)", -8},   {"Pow(2, 0.5)", std::sqrt(2.0)},
      {"Abs(-2.5)", 2.5},   {"Sqrt(16)", 4},      {"Mod(7, 0.5)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    std::string log;
    ASSERT_EQ(runCsv(std::string("/DERIVEDFIELD v FUNCTIONCALL ") + c.call + "\n", "v", &log), 0)
        << log;
    // The record is 8 bytes of double and a newline; substr leaves the newline out. An output
    // shorter than 8 bytes gives no number and fails the size check before got[0] is read.
    const std::vector<double> got = doublesOf(readFile(dir_ + "/out.txt").substr(0, 8));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_DOUBLE_EQ(got[0], c.expected);
  }
}

TEST_F(NumericAndTextFunctions, RoundAndTruncateInBothModes) {
  struct Case {
    const char* number;
    const char* call;  // of n, a decimal field, or f, the same number as a floating-point value
    const char* expected;
  };
  // Halves go away from zero. Zeros left at the end after rounding are dropped, so 9.996 to 2
  // places becomes 10.00 and then "10", but "1.50" to 3 places loses no digit and stays as it is.
  // Negative places work left of the point: 50 to -2 gives 100, while 50 to -3 is below half of
  // 1000 and gives 0. A fractional place count is cut toward zero: -1.9 acts as -1, so 1299
  // becomes 1290. A result of zero has no minus sign.
  const Case cases[] = {
      {"2.5", "Round(n)", "3"},           {"-2.5", "Round(n)", "-3"},
      {"0.49", "Round(n)", "0"},          {"0.5", "Round(n)", "1"},
      {"1.2049", "Round(n, 2)", "1.2"},   {"1.50", "Round(n, 3)", "1.50"},
      {"9.996", "Round(n, 2)", "10"},     {"1234.5", "Round(n, -2)", "1200"},
      {"1250", "Round(n, -2)", "1300"},   {"50", "Round(n, -2)", "100"},
      {"40", "Round(n, -2)", "0"},        {"50", "Round(n, -3)", "0"},
      {"-0.04", "Round(n, 1)", "0"},      {"1.999", "Truncate(n, 2)", "1.99"},
      {"1.909", "Truncate(n, 2)", "1.9"}, {"-1.999", "Truncate(n, 0)", "-1"},
      {"1299", "Truncate(n, -2)", "1200"}, {"99", "Truncate(n, -2)", "0"},
      {"1.999", "Truncate(n, 2.9)", "1.99"}, {"1299", "Truncate(n, -1.9)", "1290"},
      {"2.5", "Round(f)", "3"},           {"1.2049", "Round(f, 2)", "1.2"},
      {"1250", "Round(f, -2)", "1300"},   {"1.999", "Truncate(f, 2)", "1.99"},
      {"1299", "Truncate(f, -2)", "1200"},
  };
  // records, calls and values run in parallel with the table: values[i] is the result of calls[i]
  // on records[i].
  std::vector<std::string> records;
  std::vector<std::string> calls;
  for (const Case& c : cases) {
    records.push_back(c.number);
    calls.push_back(c.call);
  }
  std::vector<std::string> values;
  std::string log;
  // Abs returns a floating-point number, so f carries the value of n in binary form and sends the
  // same functions through their other mode.
  ASSERT_EQ(runCases("/COPY /INFILE in.csv STREAM LF FIELDSEPARATOR ','\n"
                     "/FIELDS n 1: EN\n/DERIVEDFIELD f FUNCTIONCALL Abs(n)\n",
                     "in.csv", records, calls, &values, &log),
            0)
      << log;
  for (size_t i = 0; i < calls.size(); ++i) {
    const Case& c = cases[i];
    std::string expected = c.expected;
    // f is the magnitude: its results carry no sign.
    if (std::string(c.call).find("(f") != std::string::npos && c.number[0] == '-') {
      expected.erase(0, 1);
    }
    EXPECT_EQ(values[i], expected) << c.call << " of " << c.number;
  }
}

// Delimited numbers of 1 to 400 digits, each longer than any before it, so that every record's
// text outgrows the buffers its predecessors left: results against python3's Decimal.
TEST_F(NumericAndTextFunctions, NumbersLongerThanAnyBeforeAreRoundedWhole) {
  // Pass i writes i + 1 digits before the point, the first never 0, and one or two after it. About
  // three in ten numbers are negative. The seeded generator gives the same file each time.
  writeFile(dir_ + "/make.py",
            "import random\nr = random.Random(5204)\n"
            "with open('in.csv', 'w') as f:\n"
            "  for i in range(1, 401):\n"
            "    digits = str(r.randint(1, 9))\n"
            "    digits += ''.join(r.choice('0123456789') for _ in range(i))\n"
            "    f.write(('-' if r.random() < 0.3 else '') + digits + '.' + str(r.randint(0, 99))"
            " + '\\n')\n");
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 make.py"), 0);
  std::string log;
  ASSERT_EQ(run("/COPY /INFILE in.csv STREAM LF FIELDSEPARATOR ',' 1000\n/FIELDS n 1: EN\n"
                "/DERIVEDFIELD r FUNCTIONCALL Round(n, 1)\n"
                "/DERIVEDFIELD t FUNCTIONCALL Truncate(n, -2)\n"
                "/DERIVEDFIELD bar '|' 1 CHARACTER\n"
                "/OUTFILE out.txt STREAM LF OVERWRITE 1000\n/REFORMAT r, bar, t\n",
                &log, "LC_ALL=C"),
            0)
      << log;
  // Decimal's default precision of 28 digits would make quantize raise an error on the longer
  // numbers, so it is set to 1000. Truncation to -2 places is worked out by dividing by 100,
  // cutting and multiplying back: 1299.5 gives 12.995, then 12, then 1200. Output that does not
  // parse as two numbers is kept as raw bytes, so it counts as a mismatch and does not stop the
  // script.
  writeFile(dir_ + "/check.py",
            "import sys\nfrom decimal import Decimal as D, ROUND_HALF_UP, ROUND_DOWN, getcontext\n"
            "getcontext().prec = 1000\nbad = 0\n"
            "for i, (x, y) in enumerate(zip(open('in.csv', 'rb'), open('out.txt', 'rb'))):\n"
            "  n = D(x.decode().strip())\n"
            "  want = [n.quantize(D('0.1'), ROUND_HALF_UP),"
            " (n / 100).quantize(D('1'), ROUND_DOWN) * 100]\n"
            "  try:\n    got = [D(v) for v in y.decode().rstrip('\\n').split('|')]\n"
            "  except Exception:\n    got = y[:40]\n"
            "  if got != want:\n"
            "    bad += 1\n"
            "    if bad < 4: print(i, x[:30], y[:30])\n"
            "sys.exit(1 if bad else 0)\n");
  EXPECT_EQ(shell("cd '" + dir_ + "' && test $(wc -l < out.txt) -eq 400 && python3 check.py"), 0);
}

TEST_F(NumericAndTextFunctions, RandFollowsItsSequenceAndOneValueServesARecord) {
  writeFile(dir_ + "/in.csv", "1,1,1,a\n2,2,2,b\n3,3,3,c\n");
  std::string log;
  ASSERT_EQ(runCsv("/DERIVEDFIELD r FUNCTIONCALL Rand()\n/DERIVEDFIELD s FUNCTIONCALL Rand(1)\n",
                   "r, s", &log),
            0)
      << log;
  std::string out = readFile(dir_ + "/out.txt");
  // Each record is two 8-byte numbers and a newline, 17 bytes. The size is checked before the
  // fixed offsets below are used.
  ASSERT_EQ(out.size(), 3u * 17);
  // The generator's state is below 2^31, and multiplying by 2^-31 only changes the exponent of a
  // double. The results are therefore exact and can be compared with EXPECT_EQ.
  const double scale = 1.0 / 2147483648.0;
  const double defaults[] = {451017898 * scale, 730282577 * scale, 534151460 * scale};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(doublesOf(out.substr(17 * i, 8))[0], defaults[i]) << "record " << i + 1;
  }
  // s sits in the second 8 bytes of the first record. With seed 1 the first state is 2147437301 +
  // 450971551 = 2598408852, less 2147483648, which is 450925204.
  EXPECT_EQ(doublesOf(out.substr(8, 8))[0], 450925204 * scale);
  // r used twice in a record: both places hold the same number, a new one in the next record.
  ASSERT_EQ(runCsv("/DERIVEDFIELD r FUNCTIONCALL Rand()\n", "r, r", &log), 0) << log;
  out = readFile(dir_ + "/out.txt");
  ASSERT_EQ(out.size(), 3u * 17);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(out.substr(17 * i, 8), out.substr(17 * i + 8, 8)) << "record " << i + 1;
  }
  // Without this check, a number drawn once and repeated for the whole run would also pass the
  // loop above.
  EXPECT_NE(out.substr(0, 8), out.substr(17, 8));
  // One evaluation per record wherever r is used, apart in the record or as another function's
  // argument: the sequence goes on by one number a record.
  ASSERT_EQ(runCsv("/DERIVEDFIELD r FUNCTIONCALL Rand()\n/DERIVEDFIELD s FUNCTIONCALL Rand(1)\n"
                   "/DERIVEDFIELD t FUNCTIONCALL Abs(r)\n",
                   "r, s, r, t", &log),
            0)
      << log;
  out = readFile(dir_ + "/out.txt");
  // Four numbers of 8 bytes and a newline make 33 bytes a record.
  ASSERT_EQ(out.size(), 3u * 33);
  for (int i = 0; i < 3; ++i) {
    // The order is r, s, r, t. Rand is never negative, so Abs(r) must equal r itself. A second
    // evaluation of r within a record would put record[2] or record[3] one step ahead in the
    // sequence.
    const std::vector<double> record = doublesOf(out.substr(33 * i, 32));
    EXPECT_EQ(record[0], defaults[i]) << "record " << i + 1;
    EXPECT_EQ(record[2], defaults[i]) << "record " << i + 1;
    EXPECT_EQ(record[3], defaults[i]) << "record " << i + 1;
  }
  std::uint32_t seed = VHRandFunctionNode::kDefaultSeed;
  // The generator is also called directly, which ties kDefaultSeed to the number the program wrote
  // for a Rand() without an argument.
  EXPECT_EQ(VHRandFunctionNode::next(&seed), defaults[0]);
}

// A target's condition over Rand and its reformat read one number per record: every record
// written carries a number below the bound, and the numbers are the seed's sequence over the
// records in the order they are written, for a copy, a sort in memory and one through sortwork.
TEST_F(NumericAndTextFunctions, ATargetsConditionAndReformatReadOneRandPerRecord) {
  std::mt19937 random(49);
  // The keys 0 to 59999 each occur once and in shuffled order, so input order and sorted order
  // differ and the check can tell which one the numbers followed.
  std::vector<int> keys(60000);
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<int>(i);
  std::shuffle(keys.begin(), keys.end(), random);
  std::string text;
  for (int k : keys) {
    char line[128];
    // Zero-padding to 8 digits makes text order equal to number order. The 80 filler letters bring
    // a record to 90 bytes and the file to 5.4 million bytes, more than the 1 megabyte of memory
    // that the last case allows.
    std::snprintf(line, sizeof line, "%08d,%s\n", k, std::string(80, 'a' + k % 26).c_str());
    text += line;
  }
  writeFile(dir_ + "/in.csv", text);
  // The script steps the generator once for each key, in output order, and keeps the pairs below
  // 0.5. A record that is filtered out still uses up its number. The output is cut every 17 bytes
  // (key, double, newline) and not by lines, since the bytes of a double may include a newline.
  const std::string check =
      "import struct,sys\n"
      "order=sys.argv[1]\n"
      "keys=[l[:8] for l in open('in.csv')]\n"
      "if order=='sorted': keys.sort()\n"
      "seed=7; want=[]\n"
      "for k in keys:\n"
      "  seed=(seed*2147437301+450971551)%2147483648\n"
      "  if seed/2147483648.0<0.5: want.append((k,seed/2147483648.0))\n"
      "d=open('out.txt','rb').read()\n"
      "got=[(d[i:i+8].decode(),struct.unpack('<d',d[i+8:i+16])[0]) for i in range(0,len(d),17)]\n"
      "bad=[g for g in got if g[1]>=0.5]\n"
      "if bad or got!=want: print(len(got),len(want),bad[:3],got[:3],want[:3]); sys.exit(1)\n";
  writeFile(dir_ + "/check.py", check);
  struct Case {
    const char* run;
    const char* order;
    bool sortwork;
  };
  const Case cases[] = {{"/COPY", "input", false},
                        {"/KEYS k", "sorted", false},
                        {"/MEMORY 1 MEGABYTES\n/KEYS k", "sorted", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    // The output of the preceding case is removed, so it cannot satisfy the check if this run
    // writes nothing.
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(run(std::string(c.run) +
                      "\n/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n/FIELDS k 1:\n"
                      "/DERIVEDFIELD r FUNCTIONCALL Rand(7)\n/CONDITION low r LT 0.5\n"
                      "/OUTFILE out.txt STREAM LF\n/INCLUDE low\n/REFORMAT k, r\n",
                  &log),
              0)
        << log;
    // The searched text is the log line for zero workspace, and its blanks must match exactly. It
    // has to be missing for the case with 1 megabyte of memory and present for the other two,
    // which shows that each case took the intended path.
    EXPECT_EQ(log.find("Workspace used (bytes):                0") == std::string::npos,
              c.sortwork)
        << log;
    EXPECT_EQ(shell("cd '" + dir_ + "' && python3 check.py " + c.order), 0);
  }
}

// The same over targets that decide a whole batch before writing it: two targets each with its
// own condition over r, a target with a reformat per group (every record written once, by the
// group its number chose), a partitioned target and one with an output record count. Every record
// a target writes carries the number its condition took (each target draws its own); a target
// alone on its records takes the seed's numbers in the order of the input. Two targets of a sort
// routed by the selection chain (ranges of a record field) write the records their ranges take.
TEST_F(NumericAndTextFunctions, BatchDecidedTargetsReadTheNumberTheirConditionTook) {
  std::string text;
  // The keys rise with the input, so sorting leaves the order unchanged. That lets the script
  // compare the sorted case, and the sorted records of the partitions, directly with the input.
  for (int k = 0; k < 30000; ++k) {
    char line[64];
    std::snprintf(line, sizeof line, "%08d,%s\n", k, std::string(20, 'a' + k % 26).c_str());
    text += line;
  }
  writeFile(dir_ + "/in.csv", text);
  ASSERT_EQ(shell("mkdir -p '" + dir_ + "/o'"), 0);
  // Record lengths tell the layouts apart. A chain record is k, r, k and a newline, 25 bytes, and
  // is kept only if both keys agree. In the groups mode a key repeated at byte 8 marks the 25-byte
  // form k, k, r, whose number must be at least 0.5; otherwise it is the 17-byte form k, r with a
  // number below 0.5. The mode for two targets checks only the bounds, because each target draws
  // its own numbers.
  const std::string check =
      "import glob,struct,sys\n"
      "def read(name):\n"
      "  d=open(name,'rb').read()\n"
      "  return [(d[i:i+8].decode(),struct.unpack('<d',d[i+8:i+16])[0])\n"
      "          for i in range(0,len(d),17)]\n"
      "seed=7; want=[]\n"
      "for l in open('in.csv'):\n"
      "  seed=(seed*2147437301+450971551)%2147483648\n"
      "  if seed/2147483648.0<0.5: want.append((l[:8],seed/2147483648.0))\n"
      "mode=sys.argv[1]\n"
      "if mode=='chain':\n"
      "  keys=[l[:8] for l in open('in.csv')]\n"
      "  got=[]\n"
      "  for n in ('o/lo.txt','o/hi.txt'):\n"
      "    d=open(n,'rb').read()\n"
      "    got.append([d[i:i+8].decode() for i in range(0,len(d),25) if d[i:i+8]==d[i+16:i+24]])\n"
      "  ok=got==[keys[:15000],keys[15000:]]\n"
      "elif mode=='two':\n"
      "  lo=read('o/lo.txt'); hi=read('o/hi.txt')\n"
      "  ok=lo and hi and all(r<0.5 for k,r in lo) and all(r>=0.5 for k,r in hi)\n"
      "elif mode=='groups':\n"
      "  d=open('o/lo.txt','rb').read(); i=0; keys=[]; ok=True\n"
      "  while i<len(d):\n"
      "    k=d[i:i+8]; keys.append(k.decode())\n"
      "    if d[i+8:i+16]==k: ok=ok and struct.unpack('<d',d[i+16:i+24])[0]>=0.5; i+=25\n"
      "    else: ok=ok and struct.unpack('<d',d[i+8:i+16])[0]<0.5; i+=17\n"
      "  ok=ok and keys==[l[:8] for l in open('in.csv')]\n"
      "elif mode=='partition':\n"
      "  files=sorted(glob.glob('o/part*'))\n"
      "  got=[x for f in files for x in read(f)]\n"
      "  ok=len(files)==2 and sorted(got)==want\n"
      "else:\n"
      "  ok=read('o/lo.txt')==want[:1000]\n"
      "if not ok: print(mode); sys.exit(1)\n";
  writeFile(dir_ + "/check.py", check);
  struct Case {
    const char* targets;
    const char* mode;
  };
  // The mode selects the branch of the script that fits the targets. The upper bound '99999999' in
  // the chain case lies above the largest key, 00029999, so the two ranges together cover the
  // whole input, 15000 records each.
  const Case cases[] = {
      {"/KEYS k\n/CONDITION a k GE '00000000' AND k LT '00015000'\n"
       "/CONDITION b k GE '00015000' AND k LT '99999999'\n"
       "/OUTFILE o/lo.txt STREAM LF\n/INCLUDE a\n/REFORMAT k, r, k\n"
       "/OUTFILE o/hi.txt STREAM LF\n/INCLUDE b\n/REFORMAT k, r, k\n",
       "chain"},
      {"/CONDITION high r GE 0.5\n/OUTFILE o/lo.txt STREAM LF\n/INCLUDE low\n/REFORMAT k, r\n"
       "/OUTFILE o/hi.txt STREAM LF\n/INCLUDE high\n/REFORMAT k, r\n",
       "two"},
      {"/PARTITION p RANDOM 3 RECORDS PARTITIONCOUNT 2\n"
       "/OUTFILE o/part.txt STREAM LF PARTITION p\n/INCLUDE low\n/REFORMAT k, r\n",
       "partition"},
      {"/CONDITION high r GE 0.5\n/OUTFILE o/lo.txt STREAM LF\n/INCLUDE low\n/REFORMAT k, r\n"
       "/INCLUDE high\n/REFORMAT k, k, r\n",
       "groups"},
      {"/OUTRECORDCOUNT 1000\n/OUTFILE o/lo.txt STREAM LF\n/INCLUDE low\n/REFORMAT k, r\n",
       "count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Leftovers must go before each case: several cases write o/lo.txt, and the partition check
    // collects its files by a name pattern and expects exactly two.
    ASSERT_EQ(shell("rm -f '" + dir_ + "'/o/*"), 0);
    std::string log;
    // The chain case brings its own /KEYS and must run as a sort, so it gets no /COPY. Comparing
    // with a std::string compares the characters and not the two pointers.
    const std::string head = c.mode == std::string("chain") ? "" : "/COPY\n";
    ASSERT_EQ(run(head + "/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n/FIELDS k 1:\n"
                       "/DERIVEDFIELD r FUNCTIONCALL Rand(7)\n/CONDITION low r LT 0.5\n" +
                      c.targets,
                  &log),
              0)
        << log;
    EXPECT_EQ(shell("cd '" + dir_ + "' && python3 check.py " + c.mode), 0);
  }
}

TEST_F(NumericAndTextFunctions, RefusalsAtAnalysis) {
  writeFile(dir_ + "/in.csv", "1,2,3,abc\n");
  struct Case {
    const char* derived;
    const char* message;
  };
  // Each call has to be refused from its constants or argument types alone. A seed must be a
  // positive constant: 0, -5 and the field a all give the same code. 0 to a negative power and the
  // root of a negative base have separate codes.
  const Case cases[] = {
      {"Mod(a, 0)", "(MODLDNZR)"},
      {"Mod(a, 0.0)", "(MODLDNZR)"},
      {"Pow(0, -1)", "(POWLNDFD)"},
      {"Pow(-8, 0.5)", "(POWLCMPX)"},
      {"Substring(w, 0)", "(SFSP)"},
      {"Substring(w, 1, -1)", "(SFLI)"},
      {"Substring(w, 1, 70000)", "(SFLI)"},
      {"ToUpper(w, \"LATIN1\")", "(CSAO) the character set (\"LATIN1\") argument"},
      {"ToLower(w, a)", "expects argument 2 to be text"},
      {"ToLower(w, \"x\", \"y\")", "(NUMFUNCARGSINCORRECT)"},
      {"Round(a, 65534)", "(PRCOTRNG)"},
      {"Truncate(a, -65535)", "(PRCOTRNG)"},
      {"Round(w, 1)", "expects argument 1 to be number"},
      {"Rand(0)", "(SVPR)"},
      {"Rand(-5)", "(SVPR)"},
      {"Rand(a)", "(SVPR)"},
      {"Rand(\"x\")", "expects argument 1 to be number"},
      {"Mod(w, 2)", "expects argument 1 to be number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.derived);
    std::string log;
    // A refusal needs both a nonzero status and the expected message; either one alone would also
    // fit an unrelated failure.
    EXPECT_NE(runCsv(std::string("/DERIVEDFIELD v FUNCTIONCALL ") + c.derived + " 8 CHARACTER\n",
                     "v", &log),
              0);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
  // A fraction is no zero divisor, and a whole exponent of a negative base is no complex result.
  std::string log;
  // These calls sit just inside the limits of the table above: 65533 places are accepted where
  // 65534 are refused, and 2.0 counts as a whole exponent although it is written with a point.
  EXPECT_EQ(runCsv("/DERIVEDFIELD v FUNCTIONCALL Mod(a, 0.5)\n/DERIVEDFIELD e FUNCTIONCALL "
                   "Pow(-8, 2.0)\n/DERIVEDFIELD r FUNCTIONCALL Round(a, 65533)\n",
                   "v, e, r", &log),
            0)
      << log;
}

TEST_F(NumericAndTextFunctions, MessagesPerRecordKeepTheRunGoing) {
  // b is 0 in the second record; c holds 1/3 in the first.
  writeFile(dir_ + "/in.csv", "7,2,0.3333333333,abc\n7,0,400,de\n");
  struct Case {
    const char* derived;
    const char* message;
    double first;
    double second;
  };
  // A record that fails gets 0 as its result, and the run goes on. Mod(7, 2) is 1, and then b = 0
  // gives the message. Pow(-8, c) fails on the fractional exponent in the first record. Pow(10,
  // 400) exceeds the largest double, about 1.8e308, in the second.
  const Case cases[] = {
      {"Mod(a, b)", "(MODEDNZR)", 1, 0},
      {"Pow(-8, c)", "(POWECMPX)", 0, 0},
      {"Pow(10, c)", "(POWEOVFL)", std::pow(10, 0.3333333333), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.derived);
    std::string log;
    runCsv(std::string("/DERIVEDFIELD v FUNCTIONCALL ") + c.derived + "\n", "v", &log);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    const std::string out = readFile(dir_ + "/out.txt");
    // Two records of 8 bytes and a newline make 18 bytes, so this shows that the failing record
    // was still written.
    ASSERT_EQ(out.size(), 18u) << log;
    // The first value may be the result of a power, so a few units in the last place are allowed.
    // The second is the 0 set for a failed record and must match exactly.
    EXPECT_DOUBLE_EQ(doublesOf(out.substr(0, 8))[0], c.first);
    EXPECT_EQ(doublesOf(out.substr(9, 8))[0], c.second);
  }
}

TEST_F(NumericAndTextFunctions, SqrtOfANegativeNumberWarnsAndGivesZero) {
  writeFile(dir_ + "/in.csv", "-4,1,1,a\n0,1,1,b\n");
  std::string log;
  runCsv("/DERIVEDFIELD v FUNCTIONCALL Sqrt(a)\n", "v", &log);
  // The message quotes the value as it stands in the record. Zero is the boundary: its root
  // exists, so the next check expects no message for it.
  EXPECT_NE(log.find("(NVSA) negative value \"-4\" supplied"), std::string::npos) << log;
  EXPECT_EQ(log.find("(NVSA) negative value \"0\""), std::string::npos) << log;
  const std::string out = readFile(dir_ + "/out.txt");
  ASSERT_EQ(out.size(), 18u);
  EXPECT_EQ(doublesOf(out.substr(0, 8))[0], 0.0);
}

TEST_F(NumericAndTextFunctions, SubstringRunTimeChecksAndUtf8Texts) {
  // The start and the length come from fields here, a = 0 and b = -1, so they can only be checked
  // when the record is read. The same codes appear at analysis when the arguments are constants.
  writeFile(dir_ + "/in.csv", "0,-1,1,abc\n");
  std::string log;
  runCsv("/DERIVEDFIELD v FUNCTIONCALL Substring(w, a)\n", "v", &log);
  EXPECT_NE(log.find("(SFSP)"), std::string::npos) << log;
  runCsv("/DERIVEDFIELD v FUNCTIONCALL Substring(w, 1, b)\n", "v", &log);
  EXPECT_NE(log.find("(SFLI)"), std::string::npos) << log;
  // UTF-8 texts count characters, from the end as well; é is two bytes and one character.
  writeFile(dir_ + "/in.csv", "h\xC3\xA9llo\xC3\xA9\n");
  ASSERT_EQ(run("/COPY /INFILE in.csv STREAM LF\n/RECORDLAYOUT l { t CHARACTER 8 ENCODING UTF-8 }\n"
                "/DERIVEDFIELD a FUNCTIONCALL Substring(l.t, 2, 3)\n"
                "/DERIVEDFIELD b FUNCTIONCALL Substring(l.t, -2)\n"
                "/DERIVEDFIELD n FUNCTIONCALL CharacterLengthOf(l.t)\n"
                "/DERIVEDFIELD bar '|' 1 CHARACTER\n"
                "/OUTFILE out.txt STREAM LF OVERWRITE 40\n/REFORMAT a, bar, b, bar, n\n",
                &log),
            0)
      << log;
  const std::string out = readFile(dir_ + "/out.txt");
  // Characters 2 to 4 are é, l, l in 4 bytes and the last two are o, é in 3 bytes. With the two
  // bars that makes 9 bytes, so the count starts at offset 9.
  EXPECT_EQ(out.substr(0, 9), "\xC3\xA9ll|o\xC3\xA9|");
  std::uint32_t count = 0;
  ASSERT_GE(out.size(), 13u);
  // CharacterLengthOf is written here without ToText, as a 4-byte binary integer. The size check
  // above keeps the copy inside the string.
  std::memcpy(&count, out.data() + 9, 4);
  EXPECT_EQ(count, 6u);
  // ASCII mapping of an encoded text is refused.
  EXPECT_NE(run("/COPY /INFILE in.csv STREAM LF\n/RECORDLAYOUT l { t CHARACTER 9 ENCODING UTF-8 }\n"
                "/DERIVEDFIELD a FUNCTIONCALL ToUpper(l.t, \"ASCII\")\n"
                "/OUTFILE out.txt STREAM LF OVERWRITE 40\n/REFORMAT a\n",
                &log),
            0);
  EXPECT_NE(log.find("(CAFU)"), std::string::npos) << log;
}

// Replace over UTF-8 texts with search and replacement texts holding letters outside ASCII, as
// the task wrote them: generated 12-byte fields of accented words against python3's replace.
TEST_F(NumericAndTextFunctions, ReplaceTextsOutsideAsciiInUtf8Texts) {
  // The generated program is passed to the shell in single quotes, so it must not contain one
  // itself. The same holds for the script further down, which uses double quotes throughout.
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c '" + accentedWordsProgram(11) + "'"), 0);
  std::string log;
  // The run uses the C locale, so the accented letters in the command have to match the field's
  // UTF-8 text without help from the locale. The search text with ß and a full stop is taken
  // literally, as Python's replace does. The replacements make texts both shorter and longer: é to
  // E saves a byte, a to â adds one.
  ASSERT_EQ(run("/COPY /INFILE in.txt STREAM LF\n"
                "/RECORDLAYOUT l { t CHARACTER 12 ENCODING UTF-8 }\n"
                "/DERIVEDFIELD a FUNCTIONCALL Replace(l.t, \"\xC3\xA9\", \"E\")\n"
                "/DERIVEDFIELD b FUNCTIONCALL Replace(l.t, \"\xC3\x9F.\", \"ss\")\n"
                "/DERIVEDFIELD c FUNCTIONCALL Replace(l.t, \"a\", \"\xC3\xA2\")\n"
                "/DERIVEDFIELD bar '|' 1 CHARACTER\n"
                "/OUTFILE out.txt STREAM LF OVERWRITE 80\n/REFORMAT a, bar, b, bar, c, bar\n",
                &log, "LC_ALL=C"),
            0)
      << log;
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c '\n"
                  "out = open(\"expected.txt\", \"wb\")\n"
                  "for line in open(\"in.txt\", encoding=\"utf-8\"):\n"
                  "  w = line.rstrip(\"\\n\")\n"
                  "  a = w.replace(\"\\u00e9\", \"E\")\n"
                  "  b = w.replace(\"\\u00df.\", \"ss\")\n"
                  "  c = w.replace(\"a\", \"\\u00e2\")\n"
                  "  out.write((\"%s|%s|%s|\\n\" % (a, b, c)).encode())\n"
                  "'"),
            0);
  // Comparing inside EXPECT_TRUE keeps a failure message to the first 200 bytes instead of
  // printing both files.
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/expected.txt"))
      << readFile(dir_ + "/out.txt").substr(0, 200);
}

// ToUpper, ToLower, Substring and CharacterLengthOf of encoded texts (UTF-8, and the locale's
// character set under a UTF-8 and a Latin-1 locale) agree with python3's str methods.
TEST_F(NumericAndTextFunctions, EncodedTextsAgreeWithPython) {
  struct Case {
    const char* locale;
    const char* encoding;
    const char* codec;
  };
  const Case cases[] = {
      {"C.UTF-8", "UTF-8", "utf-8"},
      {"en_US.UTF-8", "LOCAL", "utf-8"},
      {"de_DE.ISO-8859-1", "LOCAL", "latin-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    if (shell(std::string("python3 -c \"import locale; locale.setlocale(locale.LC_ALL, '") +
              c.locale + "')\" 2>/dev/null") != 0) {
      continue;  // the locale is not installed
    }
    // Words of 1-12 letters of both cases with accented Latin-1 letters and ß, each line
    // blank-filled to 24 bytes in the codec.
    writeFile(dir_ + "/make.py",
              std::string("import random\nrng = random.Random(5242)\n"
                          "letters = 'abcxyzABCXYZ\\u00e9\\u00c9\\u00df\\u00f1\\u00d1\\u00fc\\u00e0'\n"
                          "with open('in.txt', 'wb') as out:\n"
                          "  for i in range(2000):\n"
                          "    w = ''.join(rng.choice(letters) for _ in range(rng.randint(1, 12)))\n"
                          "    b = w.encode('") +
                  c.codec + "')\n    out.write(b + b' ' * (24 - len(b)) + b'\\n')\n");
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 make.py"), 0);
    std::string log;
    // The locale is set through LC_ALL because ENCODING LOCAL depends on it. The character count
    // goes through ToText, since its raw bytes would not decode as text in the script.
    ASSERT_EQ(run(std::string("/COPY /INFILE in.txt STREAM LF\n/RECORDLAYOUT l { t CHARACTER 24 "
                              "ENCODING ") +
                      c.encoding +
                      " }\n"
                      "/DERIVEDFIELD u FUNCTIONCALL ToUpper(l.t)\n"
                      "/DERIVEDFIELD d FUNCTIONCALL ToLower(l.t)\n"
                      "/DERIVEDFIELD s FUNCTIONCALL Substring(l.t, 2, 3)\n"
                      "/DERIVEDFIELD e FUNCTIONCALL Substring(l.t, -14, 2)\n"
                      "/DERIVEDFIELD n0 FUNCTIONCALL CharacterLengthOf(l.t)\n"
                      "/DERIVEDFIELD n FUNCTIONCALL ToText(n0)\n"
                      "/DERIVEDFIELD bar '|' 1 CHARACTER\n"
                      "/OUTFILE out.txt STREAM LF OVERWRITE 200\n"
                      "/REFORMAT u, bar, d, bar, s, bar, e, bar, n\n",
                  &log, std::string("LC_ALL=") + c.locale),
              0)
        << log;
    // Only the newline is cut off, so the filling blanks count as characters here as they do in
    // the field. In a Latin-1 line of 24 characters, position -14 is the 11th, and t[-14:-12]
    // gives the 11th and 12th. Python's upper turns ß into SS, so an upper-cased text may be
    // longer than its field.
    writeFile(dir_ + "/check.py",
              std::string("import sys\ncodec = '") + c.codec +
                  "'\nbad = 0\n"
                  "for i, (x, o) in enumerate(zip(open('in.txt', 'rb'), open('out.txt', 'rb'))):\n"
                  "  t = x[:-1].decode(codec)\n"
                  "  want = '|'.join([t.upper(), t.lower(), t[1:4], t[-14:-12], str(len(t))])\n"
                  "  got = o[:-1].decode(codec)\n"
                  "  if got != want:\n"
                  "    bad += 1\n"
                  "    if bad < 5: print(i, repr(got), repr(want))\n"
                  "sys.exit(1 if bad else 0)\n");
    EXPECT_EQ(shell("cd '" + dir_ + "' && test $(wc -l < out.txt) -eq 2000 && python3 check.py"),
              0);
  }
}

TEST(EditedNumericTexts, DoublesWrittenAndCut) {
  struct Written {
    double value;
    std::int32_t places;
    std::string expected;
  };
  // Halves go away from zero, and the asked number of decimals is always filled: -0.001 to 2
  // places is "0.00", without a sign. 0.125 is exact in binary and so a true half. 20 places of
  // 0.1 show the digits of the stored double, which is slightly above 0.1.
  const Written written[] = {
      {2.5, 0, "3"},          {-2.5, 0, "-3"},        {0.125, 2, "0.13"},
      {1234.5, -2, "1200"},   {40, -2, "0"},          {-0.001, 2, "0.00"},
      {1e300, -299, "1" + std::string(300, '0')},     {0.1, 20, "0.10000000000000000555"},
  };
  char out[1500];
  for (const Written& w : written) {
    SCOPED_TRACE(w.expected);
    const std::int32_t n = vh_double_to_edited_numeric(w.places, out, sizeof out, ".", 1, w.value);
    // The returned length marks the end of the text in out; the comparison does not rely on a
    // terminating zero.
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), w.expected);
  }
  struct Cut {
    const char* text;
    std::int32_t places;
    const char* expected;
  };
  // Cutting never rounds up. 1.909 cut to 2 places is 1.90, and its last zero is dropped as well.
  // With no places left the point goes too, and a text with fewer decimals than asked stays as it
  // is.
  const Cut cuts[] = {
      {"1.999", 2, "1.99"}, {"1.909", 2, "1.9"}, {"-1.999", 0, "-1"}, {"1299", -2, "1200"},
      {"99", -2, "0"},      {"1.5", 3, "1.5"},   {"12.30", 1, "12.3"},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    const size_t dot = text.find('.');
    // The text is edited in place and the new length is returned, so only that many characters
    // count afterwards. The caller passes the index of the point, or -1 for a number without one.
    const std::int32_t n = vh_cut_edited_numeric(
        &text[0], static_cast<std::int32_t>(text.size()),
        dot == std::string::npos ? -1 : static_cast<std::int32_t>(dot), c.places, 1);
    EXPECT_EQ(text.substr(0, static_cast<size_t>(n)), c.expected);
  }
  // A carry out of the first digit adds an integer digit.
  unsigned char digits[8] = {1, 0, 1, '9', '9', '6', 0, 0};
  const std::int32_t length = vh_round_digit_string(digits, 6, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(digits) + 3, static_cast<size_t>(length - 3)),
            "100");
  EXPECT_EQ(digits[2], 2);
}

TEST(SubstringPieces, PositionsByCodeUnitAndByCharacter) {
  struct Case {
    const char* text;
    std::int32_t encoding;
    std::int64_t start;
    std::int64_t count;
    const char* expected;
  };
  // Starts count from 1, or from the end when negative, and a count that runs past the end is
  // clipped. A start outside the text, 7 or -7 in six letters, gives an empty result instead of
  // moving to the edge. The literals are split before "b" because b is a hex digit and would
  // otherwise join the escape before it.
  const Case cases[] = {
      {"abcdef", 9, 2, 3, "bcd"},   {"abcdef", 9, -2, 6, "ef"},  {"abcdef", 9, -2, 1, "e"},
      {"abcdef", 9, 5, 10, "ef"},   {"abcdef", 9, 7, 1, ""},     {"abcdef", 9, -7, 1, ""},
      {"a\xC3\xA9\xE2\x82\xAC" "b", 0, 2, 2, "\xC3\xA9\xE2\x82\xAC"},
      {"a\xC3\xA9\xE2\x82\xAC" "b", 0, -3, 1, "\xC3\xA9"},
      {"a\xC3\xA9\xE2\x82\xAC" "b", 0, -2, 9, "\xE2\x82\xAC" "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.start));
    const auto* text = reinterpret_cast<const unsigned char*>(c.text);
    std::int32_t offset = 0;
    std::int32_t count = 0;
    // locate returns its result as an offset and a length in bytes, even when start and count are
    // in characters. Start 2 and count 2 in the first accented text give offset 1 and length 5:
    // two bytes for é and three for the euro sign.
    VHSubStringFunctionNode::locate(text, static_cast<std::int32_t>(std::strlen(c.text)),
                                    c.encoding, 1, true, c.start, c.count, &offset, &count);
    EXPECT_EQ(std::string(c.text + offset, static_cast<size_t>(count)), c.expected);
  }
}

TEST(CharacterCounts, CodePointsOfEachForm) {
  EXPECT_EQ(VHCharacterLengthOfFunctionNode::count(
                reinterpret_cast<const unsigned char*>("\xC3\xA9"), 2, 0),
            1u);
  EXPECT_EQ(VHCharacterLengthOfFunctionNode::count(
                reinterpret_cast<const unsigned char*>("\xE9"), 1, 9),
            1u);
  // Twelve zero bytes are three units of four bytes. Zero characters are counted like others and
  // do not end the text.
  const unsigned char utf32[12] = {};
  EXPECT_EQ(VHCharacterLengthOfFunctionNode::count(utf32, 12, 4), 3u);
  // "a" and U+1F600 as a surrogate pair, big-endian.
  const unsigned char utf16[] = {0x00, 0x61, 0xD8, 0x3D, 0xDE, 0x00};
  // The six bytes are three 16-bit units, but D83D and DE00 together form one code point, so the
  // count is 2.
  EXPECT_EQ(VHCharacterLengthOfFunctionNode::count(utf16, 6, 2), 2u);
}

TEST(ReplaceSearch, MatchesLeftToRightWithoutOverlaps) {
  struct Case {
    const char* source;
    const char* search;
    std::vector<std::int32_t> expected;
  };
  // After a match the search goes on behind it: "aa" in "aaaa" is found at 0 and then at 2, not at
  // 1. In "abcabcab" the match at 2 ends before 5, where the next begins. An empty search text
  // finds nothing, unlike in Python, where it matches between all letters.
  const Case cases[] = {
      {"aaaa", "aa", {0, 2}},
      {"abcabcab", "cab", {2, 5}},
      {"xyz", "", {}},
      {"ab", "abc", {}},
      {"abab", "b", {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + "/" + c.search);
    // build prepares the searcher for one search text and has to come before find. Each case uses
    // a new searcher, so nothing carries over from the one before.
    ReplaceSearcher searcher;
    searcher.build(reinterpret_cast<const unsigned char*>(c.search),
                   static_cast<std::int32_t>(std::strlen(c.search)));
    TVector<std::int32_t> matches;
    searcher.find(reinterpret_cast<const unsigned char*>(c.source),
                  static_cast<std::int32_t>(std::strlen(c.source)), &matches);
    std::vector<std::int32_t> got;
    // The offsets are copied into a std::vector so that they can be compared with the expected
    // list and printed if they differ.
    for (std::int32_t i = 0; i < matches.count(); ++i) got.push_back(matches[i]);
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace TALVANE_UNITY_ID
