// Keys compared by a collating sequence, run end to end through the command program: the
// locale's order (named after a field, by a /COLLATINGSEQUENCE of the task, or as the task's
// own sequence) against GNU sort -s in the same locale, and sequences with their own weights.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

bool localeInstalled(const char* name) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const bool found = std::setlocale(LC_ALL, name) != nullptr;
  std::setlocale(LC_ALL, saved.c_str());
  return found;
}

// Fixed records: a key of `keyLength` bytes (words of mixed case, accents, digits, blanks and
// punctuation, blank-padded; words repeat so equal keys show their input order), a blank, the
// line's number as 6 digits, a newline.
std::string makeRecords(int count, unsigned seed, int keyLength) {
  static const char* const fragments[] = {"a", "b", "c", "A", "B", "C", "\xc3\xa4", "\xc3\x84",
                                       "\xc3\xb6", "\xc3\xa9", "\xc3\x89", "\xc3\x9f", "-", " ",
                                       "1", "2", ".", "\xc3\xa7", "z", "Z", "'"};
  std::mt19937 rng(seed);
  std::vector<std::string> pool;
  for (int i = 0; i < count / 3; ++i) {
    std::string word;
    const int n = static_cast<int>(rng() % 9);
    for (int k = 0; k < n; ++k) {
      const std::string fragment = fragments[rng() % (sizeof fragments / sizeof fragments[0])];
      if (word.size() + fragment.size() > static_cast<size_t>(keyLength)) break;
      word += fragment;
    }
    pool.push_back(word);
  }
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string key = pool[rng() % pool.size()];
    key.resize(static_cast<size_t>(keyLength), ' ');
    char number[16];
    std::snprintf(number, sizeof number, " %06d\n", i);
    text += key + number;
  }
  return text;
}

class CollatedKeySort : public TalvaneDirectoryTest {
 protected:
  // Runs the task over in.txt; the output's bytes, or a failure with the program's log.
  void runTask(const std::string& locale, const std::string& task, std::string* output) {
    writeFile(dir_ + "/job.task", task);
    shell("rm -f '" + dir_ + "/out.txt'");
    ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=" + locale + " '" + program_ +
                    "' < job.task > job.log 2>&1"),
              0)
        << task << readFile(dir_ + "/job.log");
    *output = readFile(dir_ + "/out.txt");
  }
  // GNU sort's stable order of in.txt under the locale with its key options.
  std::string gnuOrder(const std::string& locale, const std::string& options) {
    EXPECT_EQ(shell("cd '" + dir_ + "' && LC_ALL=" + locale + " sort -s " + options +
                    " in.txt > gnu.txt"),
              0);
    return readFile(dir_ + "/gnu.txt");
  }
  // The last character of each output line, in order.
  static std::string tags(const std::string& output) {
    std::string order;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) order += line.empty() ? '?' : line.back();
    return order;
  }
};

TEST_F(CollatedKeySort, LocaleKeysOrderAsGnuSortOrdersThemInTheSameLocale) {
  // The record is one GNU field (no separator occurs in it): -k1.1,1.16 is the key's bytes.
  const std::string key = "-t '\x01' -k1.1,1.16";
  struct Case {
    const char* task;  // before /OUTFILE
    const char* gnu;
  };
  const std::vector<Case> cases = {
      {"/INFILE in.txt 24\n/KEYS 1 CHARACTER 16 Locale\n", ""},
      {"/INFILE in.txt 24\n/KEYS 1 CHARACTER 16 Locale DESCENDING\n", "-r"},
      {"/COLLATINGSEQUENCE mine LOCALE\n/INFILE in.txt 24\n/KEYS 1 CHARACTER 16 mine\n", ""},
      // The task's own sequence: a key without one takes it, and so does the whole record.
      {"/COLLATINGSEQUENCE DEFAULT LOCALE\n/INFILE in.txt 24\n/KEYS 1 CHARACTER 16\n", ""},
      {"/COLLATINGSEQUENCE DEFAULT LOCALE\n/INFILE in.txt 24\n/KEYS 1 CHARACTER 16 DESCENDING\n",
       "-r"},
  };
  int ran = 0;
  for (const char* locale : {"en_US.UTF-8", "de_DE.utf8"}) {
    if (!localeInstalled(locale)) continue;
    ++ran;
    writeFile(dir_ + "/in.txt", makeRecords(3000, 11, 16));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + "\n" + c.task);
      std::string output;
      runTask(locale, std::string(c.task) + "/OUTFILE out.txt 24\n", &output);
      const std::string expected = gnuOrder(locale, key + " " + c.gnu);
      ASSERT_EQ(output.size(), expected.size());
      EXPECT_TRUE(output == expected) << "first lines:\n" << output.substr(0, 240);
    }
  }
  if (ran == 0) GTEST_SKIP() << "neither en_US.UTF-8 nor de_DE.utf8 is installed";
}

TEST_F(CollatedKeySort, TheTasksLocaleSequenceOrdersAWholeRecordKey) {
  if (!localeInstalled("de_DE.utf8")) GTEST_SKIP() << "no de_DE.utf8 locale";
  writeFile(dir_ + "/in.txt", makeRecords(2000, 5, 16));
  std::string output;
  runTask("de_DE.utf8", "/COLLATINGSEQUENCE DEFAULT LOCALE\n/INFILE in.txt 24\n/OUTFILE out.txt 24\n",
          &output);
  EXPECT_TRUE(output == gnuOrder("de_DE.utf8", ""));
}

TEST_F(CollatedKeySort, LongLocaleKeysAndKeysWithNulBytesOrderAsGnuSortOrdersThem) {
  if (!localeInstalled("de_DE.utf8")) GTEST_SKIP() << "no de_DE.utf8 locale";
  // Keys of 1100 bytes that differ only near their end, and keys holding NUL bytes: GNU sort
  // collates the parts between NUL bytes one after another, as the engine must.
  std::mt19937 rng(7);
  std::string text;
  const std::string tails[] = {"\xc3\xa4x", "ab", "Ab", "a\xc3\xa9", "b", "a", "A"};
  for (int i = 0; i < 400; ++i) {
    std::string record(1090, 'q');
    std::string tail = tails[rng() % 7];
    if (rng() % 3 == 0) tail = std::string("a") + '\0' + tails[rng() % 7];
    record += tail;
    record.resize(1100, ' ');
    char number[16];
    std::snprintf(number, sizeof number, " %06d\n", i);
    text += record + number;
  }
  writeFile(dir_ + "/in.txt", text);
  std::string output;
  runTask("de_DE.utf8", "/INFILE in.txt 1108\n/KEYS 1 CHARACTER 1100 Locale\n/OUTFILE out.txt 1108\n",
          &output);
  const std::string expected = gnuOrder("de_DE.utf8", "-t '\x01' -k1.1,1.1100");
  ASSERT_EQ(output.size(), expected.size());
  EXPECT_TRUE(output == expected);
}

TEST_F(CollatedKeySort, SequencesOfTheTaskOrderByTheirOwnWeights) {
  // Each record: a 4-byte key and a tag letter; the expected tags are in the key's order, equal
  // keys in input order.
  writeFile(dir_ + "/in.txt", "b   1\nA   2\na   3\nB   4\n9   5\nz   6\n");
  struct Case {
    const char* definition;
    const char* keyOption;
    const char* order;
  };
  const std::vector<Case> cases = {
      {"/COLLATINGSEQUENCE s ASCII FOLDED", "s", "523146"},
      {"/COLLATINGSEQUENCE s ASCII MODIFICATION 'a' EQ 'A'", "s", "523416"},
      {"/COLLATINGSEQUENCE s 'z', 'B', 'b', 'A', 'a'", "s", "641235"},
      {"/COLLATINGSEQUENCE s 'z', 'B' LOW", "s", "523164"},
      {"/COLLATINGSEQUENCE s EBCDIC", "s", "316245"},
      {"/COLLATINGSEQUENCE s LOCALE", "s", "524316"},
      // The task's own sequence, and a standard sequence named by a key in its place.
      {"/COLLATINGSEQUENCE DEFAULT ASCII FOLDED", "", "523146"},
      {"/COLLATINGSEQUENCE DEFAULT ASCII FOLDED", "ASCII", "524316"},
      {"/COLLATINGSEQUENCE DEFAULT 'z', 'B', 'b', 'A', 'a'", "EBCDIC", "316245"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.definition) + " / " + c.keyOption);
    std::string output;
    runTask("C",
            std::string(c.definition) + "\n/INFILE in.txt 6\n/KEYS 1 CHARACTER 4 " + c.keyOption +
                "\n/OUTFILE out.txt 6\n",
            &output);
    EXPECT_EQ(tags(output), c.order);
  }
}

TEST_F(CollatedKeySort, AFoldedSequenceOrdersAsGnuSortIgnoringCase) {
  std::mt19937 rng(3);
  std::string text;
  const char letters[] = "abcABC xyzXYZ-09";
  for (int i = 0; i < 3000; ++i) {
    std::string key;
    for (int k = 0; k < 6; ++k) key += letters[rng() % (sizeof letters - 1)];
    char number[16];
    std::snprintf(number, sizeof number, " %06d\n", i);
    text += key + number;
  }
  writeFile(dir_ + "/in.txt", text);
  std::string output;
  runTask("C",
          "/COLLATINGSEQUENCE f ASCII FOLDED\n/INFILE in.txt 14\n/KEYS 1 CHARACTER 6 f\n"
          "/OUTFILE out.txt 14\n",
          &output);
  EXPECT_TRUE(output == gnuOrder("C", "-f -t '\x01' -k1.1,1.6"));
}

TEST_F(CollatedKeySort, AUtf8LayoutFieldKeysByCodePointWhateverTheLocale) {
  // UTF-8 bytes order as their code points: GNU sort in the C locale is the oracle, while the
  // engine runs under a locale whose collation would order the same keys differently.
  if (!localeInstalled("de_DE.utf8")) GTEST_SKIP() << "no de_DE.utf8 locale";
  writeFile(dir_ + "/in.txt", makeRecords(2000, 17, 16));
  const std::string expected = gnuOrder("C", "-t '\x01' -k1.1,1.16");
  ASSERT_FALSE(expected == gnuOrder("de_DE.utf8", "-t '\x01' -k1.1,1.16"));
  std::string output;
  runTask("de_DE.utf8",
          "/RECORDLAYOUT r { k CHARACTER 16 ENCODING UTF-8, rest CHARACTER 7 }\n"
          "/INFILE in.txt 24\n/KEYS r.k\n/OUTFILE out.txt 24\n",
          &output);
  EXPECT_TRUE(output == expected);
}

TEST_F(CollatedKeySort, FaultySequencesAndUnknownNamesStopTheRunWithTheirMessage) {
  writeFile(dir_ + "/in.txt", "b   1\nA   2\n");
  struct Case {
    const char* definition;
    const char* keyOption;
    const char* mnemonic;
  };
  const std::vector<Case> cases = {
      {"/COLLATINGSEQUENCE s 'a', 'b', 'a'", "s", "(DCOO)"},
      {"/COLLATINGSEQUENCE s 'a', 'b' MODIFICATION 'a' EQ 'z'", "s", "(PNOCH)"},
      {"/COLLATINGSEQUENCE s ASCII MODIFICATION 'a' EQ 'A', 'a' EQ 'B'", "s", "(MCOO)"},
      {"/COLLATINGSEQUENCE s ASCII", "t", "(RCSD)"},
      // The task's own sequence is checked even when no field names it.
      {"/COLLATINGSEQUENCE DEFAULT 'a', 'b' MODIFICATION 'a' EQ 'z'", "ASCII", "(PNOCH)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    std::string log;
    EXPECT_EQ(run(std::string(c.definition) + "\n/INFILE in.txt 6\n/KEYS 1 CHARACTER 4 " +
                      c.keyOption + "\n/OUTFILE out.txt 6\n",
                  &log),
              2);
    EXPECT_NE(log.find(c.mnemonic), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/out.txt"));
  }
}

// Records of a 12-byte key over the alphabet and a 6-digit line number: the tag of each line.
std::string randomKeys(int count, unsigned seed, const std::string& alphabet) {
  std::mt19937 rng(seed);
  std::vector<std::string> pool;
  for (int i = 0; i < count / 4; ++i) {
    std::string key;
    const int n = static_cast<int>(rng() % 13);
    for (int k = 0; k < n; ++k) key += alphabet[rng() % alphabet.size()];
    key.resize(12, ' ');
    pool.push_back(key);
  }
  std::string text;
  for (int i = 0; i < count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, " %06d\n", i);
    text += pool[rng() % pool.size()] + number;
  }
  return text;
}

// GNU sort's stable order of in.txt by a stand-in key: each line's key (its first keyLength
// bytes) rewritten by `rewrite`, placed before the line and sorted on under the locale, then
// removed.
std::string gnuOrderByStandIn(const std::string& dir, const std::string& locale,
                              const std::function<std::string(const std::string&)>& rewrite,
                              const std::string& options = "", size_t keyLength = 12) {
  std::istringstream lines(readFile(dir + "/in.txt"));
  std::string shadowed;
  for (std::string line; std::getline(lines, line);)
    shadowed += rewrite(line.substr(0, keyLength)) + '\x01' + line + '\n';
  writeFile(dir + "/standin.txt", shadowed);
  EXPECT_EQ(std::system(("cd '" + dir + "' && LC_ALL=" + locale + " sort -s " + options +
                         " -t '\x01' -k1,1 standin.txt | cut -d '\x01' -f2- > gnu.txt")
                            .c_str()),
            0);
  return readFile(dir + "/gnu.txt");
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST_F(CollatedKeySort, SequencesWithWeightsOfTheirOwnLengthOrderAsGnuSortOfTheRewrittenKeys) {
  // Ignored characters leave the key shorter, an equate to two characters makes it longer, a
  // character placed below another takes a two-byte weight: GNU sort orders the keys written
  // so in plain bytes.
  writeFile(dir_ + "/in.txt", randomKeys(3000, 21, "ABCKSXYZabz-. 09"));
  struct Case {
    const char* definition;
    std::function<std::string(const std::string&)> rewrite;
  };
  const std::vector<Case> cases = {
      {"/COLLATINGSEQUENCE s ASCII NULLCHAR '-', '.'",
       [](const std::string& k) { return replaced(replaced(k, "-", ""), ".", ""); }},
      {"/COLLATINGSEQUENCE s ASCII MODIFICATION 'X' EQ 'KS'",
       [](const std::string& k) { return replaced(k, "X", "KS"); }},
      {"/COLLATINGSEQUENCE s ASCII MODIFICATION 'X' EQ 'KS' NULLCHAR ' '",
       [](const std::string& k) { return replaced(replaced(k, "X", "KS"), " ", ""); }},
      // Z just below B: A, Z, B, C, ... Y in the order of A, B, C, ... Z.
      {"/COLLATINGSEQUENCE s ASCII MODIFICATION 'Z' LT 'B'",
       [](std::string k) {
         for (char& c : k)
           if (c == 'Z') c = 'B';
           else if (c >= 'B' && c <= 'Y') c = static_cast<char>(c + 1);
         return k;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    for (const char* direction : {"", " DESCENDING"}) {
      std::string output;
      runTask("C",
              std::string(c.definition) + "\n/INFILE in.txt 20\n/KEYS 1 CHARACTER 12 s" +
                  direction + "\n/OUTFILE out.txt 20\n",
              &output);
      const std::string expected =
          gnuOrderByStandIn(dir_, "C", c.rewrite, *direction != '\0' ? "-r" : "");
      ASSERT_EQ(output.size(), expected.size());
      EXPECT_TRUE(output == expected) << direction << "\nfirst lines:\n" << output.substr(0, 200);
    }
  }
}

TEST_F(CollatedKeySort, TheMultinationalSequenceOrdersBaseLettersThenAccentsThenCase) {
  // Latin-1 records: letters with and without accent in both cases, sharp s (weighing as SS).
  writeFile(dir_ + "/in.txt",
            "b   1\nA   2\n\xE0   3\na   4\nB   5\n\xC0   6\nst  7\n\xDF   8\nsr  9\n");
  for (const char* definition :
       {"/KEYS 1 CHARACTER 4 MULTINATIONAL\n",
        "/COLLATINGSEQUENCE m MULTINATIONAL\n/KEYS 1 CHARACTER 4 m\n"}) {
    SCOPED_TRACE(definition);
    std::string output;
    runTask("C", std::string("/INFILE in.txt 6\n") + definition + "/OUTFILE out.txt 6\n",
            &output);
    // a < A < a grave < A grave < b < B; sharp s weighs as SS: between sr and st.
    EXPECT_EQ(tags(output), "423615987");
  }
}

TEST_F(CollatedKeySort, TheLocalesOrderChangedByTheTaskOrdersAsGnuSortOfTheChangedKeys) {
  // Folding in a single-byte locale is GNU sort's -f; ignored characters are dropped from the
  // keys GNU sort collates.
  if (!localeInstalled("de_DE.ISO-8859-1") || !localeInstalled("en_US.UTF-8"))
    GTEST_SKIP() << "de_DE.ISO-8859-1 or en_US.UTF-8 is not installed";
  writeFile(dir_ + "/in.txt", randomKeys(3000, 8, "aAbBzZ\xE4\xC4\xF6\xD6\xDF-' 1"));
  std::string output;
  runTask("de_DE.ISO-8859-1",
          "/COLLATINGSEQUENCE f LOCALE FOLDED\n/INFILE in.txt 20\n/KEYS 1 CHARACTER 12 f\n"
          "/OUTFILE out.txt 20\n",
          &output);
  EXPECT_TRUE(output == gnuOrder("de_DE.ISO-8859-1", "-f -t '\x01' -k1.1,1.12"));

  writeFile(dir_ + "/in.txt", makeRecords(3000, 4, 16));
  runTask("en_US.UTF-8",
          "/COLLATINGSEQUENCE n LOCALE NULLCHAR '-', '.'\n/INFILE in.txt 24\n"
          "/KEYS 1 CHARACTER 16 n\n/OUTFILE out.txt 24\n",
          &output);
  const std::string expected = gnuOrderByStandIn(
      dir_, "en_US.UTF-8",
      [](const std::string& k) { return replaced(replaced(k, "-", ""), ".", ""); }, "", 16);
  ASSERT_EQ(output.size(), expected.size());
  EXPECT_TRUE(output == expected);
}

TEST_F(CollatedKeySort, RecordsOfVaryingLengthOrderByTheirWholeWeighedText) {
  // Stream records up to 8 bytes, the whole record the key: a record of the longest length keeps
  // its last character in the key.
  std::mt19937 rng(31);
  const std::string alphabet = "abcABC-";
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    std::string line;
    const int n = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < n; ++k) line += alphabet[rng() % alphabet.size()];
    text += line + "\n";
  }
  writeFile(dir_ + "/in.txt", text);
  std::string output;
  runTask("C",
          "/COLLATINGSEQUENCE DEFAULT ASCII FOLDED\n/INFILE in.txt STREAM LF\n"
          "/OUTFILE out.txt STREAM LF\n",
          &output);
  EXPECT_TRUE(output == gnuOrder("C", "-f"))
      << output.substr(0, 120);
  runTask("C",
          "/COLLATINGSEQUENCE DEFAULT ASCII NULLCHAR '-'\n/INFILE in.txt STREAM LF\n"
          "/OUTFILE out.txt STREAM LF\n",
          &output);
  std::istringstream lines(text);
  std::string shadowed;
  for (std::string line; std::getline(lines, line);)
    shadowed += replaced(line, "-", "") + '\x01' + line + '\n';
  writeFile(dir_ + "/standin.txt", shadowed);
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -t '\x01' -k1,1 standin.txt "
                  "| cut -d '\x01' -f2- > gnu.txt"),
            0);
  EXPECT_TRUE(output == readFile(dir_ + "/gnu.txt")) << output.substr(0, 120);
}

TEST_F(CollatedKeySort, ConditionsCompareAFieldAndAConstantByTheFieldsSequence) {
  writeFile(dir_ + "/in.txt", "ab  1\nAB  2\nA-B 3\nabc 4\naB  5\n");
  struct Case {
    const char* sequence;
    const char* condition;
    const char* kept;  // tags of the records the condition keeps
  };
  const std::vector<Case> cases = {
      {"ASCII FOLDED", "k EQ \"ab\"", "125"},
      {"ASCII FOLDED", "k GT \"ab\"", "4"},
      {"ASCII FOLDED", "k LT \"ab\"", "3"},
      // The constant is filled with blanks to the field's length before both are weighed.
      {"ASCII NULLCHAR '-' FOLDED", "k LT \"abc\"", "1235"},
      {"ASCII NULLCHAR '-' FOLDED", "k EQ \"a-b \"", "3"},
      {"MULTINATIONAL", "k EQ \"ab\"", "1"},
      {"MULTINATIONAL", "k GT \"ab\"", "245"},
      {"'A', 'a'", "k LT \"a\"", "23"},
      // The locale's order changed by the task (the C locale collates bytes).
      {"LOCALE FOLDED", "k EQ \"ab\"", "125"},
      {"LOCALE NULLCHAR '-' FOLDED", "k EQ \"a-b \"", "3"},
      {"LOCALE NULLCHAR '-' FOLDED", "k GT \"ab\"", "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sequence) + " / " + c.condition);
    std::string output;
    runTask("C",
            std::string("/COLLATINGSEQUENCE f ") + c.sequence +
                "\n/INFILE in.txt 6\n/FIELDS k 1 CHARACTER 4 f\n/CONDITION c " + c.condition +
                "\n/KEYS 5 CHARACTER 1\n/INCLUDE c\n/OUTFILE out.txt 6\n",
            &output);
    EXPECT_EQ(tags(output), c.kept);
  }
}

TEST_F(CollatedKeySort, NonprintableAndNondictionaryCharactersAreIgnoredAsGnuSortIgnoresThem) {
  // GNU sort's -i ignores what is not printable and -d what is neither alphanumeric nor blank,
  // by the classes of the locale; with a single-byte locale the locale's order is kept for the
  // rest, folded with -f.
  if (!localeInstalled("de_DE.ISO-8859-1")) GTEST_SKIP() << "no de_DE.ISO-8859-1 locale";
  const std::string key = "-t '\x01' -k1.1,1.12";
  struct Case {
    const char* locale;
    const char* sequence;
    const char* gnu;
  };
  const std::vector<Case> cases = {
      {"C", "ASCII NULLCHAR NONDICTIONARY", "-d"},
      {"C", "ASCII NULLCHAR NONDICTIONARY FOLDED", "-d -f"},
      {"C", "ASCII NULLCHAR NONPRINTABLE", "-i"},
      {"de_DE.ISO-8859-1", "LOCALE NULLCHAR NONPRINTABLE", "-i"},
      {"de_DE.ISO-8859-1", "LOCALE NULLCHAR NONPRINTABLE FOLDED", "-i -f"},
  };
  writeFile(dir_ + "/in.txt", randomKeys(3000, 9, "aAbBzZ\xE4\xC4\xDF-.'\t\x02\x1b 19"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " / " + c.sequence);
    std::string output;
    runTask(c.locale,
            std::string("/COLLATINGSEQUENCE s ") + c.sequence +
                "\n/INFILE in.txt 20\n/KEYS 1 CHARACTER 12 s\n/OUTFILE out.txt 20\n",
            &output);
    const std::string expected = gnuOrder(c.locale, key + " " + c.gnu);
    ASSERT_EQ(output.size(), expected.size());
    EXPECT_TRUE(output == expected) << "first lines:\n" << output.substr(0, 200);
  }
}

// Under the locale's sequence NONDICTIONARY keeps blank and tab as dictionary characters only
// when the locale is not one of the system's own: under C the order is GNU sort's -d; under a
// native single-byte locale only letters and digits count, so the order is -d's over the keys
// without their blanks and tabs.
TEST_F(CollatedKeySort, NondictionaryUnderTheLocalesSequenceDropsBlanksInNativeLocalesOnly) {
  writeFile(dir_ + "/in.txt", randomKeys(3000, 17, "aAbBzZ\xE4\xC4\xDF-.'\t\x02\x1b 19"));
  const auto same = [](const std::string& k) { return k; };
  const auto withoutBlanks = [](const std::string& k) {
    return replaced(replaced(k, " ", ""), "\t", "");
  };
  struct Case {
    const char* locale;
    std::function<std::string(const std::string&)> rewrite;
  };
  const Case cases[] = {{"C", same}, {"de_DE.ISO-8859-1", withoutBlanks}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    if (!localeInstalled(c.locale)) continue;
    std::string output;
    runTask(c.locale,
            "/COLLATINGSEQUENCE s LOCALE NULLCHAR NONDICTIONARY\n/INFILE in.txt 20\n"
            "/KEYS 1 CHARACTER 12 s\n/OUTFILE out.txt 20\n",
            &output);
    const std::string expected = gnuOrderByStandIn(dir_, c.locale, c.rewrite, "-d");
    ASSERT_EQ(output.size(), expected.size());
    EXPECT_TRUE(output == expected) << "first lines:\n" << output.substr(0, 200);
  }
}

TEST_F(CollatedKeySort, NondictionaryUnderAMultibyteLocaleWarnsAndIgnoresNothing) {
  if (!localeInstalled("en_US.UTF-8")) GTEST_SKIP() << "no en_US.UTF-8 locale";
  writeFile(dir_ + "/in.txt", makeRecords(1000, 6, 16));
  writeFile(dir_ + "/job.task",
            "/COLLATINGSEQUENCE s LOCALE NULLCHAR NONDICTIONARY\n/INFILE in.txt 24\n"
            "/KEYS 1 CHARACTER 16 s\n/OUTFILE out.txt 24\n");
  // The warning does not stop the run.
  EXPECT_LT(shell("cd '" + dir_ + "' && LC_ALL=en_US.UTF-8 '" + program_ +
                  "' < job.task > job.log 2>&1"),
            2);
  EXPECT_NE(readFile(dir_ + "/job.log").find("(NONULL_LOCAL)"), std::string::npos)
      << readFile(dir_ + "/job.log");
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == gnuOrder("en_US.UTF-8", "-t '\x01' -k1.1,1.16"));
}

}  // namespace

namespace {

// A search (CT, NC) in a field ordered by a collating sequence looks for the bytes themselves,
// whatever the sequence folds, ignores or reorders: the records kept are those awk's index finds.
TEST_F(CollatedKeySort, SearchesInAFieldUnderASequenceFindTheBytesAsAwkFindsThem) {
  // Records of 20 bytes: k is bytes 1-8, j bytes 9-10, the line's number from byte 14.
  writeFile(dir_ + "/in.txt", randomKeys(2000, 33, "aAbBzZ-. 9"));
  struct Case {
    const char* locale;
    const char* sequence;
    const char* condition;
    const char* awk;  // the records the condition keeps, as an awk pattern
  };
  const std::vector<Case> cases = {
      {"C", "ASCII FOLDED", "k CT \"aB\"", "index(substr($0,1,8),\"aB\")>0"},
      {"C", "ASCII FOLDED", "k NC \"aB\"", "index(substr($0,1,8),\"aB\")==0"},
      {"C", "ASCII NULLCHAR '-' FOLDED", "k CT \"a-b\"", "index(substr($0,1,8),\"a-b\")>0"},
      {"C", "ASCII NULLCHAR '-' FOLDED", "k NC \"ab\"", "index(substr($0,1,8),\"ab\")==0"},
      {"C", "MULTINATIONAL", "k CT \"Z\"", "index(substr($0,1,8),\"Z\")>0"},
      {"C", "'A', 'a'", "k NC \"A\"", "index(substr($0,1,8),\"A\")==0"},
      {"C", "ASCII FOLDED", "k CT j", "index(substr($0,1,8),substr($0,9,2))>0"},
      {"C", "ASCII FOLDED", "k NC j", "index(substr($0,1,8),substr($0,9,2))==0"},
      // Neither the locale's order changed by the task nor a collating locale takes part.
      {"C", "LOCALE NULLCHAR '-' FOLDED", "k CT \"b-\"", "index(substr($0,1,8),\"b-\")>0"},
      {"de_DE.ISO-8859-1", "LOCALE NULLCHAR '-' FOLDED", "k CT \"zA\"",
       "index(substr($0,1,8),\"zA\")>0"},
      {"en_US.UTF-8", "LOCALE", "k NC \"zA\"", "index(substr($0,1,8),\"zA\")==0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " / " + c.sequence + " / " + c.condition);
    if (!localeInstalled(c.locale)) continue;
    std::string output;
    runTask(c.locale,
            std::string("/COLLATINGSEQUENCE s ") + c.sequence +
                "\n/INFILE in.txt 20\n/FIELDS k 1 CHARACTER 8 s, j 9 CHARACTER 2\n/CONDITION c " +
                c.condition + "\n/KEYS 14 CHARACTER 6\n/INCLUDE c\n/OUTFILE out.txt 20\n",
            &output);
    ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C awk '" + c.awk + "' in.txt > awk.txt"), 0);
    const std::string expected = readFile(dir_ + "/awk.txt");
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(output.size(), expected.size());
    EXPECT_TRUE(output == expected) << "first lines:\n" << output.substr(0, 200);
  }
}

}  // namespace
