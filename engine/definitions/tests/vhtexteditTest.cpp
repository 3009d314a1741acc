// Writing the typed task text to a file, as /SAVE and /EDIT do.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/vhinclf.h"
#include "engine/definitions/vhtextedit.h"
#include "engine/language/vhread.h"
#include "engine/sort/vhtextsvc.h"

namespace {

// Holds a task text with lines from three origins and a scratch directory. TMPDIR is saved here
// because some tests redirect it for the whole process.
class TextFileWriting : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    // A writable array, since mkdtemp replaces the X characters in place with the name it made.
    char scratch[] = "/tmp/talvane-textfileXXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    dir_ = scratch;
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because a later setenv may invalidate the pointer getenv returned. The
    // separate flag tells an unset variable from an empty one, so TearDown can restore either.
    if (old != nullptr) oldTmp_ = old;
    hadTmp_ = old != nullptr;
    // Lines of the command line, an inserted file and the terminal, in that order.
    add(kSourceCommandLine, "/INFILE in 100");
    // The one line that must not be written out, because it came from a file and was not typed.
    add(kSourceInsertedFile, "/FIELDS (x 1 character 3)");
    add(kSourceTerminal, "/COPY");
  }
  void TearDown() override {
    if (hadTmp_) setenv("TMPDIR", oldTmp_.c_str(), 1);
    else unsetenv("TMPDIR");
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    InvocationTest::TearDown();
  }
  // Appends after the last node and moves last_ on, so calls must come in text order. Length and
  // capacity both count the terminating zero: "/COPY" is stored as 6.
  void add(int type, const char* text) {
    last_ = vh_new_child_node(&reader_, last_);
    const int size = static_cast<int>(std::strlen(text)) + 1;
    last_->text = static_cast<char*>(vhgtmef(size));
    std::memcpy(last_->text, text, static_cast<size_t>(size));
    last_->capacity = size;
    last_->length = size;
    last_->sourceType = type;
  }
  static std::string contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  TaskTextReader reader_{};
  TaskTextLine* last_ = nullptr;
  std::string dir_;
  std::string oldTmp_;
  bool hadTmp_ = false;
};

// Lines typed on the command line and at the terminal are written in order, each ended by a
// newline. The inserted file's line is skipped, and the given name's length is unchanged.
TEST_F(TextFileWriting, ANamedFileGetsOnlyTheTypedLines) {
  NameRecord name{};
  const std::string path = dir_ + "/saved.task";
  name.length = static_cast<int32_t>(path.size());
  std::memcpy(name.text, path.c_str(), path.size() + 1);
  EXPECT_EQ(vhtext_write_file(&name, 0666, &reader_), 1);
  EXPECT_EQ(contents(path), "/INFILE in 100\n/COPY\n");
  EXPECT_EQ(name.length, static_cast<int32_t>(path.size()));
}

// A zero length asks for a generated name, which is written back into the record. Two calls must
// give different files, and the mode is 0600 even though 0666 was passed.
TEST_F(TextFileWriting, AnEmptyNameGetsAPrivateUniqueFileInTheTemporaryDirectory) {
  setenv("TMPDIR", dir_.c_str(), 1);
  NameRecord first{}, second{};
  ASSERT_EQ(vhtext_write_file(&first, 0666, &reader_), 1);
  ASSERT_EQ(vhtext_write_file(&second, 0666, &reader_), 1);
  const std::string a(first.text, static_cast<size_t>(first.length));
  const std::string b(second.text, static_cast<size_t>(second.length));
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // name begins with the directory.
  EXPECT_EQ(a.rfind(dir_ + "/", 0), 0u) << a;
  EXPECT_NE(a, b);
  EXPECT_EQ(contents(a), "/INFILE in 100\n/COPY\n");
  struct stat info {};
  ASSERT_EQ(stat(a.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Both ways of failing are covered: a named file below a directory that doesn't exist, and a
// generated one when TMPDIR is missing. The empty record must keep its length of 0.
TEST_F(TextFileWriting, AFileThatCannotBeMadeAnswersZero) {
  NameRecord name{};
  const std::string path = dir_ + "/no/such/dir/saved.task";
  name.length = static_cast<int32_t>(path.size());
  std::memcpy(name.text, path.c_str(), path.size() + 1);
  EXPECT_EQ(vhtext_write_file(&name, 0666, &reader_), 0);
  setenv("TMPDIR", (dir_ + "/missing").c_str(), 1);
  NameRecord empty{};
  EXPECT_EQ(vhtext_write_file(&empty, 0666, &reader_), 0);
  EXPECT_EQ(empty.length, 0);
}

TEST_F(TextFileWriting, ReleasingTheTaskTextFreesTheLinesAndEveryIncludedFile) {
  IncludedFile* files = nullptr;
  IncludedFile* last = nullptr;
  for (const char* fileName : {"a.task", "b.task"}) {
    TaskTextLine* lines = nullptr;
    for (int i = 0; i < 2; ++i) {
      // Taken from the engine's allocator, as is the text below, because the release at the end
      // hands both back to it.
      auto* line = static_cast<TaskTextLine*>(vhgtmef(sizeof(TaskTextLine)));
      std::memset(line, 0, sizeof *line);
      line->text = static_cast<char*>(vhgtmef(8));
      std::memcpy(line->text, "/COPY", 6);
      // Lines are added at the front, so the chain ends in the null that lines started with.
      line->next = lines;
      lines = line;
    }
    TaskFileName name{};
    name.nameLength = static_cast<int32_t>(std::strlen(fileName));
    std::memcpy(name.name, fileName, static_cast<size_t>(name.nameLength));
    // Passing the previous result as the last element appends the new file; the first call, with a
    // null last, also sets the head of the list.
    last = vh_add_included_file(&name, lines, &files, last);
  }
  // Frees the reader's lines from SetUp together with both files, and nulls the list head and the
  // reader's pointers so that none of them refers to freed memory.
  vh_release_task_text(&reader_, &files);
  EXPECT_EQ(files, nullptr);
  EXPECT_EQ(reader_.first, nullptr);
  EXPECT_EQ(reader_.current, nullptr);
}

}  // namespace
