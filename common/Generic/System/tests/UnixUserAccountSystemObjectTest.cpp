/*
 * Exercises the account object against the machine it runs on: the account database, PAM, Kerberos
 * and the file system. The tests share no state; each builds its own objects. create(true) and the
 * constructor with true give an object for the current user, while false gives one with no account
 * filled in. Tests that need an optional library skip themselves when it cannot be loaded.
 */
#include "common/Generic/System/UnixUserAccountSystemObject.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/Generic/System/UnixFileSystemSystemObject.h"
#include "common/Generic/System/UnixPamAuthenticationSystemObject.h"

namespace {

TEST(UnixUserAccountSystemObjectTest, TheCurrentUsersAccount) {
  std::unique_ptr<UserAccountSystemObject> current(UserAccountSystemObject::create(true));
  struct passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  std::string home;
  EXPECT_TRUE(current->getHomeDirectory(home));
  EXPECT_EQ(home, entry->pw_dir);
  EXPECT_EQ(current->getName(), entry->pw_name);
  std::unique_ptr<UserAccountSystemObject> blank(UserAccountSystemObject::create(false));
  // home still holds the path from the first call, so the empty check shows that a failed lookup
  // also clears its output.
  EXPECT_FALSE(blank->getHomeDirectory(home));
  EXPECT_EQ(home, "");
}

TEST(UnixUserAccountSystemObjectTest, CheckModesByName) {
  EXPECT_EQ(UserAccountSystemObject::parseCheckMode("default"), 1);
  EXPECT_EQ(UserAccountSystemObject::parseCheckMode("Pam"), 2);
  EXPECT_EQ(UserAccountSystemObject::parseCheckMode("other"), 0);
}

TEST(UnixUserAccountSystemObjectTest, WrongPasswordsAndUnknownUsersAreRefused) {
  UnixUserAccountSystemObject unknown(false);
  unknown.setName("no-such-user-talvane");
  EXPECT_FALSE(unknown.verifyPassword("x"));
  // An account whose stored password is locked or empty never matches.
  std::unique_ptr<UserAccountSystemObject> current(UserAccountSystemObject::create(true));
  EXPECT_FALSE(current->verifyPassword("certainly not the password"));
  current->setCheckMode(0);
}

TEST(UnixUserAccountSystemObjectTest, PamLoadsByNameAndKeepsNoPassword) {
  UnixPamAuthenticationSystemObject pam;
  // GTEST_SKIP returns from the test, so the lines below run only once the library is loaded.
  if (!pam.load()) GTEST_SKIP() << "libpam.so is not installed (package libpam0g-dev)";
  EXPECT_FALSE(pam.authenticate("no-such-user-talvane", "secret"));
  std::string text;
  int number = 0;
  pam.getLastError(text, number);
  EXPECT_FALSE(text.empty());
  EXPECT_TRUE(pam.keptPassword().empty());
}

TEST(UnixUserAccountSystemObjectTest, KerberosLoadsByName) {
  if (!initializeKerberos()) GTEST_SKIP() << "libkrb5.so is not installed (package libkrb5-dev)";
  SUCCEED();
}

TEST(UnixUserAccountSystemObjectTest, CheckAsTheCurrentUserInAChild) {
  UnixUserAccountSystemObject current(true);
  UnixFileSystemSystemObject fs;
  EXPECT_TRUE(fs.checkAsUser("/", &current, true));
  // The path and user are those of the line above; the last argument alone turns the answer from
  // true to false.
  EXPECT_FALSE(fs.checkAsUser("/", &current, false));
  EXPECT_FALSE(fs.checkAsUser("/nonexistent/name", &current, true));
}

}  // namespace
