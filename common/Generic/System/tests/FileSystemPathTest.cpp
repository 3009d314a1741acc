/*
 * Tests path handling as tables of input text and expected result, mostly without touching a file
 * system. The cases fix how slashes, backslashes and a prefix such as h1:/ are treated by queries,
 * splitting, editing, normalizing and walking. Methods that change the path are followed by
 * toString to see the outcome.
 */
#include "common/Generic/System/FileSystemPath.h"

#include <gtest/gtest.h>

namespace {

TEST(FileSystemPathTest, Queries) {
  // A prefix counts only with more than one character before the colon and a slash after it: ab:/x
  // is absolute, while C:/x and ab:x are relative. After a prefix a backslash is an ordinary
  // character, so h1:/x\y has the file name x\y.
  struct Case {
    const char* text;
    bool relative;
    const char* fileName;
  } cases[] = {
      {"", true, ""},         {"a/b", true, "b"},    {"/a", false, "a"},
      {"\\a", false, "a"},    {"C:/x", true, "x"},   {"ab:/x", false, "x"},
      {"ab:x", true, "ab:x"}, {"a\\b", true, "b"},   {"a/", true, ""},
      {"name", true, "name"}, {"h1:/x\\y", false, "x\\y"},
  };
  for (const auto& c : cases) {
    FileSystemPath path(c.text);
    EXPECT_EQ(path.isRelative(), c.relative) << c.text;
    EXPECT_EQ(path.getFileName(), c.fileName) << c.text;
  }
  // Both parts are cut at the last dot, so a.tar.gz gives a.tar and gz. A leading dot is special
  // for the base name only: .profile keeps its whole name and still has the extension profile.
  struct Names {
    const char* text;
    const char* base;
    const char* extension;
  } names[] = {{"d/.profile", ".profile", "profile"}, {"a.tar.gz", "a.tar", "gz"}, {"x", "x", ""}};
  for (const auto& n : names) {
    EXPECT_EQ(FileSystemPath(n.text).getBaseName(), n.base) << n.text;
    EXPECT_EQ(FileSystemPath(n.text).getExtension(), n.extension) << n.text;
  }
}

TEST(FileSystemPathTest, Split) {
  // The last character is not taken as the separator. So dir/ cannot be split, a/b/ gives a/ and
  // b/, and a// gives a/ and a lone slash.
  struct Case {
    const char* text;
    bool split;
    const char* directory;
    const char* fileName;
  } cases[] = {
      {"", false, "", ""},           {"file", false, "", ""},       {"dir/", false, "", ""},
      {"/", false, "", ""},          {"/file", true, "/", "file"},  {"a/b/", true, "a/", "b/"},
      {"a/b/c", true, "a/b/", "c"},  {"a//", true, "a/", "/"},      {"h1:/dir/f", true, "h1:/dir/", "f"},
      {"a\\b", true, "a\\", "b"},
  };
  for (const auto& c : cases) {
    // The marker text shows that a failed split leaves the caller's directory string as it was.
    std::string directory = "untouched", fileName = "untouched";
    EXPECT_EQ(FileSystemPath(c.text).split(directory, fileName), c.split) << c.text;
    if (c.split) {
      EXPECT_EQ(directory, c.directory) << c.text;
      EXPECT_EQ(fileName, c.fileName) << c.text;
    } else {
      EXPECT_EQ(directory, "untouched") << c.text;
    }
  }
}

TEST(FileSystemPathTest, EditsAndAbsoluteNames) {
  struct Trailing {
    const char* text;
    const char* result;
  } trailing[] = {{"", "/"}, {"a", "a/"}, {"a/", "a/"}, {"a\\", "a\\/"}};
  for (const auto& t : trailing) {
    FileSystemPath path(t.text);
    path.ensureTrailingSeparator();
    EXPECT_EQ(path.toString(), t.result) << t.text;
  }
  struct Append {
    const char* text;
    const char* result;
  } appends[] = {{"", "x"}, {"a", "a/x"}, {"a\\", "a\\x"}, {"h1:/a\\", "h1:/a\\/x"}};
  for (const auto& a : appends) {
    FileSystemPath path(a.text);
    path.append("x");
    EXPECT_EQ(path.toString(), a.result) << a.text;
  }
  EXPECT_EQ(FileSystemPath("x").makeAbsolute("/base").toString(), "/base/x");
  EXPECT_EQ(FileSystemPath("/y").makeAbsolute("/base").toString(), "/y");
  // An absolute path ignores the base, but its prefix is dropped.
  EXPECT_EQ(FileSystemPath("h1:/y").makeAbsolute("/base").toString(), "/y");
}

TEST(FileSystemPathTest, NormalizeFoldsWholeParentComponentsOnly) {
  // A parent step at the root is swallowed, so /a/../../b ends as /b. Relative paths are left
  // alone, and names that merely contain two dots, such as a..b, are not parent steps.
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"/a/b/../c", "/a/c"}, {"/a/../../b", "/b"}, {"/a/..", "/"},       {"/..", "/"},
      {"/d/a..b", "/d/a..b"}, {"/d/..x/y", "/d/..x/y"}, {"h1:/x/../y", "h1:/y"},
      {"rel/../x", "rel/../x"}, {"/a/b/..", "/a/"}, {"//a/../b", "//b"},
  };
  for (const auto& c : cases) {
    FileSystemPath path(c.text);
    path.normalize();
    EXPECT_EQ(path.toString(), c.result) << c.text;
  }
}

TEST(FileSystemPathTest, WalkingComponents) {
  FileSystemPath path("//a/b");
  // position is the index just past the component returned. In //a/b the two slashes are skipped,
  // a sits at 2 and leaves 3, b sits at 4 and leaves 5. At the end the result is empty and
  // position stays put, so a loop must stop on the empty string.
  long position = 0;
  EXPECT_EQ(path.getNextComponent(position), "a");
  EXPECT_EQ(position, 3);
  EXPECT_EQ(path.getNextComponent(position), "b");
  EXPECT_EQ(position, 5);
  EXPECT_EQ(path.getNextComponent(position), "");
  EXPECT_EQ(position, 5);
}

}  // namespace
