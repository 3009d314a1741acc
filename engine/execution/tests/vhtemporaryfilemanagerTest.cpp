// Temporary directories at the end of an invocation: marked ones are removed, kept and failed
// ones are reported.
#include "engine/execution/vhtemporaryfilemanager.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "common/Generic/System/TemporaryFileManager.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/execution/RunContext.h"

namespace {

class TemporaryDirectoriesTest : public CheckMessagesTest {
 protected:
  std::string makeTree(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(mkdir((path + "/inner").c_str(), 0700), 0);
    std::ofstream(path + "/inner/file") << "data";
    return path;
  }
  static bool exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
  }
};

TEST_F(TemporaryDirectoriesTest, TheEndRemovesMarkedTreesAndReportsTheOthers) {
  vhpiini();
  const std::string removed = makeTree("a-removed");
  const std::string kept = makeTree("b-kept");
  const std::string vanished = dir_ + "/c-vanished";
  const std::string later = makeTree("d-removed-after-a-failure");
  TemporaryFileManager* manager = vhtemporaryfilemanager_get();
  for (const std::string& name : {removed, kept, vanished, later}) manager->registerDirectory(name);
  manager->setRemoveAtEnd(kept, false);
  vhpiini_term();

  EXPECT_FALSE(exists(removed));
  EXPECT_FALSE(exists(later));
  EXPECT_TRUE(exists(kept + "/inner/file"));
  // The kept tree, then the one whose removal failed with the system's text.
  // The end closed the message log; it is read as it stands.
  std::ifstream in(log_);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(messageNumbersInLog(log_), (Messages{2722, 2722, 365}));
  const size_t first = log.find("\"" + kept + "\"");
  const size_t second = log.find("\"" + vanished + "\"");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second);
  EXPECT_NE(log.find("LOBTMPD"), std::string::npos) << log;
  EXPECT_NE(log.find("unable to delete"), std::string::npos) << log;
  EXPECT_NE(log.find(std::strerror(ENOENT)), std::string::npos) << log;  // in the locale's words
  EXPECT_EQ(log.find("a-removed"), std::string::npos) << log;
}

}  // namespace
