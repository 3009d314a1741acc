// The description of a named file: access flags and status from the file system, the engine file
// open on the same path, and 139 for a file whose status cannot be read.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhdescfl.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfiledef.h"

namespace {

// Describes files in a temporary directory that is made for each test and removed after it.
// vh_describe_file fills a record with the path, the access flags, the file system's status and a
// pointer to the engine file open on that path, if there is one. The tests compare the record with
// files made here, with an engine file before and after it is closed, and with a path that does
// not exist.
class FileDescriptionTest : public DefinitionsTest {
 protected:
  void SetUp() override {
    DefinitionsTest::SetUp();
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/tlv_describeXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    DefinitionsTest::TearDown();
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }
  std::string make(const std::string& name, const std::string& bytes, mode_t mode) {
    const std::string file = dir_ + "/" + name;
    const int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    // The mode is set only after the bytes are written and the descriptor is closed. Unlike the
    // mode given to open, the one given to chmod is not reduced by the process's umask.
    chmod(file.c_str(), mode);
    return file;
  }
  std::string dir_;
};

TEST_F(FileDescriptionTest, AccessFlagsAndStatusComeFromTheFileSystem) {
  struct Case {
    const char* what;
    mode_t mode;
    int32_t access;
  } cases[] = {
      {"read and write", 0600, kFileReadable | kFileWritable},
      {"read only", 0400, kFileReadable},
  };
  // Root may read and write any file: only the readable case then tells anything.
  const bool root = geteuid() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = make("data", "0123456789", c.mode);
    FileDescription record{};
    vh_describe_file(file.data(), static_cast<int32_t>(file.size()), &record);
    EXPECT_EQ(record.kind, 22);
    EXPECT_EQ(std::string(record.path, record.pathLength), file);
    // The path can be used both by its length and as a C string, so the zero behind the last
    // character is part of what callers get.
    EXPECT_EQ(record.path[record.pathLength], '\0');
    if (!root) EXPECT_EQ(record.access, c.access);
    EXPECT_TRUE((record.access & kFileReadable) != 0);
    EXPECT_EQ(record.status.st_size, 10);
    EXPECT_EQ(record.openFile, nullptr);
    // Each case makes the same name again and opens it for writing. A file left at 0400 would
    // refuse that to a case added after this one, unless root runs the test.
    chmod(file.c_str(), 0600);
  }
}

TEST_F(FileDescriptionTest, TheEngineFileOpenOnThePathIsFound) {
  const std::string file = make("open", "abc", 0600);
  const std::string other = make("other", "abc", 0600);
  int32_t isDirectory = 0;
  void* made = nullptr;
  vhfiledef_build(0, file.data(), static_cast<int32_t>(file.size()), file.data(),
                  static_cast<int32_t>(file.size()), -1, nullptr, &isDirectory, &made);
  auto* opened = static_cast<EngineFile*>(vhfile_open(static_cast<FileDefinition*>(made)));
  // Stops the test here, since the comparison with a null pointer below would otherwise pass for a
  // file that is not found.
  ASSERT_NE(opened, nullptr);
  FileDescription record{};
  vh_describe_file(file.data(), static_cast<int32_t>(file.size()), &record);
  EXPECT_EQ(record.openFile, opened);
  // Another file of the same directory has no open engine file.
  vh_describe_file(other.data(), static_cast<int32_t>(other.size()), &record);
  // The record still held the opened file from the call before, so the null shows that a
  // description overwrites an old pointer.
  EXPECT_EQ(record.openFile, nullptr);
  vhfile_close(opened);
  vh_describe_file(file.data(), static_cast<int32_t>(file.size()), &record);
  // Closing must also end the match by path, or the record would point to an engine file that is
  // gone.
  EXPECT_EQ(record.openFile, nullptr);
}

TEST_F(FileDescriptionTest, AFileWithoutStatusIsReportedWith139) {
  const std::string missing = dir_ + "/missing";
  const CallOutcome outcome = call([&](StateRecord*) {
    FileDescription record{};
    vh_describe_file(missing.data(), static_cast<int32_t>(missing.size()), &record);
  });
  // The call wrapper catches the failure and hands it back in its outcome, where 139 appears as
  // 1139.
  EXPECT_EQ(outcome.result.errorNumber, 1139);
}

}  // namespace
