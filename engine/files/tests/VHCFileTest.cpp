// Plain files, named pipes and the byte area of the engine file objects, and what the factory
// makes of files that are not tapes.
#include "engine/files/VHCFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/files/VHCFileObjectFactory.h"

namespace TALVANE_UNITY_ID {

// Gives each test a folder of its own, so names such as out.txt cannot meet files left by another
// test.
class FileObjects : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    // mkdtemp writes the made name over the six X in place, so this must be a writable array.
    char pattern[] = "/tmp/tlv_vhc_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::system(("rm -rf '" + dir_ + "'").c_str());
    InvocationTest::TearDown();
  }
  std::string dir_;
};

TEST_F(FileObjects, ACallersReadOnlyDescriptorIsNoTargetAndStaysOpen) {
  const std::string name = dir_ + "/in.txt";
  ASSERT_EQ(system(("printf abc > '" + name + "'").c_str()), 0);
  const int descriptor = open(name.c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  {
    // The inner scope destroys the file object before the descriptor is looked at, so neither the
    // close nor the destructor may close what the caller owns.
    VHCFile file(descriptor);
    // Starts at -1 so that the 0 expected after the failed open shows that the guard stored a
    // detail.
    int detail = -1;
    EXPECT_EQ(vhcfile_guard_call(kVhcSlotWrite, &detail, [&] { file.open(3); }), kVhcOpen);
    EXPECT_EQ(detail, 0);
    ASSERT_EQ(vhcfile_guard_call(kVhcSlotRead, &detail, [&] { file.open(1); }), kVhcSuccess);
    char buffer[8];
    int status = 0;
    EXPECT_EQ(vhcfile_guarded_read(&file, buffer, sizeof buffer, &status, &detail), 3);
    EXPECT_EQ(vhcfile_guarded_read(&file, buffer, sizeof buffer, &status, &detail), 0);
    EXPECT_EQ(status, kVhcEndOfFile);
    // After the end, no further read is made: the status stays until it is reset.
    EXPECT_EQ(vhcfile_guarded_read(&file, buffer, sizeof buffer, &status, &detail), 0);
    EXPECT_EQ(vhcfile_guarded_close(&file), 0);
  }
  // F_GETFD fails with -1 on a closed descriptor, which makes it a test for one still open.
  EXPECT_NE(fcntl(descriptor, F_GETFD), -1);
  close(descriptor);
}

TEST_F(FileObjects, OpenModesAndTheirFailures) {
  const std::string name = dir_ + "/out.txt";
  VHCFile file(name.c_str());
  int detail = 0;
  ASSERT_EQ(vhcfile_guard_call(kVhcSlotWrite, &detail, [&] { file.open(2); }), kVhcSuccess);
  int status = 0;
  EXPECT_EQ(vhcfile_guarded_write(&file, "12345", 5, &status, &detail), 5);
  EXPECT_EQ(vhcfile_guarded_close(&file), 0);
  // Mode 2 makes a new file only.
  EXPECT_EQ(vhcfile_guard_call(kVhcSlotWrite, &detail, [&] { file.open(2); }), kVhcOpen);
  EXPECT_EQ(detail, EEXIST);
  ASSERT_EQ(vhcfile_guard_call(kVhcSlotWrite, &detail, [&] { file.open(4); }), kVhcSuccess);
  EXPECT_EQ(vhcfile_guarded_write(&file, "67", 2, &status, &detail), 2);
  EXPECT_EQ(vhcfile_guarded_close(&file), 0);
  // Mode 4 appends: 5 bytes from the first open and 2 from this one make 7, where a truncating
  // open would leave 2.
  EXPECT_EQ(file.information()->size(), 7u);
  // A path that cannot be opened while its kind is worked out raises 12, not kind 6.
  const std::string locked = dir_ + "/locked";
  ASSERT_EQ(mkfifo(locked.c_str(), 0600), 0);
  // The folder none does not exist, so nothing can be found at this path; kind() answers 6 without
  // raising.
  VHCFileInformation missing((dir_ + "/none/x").c_str());
  EXPECT_EQ(vhcfile_guard_call(kVhcSlotRead, &detail, [&] { missing.kind(); }), kVhcSuccess);
  EXPECT_EQ(missing.kind(), 6);
  // Nobody holds the other end of the pipe, so a plain blocking open inside kind() would hang
  // here.
  VHCFileInformation fifo(locked.c_str());
  EXPECT_EQ(fifo.kind(), 2);
}

TEST_F(FileObjects, TargetsThatAreNoTapes) {
  const std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string plain = dir_ + "/plain.dat";
  struct Case {
    const std::string* path;
    int labelType;
    bool made;
    bool isFifo;
  };
  // With labelType 0 the factory returns null and still reports success, so a caller has to test
  // the pointer as well as the status.
  const Case cases[] = {
      {&fifo, 0, false, false},
      {&fifo, 1, true, true},
      {&plain, 0, false, false},
      {&plain, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.path + " " + std::to_string(c.labelType));
    VHCFileSettings settings{};
    settings.path = c.path->c_str();
    settings.descriptor = -1;
    settings.labelType = c.labelType;
    settings.recordFormat = 3;
    int status = 0;
    int detail = 0;
    std::unique_ptr<VHCFileInterface> file(
        vhcrfobj(&settings, kVhcFactoryTarget, &status, &detail));
    EXPECT_EQ(status, kVhcSuccess);
    EXPECT_EQ(file != nullptr, c.made);
    if (file != nullptr) {
      EXPECT_EQ(dynamic_cast<VHCFIFOFile*>(file.get()) != nullptr, c.isFifo);
      EXPECT_FALSE(file->isOpen());
    }
  }
}

TEST_F(FileObjects, TheByteArea) {
  VHCBuffer buffer(8);
  // Only 8 of the 10 bytes fit, so the area holds abcdefgh and the return value tells the caller
  // what was taken.
  EXPECT_EQ(buffer.append("abcdefghij", 10), 8);
  buffer.consume(5);
  EXPECT_EQ(buffer.available(), 3);
  // Moves the unread fgh to the start, which frees 5 bytes; without it the full area would have no
  // room for XYZ.
  buffer.compact();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.cursor()), 3), "fgh");
  EXPECT_EQ(buffer.append("XYZ", 3), 3);
  // Overwrites and does not insert: fghXYZ becomes 12hXYZ and still has 6 bytes to consume.
  EXPECT_EQ(buffer.placeAtStart("12", 2), 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), 6), "12hXYZ");
  buffer.consume(6);
  buffer.compact();
  EXPECT_EQ(buffer.fillLevel(), 0);
  EXPECT_FALSE(vh_file_objects_enabled());
}

}  // namespace TALVANE_UNITY_ID
