// Sorts whose input is a pipe: a named pipe given as the input file and a pipe on standard input,
// each checked against GNU sort on the same lines. A pipe can be read once only, so every look at
// an input before the sort must leave it alone.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

// Lines of varying length (1-60 bytes) with a 10-byte key of printable bytes, many equal keys.
std::string pipeLines(int count) {
  std::mt19937 random(7);
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string key(10, ' ');
    for (char& c : key) c = static_cast<char>('a' + random() % 4);
    text += key.substr(0, 1 + random() % 10);
    text += std::string(random() % 50, static_cast<char>('A' + i % 26));
    text += '\n';
  }
  return text;
}

class PipeInputTest : public TalvaneDirectoryTest {
 protected:
  // The lines in data.txt and GNU sort's stable order of them in expected.txt.
  void writeData(int count) {
    writeFile(dir_ + "/data.txt", pipeLines(count));
    ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.10 data.txt > expected.txt"), 0);
  }
  // Runs a shell line in the directory; every program in it is ended after two minutes so that
  // a run waiting on a pipe fails the test instead of hanging it.
  int runLine(const std::string& line) {
    return shell("cd '" + dir_ + "' && timeout -s KILL 120 sh -c '" + line + "' > job.log 2>&1");
  }
};

TEST_F(PipeInputTest, NamedPipeInputIsOpenedOnceAndSorted) {
  // More than a pipe's buffer: the writer blocks until the sort reads, so a second open by the
  // sort would wait for a writer that has already gone.
  writeData(30000);
  ASSERT_EQ(shell("cd '" + dir_ + "' && mkfifo in.fifo"), 0);
  writeFile(dir_ + "/job.task",
            "/INFILE in.fifo STREAM LF\n/KEYS 1 CHARACTER 10\n/OUTFILE out.txt STREAM LF\n");
  const int status = runLine("cat data.txt > in.fifo & \"" + program_ + "\" < job.task; wait");
  EXPECT_EQ(status, 0) << readFile(dir_ + "/job.log");
  EXPECT_EQ(readFile(dir_ + "/out.txt"), readFile(dir_ + "/expected.txt"));
}

TEST_F(PipeInputTest, StandardInputPipeSortsAsGnuSort) {
  // An input of unknown size runs under the parallel phase-1 control; the serial one must give
  // the same order.
  writeData(60000);
  for (const char* ultra : {"1", "0"}) {
    SCOPED_TRACE(ultra);
    shell("rm -f '" + dir_ + "/out.txt'");
    const int status =
        runLine("cat data.txt | VARNHOLT_ULTRA=" + std::string(ultra) + " \"" + program_ +
                "\" /KEYS 1 CHARACTER 10 /OUTFILE out.txt STREAM LF /END");
    EXPECT_EQ(status, 0) << readFile(dir_ + "/job.log");
    EXPECT_EQ(readFile(dir_ + "/out.txt"), readFile(dir_ + "/expected.txt"));
  }
}

}  // namespace
