// Access programs: stand-in programs on the search path speak the request and reply of the pipe
// protocol; the attributes they give are recorded, a short reply is a numbered error, and
// "triskel" is asked only when XUANUM is set.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhgetatp.h"

namespace {

class AccessProgramTest : public DefinitionsTest {
 protected:
  void SetUp() override {
    DefinitionsTest::SetUp();
    char dir[] = "/tmp/accessXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    setenv("PATH", (dir_ + ":" + oldPath_).c_str(), 1);
    const char* x = std::getenv("XUANUM");
    hadXuanum_ = x != nullptr;
    if (hadXuanum_) oldXuanum_ = x;
    unsetenv("XUANUM");
    data_ = dir_ + "/data.dat";
    std::ofstream(data_) << "x";
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    if (hadXuanum_) setenv("XUANUM", oldXuanum_.c_str(), 1);
    else unsetenv("XUANUM");
    std::system(("rm -rf '" + dir_ + "'").c_str());
    DefinitionsTest::TearDown();
  }
  // A stand-in: records its arguments, keeps its 24-byte request, answers with its reply file.
  void program(const std::string& name, const std::vector<unsigned char>& reply) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n"
                        << "d=$(dirname \"$0\"); n=$(basename \"$0\")\n"
                        << "echo \"$n $*\" >> \"$d/started\"\n"
                        << "head -c 24 /dev/fd/$3 > \"$d/$n.request\"\n"
                        << "cat \"$d/$n.reply\" > /dev/fd/$4\n";
    chmod(path.c_str(), 0700);
    std::ofstream(dir_ + "/" + name + ".reply", std::ios::binary)
        .write(reinterpret_cast<const char*>(reply.data()), static_cast<std::streamsize>(reply.size()));
  }
  static std::vector<unsigned char> reply(int32_t version, int32_t status, int32_t claim,
                                          int32_t shortest = 80, int32_t longest = 80) {
    std::vector<unsigned char> r(64, 0);
    auto put = [&](int at, int32_t v) { std::memcpy(&r[static_cast<size_t>(at)], &v, 4); };
    put(0, version);
    put(4, status);
    put(20, 7);
    put(24, shortest);
    put(28, longest);
    const double quantity = 12.5;
    std::memcpy(&r[40], &quantity, 8);
    put(56, claim);
    return r;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void expectBrokenReply() {
    AccessAttributes attributes{};
    int32_t access = 0;
    CallOutcome outcome = call([&](StateRecord*) {
      vhgetatp(1, nullptr, data_.c_str(), static_cast<int32_t>(data_.size()), &access, 1, 2, 0,
               &attributes);
    });
    EXPECT_EQ(outcome.result.errorNumber, 1139) << outcome.result.text;
    EXPECT_NE(std::string(outcome.result.text).find(data_), std::string::npos)
        << outcome.result.text;
  }
  std::string dir_, oldPath_, oldXuanum_, data_;
  bool hadXuanum_ = false;
};

TEST_F(AccessProgramTest, AClaimingProgramDescribesTheFile) {
  program("pomvert", reply(1, 42, 1, 80, 80));
  program("keldrun", reply(1, 0, 0));
  AccessAttributes attributes{};
  int32_t access = 0;
  EXPECT_EQ(xuanum(1, nullptr, data_.c_str(), static_cast<int32_t>(data_.size()), &access,
                   &attributes),
            1);
  EXPECT_EQ(access, 1);
  EXPECT_EQ(attributes.claim[0], 1);
  EXPECT_EQ(attributes.recordFormat, 1);  // equal shortest and longest: fixed
  EXPECT_EQ(attributes.shortest, 80);
  EXPECT_EQ(attributes.formatWord, 7);
  EXPECT_EQ(attributes.quantity[1], 12.5);
  EXPECT_EQ(attributes.mode, 1);
  EXPECT_EQ(std::string(attributes.displayName), data_);
  char resolved[4096];
  ASSERT_NE(realpath(data_.c_str(), resolved), nullptr);
  EXPECT_EQ(read("started"), "pomvert " + std::string(resolved) + " r 3 4\n");
  const int32_t words[6] = {5, 1, 0, 2, 0, 0};
  EXPECT_EQ(read("pomvert.request"), std::string(reinterpret_cast<const char*>(words), 24));
}

TEST_F(AccessProgramTest, TriskelIsAskedOnlyWhenXuanumIsSet) {
  program("pomvert", reply(1, 0, 0));
  program("keldrun", reply(1, 0, 0));
  program("triskel", reply(1, 42, 1, 10, 90));
  AccessAttributes attributes{};
  int32_t access = 0;
  const auto length = static_cast<int32_t>(data_.size());
  EXPECT_EQ(xuanum(1, nullptr, data_.c_str(), length, &access, &attributes), 1);  // both unclaimed
  EXPECT_EQ(read("started").find("triskel"), std::string::npos) << read("started");
  setenv("XUANUM", "1", 1);
  EXPECT_EQ(xuanum(1, nullptr, data_.c_str(), length, &access, &attributes), 1);
  EXPECT_NE(read("started").find("triskel"), std::string::npos);
  EXPECT_EQ(attributes.recordFormat, 2);
  EXPECT_EQ(attributes.longest, 90);
}

// A broken reply ends the call with message 139 for the file (error number 1139); the process
// goes on. Each case in its own test: the failed call leaves the invocation in its error state.
TEST_F(AccessProgramTest, AShortReplyIsANumberedError) {
  program("pomvert", std::vector<unsigned char>(10, 1));
  expectBrokenReply();
}

TEST_F(AccessProgramTest, AReplyOfAnotherVersionIsANumberedError) {
  program("pomvert", reply(2, 42, 1));
  expectBrokenReply();
}

TEST_F(AccessProgramTest, AMissingProgramAnswersNo) {
  AccessAttributes attributes{};
  int32_t access = 0;
  EXPECT_EQ(vhgetatp(1, nullptr, data_.c_str(), static_cast<int32_t>(data_.size()), &access, 0, 2,
                     0, &attributes),
            0);
  EXPECT_EQ(access, 0);
  // Writing to a file a program does not open in modes 0-2 answers no.
  program("keldrun", reply(1, 0, 0));
  EXPECT_EQ(vhgetatp(2, nullptr, data_.c_str(), static_cast<int32_t>(data_.size()), &access, 0, 2,
                     0, &attributes),
            0);
}

}  // namespace
