// Join keys compared by a collating sequence the caller defines with its own compare routine
// (through the call interface, in the same process): both sides' sorts and the pairing compare
// by the routine, so values of other bytes that the routine calls equal pair; the hash join,
// which has no hash for such keys, declines and the merge join runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/api/tests/CallFilesFixture.h"
#include "engine/sort/tests/TestFiles.h"
#include "include/talvane/varn.h"

namespace TALVANE_UNITY_ID {

// The first byte in descending order, the rest of the key ignored.
int firstByteDescending(const void* a, const void* b) {
  const auto x = *static_cast<const unsigned char*>(a);
  const auto y = *static_cast<const unsigned char*>(b);
  return x == y ? 0 : (x > y ? -1 : 1);
}

// Four bytes from where each value starts, the higher first: told no lengths, the routine reads
// four bytes of a key of three too.
int fourBytesDescending(const void* a, const void* b) {
  const int r = std::memcmp(a, b, 4);
  return r == 0 ? 0 : (r > 0 ? -1 : 1);
}

// Six bytes from where each value starts, the higher first.
int sixBytesDescending(const void* a, const void* b) {
  const int r = std::memcmp(a, b, 6);
  return r == 0 ? 0 : (r > 0 ? -1 : 1);
}

// Three hundred bytes from where each value starts, the higher first.
int longDescending(const void* a, const void* b) {
  const int r = std::memcmp(a, b, 300);
  return r == 0 ? 0 : (r > 0 ? -1 : 1);
}

class JoinCallerSequence : public CallFilesTest {
 protected:
  // Defines the sequence, then the join naming it on the given keys, and runs it; the run's
  // error number (its messages in log_). Without sides the sides are the fixed records of
  // left.txt and right.txt.
  int joinWith(const std::string& keys, const std::string& sides = "",
               int (*routine)(const void*, const void*) = &firstByteDescending) {
    int handle = 0;
    int type = 1;
    char name[6];
    EXPECT_EQ(varn_define_sequence(&type, reinterpret_cast<const void*>(routine), name, &handle),
              0);
    EXPECT_EQ(std::string(name, 6), "K_0000");
    const std::string text =
        (sides.empty() ? "/INFILE " + dir_ + "/left.txt 8 /JOINKEYS lk /INFILE " + dir_ +
                             "/right.txt 8 /JOINKEYS rk /FIELDS " + keys +
                             ", lp 6 CHARACTER 2, rp 6 CHARACTER 2"
                       : sides + " /FIELDS " + keys) +
        " /JOIN UNPAIRED /OUTFILE " + dir_ +
        "/out.txt STREAM LF OVERWRITE /REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp";
    const std::string log = dir_ + "/log.txt";
    EXPECT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), log.data(),
                                      static_cast<int>(log.size()), &handle),
              0);
    const int errorNumber = varn_run(handle) == 0 ? 0 : varn_get_error_number();
    varn_end(&handle);
    log_ = readFile(log);
    std::remove(log.c_str());
    return errorNumber;
  }
  // Runs the join of every way it runs (the merge join threaded and inline, the hash join asked
  // for and with either side small, unsorted output) and checks each run's output.
  void expectEveryMethod(const std::string& keys, const std::string& sides,
                         int (*routine)(const void*, const void*), const std::string& expected) {
    struct Method {
      const char* name;
      const char* value;
      const char* task;
    };
    const Method methods[] = {{nullptr, nullptr, ""},
                              {"TLV_HIGH_SPEED_JOIN", "1", ""},
                              {"TLV_HIGH_SPEED_JOIN", "7", ""},
                              {"TLV_SMALL_JOIN_SIDE", "1", ""},
                              {"TLV_SMALL_JOIN_SIDE", "2", ""},
                              {nullptr, nullptr, " /NOTSORTEDOUTPUT"}};
    for (const Method& method : methods) {
      SCOPED_TRACE(sides + " " + keys + " " + (method.name ? method.name : "") +
                   (method.value ? method.value : "") + method.task);
      if (method.name != nullptr) setenv(method.name, method.value, 1);
      EXPECT_EQ(joinWith(keys, sides + method.task, routine), 0) << log_;
      EXPECT_EQ(readFile(dir_ + "/out.txt"), expected);
      unsetenv("TLV_HIGH_SPEED_JOIN");
      unsetenv("TLV_SMALL_JOIN_SIDE");
    }
  }
  std::string log_;
};

TEST_F(JoinCallerSequence, KeysPairAndLeaveInTheRoutinesOrder) {
  // Keys pair by their first byte; "c" has no right partner, "a" no left one.
  writeFile(dir_ + "/left.txt", "bxyzxL1\nc   xL2\nbq  xL3\nA   xL4\n");
  writeFile(dir_ + "/right.txt", "b   xR1\nAzzzxR2\na   xR3\n");
  // Either key names the sequence, or both; the other takes it from its partner.
  for (const char* keys : {"lk 1 CHARACTER 4 K_0000, rk 1 CHARACTER 4 K_0000",
                           "lk 1 CHARACTER 4 K_0000, rk 1 CHARACTER 4",
                           "lk 1 CHARACTER 4, rk 1 CHARACTER 4 K_0000"}) {
    for (const char* method : {"", "7", "small"}) {
      SCOPED_TRACE(std::string(keys) + " " + method);
      unsetenv("TLV_HIGH_SPEED_JOIN");
      unsetenv("TLV_SMALL_JOIN_SIDE");
      if (std::string(method) == "7") setenv("TLV_HIGH_SPEED_JOIN", "7", 1);
      // Asked for, the hash join declines such keys: the merge join runs in key order.
      if (std::string(method) == "small") setenv("TLV_SMALL_JOIN_SIDE", "1", 1);
      EXPECT_EQ(joinWith(keys), 0);
      EXPECT_EQ(readFile(dir_ + "/out.txt"), "L2  \nL1R1\nL3R1\n  R3\nL4R2\n");
      EXPECT_EQ(log_.find("(HSJNSK)") != std::string::npos, std::string(method) == "small")
          << log_;
      unsetenv("TLV_HIGH_SPEED_JOIN");
      unsetenv("TLV_SMALL_JOIN_SIDE");
    }
  }
}

TEST_F(JoinCallerSequence, KeysOfDifferentLengthsPairFilledToTheLongerOne) {
  // The routine reads four bytes of every value: a key of three is handed to it filled with a
  // blank, in the pairing and in its side's sort alike. Read where it lies, the fourth byte
  // would be the record's next one ('A', 'z'), which orders the two "abc" records of the
  // shorter side against their input order; "abc" pairs with "abc " and not with "abcd".
  const std::string shorter[] = {"abcA_", "abcz_", "ab z_", "b  A_", "a  z_"};
  const std::string longer[] = {"abc x", "ab  x", "abcdx", "b   x", "c   x"};
  for (const bool shorterLeft : {false, true}) {
    std::string left;
    std::string right;
    for (int i = 0; i < 5; ++i) {
      const std::string n = std::to_string(i + 1);
      left += (shorterLeft ? shorter[i] : longer[i]) + "L" + n + "\n";
      right += (shorterLeft ? longer[i] : shorter[i]) + "R" + n + "\n";
    }
    writeFile(dir_ + "/left.txt", left);
    writeFile(dir_ + "/right.txt", right);
    const std::string keys = shorterLeft ? "lk 1 CHARACTER 3 K_0000, rk 1 CHARACTER 4"
                                         : "lk 1 CHARACTER 4, rk 1 CHARACTER 3 K_0000";
    const std::string expected = shorterLeft ? "  R5\nL4R4\n  R3\nL1R1\nL2R1\nL3R2\nL5  \n"
                                             : "L5  \nL4R4\nL3  \nL1R1\nL1R2\nL2R3\n  R5\n";
    for (const char* method : {"", "7", "small"}) {
      SCOPED_TRACE(keys + " " + method);
      if (std::string(method) == "7") setenv("TLV_HIGH_SPEED_JOIN", "7", 1);
      if (std::string(method) == "small") setenv("TLV_SMALL_JOIN_SIDE", "1", 1);
      EXPECT_EQ(joinWith(keys, "", &fourBytesDescending), 0) << log_;
      EXPECT_EQ(readFile(dir_ + "/out.txt"), expected);
      unsetenv("TLV_HIGH_SPEED_JOIN");
      unsetenv("TLV_SMALL_JOIN_SIDE");
    }
  }
}

TEST_F(JoinCallerSequence, DelimitedKeysPairFilledToTheirPartnersLength) {
  // The routine reads four bytes of every value: a delimited value (the whole field, or its
  // first characters) is handed to it filled with blanks to the length of the partner at a
  // fixed place (or of the delimited key of a given length), in the pairing and in its side's
  // sort alike. Read where it is found, "ab" would be read with the delimiter and what follows
  // ("ab,R"), pair with no "ab  " and sort after "ab!" (read "ab!,"), which orders before it
  // filled ("ab! " against "ab  "), so that the merge join would lose pairs; "abcde" pairs as
  // "abcd", all the routine reads.
  writeFile(dir_ + "/left.txt", "abcdxL1\nab  xL2\nb   xL3\nabc xL4\nabz xL5\nab! xL6\n");
  writeFile(dir_ + "/right.csv", "ab,R9\nab,R1\nabcde,R2\nc,R3\nabc,R4\nabcd,R5\nab!,R6\n");
  writeFile(dir_ + "/left.csv", "abcd,L1\nab,L2\nb,L3\nabc,L4\nabz,L5\nab!,L6\n");
  writeFile(dir_ + "/right.txt", "ab  xR9\nab  xR1\nabcdxR2\nc   xR3\nabc xR4\nabcdxR5\nab! xR6\n");
  const std::string fixedLeft = "/INFILE " + dir_ + "/left.txt 8 /JOINKEYS lk /INFILE " + dir_ +
                                "/right.csv STREAM LF FIELDSEPARATOR ',' /JOINKEYS rk";
  // The same values, some within enclosing characters (each compared without them).
  writeFile(dir_ + "/enclosed.csv",
            "\"ab\",R9\nab,R1\n\"abcde\",R2\nc,R3\n\"abc\",R4\nabcd,R5\n\"ab!\",R6\n");
  const std::string enclosedRight = "/INFILE " + dir_ + "/left.txt 8 /JOINKEYS lk /INFILE " +
                                    dir_ + "/enclosed.csv STREAM LF FIELDSEPARATOR ',' "
                                    "ENCLOSEDBY '\"' /JOINKEYS rk";
  const std::string delimitedLeft = "/INFILE " + dir_ +
                                    "/left.csv STREAM LF FIELDSEPARATOR ',' /JOINKEYS lk "
                                    "/INFILE " + dir_ + "/right.csv STREAM LF "
                                    "FIELDSEPARATOR ',' /JOINKEYS rk";
  const std::string derivedRight = "/INFILE " + dir_ + "/left.txt 8 /JOINKEYS lk /INFILE " +
                                   dir_ + "/right.csv STREAM LF FIELDSEPARATOR ','";
  const std::string delimitedRight = "/INFILE " + dir_ +
                                     "/left.csv STREAM LF FIELDSEPARATOR ',' /JOINKEYS lk "
                                     "/INFILE " + dir_ + "/right.txt 8 /JOINKEYS rk";
  // Descending by four bytes: "c", "b", "abz", "abcd" (with "abcde"), "abc", "ab!", "ab"; a missing
  // payload at a fixed place blank, a missing delimited one empty.
  const std::string fixedPayloads = "  R3\nL3\nL5\nL1R2\nL1R5\nL4R4\nL6R6\nL2R9\nL2R1\n";
  const std::string delimitedPayloads = "R3\nL3\nL5\nL1R2\nL1R5\nL4R4\nL6R6\nL2R9\nL2R1\n";
  struct Case {
    std::string sides, keys, expected;
  };
  const Case cases[] = {
      {fixedLeft, "lk 1 CHARACTER 4 K_0000, lp 6 CHARACTER 2, rk 1: K_0000, rp 2:", fixedPayloads},
      {fixedLeft, "lk 1 CHARACTER 4, lp 6 CHARACTER 2, rk 1: K_0000, rp 2:", fixedPayloads},
      {enclosedRight, "lk 1 CHARACTER 4 K_0000, lp 6 CHARACTER 2, rk 1: K_0000, rp 2:",
       fixedPayloads},
      {delimitedRight, "lk 1: K_0000, lp 2:, rk 1 CHARACTER 4, rp 6 CHARACTER 2",
       "R3\nL3  \nL5  \nL1R2\nL1R5\nL4R4\nL6R6\nL2R9\nL2R1\n"},
      // A delimited key of a given length against one running to its field's end: its first
      // four characters, "abcde" cut to "abcd".
      {delimitedLeft, "lk 1:1 - 1:4 CHARACTER K_0000, lp 2:, rk 1: K_0000, rp 2:",
       delimitedPayloads},
      // Of three characters against a key of four: "abcd" cut to "abc " pairs with "abc".
      {fixedLeft, "lk 1 CHARACTER 4 K_0000, lp 6 CHARACTER 2, rk 1:1 - 1:3 CHARACTER, rp 2:",
       "  R3\nL3\nL5\nL1\nL4R2\nL4R4\nL4R5\nL6R6\nL2R9\nL2R1\n"},
      // A derived field of three characters over the field compares so too: the task computes
      // it, its side's sort copies it filled to four where the routine reads it; one of four
      // characters is copied at its length.
      {derivedRight + " /DERIVEDFIELD rk rv 3 CHARACTER K_0000 /JOINKEYS rk",
       "lk 1 CHARACTER 4 K_0000, lp 6 CHARACTER 2, rv 1:, rp 2:",
       "  R3\nL3\nL5\nL1\nL4R2\nL4R4\nL4R5\nL6R6\nL2R9\nL2R1\n"},
      {derivedRight + " /DERIVEDFIELD rk rv 4 CHARACTER K_0000 /JOINKEYS rk",
       "lk 1 CHARACTER 4 K_0000, lp 6 CHARACTER 2, rv 1:, rp 2:", fixedPayloads},
  };
  for (const Case& c : cases) {
    for (const char* method : {"", "7", "small"}) {
      SCOPED_TRACE(c.keys + " " + method);
      if (std::string(method) == "7") setenv("TLV_HIGH_SPEED_JOIN", "7", 1);
      if (std::string(method) == "small") setenv("TLV_SMALL_JOIN_SIDE", "1", 1);
      EXPECT_EQ(joinWith(c.keys, c.sides, &fourBytesDescending), 0) << log_;
      EXPECT_EQ(readFile(dir_ + "/out.txt"), c.expected);
      unsetenv("TLV_HIGH_SPEED_JOIN");
      unsetenv("TLV_SMALL_JOIN_SIDE");
    }
  }
}

TEST_F(JoinCallerSequence, DerivedKeysPairFilledToAPartnerLongerThanAKeyAreaCopy) {
  // A derived field of three, four or 260 characters against a key of 300 bytes at a fixed place,
  // longer than a copy in a sort's key area takes: each derived value is handed to the routine
  // filled with blanks to 300 bytes, all of which it reads, in the pairing and in its side's
  // sort alike (it stopped as not built). "abcde" cut to "abc" pairs with "abc" filled.
  const char* keys[] = {"abcd", "ab", "b", "abc", "abz", "ab!"};
  std::string left;
  for (int i = 0; i < 6; ++i)
    left += std::string(keys[i]) + std::string(300 - std::strlen(keys[i]), ' ') + "xL" +
            std::to_string(i + 1) + "\n";
  writeFile(dir_ + "/left.txt", left);
  writeFile(dir_ + "/right.csv", "ab,R9\nab,R1\nabcde,R2\nc,R3\nabc,R4\nabcd,R5\nab!,R6\n");
  const std::string sides = "/INFILE " + dir_ + "/left.txt 304 /JOINKEYS lk /INFILE " + dir_ +
                            "/right.csv STREAM LF FIELDSEPARATOR ','";
  const std::string fields = "lk 1 CHARACTER 300 K_0000, lp 302 CHARACTER 2, rv 1:, rp 2:";
  // Descending: "c", "b", "abz", "abcd", "abc", "ab!", "ab"; a missing payload at a fixed place
  // blank, a missing delimited one empty.
  expectEveryMethod(fields, sides + " /DERIVEDFIELD rk rv 3 CHARACTER K_0000 /JOINKEYS rk",
                    &longDescending, "  R3\nL3\nL5\nL1\nL4R2\nL4R4\nL4R5\nL6R6\nL2R9\nL2R1\n");
  expectEveryMethod(fields, sides + " /DERIVEDFIELD rk rv 4 CHARACTER /JOINKEYS rk",
                    &longDescending, "  R3\nL3\nL5\nL1R2\nL1R5\nL4R4\nL6R6\nL2R9\nL2R1\n");
  // Of 260, itself longer than a key area's copy: kept whole behind the record, "abcde" whole.
  expectEveryMethod(fields, sides + " /DERIVEDFIELD rk rv 260 CHARACTER /JOINKEYS rk",
                    &longDescending, "  R3\nL3\nL5\n  R2\nL1R5\nL4R4\nL6R6\nL2R9\nL2R1\n");
}

TEST_F(JoinCallerSequence, KeysWithoutALengthOfTheirOwnPairFilledToTheLongestRecord) {
  // Neither key has a length of its own: every value is handed to the routine filled with the
  // key fill byte to the longest record of the sides, in the pairing and in both sides' sorts
  // alike. Read where it is found, "ab" would be read with the delimiter and what follows
  // ("ab,L", "ab,R"), pair with no other "ab" and order after "ab!" (read "ab!,"), which orders
  // before it filled ("ab! " against "ab  "); "abcd" pairs with "abcde", of which the routine
  // reads four bytes. Under /PADKEY 'x' the fill is 'x': "ab" reads "abxx" and pairs with
  // "abxx".
  writeFile(dir_ + "/left.csv", "abcd,L1\nab,L2\nb,L3\nabc,L4\nab!,L6\nabxx,L7\n");
  writeFile(dir_ + "/right.csv", "ab,R1\nabcde,R2\nc,R3\nabc,R4\nabcd,R5\nab!,R6\n");
  const std::string sides = "/INFILE " + dir_ + "/left.csv STREAM LF FIELDSEPARATOR ',' "
                            "/JOINKEYS lk /INFILE " + dir_ + "/right.csv STREAM LF "
                            "FIELDSEPARATOR ',' /JOINKEYS rk";
  struct Case {
    std::string before, keys, expected;
  };
  // Descending by four bytes, a missing payload empty.
  const Case cases[] = {
      {"", "lk 1: K_0000, lp 2:, rk 1: K_0000, rp 2:",
       "R3\nL3\nL7\nL1R2\nL1R5\nL4R4\nL6R6\nL2R1\n"},
      {"", "lk 1: K_0000, lp 2:, rk 1:, rp 2:", "R3\nL3\nL7\nL1R2\nL1R5\nL4R4\nL6R6\nL2R1\n"},
      {"/PADKEY 'x' ", "lk 1: K_0000, lp 2:, rk 1: K_0000, rp 2:",
       "R3\nL3\nL2R1\nL7R1\nL4R4\nL1R2\nL1R5\nL6R6\n"},
  };
  for (const Case& c : cases) {
    for (const char* method : {"", "7", "small"}) {
      SCOPED_TRACE(c.before + c.keys + " " + method);
      if (std::string(method) == "7") setenv("TLV_HIGH_SPEED_JOIN", "7", 1);
      if (std::string(method) == "small") setenv("TLV_SMALL_JOIN_SIDE", "1", 1);
      EXPECT_EQ(joinWith(c.keys, c.before + sides, &fourBytesDescending), 0) << log_;
      EXPECT_EQ(readFile(dir_ + "/out.txt"), c.expected);
      unsetenv("TLV_HIGH_SPEED_JOIN");
      unsetenv("TLV_SMALL_JOIN_SIDE");
    }
  }
}

TEST_F(JoinCallerSequence, KeysComputedWithoutALengthPairFilledToTheirPairsLength) {
  // A key the task computes without a length (ToUpper of a delimited field, a concatenation of
  // two) is handed to the routine filled with the key fill byte to one length with its partner's
  // values: the partner's length at a fixed place, the longest record of the sides against a key
  // without a length of its own; its side's sort keeps each value whole and hands it on so
  // filled. Read where the value is computed, "AB" would be read with what the evaluation left
  // behind it, order against "AB!" by chance and pair with no "AB  "; "ABCDE" pairs as "ABCD",
  // all the routine reads.
  writeFile(dir_ + "/left.csv", "abcd,L1\nab,L2\nb,L3\nabc,L4\nab!,L6\nabcde,L7\n");
  writeFile(dir_ + "/right.txt", "AB  xR1\nABCDxR2\nC   xR3\nABC xR4\nAB! xR6\nABCDxR7\n");
  writeFile(dir_ + "/right.csv", "AB,R1\nABCD,R2\nC,R3\nABC,R4\nAB!,R6\nABCD,R7\n");
  writeFile(dir_ + "/both.csv", "a,b,R1\nab,cd,R2\nc,,R3\nab,c,R4\nab!,,R6\n,ABCD,R7\n");
  const std::string left = "/INFILE " + dir_ + "/left.csv STREAM LF FIELDSEPARATOR ',' "
                           "/JOINKEYS h /DERIVEDFIELD h FUNCTIONCALL ToUpper(la) ";
  const std::string fixedRight = "/INFILE " + dir_ + "/right.txt 8 /JOINKEYS rk";
  const std::string delimitedRight = "/INFILE " + dir_ + "/right.csv STREAM LF "
                                     "FIELDSEPARATOR ',' /JOINKEYS rk";
  const std::string computedRight = "/INFILE " + dir_ + "/both.csv STREAM LF FIELDSEPARATOR ',' "
                                    "/JOINKEYS g /DERIVEDFIELD g FUNCTIONCALL ToUpper(ra + rb)";
  struct Case {
    std::string sides, keys, expected;
  };
  // Descending by four bytes: "C", "B", "ABCD" (with "ABCDE"), "ABC", "AB!", "AB"; a missing
  // payload at a fixed place blank, a missing delimited one empty.
  const Case cases[] = {
      {left + "K_0000 " + fixedRight, "la 1:, lp 2:, rk 1 CHARACTER 4, rp 6 CHARACTER 2",
       "R3\nL3  \nL1R2\nL1R7\nL7R2\nL7R7\nL4R4\nL6R6\nL2R1\n"},
      {left + fixedRight, "la 1:, lp 2:, rk 1 CHARACTER 4 K_0000, rp 6 CHARACTER 2",
       "R3\nL3  \nL1R2\nL1R7\nL7R2\nL7R7\nL4R4\nL6R6\nL2R1\n"},
      {left + delimitedRight, "la 1:, lp 2:, rk 1: K_0000, rp 2:",
       "R3\nL3\nL1R2\nL1R7\nL7R2\nL7R7\nL4R4\nL6R6\nL2R1\n"},
      {left + "K_0000 " + computedRight, "la 1:, lp 2:, ra 1:, rb 2:, rp 3:",
       "R3\nL3\nL1R2\nL1R7\nL7R2\nL7R7\nL4R4\nL6R6\nL2R1\n"},
  };
  // Every way the join runs; asked for, the hash join declines such keys and the merge join runs
  // in the routine's order.
  for (const Case& c : cases) expectEveryMethod(c.keys, c.sides, &fourBytesDescending, c.expected);
}

TEST_F(JoinCallerSequence, KeysComputedWithoutALengthPairThroughSortwork) {
  // Sides several times the sorts' memory: the computed values kept whole behind the records
  // are carried through the work files and compared by the routine filled to the partner's
  // length in the merges too. Every left value pairs with the right records of the same first
  // four characters filled with blanks (a value of fewer with one filled alike), and the merge
  // join writes them descending by those four.
  std::mt19937 random(53);
  const auto word = [&](int shortest) {
    std::string w;
    for (int n = shortest + static_cast<int>(random() % 4); n > 0; --n)
      w += static_cast<char>('a' + random() % 26);
    return w;
  };
  std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> groups;
  const auto fourOf = [](std::string w) {
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    w.resize(4, ' ');
    return w;
  };
  std::string left;
  std::string right;
  for (int i = 0; i < 60000; ++i) {
    const std::string w = word(2);
    const std::string tag = "L" + std::to_string(100000 + i);
    left += w + "," + tag + "\n";
    groups[fourOf(w)].first.push_back(tag);
  }
  for (int i = 0; i < 40000; ++i) {
    std::string w = fourOf(word(2));
    const std::string tag = "R" + std::to_string(100000 + i);
    right += w + tag + "\n";
    groups[w].second.push_back(tag);
  }
  writeFile(dir_ + "/left.csv", left);
  writeFile(dir_ + "/right.txt", right);
  // Each joined line and its group's four characters.
  std::vector<std::string> expected;
  std::map<std::string, std::string> fourOfTag;
  for (const auto& [four, sides] : groups) {
    for (const std::string& l : sides.first) fourOfTag[l] = four;
    for (const std::string& r : sides.second) fourOfTag[r] = four;
    if (sides.second.empty()) {
      for (const std::string& l : sides.first) expected.push_back(l + "       ");
    } else if (sides.first.empty()) {
      for (const std::string& r : sides.second) expected.push_back(r);
    } else {
      for (const std::string& l : sides.first)
        for (const std::string& r : sides.second) expected.push_back(l + r);
    }
  }
  std::sort(expected.begin(), expected.end());
  const std::string sides = "/MEMORY 1 MEGABYTES /INFILE " + dir_ +
                            "/left.csv STREAM LF FIELDSEPARATOR ',' /JOINKEYS h "
                            "/DERIVEDFIELD h FUNCTIONCALL ToUpper(la) /INFILE " + dir_ +
                            "/right.txt 12 /JOINKEYS rk";
  for (const char* method : {"", "7"}) {
    SCOPED_TRACE(method);
    if (std::string(method) == "7") setenv("TLV_HIGH_SPEED_JOIN", "7", 1);
    ASSERT_EQ(joinWith("la 1:, lp 2:, rk 1 CHARACTER 4 K_0000, rp 5 CHARACTER 7", sides,
                       &fourBytesDescending),
              0)
        << log_;
    unsetenv("TLV_HIGH_SPEED_JOIN");
    std::vector<std::string> got;
    std::string previous;
    bool ordered = true;
    std::istringstream lines(readFile(dir_ + "/out.txt"));
    for (std::string line; std::getline(lines, line);) {
      got.push_back(line);
      const std::string four = fourOfTag[line.substr(0, 7)];
      if (!previous.empty() && four > previous) ordered = false;
      previous = four;
    }
    EXPECT_TRUE(ordered) << "not descending by the routine's four bytes";
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "not the expected pairs";
  }
}

// Text as UTF-16LE, two bytes a character.
std::string utf16(const std::string& text) {
  std::string wide;
  for (const char c : text) {
    wide += c;
    wide += '\0';
  }
  return wide;
}

TEST_F(JoinCallerSequence, KeysConvertedBesideADerivedFieldPairByTheRoutine) {
  // A derived field over a key of UTF-16LE records (or in an EBCDIC code page) holds its text in
  // the task's characters; its partner is read in them too. Named on either key (or both), the routine compares both keys'
  // texts so converted, in the pairing and in both sides' sorts alike: "ab" pairs with "ab", not
  // with "abcd" or "abc", of which the routine reads four bytes. Read where it lies, a UTF-16LE
  // partner would hand the routine "a\0b\0", which pairs with nothing and orders apart.
  const char* lefts[] = {"ab  xL1", "abc xL2", "b   xL3", "c   xL4"};
  const char* rights[] = {"ab  xR1", "b   xR2", "abcdxR3", "a   xR4"};
  std::string wideLeft;
  std::string wideRight;
  std::string left;
  std::string right;
  for (const char* l : lefts) {
    wideLeft += utf16(std::string(l) + "\n");
    left += std::string(l) + "\n";
  }
  for (const char* r : rights) {
    wideRight += utf16(std::string(r) + "\n");
    right += std::string(r) + "\n";
  }
  // The same records with their keys in EBCDIC code page 037 ('a' X'81', a blank X'40').
  const auto ebcdicKeys = [](const char* const* records) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
      for (int c = 0; c < 4; ++c)
        text += records[i][c] == ' ' ? '\x40' : static_cast<char>(0x81 + (records[i][c] - 'a'));
      text += std::string(records[i] + 4) + "\n";
    }
    return text;
  };
  writeFile(dir_ + "/ebcdicleft.txt", ebcdicKeys(lefts));
  writeFile(dir_ + "/ebcdicright.txt", ebcdicKeys(rights));
  writeFile(dir_ + "/wideleft.txt", wideLeft);
  writeFile(dir_ + "/wideright.txt", wideRight);
  writeFile(dir_ + "/left.txt", left);
  writeFile(dir_ + "/right.txt", right);
  // A side of UTF-16LE records whose key is a derived field over its first four characters.
  const auto derived = [&](const std::string& side, const std::string& sequence) {
    const std::string k = side == "left" ? "l" : "r";
    return "/INFILE " + dir_ + "/wide" + side + ".txt 16 /RECORDLAYOUT " + k + "r { " + k +
           "k CHARACTER 8 ENCODING UTF-16LE, " + k + "x CHARACTER 2, " + k +
           "p CHARACTER 4 ENCODING UTF-16LE } /DERIVEDFIELD " + k + "v " + k +
           "k 4 CHARACTER " + sequence + " /JOINKEYS " + k + "v ";
  };
  const auto plain = [&](const std::string& side, const std::string& sequence) {
    const std::string k = side == "left" ? "l" : "r";
    return "/INFILE " + dir_ + "/" + side + ".txt 8 /RECORDLAYOUT " + k + "r { " + k +
           "k CHARACTER 4 " + sequence + ", " + k + "x CHARACTER 1, " + k +
           "p CHARACTER 2 } /JOINKEYS " + k + "k ";
  };
  // A side whose key is a derived field over a key in EBCDIC code page 037.
  const auto ebcdic = [&](const std::string& side, const std::string& sequence) {
    const std::string k = side == "left" ? "l" : "r";
    return "/INFILE " + dir_ + "/ebcdic" + side + ".txt 8 /RECORDLAYOUT " + k + "r { " + k +
           "k CHARACTER 4 ENCODING CP37USA, " + k + "x CHARACTER 1, " + k +
           "p CHARACTER 2 } /DERIVEDFIELD " + k + "v " + k + "k 4 CHARACTER " + sequence +
           " /JOINKEYS " + k + "v ";
  };
  const auto wide = [&](const std::string& side) {
    const std::string k = side == "left" ? "l" : "r";
    return "/INFILE " + dir_ + "/wide" + side + ".txt 16 /RECORDLAYOUT " + k + "r { " + k +
           "k CHARACTER 8 ENCODING UTF-16LE, " + k + "x CHARACTER 2, " + k +
           "p CHARACTER 4 ENCODING UTF-16LE } /JOINKEYS " + k + "k ";
  };
  // Descending by four bytes: "c", "b", "abcd", "abc", "ab", "a".
  const std::string expected = "L4  \nL3R2\n  R3\nL2  \nL1R1\n  R4\n";
  const std::string cases[] = {
      derived("left", "K_0000") + plain("right", ""),
      derived("left", "") + plain("right", "K_0000"),
      derived("left", "K_0000") + plain("right", "K_0000"),
      derived("left", "K_0000") + wide("right"),
      plain("left", "K_0000") + derived("right", ""),
      wide("left") + derived("right", "K_0000"),
      ebcdic("left", "K_0000") + plain("right", ""),
      plain("left", "K_0000") + ebcdic("right", ""),
      // Both derived fields held in the task's characters (over UTF-16LE text and over EBCDIC
      // text): neither is read in the other's encoding, the one without a sequence takes the
      // routine.
      derived("left", "K_0000") + ebcdic("right", ""),
      derived("left", "") + ebcdic("right", "K_0000"),
      ebcdic("left", "K_0000") + derived("right", ""),
      ebcdic("left", "") + derived("right", "K_0000"),
  };
  for (const std::string& sides : cases)
    expectEveryMethod("lq 1 CHARACTER 1", sides, &fourBytesDescending, expected);
}

TEST_F(JoinCallerSequence, KeysReadInTheirPartnersEncodingPairByTheRoutine) {
  // A key of UTF-16LE records naming the routine beside a key of the other side's UTF-16LE records
  // held in another encoding of its own (an EBCDIC code page, UTF-16BE, ASCII), which the join
  // reads in UTF-16LE: both keys' UTF-16LE texts are compared by the routine, in the pairing and
  // in both sides' sorts alike (it stopped as not built). The routine reads four bytes, two
  // characters: "ab" pairs with "abc" and "abcd". A key naming a sequence of its own beside the
  // routine is refused before the run.
  const char* lefts[] = {"ab  xL1", "abc xL2", "b   xL3", "c   xL4", "B   xL5"};
  std::string left;
  for (const char* l : lefts) left += utf16(std::string(l) + "\n");
  writeFile(dir_ + "/left.txt", left);
  // ("B" orders after "a" in code page 037, before it in UTF-16LE.)
  const char* keys[] = {"ab  ", "b   ", "abcd", "a   ", "B   "};
  std::string ebcdic;
  std::string big;
  std::string ascii;
  for (int i = 0; i < 5; ++i) {
    const std::string rest = utf16("x" + std::string("R") + std::to_string(i + 1) + "\n");
    for (const char* c = keys[i]; *c != '\0'; ++c) {
      // Code page 037: 'a' X'81', 'A' X'C1', a blank X'40'; UTF-16BE: the byte 0 first.
      ebcdic += *c == ' '   ? '\x40'
                : *c >= 'a' ? static_cast<char>(0x81 + (*c - 'a'))
                            : static_cast<char>(0xC1 + (*c - 'A'));
      big += std::string(1, '\0') + *c;
    }
    ebcdic += rest;
    big += rest;
    ascii += keys[i] + rest;
  }
  writeFile(dir_ + "/ebcdic.txt", ebcdic);
  writeFile(dir_ + "/big.txt", big);
  writeFile(dir_ + "/ascii.txt", ascii);
  const std::string wide = "/INFILE " + dir_ + "/left.txt 16 ENCODING UTF-16LE /RECORDLAYOUT lr "
                           "{ lk CHARACTER 8 K_0000, lx CHARACTER 2, lp CHARACTER 4 } /JOINKEYS lk ";
  const auto right = [&](const std::string& file, int length, const std::string& key) {
    return "/INFILE " + dir_ + "/" + file + " " + std::to_string(length) +
           " ENCODING UTF-16LE /RECORDLAYOUT rr { rk " + key +
           ", rx CHARACTER 2, rp CHARACTER 4 } /JOINKEYS rk ";
  };
  // Descending by four bytes: "c", "b", "ab" (with "abc" and "abcd"), "a", "B"; a missing payload
  // two blanks.
  const std::string expected = utf16("L4  \nL3R2\nL1R1\nL1R3\nL2R1\nL2R3\n  R4\nL5R5\n");
  const std::string cases[] = {
      wide + right("ebcdic.txt", 12, "CHARACTER 4 ENCODING CP37USA"),
      wide + right("big.txt", 16, "CHARACTER 8 ENCODING UTF-16BE"),
      wide + right("ascii.txt", 12, "CHARACTER 4 ENCODING ASCII"),
      wide + right("ascii.txt", 12, "CHARACTER 4 K_0000 ENCODING ASCII"),
  };
  for (const std::string& sides : cases)
    expectEveryMethod("lq 1 CHARACTER 1", sides, &fourBytesDescending, expected);
  EXPECT_NE(joinWith("lq 1 CHARACTER 1",
                     "/COLLATINGSEQUENCE f ASCII FOLDED " + wide +
                         right("ascii.txt", 12, "CHARACTER 4 f ENCODING ASCII"),
                     &fourBytesDescending),
            0);
  EXPECT_NE(log_.find("(JDIFFSEQUENCE) conflicting collating sequence for join"),
            std::string::npos)
      << log_;
}

TEST_F(JoinCallerSequence, KeysConvertedLongerThanAKeyAreaCopyPairByTheRoutine) {
  // An EBCDIC key (code page 037) of 260 or 300 bytes read in its partner's ASCII of 300, the
  // routine reading 300 bytes: its converted text, longer than a copy in a sort's key area
  // takes, is kept whole behind the record and handed to the routine filled with blanks to 300,
  // in the pairing and in its side's sort alike (it stopped as not built). Values differing
  // past the 256th byte pair and order by those bytes.
  for (const int length : {260, 300}) {
    SCOPED_TRACE(length);
    const auto text = [](char first, int size, int at, char other) {
      std::string t(static_cast<size_t>(size), ' ');
      t[0] = first;
      if (at < size) t[static_cast<size_t>(at)] = other;
      return t;
    };
    // Code page 037: 'a' X'81' to 'd' X'84', a blank X'40'.
    const auto ebcdic = [](std::string t) {
      for (char& c : t) c = c == ' ' ? '\x40' : static_cast<char>(0x81 + (c - 'a'));
      return t;
    };
    const int differs = length - 2;
    const std::string lefts[] = {text('a', length, 0, 'a'), text('a', length, differs, 'b'),
                                 text('c', length, 0, 'c'), text('b', length, 0, 'b')};
    const std::string rights[] = {text('a', 300, 0, 'a'), text('a', 300, differs, 'b'),
                                  text('b', 300, 0, 'b'), text('a', 300, 299, 'd'),
                                  text('d', 300, 0, 'd')};
    std::string left;
    std::string right;
    for (int i = 0; i < 4; ++i) left += ebcdic(lefts[i]) + "xL" + std::to_string(i) + "\n";
    for (int i = 0; i < 5; ++i) right += rights[i] + "xR" + std::to_string(i) + "\n";
    writeFile(dir_ + "/left.txt", left);
    writeFile(dir_ + "/right.txt", right);
    const std::string sides =
        "/INFILE " + dir_ + "/left.txt " + std::to_string(length + 4) + " /RECORDLAYOUT lr { lk "
        "CHARACTER " + std::to_string(length) + " ENCODING CP37USA, lx CHARACTER 1, lp CHARACTER "
        "2 } /JOINKEYS lk /INFILE " + dir_ + "/right.txt 304 /RECORDLAYOUT rr { rk CHARACTER 300 "
        "K_0000, rx CHARACTER 1, rp CHARACTER 2 } /JOINKEYS rk";
    // Descending by 300 bytes: "d", "c", "b", "a" with a 'b' at the left's last but one byte,
    // "a" with a 'd' at the 300th, "a".
    expectEveryMethod("lq 1 CHARACTER 1", sides, &longDescending,
                      "  R4\nL2  \nL3R2\nL1R1\n  R3\nL0R0\n");
  }
}

TEST_F(JoinCallerSequence, NullableComputedKeysPairOnlyAsNulls) {
  // A key the task computes over a field null when blank (ToUpper of a NULLIFEMPTY field, without
  // a length; a derived field of four characters over it) is null where its field is: its side's
  // sort keeps each value (whole, or its copy of four bytes) with its null state, a null first;
  // a null pairs with every null of the other side and with no text, the other values by the
  // routine filled to their pair's length, in the pairing and in both sides' sorts alike.
  writeFile(dir_ + "/left.csv", "ab|L1\n|L2\nb|L3\n |L4\nabcde|L5\n");
  writeFile(dir_ + "/right.csv", "AB|R1\n|R2\nB|R3\nC|R4\nABCD|R5\n");
  writeFile(dir_ + "/right.txt", "AB  xR1\n    xR2\nB   xR3\nC   xR4\nABCDxR5\n");
  const std::string left = "/INFILE " + dir_ + "/left.csv STREAM LF FIELDSEPARATOR '|' "
                           "/DELIMITEDRECORDLAYOUT lr { la NULLIFEMPTY, lp } ";
  const std::string unlengthed = left + "/DERIVEDFIELD h FUNCTIONCALL ToUpper(la) K_0000 "
                                        "/JOINKEYS h ";
  const std::string ofFour = left + "/DERIVEDFIELD u FUNCTIONCALL ToUpper(la) "
                                    "/DERIVEDFIELD h u 4 CHARACTER K_0000 /JOINKEYS h ";
  const std::string delimited = "/INFILE " + dir_ + "/right.csv STREAM LF FIELDSEPARATOR '|' "
                                "/DELIMITEDRECORDLAYOUT rr { ra NULLIFEMPTY, rp } ";
  const std::string fixed = "/INFILE " + dir_ + "/right.txt 8 /RECORDLAYOUT rr { ra CHARACTER 4, "
                            "rx CHARACTER 1, rp CHARACTER 2 } /JOINKEYS ra";
  struct Case {
    std::string sides, expected;
  };
  // Nulls first, then descending by four bytes: "C", "B", "ABCD" (with "ABCDE"), "AB"; a missing
  // delimited payload empty, one at a fixed place blank.
  const std::string paired = "L2R2\nL4R2\nR4\nL3R3\nL5R5\nL1R1\n";
  const std::string againstFixed = "L2  \nL4  \nR4\nL3R3\nL5R5\nL1R1\nR2\n";
  const Case cases[] = {
      {unlengthed + delimited + "/DERIVEDFIELD g FUNCTIONCALL ToUpper(ra) /JOINKEYS g", paired},
      {unlengthed + delimited + "/JOINKEYS ra", paired},
      {unlengthed + fixed, againstFixed},
      {ofFour + delimited + "/DERIVEDFIELD g ra 4 CHARACTER /JOINKEYS g", paired},
      {ofFour + delimited + "/JOINKEYS ra", paired},
      {ofFour + fixed, againstFixed},
  };
  for (const Case& c : cases)
    expectEveryMethod("lq 1 CHARACTER 1", c.sides, &fourBytesDescending, c.expected);
}

TEST_F(JoinCallerSequence, RoutineBesideAnotherSequenceReadInTheTaskCharactersIsRefused) {
  // A derived field held in the task's characters (over a UTF-16LE key, or one in EBCDIC code
  // page 037) compared by the routine, beside a key of the other side read in those characters
  // that has a sequence of its own (a named one, or the task's default): each side's sort would
  // order its key by its own sequence, so that no pairing holds both orders. Refused before the
  // run, on either side, as two named sequences are.
  writeFile(dir_ + "/wideleft.txt", utf16("ab  xL1\n"));
  writeFile(dir_ + "/wideright.txt", utf16("ab  xR1\n"));
  writeFile(dir_ + "/ebcdicleft.txt", "\x81\x82\x40\x40xL1\n");
  writeFile(dir_ + "/ebcdicright.txt", "\x81\x82\x40\x40xR1\n");
  writeFile(dir_ + "/left.txt", "ab  xL1\n");
  writeFile(dir_ + "/right.txt", "ab  xR1\n");
  const auto derived = [&](const std::string& side) {
    const std::string k = side == "left" ? "l" : "r";
    return "/INFILE " + dir_ + "/wide" + side + ".txt 16 /RECORDLAYOUT " + k + "r { " + k +
           "k CHARACTER 8 ENCODING UTF-16LE, " + k + "x CHARACTER 2, " + k +
           "p CHARACTER 4 ENCODING UTF-16LE } /DERIVEDFIELD " + k + "v " + k +
           "k 4 CHARACTER K_0000 /JOINKEYS " + k + "v ";
  };
  const auto ebcdic = [&](const std::string& side) {
    const std::string k = side == "left" ? "l" : "r";
    return "/INFILE " + dir_ + "/ebcdic" + side + ".txt 8 /RECORDLAYOUT " + k + "r { " + k +
           "k CHARACTER 4 ENCODING CP37USA, " + k + "x CHARACTER 1, " + k +
           "p CHARACTER 2 } /DERIVEDFIELD " + k + "v " + k + "k 4 CHARACTER K_0000 /JOINKEYS " +
           k + "v ";
  };
  const auto plain = [&](const std::string& side, const std::string& sequence) {
    const std::string k = side == "left" ? "l" : "r";
    return "/INFILE " + dir_ + "/" + side + ".txt 8 /RECORDLAYOUT " + k + "r { " + k +
           "k CHARACTER 4 " + sequence + ", " + k + "x CHARACTER 1, " + k +
           "p CHARACTER 2 } /JOINKEYS " + k + "k ";
  };
  const std::string named = "/COLLATINGSEQUENCE f ASCII FOLDED ";
  const std::string byDefault = "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED ";
  const std::string cases[] = {
      named + derived("left") + plain("right", "f"),
      named + plain("left", "f") + derived("right"),
      named + ebcdic("left") + plain("right", "f"),
      named + plain("left", "f") + ebcdic("right"),
      byDefault + derived("left") + plain("right", ""),
      byDefault + plain("left", "") + ebcdic("right"),
  };
  for (const std::string& sides : cases) {
    SCOPED_TRACE(sides);
    EXPECT_NE(joinWith("lq 1 CHARACTER 1", sides, &fourBytesDescending), 0);
    EXPECT_NE(log_.find("(JDIFFSEQUENCE) conflicting collating sequence for join"),
              std::string::npos)
        << log_;
  }
}

// Four bytes from where each value starts, ignoring the case of ASCII letters.
int fourBytesIgnoringCase(const void* a, const void* b) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (int i = 0; i < 4; ++i) {
    const int p = std::tolower(x[i]);
    const int q = std::tolower(y[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

TEST_F(JoinCallerSequence, OneByteKeyNamingTheRoutineBesideAWideKey) {
  // A one-byte key naming a routine that ignores case beside a wide key of the other side, which
  // the join reads the one-byte key in. In records of that wide text the routine compares both
  // keys' converted texts, in the pairing and in both sides' sorts alike: "ab" pairs with "AB",
  // "B" with "b" (by their bytes they pair nothing). A wide key naming UTF-16 as its own encoding
  // in one-byte records takes no sequence, which the routine cannot be given: the pairing is
  // refused before the run (it ran comparing both keys by their bytes).
  const char* keys[] = {"AB  ", "b   ", "C   ", "e   "};
  const char* ones[] = {"ab  ", "B   ", "c   ", "D   "};
  std::string little;  // UTF-16LE keys in one-byte records
  std::string big;     // UTF-16BE keys in one-byte records
  std::string wide;    // UTF-16LE records
  std::string oneByte;        // one-byte records
  std::string oneByteInWide;  // one-byte keys in UTF-16LE records
  for (int i = 0; i < 4; ++i) {
    const std::string right = "xR" + std::to_string(i + 1) + "\n";
    const std::string left = "xL" + std::to_string(i + 1) + "\n";
    for (const char* c = keys[i]; *c != '\0'; ++c) {
      little += std::string(1, *c) + '\0';
      big += std::string(1, '\0') + *c;
    }
    little += right;
    big += right;
    wide += utf16(keys[i] + right);
    oneByte += ones[i] + left;
    oneByteInWide += ones[i] + utf16(left);
  }
  writeFile(dir_ + "/little.txt", little);
  writeFile(dir_ + "/big.txt", big);
  writeFile(dir_ + "/wide.txt", wide);
  writeFile(dir_ + "/onebyte.txt", oneByte);
  writeFile(dir_ + "/onebyteinwide.txt", oneByteInWide);
  // A side of one-byte records; of one-byte records with a wide key; of UTF-16LE records.
  const auto narrow = [&](const std::string& k, const std::string& sequence) {
    return "/INFILE " + dir_ + "/onebyte.txt 8 /RECORDLAYOUT " + k + "r { " + k +
           "k CHARACTER 4 " + sequence + ", " + k + "x CHARACTER 1, " + k +
           "p CHARACTER 2 } /JOINKEYS " + k + "k ";
  };
  const auto wideKey = [&](const std::string& k, const std::string& file,
                           const std::string& encoding) {
    return "/INFILE " + dir_ + "/" + file + " 12 /RECORDLAYOUT " + k + "r { " + k +
           "k CHARACTER 8 ENCODING " + encoding + ", " + k + "x CHARACTER 1, " + k +
           "p CHARACTER 2 } /JOINKEYS " + k + "k ";
  };
  const auto inWide = [&](const std::string& k, const std::string& key) {
    const std::string file = key.find("ASCII") != std::string::npos ? "onebyteinwide.txt 12"
                                                                    : "wide.txt 16";
    return "/INFILE " + dir_ + "/" + file + " ENCODING UTF-16LE /RECORDLAYOUT " + k + "r { " +
           k + "k " + key + ", " + k + "x CHARACTER 2, " + k + "p CHARACTER 4 } /JOINKEYS " + k +
           "k ";
  };
  struct Case {
    std::string sides, expected;
  };
  // In the routine's order: "ab" (with "AB"), "B" (with "b"), "c" (with "C"), "D", "e"; a
  // missing payload two blanks.
  const Case carried[] = {
      {inWide("l", "CHARACTER 4 K_0000 ENCODING ASCII") + inWide("r", "CHARACTER 8"),
       utf16("L1R1\nL2R2\nL3R3\nL4  \n  R4\n")},
      {inWide("l", "CHARACTER 8") + inWide("r", "CHARACTER 4 K_0000 ENCODING ASCII"),
       utf16("R1L1\nR2L2\nR3L3\n  L4\nR4  \n")},
  };
  for (const Case& c : carried)
    expectEveryMethod("lq 1 CHARACTER 1", c.sides, &fourBytesIgnoringCase, c.expected);
  const std::string refused[] = {
      narrow("l", "K_0000") + wideKey("r", "little.txt", "UTF-16LE"),
      narrow("l", "K_0000") + wideKey("r", "big.txt", "UTF-16BE"),
      wideKey("l", "little.txt", "UTF-16LE") + narrow("r", "K_0000"),
  };
  for (const std::string& sides : refused) {
    SCOPED_TRACE(sides);
    EXPECT_NE(joinWith("lq 1 CHARACTER 1", sides, &fourBytesIgnoringCase), 0);
    EXPECT_NE(log_.find("(JDIFFSEQUENCE) conflicting collating sequence for join"),
              std::string::npos)
        << log_;
  }
}

TEST_F(JoinCallerSequence, KeysRunningToTheirRecordsEndPairFilledToALongerPartner) {
  // A key at a fixed place without a length of its own (from its start to its record's end) in
  // records that leave it shorter than its partner, the routine reading six bytes: each value is
  // handed to it filled with blanks to six, in the pairing and in its side's sort alike (it
  // stopped as not built). "ab" pairs with "ab    ", not with "abcdef", and orders after "abcd".
  writeFile(dir_ + "/left.txt", "ab    xL1\nabcd  xL2\nb     xL3\nabcdefxL4\n");
  writeFile(dir_ + "/right.txt", "R1ab  R2abcdR3b   R4c   R5abcd");
  writeFile(dir_ + "/right.lf", "R1ab\nR2abcd\nR3b\nR4c\nR5abcd\n");
  writeFile(dir_ + "/leftend.txt", "L1ab  L2abcdL3b   L4c   ");
  writeFile(dir_ + "/rightfixed.txt", "ab    xR1\nabcd  xR2\nc     xR3\nabcdefxR4\n");
  const std::string fixedLeft = "/INFILE " + dir_ + "/left.txt 10 /RECORDLAYOUT lr { lk "
                                "CHARACTER 6 K_0000, lx CHARACTER 1, lp CHARACTER 2 } "
                                "/JOINKEYS lk ";
  // Descending by six bytes: "c", "b", "abcdef", "abcd" (R2 before R5), "ab"; a missing payload
  // at a fixed place blank.
  const std::string againstLeft = "  R4\nL3R3\nL4  \nL2R2\nL2R5\nL1R1\n";
  struct Case {
    std::string sides, expected;
  };
  const Case cases[] = {
      // Records of six bytes: the key of four from the third byte.
      {fixedLeft + "/INFILE " + dir_ + "/right.txt 6 FIXED /RECORDLAYOUT rr { rp CHARACTER 2, rk "
                   "CHARACTER } /JOINKEYS rk",
       againstLeft},
      // Lines of at most six bytes: the key the bytes of each after its second.
      {fixedLeft + "/INFILE " + dir_ + "/right.lf STREAM LF 6 /RECORDLAYOUT rr { rp CHARACTER "
                   "2, rk CHARACTER } /JOINKEYS rk",
       againstLeft},
      // The key running to its record's end on the left, its partner naming the routine.
      {"/INFILE " + dir_ + "/leftend.txt 6 FIXED /RECORDLAYOUT lr { lp CHARACTER 2, lk CHARACTER } "
       "/JOINKEYS lk /INFILE " + dir_ + "/rightfixed.txt 10 /RECORDLAYOUT rr { rk CHARACTER 6 "
       "K_0000, rx CHARACTER 1, rp CHARACTER 2 } /JOINKEYS rk",
       "L4R3\nL3  \n  R4\nL2R2\nL1R1\n"},
  };
  for (const Case& c : cases)
    expectEveryMethod("lq 1 CHARACTER 1", c.sides, &sixBytesDescending, c.expected);
}

}  // namespace TALVANE_UNITY_ID

namespace TALVANE_UNITY_ID {

// Eight bytes from where each value starts, the higher first.
int eightBytesDescending(const void* a, const void* b) {
  const int r = std::memcmp(a, b, 8);
  return r == 0 ? 0 : (r > 0 ? -1 : 1);
}

TEST_F(JoinCallerSequence, WideDelimitedKeysPairByTheRoutine) {
  // A delimited key of UTF-16LE records without a length of its own (bare or within enclosing
  // characters) beside a key of four characters at a fixed place, the routine reading eight
  // bytes: each value is handed to it filled to its partner's length, in the pairing and in its
  // side's sort alike, so that "abcde" pairs as "abcd" and the records leave in the routine's
  // order (it stopped as not built).
  writeFile(dir_ + "/left.txt", utf16("abcdxL1\nb   xL2\ndcbaxL3\n"));
  writeFile(dir_ + "/right.csv", utf16("abcde,R1\nc,R2\nabcd,R3\ndcba,R4\na,R5\n"));
  writeFile(dir_ + "/enclosed.csv",
            utf16("\"abcde\",R1\nc,R2\n\"abcd\",R3\n\"dcba\",R4\n\"a\",R5\n"));
  for (const char* right : {"right.csv STREAM LF FIELDSEPARATOR ','",
                            "enclosed.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'"}) {
    const std::string sides = "/INFILE " + dir_ + "/left.txt 16 ENCODING UTF-16LE /JOINKEYS lk "
                              "/INFILE " + dir_ + "/" + right + " ENCODING UTF-16LE /JOINKEYS rk";
    // Descending: "dcba", "c", "b", "abcd" (with "abcde"), "a"; a missing payload at a fixed
    // place blank, a missing delimited one empty.
    expectEveryMethod("lk 1 CHARACTER 8 K_0000, lp 11 CHARACTER 4, rk 1: K_0000, rp 2:", sides,
                      &eightBytesDescending,
                      utf16("L3R4\n  R2\nL2\nL1R1\nL1R3\n  R5\n"));
  }
}

}  // namespace TALVANE_UNITY_ID

namespace TALVANE_UNITY_ID {

TEST_F(JoinCallerSequence, WideKeysOfDifferentLengthsPairFilledWithTheRecordsBlank) {
  // Keys at fixed places of two and of four characters in UTF-16LE records, the routine reading
  // eight bytes: the shorter key is handed to it filled with the records' blank (0x20 0x00), in
  // the pairing and in its side's sort alike, as the other join forms fill it, so that "ab"
  // pairs with "ab  " and "b " with "b   " (filled with 0x20 0x20 they paired nothing).
  // Descending by the eight bytes: "cd", "c", "b", "abc", "ab"; a missing payload blank.
  writeFile(dir_ + "/left.txt", utf16("abxL1\nb xL2\ncdxL3\n"));
  writeFile(dir_ + "/right.txt", utf16("ab  xR1\nb   xR2\nabc xR3\nc   xR4\n"));
  for (const bool shorterLeft : {true, false}) {
    const std::string shorter = shorterLeft ? "l" : "r";
    const std::string longer = shorterLeft ? "r" : "l";
    const std::string shortSide = "/INFILE " + dir_ + "/left.txt 12 ENCODING UTF-16LE "
                                  "/JOINKEYS " + shorter + "k ";
    const std::string longSide = "/INFILE " + dir_ + "/right.txt 16 ENCODING UTF-16LE "
                                 "/JOINKEYS " + longer + "k ";
    const std::string keys = shorter + "k 1 CHARACTER 4 K_0000, " + shorter +
                             "p 7 CHARACTER 4, " + longer + "k 1 CHARACTER 8, " + longer +
                             "p 11 CHARACTER 4";
    // The payloads of the left side first.
    const std::string expected = shorterLeft ? utf16("L3  \n  R4\nL2R2\n  R3\nL1R1\n")
                                             : utf16("  L3\nR4  \nR2L2\nR3  \nR1L1\n");
    expectEveryMethod(keys, shorterLeft ? shortSide + longSide : longSide + shortSide,
                      &eightBytesDescending, expected);
  }
  // A delimited key without a length of its own beside keys of four characters: each value is
  // filled with the blank to eight bytes in its side's sort as in the pairing, so that "ab"
  // orders after "ab a" (filled with 0x20 0x20 it ordered before it, the blank's second byte
  // below the fill's) and pairs with "ab  ".
  writeFile(dir_ + "/fixed.txt", utf16("ab  xL1\nab axL2\nb   xL3\n"));
  writeFile(dir_ + "/right.csv", utf16("ab,R1\nab a,R2\nb,R3\nab,R4\n"));
  expectEveryMethod("lk 1 CHARACTER 8 K_0000, lp 11 CHARACTER 4, rk 1:, rp 2:",
                    "/INFILE " + dir_ + "/fixed.txt 16 ENCODING UTF-16LE /JOINKEYS lk /INFILE " +
                        dir_ + "/right.csv STREAM LF FIELDSEPARATOR ',' ENCODING UTF-16LE "
                        "/JOINKEYS rk",
                    &eightBytesDescending, utf16("L3R3\nL2R2\nL1R1\nL1R4\n"));
  // A line ending inside its key of two characters: its value is filled with the blank in its
  // side's sort as in the pairing, so that "a" stands as "a " and its records keep their input
  // order (filled with 0x20 0x20, "a" sorted before "a " and left the pairing in another order).
  writeFile(dir_ + "/lines.txt", utf16("L1a \nL2a\nL3b \nL4a \n"));
  writeFile(dir_ + "/right.txt", utf16("a   xR1\nb   xR2\n"));
  expectEveryMethod("lp 1 CHARACTER 4, lk 5 CHARACTER 4 K_0000, rk 1 CHARACTER 8, rp 11 "
                    "CHARACTER 4",
                    "/INFILE " + dir_ + "/lines.txt STREAM LF ENCODING UTF-16LE /JOINKEYS lk "
                    "/INFILE " + dir_ + "/right.txt 16 ENCODING UTF-16LE /JOINKEYS rk",
                    &eightBytesDescending, utf16("L3R2\nL1R1\nL2R1\nL4R1\n"));
}

}  // namespace TALVANE_UNITY_ID
