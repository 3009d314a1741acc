// Targets of the Fortran unformatted and Micro Focus organisations, run end to end
// through the command program: the bytes of each record's framing (hand-made), the Micro Focus
// file header, and a round trip in which the sort reads its own output back in the same
// organisation and writes the lines GNU sort makes of the input.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

class OutputOrganisations : public TalvaneDirectoryTest {};

TEST_F(OutputOrganisations, RecordsAreFramedAsTheOrganisationAsks) {
  writeFile(dir_ + "/in.txt", "bb\na\nccccc\n");
  using namespace std::string_literals;
  struct Case {
    const char* organisation;
    std::string records;  // after the file header
    size_t header;
  };
  const Case cases[] = {
      // A 4-byte length in the machine's order in front of and behind the data.
      {"FORTRANUNFORMATTED 10",
       "\1\0\0\0a\1\0\0\0\2\0\0\0bb\2\0\0\0\5\0\0\0ccccc\5\0\0\0"s, 0},
      // The data-record type with a 2-byte length below 4096 bytes, each slot aligned to 4.
      // Records of 1 to 3 bytes fill 4 data bytes.
      {"MFVARIABLE 100", "\x40\1a\0\0\0\0\0\x40\2bb\0\0\0\0\x40\5ccccc\0"s, 128},
      // Fixed records without a file header, blank-padded.
      {"MFFIXED 6", "a     bb    ccccc "s, 0},
      // From 4096 bytes on, a 4-byte header.
      {"MFVARIABLE 5000", "\x40\0\0\1a\0\0\0\x40\0\0\2bb\0\0\x40\0\0\5ccccc\0\0\0"s, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.organisation);
    unlink((dir_ + "/out.bin").c_str());
    std::string log;
    ASSERT_EQ(run(std::string("/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 5\n/OUTFILE out.bin ") +
                      c.organisation + "\n",
                  &log),
              0)
        << log;
    const std::string out = readFile(dir_ + "/out.bin");
    ASSERT_GE(out.size(), c.header);
    EXPECT_EQ(out.substr(c.header), c.records);
    if (c.header != 0) {
      // The file header: its mark, the header kind by the record size, the longest record.
      EXPECT_EQ(out[0], '\x30');
      EXPECT_EQ(out[1] == '\x7e', std::string(c.organisation) == "MFVARIABLE 100");
      const int longest = (static_cast<unsigned char>(out[56]) << 8) | static_cast<unsigned char>(out[57]);
      EXPECT_EQ(longest, std::string(c.organisation) == "MFVARIABLE 100" ? 100 : 5000);
    }
  }
}

TEST_F(OutputOrganisations, TheSortReadsItsOwnOutputBack) {
  std::mt19937 rng(31);
  std::string lines;
  for (int r = 0; r < 20000; ++r) {
    std::string line;
    // Records of 1 to 3 bytes included: the Micro Focus writer and reader fill them to 4 alike.
    const int length = 1 + static_cast<int>(rng() % 60);
    for (int i = 0; i < length; ++i) line += static_cast<char>('a' + rng() % 26);
    lines += line + "\n";
  }
  writeFile(dir_ + "/in.txt", lines);
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.4 in.txt > expected"), 0);
  // The Micro Focus writer aligns its records to 4 bytes; the reader is told so. Its file header
  // is passed over.
  struct Case {
    const char* organisation;
    const char* reading;
  };
  const Case cases[] = {{"FORTRANUNFORMATTED 100", "FORTRANUNFORMATTED 100"},
                        {"MFVARIABLE 100", "MFVARIABLE 100 ALIGNED4"},
                        {"MFVARIABLE 5000", "MFVARIABLE 5000 ALIGNED4"}};
  for (const Case& c : cases) {
    const char* organisation = c.organisation;
    SCOPED_TRACE(organisation);
    unlink((dir_ + "/mid.bin").c_str());
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(run(std::string("/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 4\n/OUTFILE mid.bin ") +
                      organisation + "\n",
                  &log),
              0)
        << log;
    // Already in order: a sort by the same key keeps it.
    ASSERT_EQ(run(std::string("/INFILE mid.bin ") + c.reading +
                      "\n/KEYS 1 CHARACTER 4\n/OUTFILE out.txt STREAM LF\n",
                  &log),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/expected")) << "output differs";
  }
}

// An input organisation the task language takes but the input side does not read yet ends the
// run with its message, not with an internal error.
TEST_F(OutputOrganisations, AnInputOrganisationNotReadYetEndsTheRunWithItsMessage) {
  writeFile(dir_ + "/in.txt", "b\na\n");
  std::string log;
  EXPECT_EQ(run("/INFILE in.txt MFLINESEQUENTIAL\n/FIELDS k 1 CHARACTER 1\n/KEYS k\n"
                "/OUTFILE out.txt STREAM LF\n",
                &log),
            2);
  EXPECT_NE(log.find("(CALLNOTAPPLICABLE)"), std::string::npos) << log;
  EXPECT_EQ(log.find("(INERR)"), std::string::npos) << log;
  EXPECT_FALSE(exists(dir_ + "/out.txt"));
}

}  // namespace
