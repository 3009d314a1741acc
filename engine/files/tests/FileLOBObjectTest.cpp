// Large objects in local files and the copier that converts them per record: locators, generated
// names, temporary directories that are never adopted, file modes, and the copier's output
// field with its failures.
#include "engine/files/FileLOBObject.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/execution/RunContext.h"
#include "engine/fields/RecordInstance.h"
#include "engine/files/VarnholtLobFileCopier.h"

namespace TALVANE_UNITY_ID {

// Exercises large objects kept in local files, and the copier that brings them from a source
// directory to a target one. Each test gets a fresh directory under /tmp, removed with its
// contents afterwards, and a run context that lasts from vhpiini to vhpiini_term. The object tests
// set a locator and then open, write and close; the copier tests prepare a copier with a source
// and a target object and run one value at a time through convert, which also gathers the message
// numbers. What counts in the end is mostly the files on disk.
class FileLobs : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    vhpiini();  // the run context: collectors and the temporary-file manager
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array, and dir_ can
    // be set only after the call.
    char pattern[] = "/tmp/tlv_lob_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The steps of SetUp are undone in reverse: the run context ends while the test's directory
    // still exists, and the invocation under it ends last.
    vhpiini_term();
    std::system(("rm -rf '" + dir_ + "'").c_str());
    InvocationTest::TearDown();
  }
  void write(const std::string& path, const std::string& data) {
    // The stream is a temporary that dies at the end of the statement, so the data is flushed and
    // the file closed before the caller goes on. An existing file is truncated.
    std::ofstream(path, std::ios::binary) << data;
  }
  std::string read(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so a comparison with "" does not tell
    // a missing file from an empty one.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;
};

TEST_F(FileLobs, LocatorsAndDirectories) {
  std::unique_ptr<FileLOBObject> lob(FileLOBObject::create("/data", nullptr));
  struct Case {
    const char* locator;
    const char* fullPath;
  };
  // The first locator is stripped of blanks and tab and joined to the directory with a slash; the
  // second is absolute and stands without the directory.
  for (const Case& c : {Case{"  a.txt\t", "/data/a.txt"}, Case{"/x/a.txt", "/x/a.txt"}}) {
    lob->setLocator(c.locator, static_cast<std::uint32_t>(std::strlen(c.locator)));
    EXPECT_EQ(lob->getFullPath(), c.fullPath);
  }
  // The object still holds the last locator of the loop, so the name comes from /x/a.txt.
  EXPECT_EQ(lob->getFileName(), "a.txt");
  lob->setDirectory("/data/");
  EXPECT_EQ(lob->getDirectory(), "/data/");
}

TEST_F(FileLobs, GeneratedNames) {
  std::unique_ptr<FileLOBObject> lob(FileLOBObject::create("/data", nullptr));
  lob->setGenerateNames(true, "out/img");
  // A prefix that does not end in a slash gets an underscore before the digits; "out/" below stays
  // as it is, and the digits alone make the file name.
  EXPECT_EQ(lob->getNamePrefix(), "out/img_");
  std::string text;
  // Number 0 asks for the object's own next number, hence 1 and then 2; any other number is used
  // as given, as 7 is below.
  ASSERT_TRUE(lob->generateLocator(text, 0));
  EXPECT_EQ(text, "out/img_0000000001");
  ASSERT_TRUE(lob->generateLocator(text, 0));
  EXPECT_EQ(text, "out/img_0000000002");
  ASSERT_TRUE(lob->generateLocator(text, 7));
  EXPECT_EQ(text, "out/img_0000000007");
  // Eleven digits do not fit the ten-digit place. The call refuses and leaves the text of the
  // previous call untouched.
  EXPECT_FALSE(lob->generateLocator(text, 12345678901L));
  EXPECT_EQ(text, "out/img_0000000007");
  EXPECT_EQ(lob->getGeneratedNamesDirectory(), "/data/out/");
  lob->setGenerateNames(true, "out/");
  ASSERT_TRUE(lob->generateLocator(text, 3));
  EXPECT_EQ(text, "out/0000000003");
  // directory (6) + prefix + 10 digits: 255 characters fit, 256 do not.
  lob->setGenerateNames(true, std::string(238, 'p') + "/");
  // "/data/" gives 6, the 238 letters and their slash 239, the digits 10: 6 + 239 + 10 = 255. One
  // more letter makes 256.
  EXPECT_EQ(lob->getFullLocatorLength(), 255);
  EXPECT_TRUE(lob->fitsPathLimit());
  lob->setGenerateNames(true, std::string(239, 'p') + "/");
  EXPECT_FALSE(lob->fitsPathLimit());
}

TEST_F(FileLobs, WritingReplacesOnlyWhenAllowedAndKeepsTheUmask) {
  // The umask belongs to the whole process, so the old value is put back at the end. With 027, a
  // file asked for with 0666 ends up as 0640: group loses write, others lose everything.
  const mode_t previous = umask(027);
  write(dir_ + "/old.bin", "old");
  std::unique_ptr<FileLOBObject> lob(FileLOBObject::create(dir_, nullptr));
  lob->setLocator("old.bin", 7);
  // The object is opened for writing while old.bin exists and overwriting has not been allowed, so
  // the open itself fails and the old content is not at risk.
  EXPECT_FALSE(lob->open(2));
  std::string text;
  int number = 0;
  lob->getLastError(text, number);
  EXPECT_EQ(number, EEXIST);
  // Searching backwards from position 0 can match only at the start, so this tests that the text
  // begins with the full path.
  EXPECT_EQ(text.rfind(dir_ + "/old.bin - ", 0), 0u) << text;
  lob->setOverwrite(1);
  ASSERT_TRUE(lob->open(2));
  std::uint32_t count = 0;
  EXPECT_TRUE(lob->write("new", 3, count));
  EXPECT_TRUE(lob->close());
  EXPECT_EQ(read(dir_ + "/old.bin"), "new");
  // A new data file takes 0666 less the umask.
  lob->setLocator("fresh.bin", 9);
  ASSERT_TRUE(lob->open(2));
  EXPECT_TRUE(lob->close());
  struct stat status {};
  ASSERT_EQ(stat((dir_ + "/fresh.bin").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  // A temporary object always replaces.
  std::unique_ptr<FileLOBObject> temporary(FileLOBObject::create(dir_, nullptr));
  temporary->setTemporary(true);
  temporary->setLocator("old.bin", 7);
  EXPECT_TRUE(temporary->open(2));
  EXPECT_TRUE(temporary->close());
  // Nothing was written between open and close, so the empty file shows that opening alone cut off
  // the "new" left by the first object.
  EXPECT_EQ(read(dir_ + "/old.bin"), "");
  umask(previous);
}

TEST_F(FileLobs, TemporaryDirectoriesAreNeverAdopted) {
  TaskDefinition task{};
  WorkspaceDirectory workspace{};
  // The workspace points into the buffer of dir_ and does not copy it, so dir_ must stay unchanged
  // as long as the task is used.
  workspace.path = dir_.data();
  workspace.pathLength = static_cast<int32_t>(dir_.size());
  task.workspaceDirectories = &workspace;
  const std::string stem =
      dir_ + "/tlvlob_" + std::to_string(static_cast<long long>(pthread_self())) + "_";
  const std::string first = vhfilelobobject_temporary_directory(&task);
  EXPECT_EQ(first, stem + "0/");
  // Another process's directory of the next name stands in the way: it is passed over.
  ASSERT_EQ(mkdir((stem + "1").c_str(), 0700), 0);
  write(stem + "1/theirs", "x");
  const std::string second = vhfilelobobject_temporary_directory(&task);
  EXPECT_EQ(second, stem + "2/");
  // The function hands back a directory that has already been made, not just a free name.
  struct stat status {};
  EXPECT_EQ(stat(second.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
}

class LobCopier : public FileLobs {
 protected:
  // Converts one value; the output text and the status.
  std::string convert(VarnholtLobFileCopier* copier, const std::string& locator, int* status,
                      bool* ok, RecordInstance* record = nullptr) {
    const char* output = nullptr;
    int32_t length = 0;
    *status = 0;
    const std::string log = dir_ + "/messages.log";
    // The log of the previous call goes first, so messages_ can hold only the numbers of this one.
    std::remove(log.c_str());
    vhmsglog_open(log.c_str(), static_cast<int>(log.size()));
    vhmsgctl_set_disposition(1);
    *ok = copier->copyValue(record, nullptr, locator.data(), static_cast<int32_t>(locator.size()),
                            nullptr, 0, &output, &length, status);
    // The log is closed before its numbers are read back from the file.
    vhmsglog_close();
    messages_ = messageNumbersInLog(log);
    return std::string(output, static_cast<size_t>(length));
  }
  std::vector<int> messages_;
};

TEST_F(LobCopier, AFixedFieldTakesTheNamePaddedOrNothing) {
  ASSERT_EQ(mkdir((dir_ + "/src").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir_ + "/dst").c_str(), 0700), 0);
  write(dir_ + "/src/picture_0001.png", "image bytes");
  write(dir_ + "/src/a_name_of_21_chars.xy", "more");
  std::unique_ptr<FileLOBObject> source(FileLOBObject::create(dir_ + "/src", nullptr));
  std::unique_ptr<FileLOBObject> target(FileLOBObject::create(dir_ + "/dst", nullptr));
  // With plain names a file is otherwise only referred to, as ReferencesWithoutACopy shows; this
  // setting makes the copier bring the bytes over.
  target->setCopyAlways(true);
  VarnholtLobFileCopier* copier = VarnholtLobFileCopier::create();
  // The output field is 20 bytes wide. The trimmed name picture_0001.png has 16 characters and
  // gets four blanks.
  copier->prepare(source.get(), target.get(), 20, true);
  int status = 0;
  bool ok = false;
  EXPECT_EQ(convert(copier, " picture_0001.png ", &status, &ok), "picture_0001.png    ");
  EXPECT_TRUE(ok);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read(dir_ + "/dst/picture_0001.png"), "image bytes");
  // A name of 21 characters is not cut to fit: the field is all blanks, the status is 2 and
  // message 2747 says so.
  EXPECT_EQ(convert(copier, "a_name_of_21_chars.xy", &status, &ok), std::string(20, ' '));
  EXPECT_FALSE(ok);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(messages_, std::vector<int>{2747});
}

TEST_F(LobCopier, ReferencesWithoutACopy) {
  ASSERT_EQ(mkdir((dir_ + "/src").c_str(), 0700), 0);
  write(dir_ + "/src/doc.txt", "text");
  std::unique_ptr<FileLOBObject> source(FileLOBObject::create(dir_ + "/src", nullptr));
  struct Case {
    std::string targetDirectory;
    std::string output;
  };
  // When source and target directory are the same, the name alone is enough; when they differ, the
  // value becomes the full path of the source file.
  for (const Case& c : {Case{dir_ + "/src", "doc.txt"},
                        Case{dir_ + "/elsewhere", dir_ + "/src/doc.txt"}}) {
    std::unique_ptr<FileLOBObject> target(FileLOBObject::create(c.targetDirectory, nullptr));
    VarnholtLobFileCopier* copier = VarnholtLobFileCopier::create();
    copier->prepare(source.get(), target.get(), 0, false);
    int status = 0;
    bool ok = false;
    EXPECT_EQ(convert(copier, "doc.txt", &status, &ok), c.output);
    EXPECT_TRUE(ok);
  }
  // Nothing was copied anywhere.
  EXPECT_NE(access((dir_ + "/elsewhere").c_str(), F_OK), 0);
}

TEST_F(LobCopier, GeneratedTargetNamesAndTheirFailure) {
  ASSERT_EQ(mkdir((dir_ + "/src").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir_ + "/dst").c_str(), 0700), 0);
  // The prefix "out/img" puts the generated files into a subdirectory of the target, which the
  // test makes beforehand.
  ASSERT_EQ(mkdir((dir_ + "/dst/out").c_str(), 0700), 0);
  write(dir_ + "/src/one", "first");
  write(dir_ + "/src/two", "second");
  std::unique_ptr<FileLOBObject> source(FileLOBObject::create(dir_ + "/src", nullptr));
  std::unique_ptr<FileLOBObject> target(FileLOBObject::create(dir_ + "/dst", nullptr));
  target->setGenerateNames(true, "out/img");
  VarnholtLobFileCopier* copier = VarnholtLobFileCopier::create();
  copier->prepare(source.get(), target.get(), 0, false);
  RecordInstance record{};
  int status = 0;
  bool ok = false;
  // The record's counters add up to its number, which numbers its file.
  record.counters[2] = 1;
  EXPECT_EQ(convert(copier, "one", &status, &ok, &record), "out/img_0000000001");
  // counters[2] still holds 1, so the sum is now 2 and the file is numbered 0000000002.
  record.counters[0] = 1;
  EXPECT_EQ(convert(copier, "two", &status, &ok, &record), "out/img_0000000002");
  EXPECT_EQ(read(dir_ + "/dst/out/img_0000000001"), "first");
  EXPECT_EQ(read(dir_ + "/dst/out/img_0000000002"), "second");
  // A record number of eleven digits has no name: the value fails with a message.
  record.counters[0] = 1e11;
  EXPECT_EQ(convert(copier, "one", &status, &ok, &record), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(messages_, std::vector<int>{2807});
}

}  // namespace TALVANE_UNITY_ID
