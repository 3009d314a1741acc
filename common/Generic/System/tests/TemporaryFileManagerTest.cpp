/*
 * Runs a registry of directories against real trees in a scratch area, where removeAll() deletes
 * what was registered and reports false if a removal failed. The outcome of each path is then read
 * from its entry, which tells a removed tree from a kept one and from a failed one. Misuse ends
 * the process, so those cases are death tests.
 */
#include "common/Generic/System/TemporaryFileManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "common/Generic/System/tests/SystemTestSupport.h"

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(TemporaryFileManagerTest, MarkedTreesGoKeptOnesStayAndAFailureDoesNotStopTheRest) {
  ScratchDirectory dir;
  std::string gone = dir / "a-gone", kept = dir / "b-kept", broken = dir / "c-broken",
              alsoGone = dir / "d-gone";
  for (const std::string& path : {gone, kept, alsoGone}) ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((gone + "/nested").c_str(), 0700), 0);
  writeText(gone + "/nested/file", "x");
  writeText(alsoGone + "/file", "y");
  // Registration order and name order agree, so this failure comes before d-gone in either, and
  // the removal of d-gone proves that the run went on.
  writeText(broken, "a plain file registered as a directory cannot be removed as one");

  TemporaryFileManager manager;
  for (const std::string& path : {gone, kept, broken, alsoGone}) manager.registerDirectory(path);
  manager.setRemoveAtEnd(kept, false);
  EXPECT_FALSE(manager.removeAll());

  EXPECT_FALSE(exists(gone));
  EXPECT_FALSE(exists(alsoGone));
  EXPECT_TRUE(exists(kept));
  auto entries = manager.getEntries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_TRUE(entries[gone]->removed);
  EXPECT_TRUE(entries[gone]->errorText.empty());
  // A kept directory has neither the removed flag nor an error text; a failed one has the text.
  EXPECT_FALSE(entries[kept]->removed);
  EXPECT_TRUE(entries[kept]->errorText.empty());
  EXPECT_FALSE(entries[broken]->removed);
  EXPECT_FALSE(entries[broken]->errorText.empty());
  EXPECT_TRUE(entries[alsoGone]->removed);
}

TEST(TemporaryFileManagerTest, AnEmptyRegistryRemovesNothing) {
  TemporaryFileManager manager;
  EXPECT_TRUE(manager.removeAll());
  EXPECT_TRUE(manager.getEntries().empty());
}

TEST(TemporaryFileManagerDeathTest, MisuseStopsTheProcess) {
  TemporaryFileManager manager;
  manager.registerDirectory("/tmp/registered-once");
  // The statement runs in a child process, so the parent's registry is unchanged for the checks
  // below.
  EXPECT_DEATH(manager.registerDirectory("/tmp/registered-once"),
               "\\(104 in TemporaryFileManager\\)");
  EXPECT_DEATH(manager.registerDirectory(""), "\\(82 in TemporaryFileManager\\)");
  EXPECT_DEATH(manager.setRemoveAtEnd("/tmp/never", false), "\\(170 in TemporaryFileManager\\)");
}

}  // namespace
