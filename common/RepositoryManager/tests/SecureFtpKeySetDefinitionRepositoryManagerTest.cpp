// The key-set file of a user: its bytes, its mode and the messages of its operations. Each case
// runs as a throwaway user (the file lives in that user's home).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/RemoteFileAccess/tests/RemoteServers.h"
#include "common/RepositoryManager/SecureFtpKeySetDefinitionRepositoryManager.h"

namespace TALVANE_UNITY_ID {

// Exercises the repository manager on real files in a test user's home. The suite shares one
// RemoteServers object, and SetUp() removes the per-user directory so that each case begins
// without a file. The lambdas given to runAsUser() do the repository work and condense the outcome
// into one string, which the cases then compare as a whole. File bytes and modes are checked
// afterwards from outside the lambda.
std::unique_ptr<RemoteServers> servers;

std::string hex(const std::string& bytes, size_t count) {
  std::string text;
  char piece[4];
  for (size_t i = 0; i < count && i < bytes.size(); ++i) {
    // The cast keeps a byte such as 0xff from widening to a negative number and printing as more
    // than two digits. The four characters of piece are two digits, a blank and the NUL, so a
    // result ends in a blank.
    std::snprintf(piece, sizeof piece, "%02x ", static_cast<unsigned char>(bytes[i]));
    text += piece;
  }
  return text;
}

std::string messageOf(const SecureFtpKeySetDefinitionRepositoryManager& repository) {
  BasicExceptionMessage* message = repository.getLastError();
  return message != nullptr ? std::to_string(message->getMessageNumber()) : "none";
}

class KeySetRepositoryTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string root = TALVANE_TEST_DATA;
    // Cuts the module's own part off the data path to reach the source root:
    // "/src/common/RepositoryManager/tests/data" becomes "/src". If that part is absent, rfind
    // gives npos and the path stays whole.
    root = root.substr(0, root.rfind("/common/RepositoryManager/tests/data"));
    servers = std::make_unique<RemoteServers>(root + "/common/RemoteFileAccess/tests/data");
  }
  static void TearDownTestSuite() { servers.reset(); }
  void SetUp() override {
    // FAIL and GTEST_SKIP both return from SetUp(), and googletest then does not run the body of
    // the case. A failure is tested first so that it is not passed off as a skip.
    if (!servers->failure.empty()) FAIL() << servers->failure;
    if (!servers->started) GTEST_SKIP() << servers->skipReason;
    std::system(("rm -rf '" + servers->home + "/.talvane'").c_str());
  }
  std::string file() const { return servers->home + "/.talvane/key_set_definitions"; }
};

TEST_F(KeySetRepositoryTest, WritesAndReadsTheFileAsSpecified) {
  const std::string answer = servers->runAsUser([] {
    std::string report;
    SecureFtpKeySetDefinitionRepositoryManager repository(0);
    SecureFtpKeySetDefinition found;
    // No file exists yet, so the load succeeds with an empty list and the lookup fails with 2892
    // rather than a file error.
    report += repository.findKeySet("k1", found) ? "found;" : "find " + messageOf(repository) + ";";
    std::vector<SecureFtpKeySetDefinition> all;
    report += repository.getKeySets(all) ? "list " + std::to_string(all.size()) + ";" : "list failed;";
    const SecureFtpKeySetDefinition k1("k1", "/p.pub", "/p.key", scramble_string("pp"));
    report += repository.addKeySet(k1) ? "added;" : "add failed;";
    report += repository.addKeySet(k1) ? "added again;" : "again " + messageOf(repository) + ";";
    // Names are case sensitive: "K1" is not "k1", so the deletion gives 2855 and the stored key
    // set remains for the lookup below.
    report += repository.deleteKeySet("K1") ? "deleted K1;" : "K1 " + messageOf(repository) + ";";
    // A second manager starts with an empty list, so whatever it finds must have come from the
    // file.
    SecureFtpKeySetDefinitionRepositoryManager other(0);
    if (other.findKeySet("k1", found)) {
      report += found == k1 ? "same;" : "different;";
      report += unscramble_string(found.getPassPhrase()) + ";";
    }
    return report;
  });
  EXPECT_EQ(answer, "find 2892;list 0;added;again 2869;K1 2855;same;pp;");
  const std::string bytes = RemoteServers::read(file());
  // Four bytes of version 0, then the count 1 in big-endian order.
  EXPECT_EQ(hex(bytes, 8), "00 00 00 00 00 00 00 01 ");
  EXPECT_EQ(bytes.find("pp\0", 0), std::string::npos);
  EXPECT_EQ(bytes.find("/p.key"), std::string::npos);  // the strings are scrambled
  struct stat status {};
  ASSERT_EQ(stat(file().c_str(), &status), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also holds.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  ASSERT_EQ(stat((servers->home + "/.talvane").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);
}

TEST_F(KeySetRepositoryTest, WritesAnEmptyListAsEightZeroBytes) {
  // An empty list leaves only the header: 4 bytes of version and 4 bytes of count, both zero.
  servers->runAsUser([] {
    SecureFtpKeySetDefinitionRepositoryManager repository(0);
    repository.setKeySets({});
    return std::string();
  });
  EXPECT_EQ(RemoteServers::read(file()), std::string(8, '\0'));
}

// A damaged file is refused with 2850, and an addition then leaves it as it was.
TEST_F(KeySetRepositoryTest, RefusesADamagedFile) {
  std::string whole;
  servers->runAsUser([] {
    SecureFtpKeySetDefinitionRepositoryManager repository(0);
    repository.addKeySet(SecureFtpKeySetDefinition("k1", "/a", "/b", scramble_string("c")));
    return std::string();
  });
  whole = RemoteServers::read(file());
  ASSERT_GT(whole.size(), 8u);
  std::string hugeCount = whole;
  // Byte 4 is the highest byte of the count, so 00 00 00 01 becomes 7f 00 00 01, or 2130706433:
  // positive, but far more records than the file can hold.
  hugeCount[4] = 0x7f;
  std::string negativeCount = whole;
  // The count becomes ff 00 00 01, which is -16777215 as a signed number.
  negativeCount[4] = static_cast<char>(0xff);
  std::string otherVersion = whole;
  // Byte 3 is the lowest byte of the big-endian version, which thus reads as 1.
  otherVersion[3] = 1;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The truncated file passes the count test and runs out inside its last record, while the
  // six-byte file ends in the middle of the count.
  const Case cases[] = {{"truncated", whole.substr(0, whole.size() - 3)},
                        {"count beyond the records", hugeCount},
                        {"negative count", negativeCount},
                        {"version 1", otherVersion},
                        {"shorter than its header", whole.substr(0, 6)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    servers->writeUserFile(".talvane/key_set_definitions", c.bytes, 0600);
    const std::string answer = servers->runAsUser([] {
      SecureFtpKeySetDefinitionRepositoryManager repository(0);
      SecureFtpKeySetDefinition found;
      std::string report = repository.findKeySet("k1", found) ? "found;" : messageOf(repository) + ";";
      // addKeySet() loads before it saves, so it stops at the damaged data with the same 2850 and
      // does not reach the write.
      report += repository.addKeySet(SecureFtpKeySetDefinition("k2", "/a", "/b", ""))
                    ? "added"
                    : messageOf(repository);
      return report;
    });
    EXPECT_EQ(answer, "2850;2850");
    EXPECT_EQ(RemoteServers::read(file()), c.bytes);
  }
}

TEST_F(KeySetRepositoryTest, KeepsNamesThatDifferInCaseApartAndTheirOrder) {
  const std::string answer = servers->runAsUser([] {
    SecureFtpKeySetDefinitionRepositoryManager repository(0);
    // "b" and "B" must both be accepted. After "a" is deleted the rest keeps the order of
    // insertion, "bBc"; a list sorted by byte value would give "Bbc".
    for (const char* name : {"b", "a", "B", "c"}) {
      repository.addKeySet(SecureFtpKeySetDefinition(name, "/pub", "/key", scramble_string("x")));
    }
    repository.deleteKeySet("a");
    std::vector<SecureFtpKeySetDefinition> all;
    repository.getKeySets(all);
    std::string names;
    for (const auto& keySet : all) names += keySet.getName();
    return names;
  });
  EXPECT_EQ(answer, "bBc");
}

}  // namespace TALVANE_UNITY_ID
