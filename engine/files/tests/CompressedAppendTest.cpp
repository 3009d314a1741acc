// Appending to a compressed target through the command program: the records go into a new
// member after the file's existing bytes, whether the file ends on a block boundary or not, and
// gzip and bzip2 accept the result and give back the old lines, then the new ones.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/files/tests/CommandRunFolder.h"

namespace TALVANE_UNITY_ID {

class CompressedAppend : public talvane_test::CommandRunFolder {
 protected:
  CompressedAppend() : CommandRunFolder("tlv_append") {}

  static std::string lines(const std::string& prefix, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + " line " + std::to_string(i) + "\n";
    return text;
  }
  // Compresses text with the tool into target; with blockAligned the file's size is made a
  // multiple of 512 through the length of the file name the tool keeps in its header (gzip)
  // or by choosing the number of lines (bzip2).
  void compressWithTool(const std::string& tool, const std::string& target, std::string* text,
                        bool blockAligned) {
    if (!blockAligned) {
      write("old", *text);
      ASSERT_EQ(shell("cd '" + dir_ + "' && " + tool + " -c old > " + target), 0);
      ASSERT_NE(size(target) % 512, 0);
      return;
    }
    if (tool == "gzip") {
      // gzip keeps the name of the file it compressed: one more character, one more byte.
      for (int extra = 0; extra < 64; ++extra) {
        write("n", *text);
        ASSERT_EQ(shell("cd '" + dir_ + "' && gzip -k -f n"), 0);
        const int64_t padding = (512 - size("n.gz") % 512) % 512;
        if (padding < 200) {
          const std::string name(static_cast<size_t>(padding) + 1, 'n');
          write(name, *text);
          ASSERT_EQ(shell("cd '" + dir_ + "' && gzip -k -f " + name + " && mv " + name +
                          ".gz " + target),
                    0);
          ASSERT_EQ(size(target) % 512, 0);
          return;
        }
        *text += "x\n";
      }
    } else {
      for (int extra = 0; extra < 4000; ++extra) {
        write("old", *text);
        ASSERT_EQ(shell("cd '" + dir_ + "' && " + tool + " -c old > " + target), 0);
        if (size(target) % 512 == 0) return;
        *text += std::to_string(extra * 7919 % 104729) + "\n";
      }
    }
    FAIL() << "no block-aligned file made";
  }
};

TEST_F(CompressedAppend, ANewMemberFollowsTheToolsFile) {
  struct Case {
    const char* tool;
    const char* keyword;
    const char* file;
    bool blockAligned;
  };
  const Case cases[] = {
      {"gzip", "GZIP", "out.gz", false},
      {"gzip", "GZIP", "out.gz", true},
      {"bzip2", "BZIP2", "out.bz2", false},
      {"bzip2", "BZIP2", "out.bz2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + (c.blockAligned ? " aligned" : " unaligned"));
    std::string first = lines("L1", 3000);
    compressWithTool(c.tool, c.file, &first, c.blockAligned);
    const int64_t oldSize = size(c.file);
    const std::string second = lines("L2", 2000);
    write("new.txt", second);
    write("job.task", std::string("/COPY\n/INFILE new.txt STREAM LF\n/OUTFILE ") + c.file +
                          " STREAM LF COMPRESSED " + c.keyword + " APPEND\n");
    ASSERT_EQ(shell("cd '" + dir_ + "' && '" + program_ + "' < job.task > job.log 2>&1"), 0)
        << read("job.log");
    EXPECT_GT(size(c.file), oldSize);
    EXPECT_EQ(shell("cd '" + dir_ + "' && " + c.tool + " -t " + c.file), 0);
    ASSERT_EQ(shell("cd '" + dir_ + "' && " + c.tool + " -dc " + c.file + " > back.txt"), 0);
    EXPECT_EQ(read("back.txt"), first + second);
  }
}

TEST_F(CompressedAppend, AppendingToAMissingTargetMakesIt) {
  write("new.txt", lines("L2", 100));
  write("job.task",
        "/COPY\n/INFILE new.txt STREAM LF\n/OUTFILE fresh.gz STREAM LF COMPRESSED GZIP APPEND\n");
  ASSERT_EQ(shell("cd '" + dir_ + "' && '" + program_ + "' < job.task > job.log 2>&1"), 0)
      << read("job.log");
  ASSERT_EQ(shell("cd '" + dir_ + "' && gzip -dc fresh.gz > back.txt"), 0);
  EXPECT_EQ(read("back.txt"), lines("L2", 100));
}

// A target beyond 2 GiB keeps every byte: the new member starts at its 64-bit end. The old
// member holds stored blocks of zeros written as holes, so the file takes little room.
TEST_F(CompressedAppend, ATargetBeyondTwoGibibytesKeepsItsBytes) {
  const std::string make =
      "import struct, zlib\n"
      "block = 65535\n"
      "blocks = 2**31 // block + 16\n"
      "zeros = bytes(block)\n"
      "crc = 0\n"
      "with open('big.gz', 'wb') as f:\n"
      "  f.write(b'\\x1f\\x8b\\x08\\x00\\x00\\x00\\x00\\x00\\x00\\x03')\n"
      "  at = 10\n"
      "  for i in range(blocks):\n"
      "    f.seek(at)\n"
      "    f.write(struct.pack('<BHH', 1 if i == blocks - 1 else 0, block, block ^ 0xFFFF))\n"
      "    at += 5 + block\n"
      "    crc = zlib.crc32(zeros, crc)\n"
      "  f.seek(at)\n"
      "  f.write(struct.pack('<II', crc, (blocks * block) & 0xFFFFFFFF))\n";
  write("make.py", make);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 make.py"), 0);
  const int64_t oldSize = size("big.gz");
  ASSERT_GT(oldSize, int64_t{1} << 31);
  write("new.txt", lines("L2", 500));
  write("job.task",
        "/COPY\n/INFILE new.txt STREAM LF\n/OUTFILE big.gz STREAM LF COMPRESSED GZIP APPEND\n");
  ASSERT_EQ(shell("cd '" + dir_ + "' && '" + program_ + "' < job.task > job.log 2>&1"), 0)
      << read("job.log");
  EXPECT_GT(size("big.gz"), oldSize);
  EXPECT_EQ(shell("cd '" + dir_ + "' && gzip -t big.gz"), 0);
  // gzip -t checks the old member's length and CRC; the new member alone gives the new lines.
  ASSERT_EQ(shell("cd '" + dir_ + "' && tail -c +" + std::to_string(oldSize + 1) +
                  " big.gz | gzip -dc > back.txt"),
            0);
  EXPECT_EQ(read("back.txt"), lines("L2", 500));
}

}  // namespace TALVANE_UNITY_ID
