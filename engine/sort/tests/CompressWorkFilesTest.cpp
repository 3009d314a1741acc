// /COMPRESSWORKFILES through the command program: the statement's checks, runs that need no
// sortwork (their output as without the statement), sorts through compressed sortwork against
// GNU sort, and a file-size limit met by compressed sortwork.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

using CompressWorkFiles = TalvaneDirectoryTest;

TEST_F(CompressWorkFiles, Statement) {
  writeFile(dir_ + "/in.txt", "c\na\nb\n");
  struct Case {
    const char* statements;
    int status;
    const char* message;  // in the log, or none
  };
  const Case cases[] = {
      {"/COMPRESSWORKFILES ON\n", 0, nullptr},
      {"/COMPRESSWORKFILES OFF\n", 0, nullptr},
      {"/COMPRESSWORKFILES DYNAMIC\n", 0, nullptr},
      {"/COMPRESSWORKFILES FAST\n", 2, "(PUPAR)"},
      {"/COMPRESSWORKFILES ON\n/COMPRESSWORKFILES OFF\n", 2, "(PDPQL)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    EXPECT_EQ(run(std::string(c.statements) +
                      "/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 1\n/OUTFILE out.txt STREAM LF\n",
                  &log),
              c.status)
        << log;
    if (c.message != nullptr) {
      EXPECT_NE(log.find(c.message), std::string::npos) << log;
    } else {
      EXPECT_EQ(readFile(dir_ + "/out.txt"), "a\nb\nc\n");
    }
  }
}

// The "Workspace used" figure of a run's statistics, or -1.
double workspaceUsed(const std::string& log) {
  const std::string label = "Workspace used (bytes):";
  const size_t at = log.find(label);
  if (at == std::string::npos) return -1;
  std::string digits;
  for (size_t i = at + label.size(); i < log.size() && log[i] != '\n'; ++i) {
    if (log[i] >= '0' && log[i] <= '9') digits += log[i];
  }
  return digits.empty() ? -1 : std::stod(digits);
}

// A sort through sortwork (many strings, several merge passes at the smallest memory) gives
// GNU sort's output under every compression setting, level and compression concurrency, with
// less work space than the plain run, and leaves no sortwork behind.
TEST_F(CompressWorkFiles, CompressedSortworkGivesThePlainOutputInLessSpace) {
  std::string data;
  for (int i = 0; i < 200000; ++i) {
    data += std::to_string((i * 7919) % 200003) + " line " + std::string(i % 40, 'q') + "\n";
  }
  writeFile(dir_ + "/in.txt", data);
  const std::string body = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ +
                           "\n/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 6\n"
                           "/OUTFILE out.txt STREAM LF\n/STATISTICS\n";
  const std::string expected = gnuSort("-k1.1,1.6", "in.txt");
  std::string log;
  ASSERT_EQ(run("/COMPRESSWORKFILES OFF\n" + body, &log, "VARNHOLT_ULTRA=0"), 0) << log;
  ASSERT_EQ(readFile(dir_ + "/out.txt"), expected);
  const double plain = workspaceUsed(log);
  ASSERT_GT(plain, 0) << log;
  struct Case {
    const char* mode;
    const char* environment;
  };
  const Case cases[] = {
      {"ON", ""},
      {"DYNAMIC", ""},
      {"ON", "TLV_SORTWORK_COMPRESSION_LEVEL=0"},
      {"ON", "TLV_SORTWORK_COMPRESSION_LEVEL=10"},
      {"ON", "TLV_SORTWORK_COMPRESSION_LEVEL=x"},
      {"ON", "TLV_SORTWORK_COMPRESSION_LEVEL=9"},
      {"ON", "TLV_COMPRESSION_CONCURRENCY_LEVEL=0"},
      {"ON", "TLV_COMPRESSION_CONCURRENCY_LEVEL=1"},
      {"DYNAMIC", "TLV_COMPRESSION_CONCURRENCY_LEVEL=4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.environment);
    unlink((dir_ + "/out.txt").c_str());
    ASSERT_EQ(run(std::string("/COMPRESSWORKFILES ") + c.mode + "\n" + body, &log,
                  std::string("VARNHOLT_ULTRA=0 ") + c.environment),
              0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), expected);
    const double used = workspaceUsed(log);
    EXPECT_GT(used, 0) << log;
    EXPECT_LT(used, plain) << log;
    EXPECT_EQ(sortworkFilesIn(dir_), 0);
  }
}

// A file-size limit below what the sortwork needs (the signal ignored, as a shell that runs
// the sort in the background would) ends the run with the limit's or the work space's message:
// no crash, no output, no sortwork left.
TEST_F(CompressWorkFiles, AFileSizeLimitEndsTheRunWithItsMessage) {
  std::string data;
  std::mt19937 rng(11);
  for (int i = 0; i < 60000; ++i) {
    std::string line = std::to_string(rng() % 1000000) + " ";
    for (int k = 0; k < 60; ++k) line += static_cast<char>('!' + rng() % 90);
    data += line + "\n";
  }
  writeFile(dir_ + "/in.txt", data);
  std::string log;
  for (const char* mode : {"ON", "DYNAMIC"}) {
    SCOPED_TRACE(mode);
    const int status =
        run(std::string("/COMPRESSWORKFILES ") + mode +
                "\n/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ +
                "\n/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 6\n/OUTFILE out.txt STREAM LF\n",
            &log, "trap '' XFSZ; ulimit -f 40; VARNHOLT_ULTRA=0");
    EXPECT_EQ(status, 2) << log;
    EXPECT_TRUE(log.find("(FSLIM)") != std::string::npos || log.find("(AAWS)") != std::string::npos)
        << log;
    EXPECT_EQ(log.find("INERR"), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/out.txt"));
    EXPECT_EQ(sortworkFilesIn(dir_), 0);
  }
}

}  // namespace TALVANE_UNITY_ID
