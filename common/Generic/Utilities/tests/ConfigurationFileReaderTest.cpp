/*
 * Pins down how a configuration file is split into keys and values, and how an entry is looked up.
 * Each case writes its text to a temporary file, and entries() opens, reads and closes a reader on
 * it and collects the pairs in file order.
 */
#include "common/Generic/Utilities/ConfigurationFileReader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A file with the given text, removed at the end of the test.
class ConfigFile {
 public:
  explicit ConfigFile(const std::string& text) {
    const char* base = getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkstemp later replaces the X characters in place, so path_
    // then names the real file.
    path_ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/cfgXXXXXX";
    int fd = mkstemp(path_.data());
    if (fd >= 0) {
      ssize_t written = ::write(fd, text.data(), text.size());
      (void)written;
      ::close(fd);
    }
  }
  ~ConfigFile() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A file that cannot be opened and one without entries both give an empty result.
std::vector<std::pair<std::string, std::string>> entries(const std::string& text) {
  ConfigFile file(text);
  ConfigurationFileReader reader(file.path());
  std::vector<std::pair<std::string, std::string>> result;
  if (!reader.open()) return result;
  std::string key, value;
  while (reader.readEntry(key, value)) result.emplace_back(key, value);
  reader.close();
  return result;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// The limit counts the characters before the line feed: "k=" and 1021 more make 1023 and fit, one
// more ends the reading, so z=1 is not reached either. The blank before the CR stays because the
// CR is the last character.
TEST(ConfigurationFileReaderTest, LinesBecomeEntries) {
  struct Case {
    const char* what;
    std::string text;
    Entries expected;
  } cases[] = {
      {"first = splits", "a = b = c\n", {{"a", "b = c"}}},
      {"no = is skipped, # is ordinary", "plain line\n#k=v\n", {{"#k", "v"}}},
      {"empty key", "=v\n", {{"", "v"}}},
      {"blanks and tabs trimmed, CR stays", " \tk\t =  v w \r\n", {{"k", "v w \r"}}},
      {"duplicates in order", "k=1\nk=2\n", {{"k", "1"}, {"k", "2"}}},
      {"last line without line feed", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
      {"1023 characters still fit", "k=" + std::string(1021, 'v') + "\nz=1\n",
       {{"k", std::string(1021, 'v')}, {"z", "1"}}},
      {"a longer line ends the reading", "a=1\nk=" + std::string(1022, 'v') + "\nz=1\n",
       {{"a", "1"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(entries(c.text), c.expected) << c.what;
}

// The search needs no open() first, compares key and value without regard to case, and goes on
// past a first DEST with another value.
TEST(ConfigurationFileReaderTest, HasEntryIgnoresCaseAndMissingFiles) {
  ConfigFile file("X=1\nDEST = x1\nDEST = y2\n");
  ConfigurationFileReader reader(file.path());
  EXPECT_TRUE(reader.hasEntry("dest", "X1"));
  EXPECT_TRUE(reader.hasEntry("DEST", "y2"));
  EXPECT_FALSE(reader.hasEntry("dest", "z"));
  ConfigurationFileReader missing(file.path() + ".none");
  EXPECT_FALSE(missing.open());
  EXPECT_FALSE(missing.hasEntry("dest", "x1"));
}

}  // namespace
