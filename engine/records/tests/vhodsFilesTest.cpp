// File targets opened by their disposition, end to end: an existing file under the default
// disposition stops every kind of run (sort, merge, copy) through the command program and through
// the call interface, the file untouched; APPEND keeps the bytes already there and adds the
// records right after them; OVERWRITE replaces them. A merge may not write over one of its inputs;
// a sort may, as it has read them all before it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/sort/tests/TestFiles.h"
#include "talvane/varn.h"

namespace {

class TargetDisposition : public TalvaneDirectoryTest {
 protected:
  void TearDown() override {
    endAllInvocations();
    TalvaneDirectoryTest::TearDown();
  }
};

const char* const kNotSuperseded = "the output file \"out\" already exists; it is not superseded";

TEST_F(TargetDisposition, AnExistingOutputStopsEveryRunAsAFailure) {
  writeFile(dir_ + "/a.txt", "b\nd\n");
  writeFile(dir_ + "/b.txt", "a\nc\n");
  struct Case {
    const char* what;
    const char* task;
  };
  const Case cases[] = {
      {"sort", "/INFILE a.txt STREAM LF\n/KEYS 1 CHARACTER 1\n/OUTFILE out STREAM LF\n"},
      {"merge",
       "/INFILE a.txt STREAM LF\n/INFILE b.txt STREAM LF\n/KEYS 1 CHARACTER 1\n/MERGE\n"
       "/OUTFILE out STREAM LF\n"},
      {"copy", "/INFILE a.txt STREAM LF\n/COPY\n/OUTFILE out STREAM LF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir_ + "/out", "keep");
    std::string log;
    // A failure (2), not a completion with warnings (1).
    EXPECT_EQ(run(c.task, &log), 2) << log;
    EXPECT_NE(log.find(kNotSuperseded), std::string::npos) << log;
    EXPECT_EQ(readFile(dir_ + "/out"), "keep");
  }
}

TEST_F(TargetDisposition, AnExistingOutputFailsTheCallThatRunsTheTask) {
  writeFile(dir_ + "/in.txt", "b\na\n");
  writeFile(dir_ + "/out", "keep");
  const std::string task = "/INFILE " + dir_ + "/in.txt STREAM LF /KEYS 1 CHARACTER 1 /OUTFILE " +
                           dir_ + "/out STREAM LF";
  const std::string log = dir_ + "/job.log";
  int handle = 0;
  ASSERT_EQ(varn_define_application(task.data(), static_cast<int>(task.size()), log.data(),
                                    static_cast<int>(log.size()), &handle),
            0);
  // A mapped call answers 0 for a completion with warnings; a run that did not write is a failure.
  EXPECT_EQ(varn_run(handle), -1);
  varn_end(&handle);
  EXPECT_NE(readFile(log).find("already exists; it is not superseded"), std::string::npos);
  EXPECT_EQ(readFile(dir_ + "/out"), "keep");
}

TEST_F(TargetDisposition, AppendKeepsTheFileAndOverwriteReplacesIt) {
  writeFile(dir_ + "/in.txt", "b\na\n");
  const std::string before(1000, 'x');
  struct Case {
    const char* disposition;
    std::string bytes;
  };
  const Case cases[] = {
      {"APPEND", before + "a\nb\n"},
      {"OVERWRITE", "a\nb\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disposition);
    writeFile(dir_ + "/out", before);
    std::string log;
    EXPECT_EQ(run(std::string("/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 1\n/OUTFILE out ") +
                      c.disposition + " STREAM LF\n",
                  &log),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/out") == c.bytes) << readFile(dir_ + "/out").size();
  }
}

TEST_F(TargetDisposition, AMergeMayNotWriteOverOneOfItsInputsButASortMay) {
  writeFile(dir_ + "/a.txt", "b\nd\n");
  writeFile(dir_ + "/b.txt", "a\nc\n");
  std::string log;
  EXPECT_EQ(run("/INFILE a.txt STREAM LF\n/INFILE b.txt STREAM LF\n/KEYS 1 CHARACTER 1\n/MERGE\n"
                "/OUTFILE a.txt OVERWRITE STREAM LF\n",
                &log),
            2)
      << log;
  EXPECT_NE(log.find("the file \"a.txt\" cannot be specified both as source and target in the task"),
            std::string::npos)
      << log;
  EXPECT_EQ(readFile(dir_ + "/a.txt"), "b\nd\n");

  writeFile(dir_ + "/a.txt", "d\nb\nc\n");
  EXPECT_EQ(run("/INFILE a.txt STREAM LF\n/KEYS 1 CHARACTER 1\n/OUTFILE a.txt OVERWRITE STREAM LF\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/a.txt"), "b\nc\nd\n");
}

}  // namespace
