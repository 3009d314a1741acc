// Keys over layout fields in a Unicode encoding, run end to end through the command program:
// by code point (GNU sort in the C locale over the same keys in UTF-8 is the oracle) and, with
// TLV_UNICODE_COLLATION=1, by the Unicode collator (GNU sort in en_US.UTF-8 is the oracle over
// letters, where the two collations agree).
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/definitions/tests/UnicodeText.h"
#include "engine/sort/tests/TestFiles.h"

namespace {

// Keys drawn from an alphabet, `fieldBytes` long in the encoding: `letters` characters, then
// blanks (U+0020) up to the field's length. Each record is the key and a 6-digit line number.
struct UnicodeRecords {
  std::string data;                // fixed records for the engine
  std::string utf8Lines;           // the same keys in UTF-8, a tab and the number, for GNU sort
};

UnicodeRecords makeUnicodeRecords(const std::u32string& alphabet, const std::string& encoding,
                                  int fieldBytes, int letters, int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::u32string> pool;
  for (int i = 0; i < count / 3; ++i) {
    std::u32string key;
    for (int k = 0; k < letters; ++k) {
      std::u32string longer = key + alphabet[rng() % alphabet.size()];
      if (static_cast<int>(encode(longer, encoding).size()) > fieldBytes) break;
      key = longer;
    }
    while (static_cast<int>(encode(key + U' ', encoding).size()) <= fieldBytes) key += U' ';
    pool.push_back(key);
  }
  UnicodeRecords records;
  for (int i = 0; i < count; ++i) {
    const std::u32string& key = pool[rng() % pool.size()];
    char number[16];
    std::snprintf(number, sizeof number, "%06d", i);
    std::string field = encode(key, encoding);
    EXPECT_EQ(static_cast<int>(field.size()), fieldBytes) << "the alphabet must fill the field";
    records.data += field + number;
    records.utf8Lines += utf8Of(key) + "\t" + number + "\n";
  }
  return records;
}

class UnicodeKeySort : public TalvaneDirectoryTest {
 protected:
  void SetUp() override {
    TalvaneDirectoryTest::SetUp();
    driverFound_ = exists(std::string(TALVANE_BINARY_DIR) + "/drivers/libROZOVAzadov.so");
  }
  // Runs the task with the environment settings given; the line numbers in output order.
  std::string engineOrder(const std::string& environment, const std::string& task,
                          int recordLength) {
    writeFile(dir_ + "/job.task", task);
    shell("rm -f '" + dir_ + "/out.dat'");
    const int status = shell("cd '" + dir_ + "' && " + environment + " '" + program_ +
                             "' < job.task > job.log 2>&1");
    EXPECT_EQ(status, 0) << task << readFile(dir_ + "/job.log");
    const std::string output = readFile(dir_ + "/out.dat");
    std::string order;
    for (size_t at = 0; at + recordLength <= output.size(); at += recordLength)
      order += output.substr(at + recordLength - 6, 6) + "\n";
    return order;
  }
  // GNU sort's stable order of the UTF-8 lines by their key under the locale.
  std::string gnuOrder(const std::string& locale, const std::string& lines,
                       const std::string& options) {
    writeFile(dir_ + "/keys.txt", lines);
    EXPECT_EQ(shell("cd '" + dir_ + "' && LC_ALL=" + locale + " sort -s -t '\t' -k1,1 " +
                    options + " keys.txt | cut -f2 > gnu.txt"),
              0);
    return readFile(dir_ + "/gnu.txt");
  }
  static std::string task(const std::string& encoding, int fieldBytes, const char* direction) {
    const std::string length = std::to_string(fieldBytes + 6);
    return "/RECORDLAYOUT r { k CHARACTER " + std::to_string(fieldBytes) + " ENCODING " +
           encoding + ", n CHARACTER 6 }\n/INFILE in.dat FIXED " + length + "\n/KEYS r.k " +
           direction + "\n/OUTFILE out.dat FIXED " + length + "\n";
  }
  bool driverFound_ = false;
};

TEST_F(UnicodeKeySort, UnicodeLayoutKeysOrderByCodePointWithoutCollation) {
  // Letters, blanks, accented letters, a full-width letter and characters beyond the BMP: in
  // UTF-16 these are surrogate pairs, whose units sort below U+E000-U+FFFF although their code
  // points are higher, so a byte or unit comparison of UTF-16 gets them wrong.
  const std::u32string alphabet = U"abAB z\u00e9\u00c9\u00e4\uff21\uffe0\U0001F600\U00010400-";
  struct Case {
    const char* encoding;
    const char* direction;
    const char* gnu;
  };
  const std::vector<Case> cases = {
      {"UTF-16BE", "", ""},         {"UTF-16BE", "DESCENDING", "-r"},
      {"UTF-16LE", "", ""},         {"UTF-32BE", "", ""},
      {"UTF-32LE", "DESCENDING", "-r"}, {"UTF-8", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + " " + c.direction);
    const UnicodeRecords records = makeUnicodeRecords(alphabet, c.encoding, 16, 5, 3000, 3);
    writeFile(dir_ + "/in.dat", records.data);
    const std::string expected = gnuOrder("C", records.utf8Lines, c.gnu);
    const std::string actual = engineOrder("", task(c.encoding, 16, c.direction), 22);
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected) << "first lines:\n" << actual.substr(0, 70);
  }
}

TEST_F(UnicodeKeySort, UnicodeLayoutKeysOrderByTheCollatorWhenCollationIsOn) {
  if (!driverFound_) GTEST_SKIP() << "the Unicode-services driver is not built";
  if (!unicodeLocaleInstalled("en_US.UTF-8")) GTEST_SKIP() << "no en_US.UTF-8 locale";
  // Letters only (no blank, whose weight the two collations treat differently), with case and
  // accent differences at each level. The UTF-8 case uses two-byte letters so that every key
  // fills its field without blanks.
  const std::u32string letters = U"abcABC\u00e9\u00e8\u00e4\u00c4\u00f6e";
  const std::u32string twoByteLetters = U"\u00e9\u00e8\u00ea\u00c9\u00e4\u00c4\u00f6\u00d6\u00e7";
  struct Case {
    const char* encoding;
    int fieldBytes;
    const char* direction;
    const char* gnu;
  };
  const std::vector<Case> cases = {
      {"UTF-16BE", 8, "", ""},  {"UTF-16LE", 8, "DESCENDING", "-r"},
      {"UTF-32BE", 16, "", ""}, {"UTF-32LE", 16, "", ""},
      {"UTF-8", 8, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + " " + c.direction);
    const bool utf8 = std::string(c.encoding) == "UTF-8";
    const UnicodeRecords records =
        makeUnicodeRecords(utf8 ? twoByteLetters : letters, c.encoding, c.fieldBytes, 4, 3000, 9);
    writeFile(dir_ + "/in.dat", records.data);
    const std::string expected = gnuOrder("en_US.UTF-8", records.utf8Lines, c.gnu);
    ASSERT_FALSE(expected == gnuOrder("C", records.utf8Lines, c.gnu))
        << "the keys must order differently by code point";
    const std::string actual =
        engineOrder("TLV_UNICODE_COLLATION=1", task(c.encoding, c.fieldBytes, c.direction),
                    c.fieldBytes + 6);
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected) << "first lines:\n" << actual.substr(0, 70);
  }
}

}  // namespace
