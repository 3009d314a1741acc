// Collating sequences the caller defines through the call interface, named by a key of the task
// run in the same process: the caller's compare routine or a translation table that weighs
// each byte; the third type names no comparison and is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/api/tests/CallFilesFixture.h"
#include "engine/sort/tests/TestFiles.h"
#include "include/talvane/varn.h"

namespace {

class CallerSequenceKeys : public CallFilesTest {
 protected:
  // Defines the sequence, then the task naming it, and runs it; the run's error number.
  int sortWith(int type, const unsigned char* table) {
    int handle = 0;
    char name[6];
    EXPECT_EQ(varn_define_sequence(&type, table, name, &handle), 0);
    EXPECT_EQ(std::string(name, 6), "K_0000");
    const std::string text = "/INFILE " + dir_ + "/in.txt 6 /KEYS 1 CHARACTER 4 K_0000 /OUTFILE " +
                             dir_ + "/out.txt 6";
    EXPECT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      &handle),
              0);
    const int errorNumber = varn_run(handle) == 0 ? 0 : varn_get_error_number();
    varn_end(&handle);
    return errorNumber;
  }
};

TEST_F(CallerSequenceKeys, ATranslationTableWeighsEachByteAndIsCopiedWhenDefined) {
  writeFile(dir_ + "/in.txt", "b   1\nA   2\na   3\nB   4\n9   5\n");
  // Letters weigh by their place in the alphabet, either case; other bytes in reverse byte order.
  unsigned char table[256];
  for (int b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(255 - b);
  for (int b = 'A'; b <= 'Z'; ++b) table[b] = table[b + 32] = static_cast<unsigned char>(b - 'A');
  int type = 3;
  int handle = 0;
  char name[6];
  ASSERT_EQ(varn_define_sequence(&type, table, name, &handle), 0);
  // The table given is read when the sequence is defined, not when the task runs.
  for (unsigned char& weight : table) weight = 0;
  const std::string text =
      "/INFILE " + dir_ + "/in.txt 6 /KEYS 1 CHARACTER 4 K_0000 /OUTFILE " + dir_ + "/out.txt 6";
  ASSERT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    &handle),
            0);
  EXPECT_EQ(varn_run(handle), 0);
  varn_end(&handle);
  // A and a weigh 0, B and b 1 (equal keys keep their input order), 9 weighs 198.
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "A   2\na   3\nb   1\nB   4\n9   5\n");
}

// A caller's compare routine: the first byte in descending order, the rest ignored.
int firstByteDescending(const void* a, const void* b) {
  const auto x = *static_cast<const unsigned char*>(a);
  const auto y = *static_cast<const unsigned char*>(b);
  return x == y ? 0 : (x > y ? -1 : 1);
}
int answersTwo(const void*, const void*) { return 2; }

TEST_F(CallerSequenceKeys, TheCallersOwnRoutineComparesTheKeys) {
  writeFile(dir_ + "/in.txt", "b   1\nA   2\na   3\nB   4\n9   5\nbz  6\n");
  EXPECT_EQ(sortWith(1, reinterpret_cast<const unsigned char*>(&firstByteDescending)), 0);
  // Equal first bytes keep their input order.
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "b   1\nbz  6\na   3\nB   4\nA   2\n9   5\n");
}

// Three bytes from where each value starts, the higher first.
int threeBytesDescending(const void* a, const void* b) {
  const int r = std::memcmp(a, b, 3);
  return r == 0 ? 0 : (r > 0 ? -1 : 1);
}

TEST_F(CallerSequenceKeys, ADerivedKeyIsComparedByTheRoutineInItsCopy) {
  // A derived field of three characters over a delimited field ("ab" written "ab ", "abcd" cut
  // to "abc") is copied for each record at its length, where the routine reads its three bytes.
  writeFile(dir_ + "/in.csv", "ab,1\nabc,2\nb,3\nabcd,4\nab,5\n");
  int type = 1;
  int handle = 0;
  char name[6];
  ASSERT_EQ(varn_define_sequence(&type, reinterpret_cast<const void*>(&threeBytesDescending),
                                 name, &handle),
            0);
  const std::string text = "/INFILE " + dir_ + "/in.csv STREAM LF FIELDSEPARATOR ',' /FIELDS v 1: "
                           "/DERIVEDFIELD k v 3 CHARACTER K_0000 /KEYS k /OUTFILE " + dir_ +
                           "/out.txt STREAM LF";
  ASSERT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    &handle),
            0);
  EXPECT_EQ(varn_run(handle), 0) << varn_get_error_number();
  varn_end(&handle);
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "b,3\nabc,2\nabcd,4\nab,1\nab,5\n");
}

TEST_F(CallerSequenceKeys, ARoutineAnsweringOtherThanMinusOneZeroOrOneStopsTheRunWith70) {
  writeFile(dir_ + "/in.txt", "b   1\nA   2\n");
  EXPECT_EQ(sortWith(1, reinterpret_cast<const unsigned char*>(&answersTwo)), 1070);
}

TEST_F(CallerSequenceKeys, TheTypeNamingNoComparisonIsRefusedAsAnInvalidType) {
  writeFile(dir_ + "/in.txt", "b   1\nA   2\n");
  unsigned char anything[256] = {};
  EXPECT_EQ(sortWith(2, anything), 1415);
  EXPECT_FALSE(exists(dir_ + "/out.txt"));
}

}  // namespace
