// Text files read as line lists, local and through a remote file object (a stand-in over a local
// file until the remote-file layer reads real servers).
#include "engine/language/vhfilelines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/language/vhread.h"

namespace TALVANE_UNITY_ID {

// A remote file object over a local file, read in pieces of at most `piece` bytes.
class LocalStandIn : public RemoteTextFile {
 public:
  explicit LocalStandIn(int32_t piece) : piece_(piece) {}
  int open(const char* path) override {
    file_ = std::fopen(path, "rb");
    return file_ != nullptr ? 42 : 184;
  }
  int read(char* buffer, int32_t room, int32_t* got) override {
    const int32_t n = room < piece_ ? room : piece_;
    *got = static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(n), file_));
    return *got > 0 ? 1 : 0;
  }
  void close() override {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
  }

 private:
  int32_t piece_;
  std::FILE* file_ = nullptr;
};

class LineLists : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    char pattern[] = "/tmp/linesXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::system(("rm -rf '" + dir_ + "'").c_str());
    InvocationTest::TearDown();
  }
  // The lines of a file with the given contents; each line's length must count its NUL.
  std::vector<std::string> lines(const std::string& contents, RemoteTextFile* remote,
                                 int strip, int* status) {
    const std::string path = dir_ + "/f.txt";
    std::ofstream(path, std::ios::binary) << contents;
    const TextFileReference file{static_cast<int32_t>(path.size()), path.c_str(), remote};
    TextLineBuffer* first = nullptr;
    *status = vhtextfile_read_lines(&file, 0, 0, &first, strip);
    std::vector<std::string> got;
    for (TextLineBuffer* l = first; l != nullptr; l = l->next) {
      EXPECT_EQ(l->text[l->length - 1], '\0');
      got.emplace_back(l->text, static_cast<size_t>(l->length - 1));
    }
    vhtextfile_free_lines(first);
    return got;
  }
  std::string dir_;
};

TEST_F(LineLists, LocalAndRemoteFilesGiveTheirLines) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string contents;
    int strip;
    Lines local;
    Lines remote;
  };
  const std::string longLine(5000, 'x');
  const Case cases[] = {
      {"no final newline", "A\nB", 0, {"A", "B"}, {"A", "B"}},
      {"a final newline", "A\nB\n", 0, {"A", "B"}, {"A", "B"}},
      {"CR LF line ends: no carriage return remotely", "A\r\nB\r\n", 0, {"A\r", "B\r"},
       {"A", "B"}},
      {"an empty file: one empty line", "", 0, {""}, {""}},
      {"a byte-order mark stripped when asked", "\xEF\xBB\xBFone\ntwo", 1, {"one", "two"},
       {"one", "two"}},
      {"a byte-order mark kept", "\xEF\xBB\xBFone", 0, {"\xEF\xBB\xBFone"},
       {"\xEF\xBB\xBFone"}},
      {"a line longer than the buffers and the pieces", longLine + "\nz", 0, {longLine, "z"},
       {longLine, "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int status = 0;
    EXPECT_EQ(lines(c.contents, nullptr, c.strip, &status), c.local);
    EXPECT_EQ(status, 42);
    LocalStandIn remote(3000);
    // A remote file read to its end is done (42), as a local one.
    EXPECT_EQ(lines(c.contents, &remote, c.strip, &status), c.remote);
    EXPECT_EQ(status, 42);
  }
}

TEST_F(LineLists, AFileThatCannotBeOpenedGivesNoLines) {
  const std::string path = dir_ + "/missing";
  const TextFileReference file{static_cast<int32_t>(path.size()), path.c_str(), nullptr};
  TextLineBuffer* first = nullptr;
  EXPECT_EQ(vhtextfile_read_lines(&file, 0, 0, &first, 0), 184);
  EXPECT_EQ(first, nullptr);
  LocalStandIn remote(10);
  const TextFileReference far{static_cast<int32_t>(path.size()), path.c_str(), &remote};
  EXPECT_EQ(vhtextfile_read_lines(&far, 0, 0, &first, 0), 184);
}

}  // namespace TALVANE_UNITY_ID
