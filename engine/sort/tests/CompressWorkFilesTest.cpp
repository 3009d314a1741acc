// /COMPRESSWORKFILES through the command program: the statement's checks, runs that need no
// sortwork (their output as without the statement), and a sort that needs sortwork under ON or
// DYNAMIC, which stops with the not-built message (compressed sortwork files are not built)
// instead of writing its sortwork uncompressed.
#include <gtest/gtest.h>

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

TEST_F(CompressWorkFiles, SortworkUnderCompressionStops) {
  std::string data;
  for (int i = 0; i < 200000; ++i) data += std::to_string((i * 7919) % 200003) + " line\n";
  writeFile(dir_ + "/in.txt", data);
  const std::string body = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ +
                           "\n/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 6\n"
                           "/OUTFILE out.txt STREAM LF\n";
  std::string log;
  ASSERT_EQ(run("/COMPRESSWORKFILES OFF\n" + body, &log, "VARNHOLT_ULTRA=0"), 0) << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), gnuSort("-k1.1,1.6", "in.txt"));
  for (const char* mode : {"ON", "DYNAMIC"}) {
    SCOPED_TRACE(mode);
    unlink((dir_ + "/out.txt").c_str());
    EXPECT_EQ(run(std::string("/COMPRESSWORKFILES ") + mode + "\n" + body, &log, "VARNHOLT_ULTRA=0"),
              2)
        << log;
    EXPECT_NE(log.find("(CALLNOTAPPLICABLE)"), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/out.txt"));
    EXPECT_EQ(sortworkFilesIn(dir_), 0);
  }
}

}  // namespace TALVANE_UNITY_ID
