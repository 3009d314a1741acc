/*
 * Checks operations on paths: creating directories, copying, linking, listing, removing trees and
 * testing access. Each test builds its own small layout in a scratch directory, calls the object
 * and then looks at the disk by other means, such as readText() or access(). Much of it concerns
 * what must stay untouched: a target that may not be replaced, entries already in the caller's
 * list, and files reached only through a symbolic link.
 */
#include "common/Generic/System/UnixFileSystemSystemObject.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

#include "common/Generic/System/tests/SystemTestSupport.h"

namespace TALVANE_UNITY_ID {

int lastError(SystemObject& object, std::string& text) {
  int number = 0;
  object.getLastError(text, number);
  return number;
}

TEST(UnixFileSystemSystemObjectTest, DirectoriesCopiesAndLinks) {
  ScratchDirectory dir;
  std::unique_ptr<FileSystemSystemObject> fs(FileSystemSystemObject::create());
  writeText(dir / "plain", "p");
  EXPECT_TRUE(fs->createDirectory(dir / "d"));
  EXPECT_TRUE(fs->createDirectory(dir / "d"));
  // An existing name counts as success even when a plain file holds it, so true does not prove
  // that a directory is there.
  EXPECT_TRUE(fs->createDirectory(dir / "plain"));

  writeText(dir / "source", "new contents");
  writeText(dir / "target", "old target contents");
  std::string text;
  EXPECT_FALSE(fs->copyFile(dir / "source", dir / "target", false));
  EXPECT_EQ(lastError(*fs, text), EEXIST);
  EXPECT_EQ(readText(dir / "target"), "old target contents");
  EXPECT_TRUE(fs->copyFile(dir / "source", dir / "target", true));
  // The old target had 19 bytes and the source has 12, so a copy that failed to cut the file would
  // leave a visible tail.
  EXPECT_EQ(readText(dir / "target"), "new contents");
  // With no bytes to move, the copy must still create its target.
  writeText(dir / "empty", "");
  EXPECT_TRUE(fs->copyFile(dir / "empty", dir / "empty-copy", false));
  EXPECT_EQ(readText(dir / "empty-copy"), "");

  EXPECT_FALSE(fs->createHardLink(dir / "source", dir / "target", false));
  EXPECT_TRUE(fs->createHardLink(dir / "source", dir / "target", true));
  double size = 0;
  EXPECT_TRUE(fs->getFileSize(dir / "target", size));
  EXPECT_EQ(size, 12);

  std::string real;
  EXPECT_FALSE(fs->getRealPath(dir / "missing", real));
  // On failure the output holds the path as given, not an empty string.
  EXPECT_EQ(real, dir / "missing");
}

TEST(UnixFileSystemSystemObjectTest, ListingAppendsToTheCallersList) {
  ScratchDirectory dir;
  std::unique_ptr<FileSystemSystemObject> fs(FileSystemSystemObject::create());
  std::list<std::string> names{"kept"};
  EXPECT_TRUE(fs->listDirectory(dir.path(), names));
  // An empty directory adds nothing, so the "." and ".." entries are left out.
  EXPECT_EQ(names, std::list<std::string>{"kept"});
  writeText(dir / "a", "");
  EXPECT_TRUE(fs->listDirectory(dir.path(), names));
  EXPECT_TRUE(fs->listDirectory(dir.path(), names));
  // Two listings of the same directory give "a" twice: the list is neither cleared nor checked for
  // duplicates.
  EXPECT_EQ(names, (std::list<std::string>{"kept", "a", "a"}));
  EXPECT_FALSE(fs->listDirectory(dir / "missing", names));
}

TEST(UnixFileSystemSystemObjectTest, RemoveTreeStaysInsideTheTree) {
  ScratchDirectory dir;
  std::unique_ptr<FileSystemSystemObject> fs(FileSystemSystemObject::create());
  ASSERT_EQ(mkdir((dir / "outside").c_str(), 0700), 0);
  writeText(dir / "outside/keep", "must survive");
  ASSERT_EQ(mkdir((dir / "tree").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir / "tree/sub").c_str(), 0700), 0);
  writeText(dir / "tree/sub/f", "x");
  writeText(dir / "tree/g", "y");
  // The link leads out of the tree. Removal has to delete the link itself; following it would
  // destroy outside/keep.
  ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "tree/link").c_str()), 0);
  EXPECT_TRUE(fs->removeTree(dir / "tree"));
  EXPECT_NE(access((dir / "tree").c_str(), F_OK), 0);
  EXPECT_EQ(readText(dir / "outside/keep"), "must survive");

  // A link given as the tree itself is not walked either.
  ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "toplink").c_str()), 0);
  EXPECT_FALSE(fs->removeTree(dir / "toplink"));
  EXPECT_EQ(readText(dir / "outside/keep"), "must survive");

  std::string text;
  EXPECT_FALSE(fs->removeTree(dir / "missing"));
  EXPECT_EQ(lastError(*fs, text), ENOENT);
  EXPECT_EQ(text.rfind(": ", 0), 0u) << text;
}

TEST(UnixFileSystemSystemObjectTest, CheckAsTheCallingProcess) {
  ScratchDirectory dir;
  std::unique_ptr<FileSystemSystemObject> fs(FileSystemSystemObject::create());
  writeText(dir / "file", "");
  // With existsOnly false a directory is refused although it exists, while the plain file passes.
  // With it true, existence alone decides.
  struct Case {
    std::string name;
    bool existsOnly;
    bool answer;
  } cases[] = {{dir.path(), true, true},      {dir.path(), false, false},
               {dir / "file", false, true},   {dir / "missing", true, false},
               {dir / "missing", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(fs->checkAsUser(c.name, nullptr, c.existsOnly), c.answer) << c.name;
  }
}

}  // namespace TALVANE_UNITY_ID
