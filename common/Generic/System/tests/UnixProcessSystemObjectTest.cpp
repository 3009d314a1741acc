/*
 * Starts real child processes and checks how they are launched, waited for, signalled and given
 * their surroundings. Pipes connect the test to a child, either to keep it waiting for input or to
 * collect its output, so which ends stay open decides when a read finishes. A launch that fails
 * inside start() is told apart from a child that ran and ended, which wait() describes with a kind
 * and a code.
 */
#include "common/Generic/System/UnixProcessSystemObject.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Generic/System/CurrentProcessSystemObject.h"
#include "common/Generic/System/UnixFileSystemObject.h"

namespace {

TEST(UnixProcessSystemObjectTest, CommandLineSplitting) {
  struct Case {
    const char* line;
    std::vector<std::string> arguments;
  } cases[] = {
      {"a  \"b c\" 'd\\e' f\\ g \"\"", {"a", "b c", "d\\e", "f g"}},
      {"  ", {}},
      {"x\"y z\"w", {"xy zw"}},
      {"\"a\\\"b\"", {"a\"b"}},
      {"tab\tinside", {"tab\tinside"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProcessSystemObject::splitCommandLine(c.line), c.arguments) << c.line;
  }
}

TEST(UnixProcessSystemObjectTest, AProgramThatCannotRunReportsWhy) {
  struct Case {
    const char* program;
    const char* directory;
    int errorNumber;
  } cases[] = {{"/nonexistent/prog", "", ENOENT}, {"/bin/true", "/nonexistent/dir", ENOENT}};
  for (const auto& c : cases) {
    UnixProcessSystemObject process;
    process.setWorkingDirectory(c.directory);
    bool flag1 = true, flag2 = true;
    EXPECT_FALSE(process.start(c.program, {}, false, false, flag1, flag2)) << c.program;
    std::string text;
    int number = -1;
    process.getLastError(text, number);
    // The reason travels in the text alone, while the number stays 0. In the second row the
    // program is fine and the missing working directory causes the error.
    EXPECT_EQ(number, 0);
    EXPECT_EQ(text, strerror(c.errorNumber)) << c.program;
    EXPECT_EQ(process.getProcessId(), -1);
    EXPECT_FALSE(flag1);
  }
}

TEST(UnixProcessSystemObjectTest, ChildrenAreWaitedForAndSignalled) {
  UnixProcessSystemObject exits;
  bool f1, f2;
  ASSERT_TRUE(exits.startCommandLine("/bin/sh", "-c 'exit 3'", false, f1, f2));
  // As the checks below show, kind 0 means a normal exit with its status in code, 1 an end by
  // signal with the signal number, and 2 a child still running.
  int kind = -1, code = -1;
  ASSERT_TRUE(exits.wait(true, kind, code));
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(code, 3);

  // A child that waits on its standard input until we kill it.
  UnixFileSystemObject reader, writer;
  ASSERT_TRUE(reader.createPipe(writer));
  UnixProcessSystemObject waits;
  // The test keeps the writer open and sends nothing, so cat can neither read data nor see the end
  // of its input.
  waits.setStandardInput(reader);
  ASSERT_TRUE(waits.start("cat", {}, false, false, f1, f2));
  ASSERT_TRUE(waits.wait(false, kind, code));
  EXPECT_EQ(kind, 2);
  EXPECT_TRUE(waits.kill(true));
  ASSERT_TRUE(waits.wait(true, kind, code));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(code, SIGKILL);
}

TEST(UnixProcessSystemObjectTest, EnvironmentSearchPathAndOutput) {
  UnixFileSystemObject reader, writer;
  ASSERT_TRUE(reader.createPipe(writer));
  UnixProcessSystemObject process;
  // Set twice on purpose: the expected output shows that the first value wins.
  process.setEnvironmentVariable("TLV_TEST_VALUE", "first");
  process.setEnvironmentVariable("TLV_TEST_VALUE", "second");
  process.setSearchPath("/nonexistent/bin");
  process.setWorkingDirectory("/");
  process.setStandardOutput(writer);
  bool f1, f2;
  ASSERT_TRUE(process.startCommandLine("sh", "-c 'echo $TLV_TEST_VALUE:$PWD:${PATH%%:*}'", false,
                                       f1, f2));
  // The parent's copy of the write end must go, or the read loop below would never see the end of
  // the output.
  writer.close();
  std::string output;
  char buffer[256];
  for (int64_t n; (n = reader.read(buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  int kind, code;
  process.wait(true, kind, code);
  EXPECT_EQ(output, "first:/:/nonexistent/bin\n");
}

bool writeOneByte(void*, int descriptor) { return write(descriptor, "!", 1) == 1; }

TEST(UnixProcessSystemObjectTest, RunAsTheCallingUser) {
  UnixProcessSystemObject process;
  // The callback writes to the descriptor it is given, and the byte arrives at the one returned
  // here, which the caller has to close.
  int descriptor = process.runAsUser(nullptr, writeOneByte, nullptr);
  ASSERT_GE(descriptor, 0);
  char c = 0;
  EXPECT_EQ(read(descriptor, &c, 1), 1);
  EXPECT_EQ(c, '!');
  close(descriptor);
}

TEST(UnixProcessSystemObjectTest, CurrentProcess) {
  std::unique_ptr<CurrentProcessSystemObject> current(CurrentProcessSystemObject::create());
  EXPECT_EQ(current->getProcessId(), getpid());
  std::string directory;
  EXPECT_TRUE(current->getWorkingDirectory(directory));
  EXPECT_FALSE(directory.empty());
  EXPECT_FALSE(current->changeWorkingDirectory("/nonexistent/dir"));
  std::string name;
  EXPECT_TRUE(current->getUserName(name));
  EXPECT_FALSE(name.empty());
}

}  // namespace
