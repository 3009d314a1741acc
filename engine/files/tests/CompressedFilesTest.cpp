// Compressed sources and targets end to end through the command program, checked with gzip,
// bzip2 and GNU sort: sources compressed by the outside tools are sorted as their uncompressed
// lines, targets written compressed are accepted by the tools and hold exactly the sorted
// lines, and damaged sources end the run without an output.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/files/tests/CommandRunFolder.h"

namespace {

class CompressedFiles : public talvane_test::CommandRunFolder {
 protected:
  CompressedFiles() : CommandRunFolder("tlv_compressed") {}

  void SetUp() override {
    CommandRunFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // About 2 MiB of lines with many equal keys, so that the input order of equals shows.
    std::mt19937 random(17);
    std::string lines;
    for (int i = 0; i < 60000; ++i) {
      lines += static_cast<char>('A' + random() % 26);
      lines += static_cast<char>('A' + random() % 26);
      lines += " record " + std::to_string(i) + std::string(random() % 20, 'x') + "\n";
    }
    write("in.txt", lines);
    ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.2 in.txt > expected.txt"), 0);
  }
  // Sorts the source into the target with the given options; the exit status, the log.
  int sort(const std::string& source, const std::string& sourceOptions, const std::string& target,
           const std::string& targetOptions, std::string* log,
           const std::string& environment = "") {
    write("job.task", "/INFILE " + source + " STREAM LF " + sourceOptions +
                          "\n/KEYS 1 CHARACTER 2\n/OUTFILE " + target + " STREAM LF " +
                          targetOptions + "\n");
    const int status = shell("cd '" + dir_ + "' && " + environment + " '" + program_ +
                             "' < job.task > job.log 2>&1");
    *log = read("job.log");
    return status;
  }
};

TEST_F(CompressedFiles, SourcesCompressedByTheToolsAreSortedAsTheirLines) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && gzip -c in.txt > in.gz && bzip2 -c in.txt > in.bz2"), 0);
  const std::string expected = read("expected.txt");
  for (const char* source : {"in.gz", "in.bz2"}) {
    SCOPED_TRACE(source);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(sort(source, "COMPRESSED", "out.txt", "", &log), 0) << log;
    EXPECT_TRUE(read("out.txt") == expected) << "output differs";
  }
}

TEST_F(CompressedFiles, ConcatenatedGzipMembersAreReadToTheLastOne) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && head -c 1000000 in.txt | gzip > a.gz && "
                  "tail -c +1000001 in.txt | gzip > b.gz && cat a.gz b.gz > both.gz"),
            0);
  std::string log;
  ASSERT_EQ(sort("both.gz", "COMPRESSED", "out.txt", "", &log), 0) << log;
  EXPECT_TRUE(read("out.txt") == read("expected.txt")) << "output differs";
}

TEST_F(CompressedFiles, TargetsPassTheToolsAtEveryConcurrency) {
  const std::string expected = read("expected.txt");
  struct Case {
    const char* target;
    const char* options;
    const char* test;
    const char* decompress;
  } cases[] = {
      {"out.gz", "COMPRESSED GZIP", "gzip -t", "gzip -dc"},
      {"out.bz2", "COMPRESSED BZIP2", "bzip2 -t", "bzip2 -dc"},
      {"best.gz", "COMPRESSED GZIP HIGHCOMPRESSION", "gzip -t", "gzip -dc"},
  };
  for (const char* concurrency : {"0", "4"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.target) + " at concurrency " + concurrency);
      unlink((dir_ + "/" + c.target).c_str());
      std::string log;
      ASSERT_EQ(sort("in.txt", "", c.target, c.options, &log,
                     std::string("TLV_COMPRESSION_CONCURRENCY_LEVEL=") + concurrency),
                0)
          << log;
      EXPECT_EQ(shell("cd '" + dir_ + "' && " + c.test + " " + c.target), 0);
      ASSERT_EQ(shell("cd '" + dir_ + "' && " + c.decompress + " " + c.target + " > back.txt"), 0);
      EXPECT_TRUE(read("back.txt") == expected) << "decompressed output differs";
    }
  }
  // One gzip member whose trailer holds the CRC-32 and the length of the data.
  const std::string gz = read("out.gz");
  ASSERT_GT(gz.size(), 8u);
  const auto* tail = reinterpret_cast<const unsigned char*>(gz.data() + gz.size() - 4);
  const uint32_t length = tail[0] | tail[1] << 8 | tail[2] << 16 | static_cast<uint32_t>(tail[3]) << 24;
  EXPECT_EQ(length, static_cast<uint32_t>(expected.size()));
  EXPECT_EQ(shell("cd '" + dir_ + "' && test \"$(gzip -lv out.gz | awk 'NR==2{print $2}')\" = " +
                  "\"$(gzip -c expected.txt | gzip -lv | awk 'NR==2{print $2}')\""),
            0)
      << "the CRC differs from that of the data";
}

TEST_F(CompressedFiles, ATargetInTheSourcesFormatTakesTheFirstCompressedSources) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && bzip2 -c in.txt > in.bz2"), 0);
  std::string log;
  ASSERT_EQ(sort("in.bz2", "COMPRESSED", "out.z", "COMPRESSED SOURCECOMPRESSIONFORMAT", &log), 0)
      << log;
  EXPECT_EQ(shell("cd '" + dir_ + "' && bzip2 -t out.z"), 0);
  // Without a compressed source there is no format to take.
  std::string plain;
  sort("in.txt", "", "plain.z", "COMPRESSED SOURCECOMPRESSIONFORMAT", &plain);
  EXPECT_NE(plain.find("(COMPFTUN)"), std::string::npos) << plain;
}

TEST_F(CompressedFiles, DamagedSourcesEndTheRunWithoutAnOutput) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && gzip -c in.txt > in.gz && head -c 5000 in.gz > cut.gz"),
            0);
  // The same data with one byte of the CRC changed.
  std::string bad = read("in.gz");
  bad[bad.size() - 8] = static_cast<char>(bad[bad.size() - 8] ^ 0x55);
  write("crc.gz", bad);
  ASSERT_EQ(shell("cd '" + dir_ + "' && bzip2 -c in.txt | head -c 5000 > cut.bz2"), 0);
  struct Case {
    const char* source;
    const char* mnemonic;
  } cases[] = {{"cut.gz", "(UNEXPECTED_EOF)"}, {"crc.gz", "(BAD_CRC)"}, {"cut.bz2", "(UNEXPECTED_EOF)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    EXPECT_EQ(sort(c.source, "COMPRESSED", "out.txt", "", &log), 2) << log;
    EXPECT_NE(log.find(c.mnemonic), std::string::npos) << log;
    EXPECT_FALSE(exists("out.txt"));
  }
}

// A pipe cannot be read again: the bytes that show its format are read once and are still the
// first bytes of its records, in a sort, a copy and a merge of two pipes.
TEST_F(CompressedFiles, SourcesReadFromPipesKeepTheBytesThatShowTheirFormat) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && gzip -c in.txt > in.gz && bzip2 -c in.txt > in.bz2 && "
                  "gzip -c expected.txt > expected.gz && mkfifo p q"),
            0);
  struct Case {
    const char* what;
    const char* feed;  // what the writers of the pipes run
    const char* task;
    const char* expected;  // the command giving the expected lines
    int status;
  };
  const Case cases[] = {
      {"gzip sort", "cat in.gz > p", "/INFILE p STREAM LF COMPRESSED\n/KEYS 1 CHARACTER 2\n",
       "cat expected.txt", 0},
      {"bzip2 copy", "cat in.bz2 > p", "/INFILE p STREAM LF COMPRESSED\n/COPY\n", "cat in.txt",
       0},
      {"gzip merge", "cat expected.gz > p & cat expected.gz > q",
       "/INFILE p STREAM LF COMPRESSED\n/INFILE q STREAM LF COMPRESSED\n"
       "/KEYS 1 CHARACTER 2\n/MERGE\n",
       "LC_ALL=C sort -m -s -k1.1,1.2 expected.txt expected.txt", 0},
      // Not compressed after all: reported, and read as it stands from its first byte.
      {"plain sort", "cat in.txt > p", "/INFILE p STREAM LF COMPRESSED\n/KEYS 1 CHARACTER 2\n",
       "cat expected.txt", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((dir_ + "/out.txt").c_str());
    write("job.task", std::string(c.task) + "/OUTFILE out.txt STREAM LF\n");
    // A writer whose pipe is never opened gives up rather than hold the test.
    const int status =
        shell("cd '" + dir_ + "' && { timeout 120 sh -c '" + c.feed + "' & } && '" + program_ +
              "' < job.task > job.log 2>&1; s=$?; wait; exit $s");
    EXPECT_EQ(status, c.status) << read("job.log");
    ASSERT_EQ(shell("cd '" + dir_ + "' && " + c.expected + " > want.txt"), 0);
    EXPECT_TRUE(read("out.txt") == read("want.txt")) << "output differs";
  }
}

TEST_F(CompressedFiles, ASourceThatIsNotCompressedIsReportedAndReadAsItStands) {
  write("small.txt", "b\na\n");
  std::string log;
  EXPECT_EQ(sort("small.txt", "COMPRESSED", "out.txt", "", &log), 1) << log;
  EXPECT_NE(log.find("(INVALID_COMPRESSION_FORMAT) invalid compression format for source "
                     "\"small.txt\"."),
            std::string::npos)
      << log;
  EXPECT_EQ(read("out.txt"), "a\nb\n");
}

}  // namespace
