/*
 * Checks how the installation directory is derived from TALVANE_EXE: a value with a path loses its
 * last two parts, a bare name is first looked up along PATH, and with neither variable set the
 * search fails.
 */
#include "common/Generic/Utilities/EngineInstallationDirectory.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace TALVANE_UNITY_ID {

// Sets or unsets a variable for the scope of a test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Kept as a pointer, so the text of the name must outlive this object.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(EngineInstallationDirectoryTest, FromTheVariableFromPathOrNot) {
  std::string base = std::string(getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp") +
                     "/instXXXXXX";
  // mkdtemp replaces the X characters in base itself, so the paths built later use the real name.
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  ASSERT_EQ(mkdir((base + "/bin").c_str(), 0700), 0);
  std::ofstream(base + "/bin/talvane") << "";
  std::string found;
  {
    ScopedVariable exe("TALVANE_EXE", "/opt/t/bin/talvane");
    EXPECT_TRUE(findInstallationDirectory(found));
    EXPECT_EQ(found, "/opt/t/");
  }
  {
    ScopedVariable exe("TALVANE_EXE", "talvane");
    // /x is passed over, the file turns up in base/bin, and dropping bin leaves base with a slash.
    ScopedVariable path("PATH", ("/x:" + base + "/bin").c_str());
    found.clear();
    EXPECT_TRUE(findInstallationDirectory(found));
    EXPECT_EQ(found, base + "/");
  }
  {
    ScopedVariable exe("TALVANE_EXE", nullptr);
    ScopedVariable path("PATH", nullptr);
    EXPECT_FALSE(findInstallationDirectory(found));
  }
  // Runs after the scopes have put PATH back, since the shell needs it to find rm.
  std::system(("rm -rf '" + base + "'").c_str());
}

}  // namespace TALVANE_UNITY_ID
