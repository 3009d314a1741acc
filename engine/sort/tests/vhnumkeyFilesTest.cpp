// Sorts by binary-integer and floating-point keys run end to end through the command program and
// compared with GNU sort: every record's numbers are also written as text, GNU sort orders the
// text (-n, -g, stable), and the engine's output must hold the binary records in that order.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

// A 32-byte record: a 4-byte signed integer at 1, a 2-byte unsigned integer at 5, a single
// precision float at 7, a double at 11, an 8-byte signed integer at 19 (all native order) and
// the record's number as 6 digits at 27. Values come from small pools, so keys repeat and the
// input order of equal keys shows.
struct NumberRecord {
  int32_t i32;
  uint16_t u16;
  float f32;
  double f64;
  int64_t i64;
  int index;

  std::string bytes() const {
    std::string r(32, '\0');
    std::memcpy(&r[0], &i32, 4);
    std::memcpy(&r[4], &u16, 2);
    std::memcpy(&r[6], &f32, 4);
    std::memcpy(&r[10], &f64, 8);
    std::memcpy(&r[18], &i64, 8);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06d", index);
    std::memcpy(&r[26], digits, 6);
    return r;
  }
  // The same numbers as tab-separated text; every value is written exactly, the fractions with
  // a period whatever the process locale ("%.9g" and "%.17g" of the C locale), as GNU sort reads
  // them under LC_ALL=C.
  std::string text() const {
    char single[40];
    char wide[40];
    *std::to_chars(single, single + sizeof single - 1, static_cast<double>(f32),
                   std::chars_format::general, 9).ptr = '\0';
    *std::to_chars(wide, wide + sizeof wide - 1, f64, std::chars_format::general, 17).ptr = '\0';
    char line[200];
    std::snprintf(line, sizeof line, "%d\t%u\t%s\t%s\t%lld\t%d\n", i32, u16, single, wide,
                  static_cast<long long>(i64), index);
    return line;
  }
};

std::vector<NumberRecord> makeRecords(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int32_t> ints = {INT32_MIN, -70000, -1, 0, 1, 255, 256, 65536, INT32_MAX};
  std::vector<float> floats = {-1.5e30f, -2.25f, -0.0f, 0.0f, 0.125f, 3.5f, 1e-20f, 7.75e12f};
  std::vector<int64_t> longs = {INT64_MIN, -(int64_t{1} << 40), -5, 0, 5, int64_t{1} << 33,
                                INT64_MAX};
  std::vector<NumberRecord> records;
  for (int i = 0; i < count; ++i) {
    NumberRecord r{};
    r.i32 = rng() % 3 == 0 ? ints[rng() % ints.size()] : static_cast<int32_t>(rng() % 2001) - 1000;
    r.u16 = static_cast<uint16_t>(rng() % 4 == 0 ? 65535 - rng() % 3 : rng() % 300);
    r.f32 = floats[rng() % floats.size()];
    // Multiples of 1/1024 up to 2^40: exact in a double and in its 17-digit text.
    r.f64 = static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) *
            static_cast<double>(rng() % 3 == 0 ? 1048576 : 1) / 1024.0;
    r.i64 = longs[rng() % longs.size()];
    r.index = i;
    records.push_back(r);
  }
  return records;
}

using NumericKeySort = TalvaneDirectoryTest;

TEST_F(NumericKeySort, BinaryAndFloatingPointKeysOrderAsGnuSortOrdersTheirValues) {
  const std::vector<NumberRecord> records = makeRecords(5000, 11);
  {
    std::ofstream binary(dir_ + "/in.dat", std::ios::binary);
    std::ofstream text(dir_ + "/in.txt", std::ios::binary);
    for (const NumberRecord& r : records) {
      binary << r.bytes();
      text << r.text();
    }
  }
  struct Case {
    const char* keys;
    const char* gnu;
  };
  const Case cases[] = {
      {"/KEYS 1 INTEGER 4", "-k1,1n"},
      {"/KEYS 1 INTEGER 4 DESCENDING", "-k1,1nr"},
      {"/KEYS 5 UINTEGER 2", "-k2,2n"},
      {"/KEYS 7 FLOAT 4", "-k3,3g"},
      {"/KEYS 11 DFLOAT 8 DESCENDING", "-k4,4gr"},
      {"/KEYS 19 INTEGER 8", "-k5,5n"},
      {"/KEYS 5 UINTEGER 2 DESCENDING, 7 FLOAT 4, 1 INTEGER 4", "-k2,2nr -k3,3g -k1,1n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::ofstream(dir_ + "/job.task") << "/INFILE in.dat 32 FIXED\n"
                                      << c.keys << "\n/OUTFILE out.dat 32 FIXED\n";
    shell("rm -f '" + dir_ + "/out.dat'");
    ASSERT_EQ(shell("cd '" + dir_ + "' && '" + program_ + "' < job.task > job.log 2>&1"), 0)
        << readFile(dir_ + "/job.log");
    ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -t '\t' " + std::string(c.gnu) +
                    " in.txt | cut -f6 > gnu.order"),
              0);
    std::string expected;
    std::istringstream order(readFile(dir_ + "/gnu.order"));
    for (int index = 0; order >> index;) expected += records[static_cast<size_t>(index)].bytes();
    ASSERT_EQ(expected.size(), records.size() * 32);
    EXPECT_TRUE(readFile(dir_ + "/out.dat") == expected);
  }
}

// A big-endian integer key given by position orders by value, not as a native integer would.
TEST_F(NumericKeySort, ABigEndianIntegerKeyOrdersByValueNotAsANativeOne) {
  const auto record = [](int32_t value, char tag) {
    const auto u = static_cast<uint32_t>(value);
    std::string r{static_cast<char>(u >> 24), static_cast<char>(u >> 16),
                  static_cast<char>(u >> 8), static_cast<char>(u)};
    return r + std::string(28, tag);
  };
  // Native order would put 256 (00 00 01 00) before 1 (00 00 00 01) and -2 last but one.
  std::ofstream(dir_ + "/in.dat", std::ios::binary)
      << record(256, 'a') << record(-2, 'b') << record(1, 'c') << record(-300, 'd');
  std::ofstream(dir_ + "/job.task")
      << "/INFILE in.dat 32 FIXED\n/KEYS 1 BIGENDIAN INTEGER 4\n/OUTFILE out.dat 32 FIXED\n";
  EXPECT_EQ(shell("cd '" + dir_ + "' && '" + program_ + "' < job.task > job.log 2>&1"), 0)
      << readFile(dir_ + "/job.log");
  EXPECT_TRUE(readFile(dir_ + "/out.dat") ==
              record(-300, 'd') + record(-2, 'b') + record(1, 'c') + record(256, 'a'));
}

}  // namespace
