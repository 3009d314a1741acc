// The merge of plain fixed-record files by key ranges, through the call interface with four CPU
// processes: sorted files (empty, tiny and large ones, keys from a small pool so that equal keys
// meet across files and ranges) merged into a fixed-record file equal GNU sort's stable merge
// byte for byte, with the records read and written counted as the merge over the blocks counts
// them; inputs out of order still give every record exactly once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/tasks/tests/CallerFetch.h"

namespace TALVANE_UNITY_ID {

constexpr int kLength = 24;  // 23 bytes and a newline: the records are GNU sort's lines too

class FileRangeMerge : public CallerFetchFilesTest {
 protected:
  void SetUp() override {
    CallerFetchFilesTest::SetUp();
    setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "4", 1);
  }
  void TearDown() override {
    unsetenv("VARNHOLT_MAXIMUM_CPU_PROCESSES");
    CallerFetchFilesTest::TearDown();
  }

  // count records of kLength bytes: the first `pool` letters make up the 10-byte key area at
  // random, then the file's name and the record's number.
  std::string records(const std::string& name, int count, int pool, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes;
    for (int i = 0; i < count; ++i) {
      std::string r;
      for (int k = 0; k < 10; ++k) r += static_cast<char>('a' + rng() % pool);
      char tail[32];
      std::snprintf(tail, sizeof tail, "-%s%010d", name.c_str(), i);
      r += tail;
      r.resize(kLength - 1, 'z');
      bytes += r + '\n';
    }
    return bytes;
  }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char chunk[65536];
    size_t n = 0;
    while (pipe != nullptr && (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    if (pipe != nullptr) EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
  }
};

// A key of the table: the task's /KEYS and GNU sort's options for the same order.
struct KeyCase {
  const char* keys;
  const char* gnu;
};

TEST_F(FileRangeMerge, TheTargetIsGnuSortsStableMergeWithTheRecordsCounted) {
  const KeyCase keyCases[] = {
      {"1 CHARACTER 3", "-k1.1,1.3"},                         // shorter than the leading number
      {"1 CHARACTER 10", "-k1.1,1.10"},                       // longer
      {"2 CHARACTER 9 DESCENDING, 1 CHARACTER 1", "-k1.2,1.10r -k1.1,1.1"},
  };
  // Record counts per input: large ones cut into several ranges, empty and tiny ones among them.
  const std::vector<std::vector<int>> inputCases = {
      {40000, 0, 35000, 1, 30000},
      {90000},
      {20000, 20000, 20000, 20000, 20000, 20000, 20000, 20000, 7},
  };
  int run = 0;
  for (const KeyCase& key : keyCases) {
    for (const std::vector<int>& counts : inputCases) {
      for (int pool : {2, 20}) {
        ++run;
        SCOPED_TRACE(std::string(key.keys) + ", " + std::to_string(counts.size()) +
                     " inputs, pool " + std::to_string(pool));
        std::vector<std::string> files;
        std::string task = "/MERGE /KEYS " + std::string(key.keys);
        unsigned total = 0;
        for (size_t f = 0; f < counts.size(); ++f) {
          const std::string name = "in" + std::to_string(run) + "_" + std::to_string(f);
          const std::string raw =
              write(name + ".raw", records(name, counts[f], pool, static_cast<unsigned>(run * 31 + f)));
          const std::string path = dir_ + "/" + name;
          ASSERT_EQ(std::system(("LC_ALL=C sort -s " + std::string(key.gnu) + " -o '" + path +
                                 "' '" + raw + "'")
                                    .c_str()),
                    0);
          files.push_back(path);
          task += " /INFILE " + path + " " + std::to_string(kLength) + " FIXED";
          total += static_cast<unsigned>(counts[f]);
        }
        const std::string out = dir_ + "/out" + std::to_string(run);
        task += " /OUTFILE " + out + " " + std::to_string(kLength) + " FIXED";
        std::string gnu = "LC_ALL=C sort -m -s " + std::string(key.gnu);
        for (const std::string& f : files) gnu += " '" + f + "'";
        ASSERT_EQ(setup(task), 0) << varn_get_error_number() << " " << lastMessage();
        const std::string merged = read(out);
        EXPECT_EQ(merged.size(), static_cast<size_t>(total) * kLength);
        EXPECT_TRUE(merged == FileRangeMerge::run(gnu)) << "order differs from GNU sort's merge";
        EXPECT_EQ(statistic(1), total) << "records read";
        EXPECT_EQ(statistic(2), total * kLength) << "bytes read";
        EXPECT_EQ(statistic(5, 1), total) << "records written";
        EXPECT_EQ(statistic(6, 1), total * kLength) << "bytes written";
        endAllInvocations();
      }
    }
  }
}

// Inputs that are not in key order (the merge was not asked to check them) are cut where their
// binary search falls: no record is lost or written twice.
TEST_F(FileRangeMerge, InputsOutOfOrderGiveEveryRecordOnce) {
  const std::string a = write("a", records("a", 60000, 20, 7));
  const std::string b = write("b", records("b", 50000, 20, 8));
  const std::string out = dir_ + "/out";
  ASSERT_EQ(setup("/MERGE /KEYS 1 CHARACTER 10 /INFILE " + a + " 24 FIXED /INFILE " + b +
                  " 24 FIXED /OUTFILE " + out + " 24 FIXED"),
            0)
      << varn_get_error_number() << " " << lastMessage();
  EXPECT_TRUE(run("LC_ALL=C sort '" + out + "'") == run("LC_ALL=C sort '" + a + "' '" + b + "'"));
  EXPECT_EQ(statistic(5, 1), 110000u);
}

}  // namespace TALVANE_UNITY_ID
