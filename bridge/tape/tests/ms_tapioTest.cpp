/*
 * These tests drive the tape layer against three kinds of target: simulated tapes made of real
 * files, plain files, and a drive that exists in memory. The Tape fixture gives a test its own
 * directory and puts the real system calls back afterwards. For the drive tests, useDrive points
 * the global drive at a FakeDrive and installs fakeFstat and fakeIoctl in tio::calls. The layer's
 * requests then land in that object's log and lastBlock, and the errno maps choose which of them
 * fail. Descriptors are real throughout, because reads, opens and seeks bypass the table.
 */
#include "cmake/TestSupport.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mtio.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "bridge/runtime/qrnmsg.h"
#include "bridge/tape/ms_tapio.h"
#include "bridge/tape/ms_tapio_sim.h"
#include "bridge/tape/tio_seam.h"

namespace TALVANE_UNITY_ID {

// A drive the machine does not have: fstat answers a character device of the chosen major,
// MTIOCGET the chosen status, and each request the chosen errno (0: success). Every request is
// recorded; the Atape blocks sent are kept.
struct FakeDrive {
  // DrivesByMajorOrDriveType shows 9 accepted as a tape by the major alone, so a FakeDrive counts
  // as a drive without further setup.
  unsigned major = 9;
  struct mtget status {};
  int statusErrno = 0;
  // A request that is missing here or mapped to 0 succeeds, so a test can clear a failure by
  // storing 0.
  std::map<unsigned long, int> errnoOf;     // by request
  std::map<short, int> errnoOfOperation;    // MTIOCTOP operations by mt_op
  std::vector<std::string> log;
  std::vector<unsigned char> lastBlock;
  // These two bytes answer the encryption query. Method 3 is the one under which
  // tio_setEncryptionStatus succeeds below.
  unsigned char encryptionMethod = 3, encryptionState = 0;
};
// The table holds plain function pointers with no context argument, so the fakes find their state
// through this global. It must be set before they are called.
FakeDrive* drive = nullptr;

// The descriptor has to be a real open one. The file's own status is returned with just st_rdev
// replaced by the chosen major.
int fakeFstat(int fd, struct stat* st) {
  int rc = ::fstat(fd, st);
  if (rc == 0) st->st_rdev = makedev(drive->major, 0);
  return rc;
}

// Requests are sorted into three groups: MTIOCTOP is logged as operation and count, MTIOCGET
// answers without a log entry, and the rest are logged by number in hexadecimal. That is why the
// expected logs below show no status queries.
int fakeIoctl(int, unsigned long request, void* argument) {
  auto fail = [](int e) {
    errno = e;
    return -1;
  };
  if (request == MTIOCTOP) {
    auto* op = static_cast<struct mtop*>(argument);
    drive->log.push_back("op " + std::to_string(op->mt_op) + " " + std::to_string(op->mt_count));
    auto it = drive->errnoOfOperation.find(op->mt_op);
    return it != drive->errnoOfOperation.end() && it->second ? fail(it->second) : 0;
  }
  if (request == MTIOCGET) {
    if (drive->statusErrno) return fail(drive->statusErrno);
    *static_cast<struct mtget*>(argument) = drive->status;
    return 0;
  }
  char name[16];
  std::snprintf(name, sizeof name, "%lx", request);
  drive->log.push_back(name);
  auto it = drive->errnoOf.find(request);
  // The failure comes after the logging but before the block is copied, so a refused request
  // appears in log while lastBlock still holds the previous block.
  if (it != drive->errnoOf.end() && it->second) return fail(it->second);
  // An ioctl number carries the size of its argument in bits 16 to 29. For 0x80587a31 this gives
  // 0x58, so 88 bytes are copied; for 0xC06C4332 it gives 0x6C, or 108.
  size_t size = (request >> 16) & 0x3FFF;
  auto* bytes = static_cast<unsigned char*>(argument);
  // The copy is taken before the answer bytes are written, so lastBlock shows what the caller sent
  // and not what the drive replied.
  drive->lastBlock.assign(bytes, bytes + size);
  if (request == 0x80104330) {
    bytes[1] = drive->encryptionMethod;
    bytes[2] = drive->encryptionState;
  }
  return 0;
}

// The fake drive's ioctl that removes a file when the block limits are set.
std::string removeOnBlockLimits;
// The file goes away before the request is answered, so the layer sees the setting succeed and
// then finds no path to reopen.
int removingIoctl(int fd, unsigned long request, void* argument) {
  if (request == MTIOCTOP && static_cast<struct mtop*>(argument)->mt_op == MTSETDRVBUFFER)
    std::remove(removeOnBlockLimits.c_str());
  return fakeIoctl(fd, request, argument);
}

class Tape : public testing::Test {
 protected:
  // The process number keeps parallel runs apart, and the first removal clears what an earlier
  // process with the same number may have left.
  void SetUp() override {
    dir_ = testing::TempDir() + "/tape." + std::to_string(::getpid());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    testing::internal::CaptureStderr();  // the failure reports: not initialised lines
  }
  // The system calls come back before drive is cleared, since the fakes dereference it. tio_bsd is
  // reset because PositioningOnADrive changes it, and the stderr capture must be ended before the
  // next SetUp starts another.
  void TearDown() override {
    tio::calls = tio::systemCalls();
    drive = nullptr;
    tio_bsd = 1;
    testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(dir_);
  }
  // The pointer is kept, not a copy, so d must live as long as the layer's calls in the test.
  // Later changes to d take effect at the next call.
  void useDrive(FakeDrive& d) {
    drive = &d;
    tio::calls = tio::SystemCalls{fakeFstat, fakeIoctl};
  }
  // The temporary stream is destroyed at the end of its statement, so the content is on disk
  // before the path is returned.
  std::string file(const std::string& name, const std::string& content) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  off_t at(int fd) { return ::lseek(fd, 0, SEEK_CUR); }
  std::string dir_;
};

// The offsets follow from the item sizes: "ab" takes 8+2+8 = 18 bytes, "cde" 19 more to 37, the
// file mark 8 to 45, and "f" 17 to 62. The hidden file in the directory must be passed over for
// tape0 to be the one opened.
TEST_F(Tape, SimulatedTapeThroughADirectory) {
  std::filesystem::create_directories(dir_ + "/vjb");
  file("vjb/.hidden", "");
  file("vjb/tape0", "");
  int fd = tio_opendev((dir_ + "/vjb").c_str(), 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(tio_is_vjb(fd), 1);
  EXPECT_EQ(tio_is_tape(fd), 0);
  EXPECT_EQ(tio_sim_writetape(fd, "ab", 2), 2);
  EXPECT_EQ(tio_sim_writetape(fd, "cde", 3), 3);
  EXPECT_EQ(tio_writefilemark(fd, 1), 0) << "positioning runs the simulated form";
  EXPECT_EQ(tio_sim_writetape(fd, "f", 1), 1);
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/vjb/tape0"), 62u);
  EXPECT_EQ(tio_rewind(fd), 0);
  EXPECT_EQ(at(fd), 0);
  EXPECT_EQ(tio_fsf(fd, 1), 0);
  EXPECT_EQ(at(fd), 45);
  ::lseek(fd, 0, SEEK_END);
  EXPECT_EQ(tio_bsf(fd, 1), 0);
  EXPECT_EQ(at(fd), 37);
  EXPECT_EQ(tio_bsf(fd, 1), -1) << "no file mark before";
  tio_rewind(fd);
  EXPECT_EQ(tio_sim_bsf(fd, 0), 0);
  EXPECT_EQ(at(fd), 37) << "a count of 0 stops in front of the next file mark";

  // Reading back, records and the file mark.
  tio_rewind(fd);
  char buffer[8];
  EXPECT_EQ(tio_sim_readtape(fd, buffer, 8), 2);
  EXPECT_EQ(std::string(buffer, 2), "ab");
  errno = 0;
  EXPECT_EQ(tio_sim_readtape(fd, buffer, 2), -1) << "cde does not fit";
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(at(fd), 26) << "only its leading mark is consumed";
  ::lseek(fd, 18, SEEK_SET);
  // Reading from 18 walks the rest of the tape: 3 bytes to 37, the mark to 45, 1 byte to 62, then
  // the end. The file mark and the end of data both answer 0, so the return value alone does not
  // tell them apart.
  EXPECT_EQ(tio_sim_readtape(fd, buffer, 8), 3);
  EXPECT_EQ(tio_sim_readtape(fd, buffer, 8), 0) << "the file mark";
  EXPECT_EQ(tio_sim_readtape(fd, buffer, 8), 1);
  EXPECT_EQ(tio_sim_readtape(fd, buffer, 8), 0) << "the end of data";
  EXPECT_EQ(tio_fsf(fd, 1), -1);

  // Records and file marks one by one.
  tio_rewind(fd);
  EXPECT_EQ(tio_fsr(fd, 3), 0);
  EXPECT_EQ(at(fd), 45);
  // The two items stepped back over are the file mark (45 to 37) and "cde" (37 to 18). From 18
  // three items remain, so spacing over four fails.
  EXPECT_EQ(tio_bsr(fd, 2), 0);
  EXPECT_EQ(at(fd), 18);
  EXPECT_EQ(tio_fsr(fd, 4), -1);

  // The plain read gives the file's own bytes.
  tio_rewind(fd);
  char raw[8];
  EXPECT_EQ(tio_readtape(fd, raw, 8), 8);
  int kind, length;
  std::memcpy(&kind, raw, 4);
  std::memcpy(&length, raw + 4, 4);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(tio_unload(fd), 0);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "unloading a simulated tape closes it";
}

// A failed write must leave the file at 0 bytes and return -1, even for a record without data,
// whose mark still has to be written. The last two opens cover a directory holding just a hidden
// file and one that does not exist.
TEST_F(Tape, SimulatedTapeWriteFailuresAreReported) {
  std::filesystem::create_directories(dir_ + "/ro");
  file("ro/tape0", "");
  int fd = tio_opendirdev((dir_ + "/ro").c_str(), 1);  // read-only: every write fails
  ASSERT_GE(fd, 0);
  errno = 0;
  EXPECT_EQ(tio_sim_writetape(fd, "ab", 2), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(tio_sim_writetape(fd, "", 0), -1) << "a failed header is the record's failure";
  EXPECT_EQ(tio_sim_writefilemark(fd, 2), -1);
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/ro/tape0"), 0u);
  tio_closedev(fd);
  std::filesystem::create_directories(dir_ + "/empty");
  file("empty/.only", "");
  EXPECT_EQ(tio_opendev((dir_ + "/empty").c_str(), 0), -1);
  EXPECT_EQ(tio_opendirdev((dir_ + "/none").c_str(), 0), -1);
}

TEST_F(Tape, PlainFiles) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(tio_opendev(file("one", "x").c_str(), 0), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "tio_opendev : one byte file ( " + dir_ + "/one ) regard as temp cannot open\n");
  errno = 0;
  EXPECT_EQ(tio_opendev((dir_ + "/missing").c_str(), 0), -1);
  EXPECT_EQ(errno, ENOENT);
  int fd = tio_opendev(file("plain", "hello").c_str(), 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(tio_is_tape(fd), 0);
  EXPECT_EQ(tio_is_vjb(fd), 0);
  // On a plain file the positioning calls report success without moving anything, so the read
  // after the rewind still finds the 5 bytes of "hello".
  for (int (*op)(int, int) : {tio_fsf, tio_bsf, tio_fsr, tio_bsr, tio_writefilemark}) EXPECT_EQ(op(fd, 1), 0);
  EXPECT_EQ(tio_rewind(fd), 0);
  char buffer[16];
  EXPECT_EQ(tio_readtape(fd, buffer, 16), 5);
  EXPECT_EQ(tio_readtape(fd, buffer, 16), 0);
  EXPECT_EQ(tio_writetape(fd, "abc", 3), 3);
  unsigned char method = 9, state = 9;
  errno = 0;
  EXPECT_EQ(tio_getEncryptionStatus(fd, &method, &state), -1);
  EXPECT_EQ(errno, ENOTTY);
  EXPECT_EQ(tio_setEncryptionStatus(fd, 1), -1);
  unsigned char key[32] = {};
  EXPECT_EQ(tio_setEncryptionKey(fd, key), -1);
  EXPECT_EQ(errno, ENOTTY);
  tio_status_rec status{};
  status.code = 5;
  EXPECT_EQ(tio_status(fd, &status), 0);
  EXPECT_EQ(status.code, 5) << "untouched";
  EXPECT_EQ(tio_closedev(fd), 0);
  // After the close the same descriptor number must be refused, which holds as long as nothing
  // else in the process has been opened in between.
  EXPECT_EQ(tio_closedev(fd), -1);
  EXPECT_EQ(tio_is_tape(fd), -1);
  EXPECT_EQ(tio_readtape(fd, buffer, 16), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_F(Tape, DrivesByMajorOrDriveType) {
  FakeDrive d;
  useDrive(d);
  int fd = ::open(file("dev", "data").c_str(), O_RDWR);
  for (unsigned major : {9u, 12u, 27u}) {
    d.major = major;
    EXPECT_EQ(tio_is_tape(fd), 1) << major;
  }
  // With a major outside the accepted ones the decision falls to MTIOCGET: a failing query or a
  // type of 0 means no tape, a nonzero type means a tape.
  d.major = 8;
  d.statusErrno = ENOTTY;
  EXPECT_EQ(tio_is_tape(fd), 0);
  d.statusErrno = 0;
  d.status.mt_type = 0x72;
  EXPECT_EQ(tio_is_tape(fd), 1) << "a drive type";
  d.status.mt_type = 0;
  EXPECT_EQ(tio_is_tape(fd), 0);
  ::close(fd);
}

TEST_F(Tape, PositioningOnADrive) {
  FakeDrive d;
  useDrive(d);
  int fd = ::open(file("dev", "data").c_str(), O_RDWR);
  EXPECT_EQ(tio_fsf(fd, 3), 0);
  EXPECT_EQ(tio_bsr(fd, 2), 0);
  EXPECT_EQ(tio_writefilemark(fd, 1), 0);
  EXPECT_EQ(tio_rewind(fd), 0);
  EXPECT_EQ(tio_unload(fd), 0);
  // The log proves both the operation chosen and the count handed through. Rewind and unload take
  // no count from the caller and send 1.
  EXPECT_EQ(d.log, (std::vector<std::string>{"op " + std::to_string(MTFSF) + " 3", "op " + std::to_string(MTBSR) + " 2",
                                             "op " + std::to_string(MTWEOF) + " 1", "op " + std::to_string(MTREW) + " 1",
                                             "op " + std::to_string(MTOFFL) + " 1"}));
  // A drive that lacks the operation: spacing over files succeeds, over records it fails.
  d.errnoOfOperation[MTFSF] = ENOTTY;
  d.errnoOfOperation[MTFSR] = ENOTTY;
  EXPECT_EQ(tio_fsf(fd, 1), 0);
  errno = 0;
  EXPECT_EQ(tio_fsr(fd, 1), -1);
  EXPECT_EQ(errno, ENOTTY);
  d.errnoOfOperation[MTBSF] = EIO;
  EXPECT_EQ(tio_bsf(fd, 1), -1);
  EXPECT_EQ(errno, EIO);
  // With tio_bsd 0 a read of 0 bytes spaces past the file mark; its failure fails the read.
  ::lseek(fd, 0, SEEK_END);
  char buffer[4];
  d.log.clear();
  // The file is at its end, so the read gives 0 bytes. With tio_bsd at 1 that must cause no drive
  // operation, hence the empty log.
  EXPECT_EQ(tio_readtape(fd, buffer, 4), 0);
  EXPECT_TRUE(d.log.empty());
  tio_bsd = 0;
  d.errnoOfOperation[MTFSF] = 0;
  EXPECT_EQ(tio_readtape(fd, buffer, 4), 0);
  EXPECT_EQ(d.log, (std::vector<std::string>{"op " + std::to_string(MTFSF) + " 1"}));
  d.errnoOfOperation[MTFSF] = EIO;
  EXPECT_EQ(tio_readtape(fd, buffer, 4), -1);
  ::close(fd);
}

TEST_F(Tape, StatusFlags) {
  FakeDrive d;
  useDrive(d);
  int fd = ::open(file("dev", "data").c_str(), O_RDWR);
  struct Case {
    long gstat;
    int file, block;
    short flags;
  };
  // Flag 1 appears when bit 0x40000000 is set or file and block are both 0, and flag 4 when bit
  // 0x04000000 is set. So 0x04000000 at 0/0 gives 1+4 = 5, but at file 1 just 4.
  const Case cases[] = {
      {0x40000000, 0, 0, 1},  {0x04000000, 0, 0, 5}, {0, 0, 0, 1},
      {0x44000000, 2, 7, 5},  {0x04000000, 1, 0, 4}, {0, 3, 4, 0},
  };
  for (const Case& c : cases) {
    d.status.mt_gstat = c.gstat;
    d.status.mt_fileno = c.file;
    d.status.mt_blkno = c.block;
    tio_status_rec status;
    // The pattern makes a field that tio_status fails to fill show up as a wrong value instead of
    // a lucky zero.
    std::memset(&status, 0x55, sizeof status);
    ASSERT_EQ(tio_status(fd, &status), 0);
    EXPECT_EQ(status.code, 28);
    EXPECT_EQ(status.flags, c.flags) << std::hex << c.gstat << " at " << c.file << "/" << c.block;
    EXPECT_EQ(status.file, c.file);
    EXPECT_EQ(status.block, c.block);
  }
  d.statusErrno = EIO;
  tio_status_rec status{};
  EXPECT_EQ(tio_status(fd, &status), -1);
  ::close(fd);
}

TEST_F(Tape, OpeningADriveSetsItUp) {
  FakeDrive d;
  useDrive(d);
  ::unsetenv("SA_ENABLE_BLKLIMS");
  ::unsetenv("VHNOATAPESETTING");
  ::setenv("VHNOHWCOMPRESS", "1", 1);
  std::string path = file("dev", "data");
  int fd = tio_opendev(path.c_str(), 0);
  ASSERT_GE(fd, 0);
  // The order is part of the expectation: rewind, block size 0, the driver buffer setting, then a
  // query and a set of the same 88-byte block.
  EXPECT_EQ(d.log, (std::vector<std::string>{"op " + std::to_string(MTREW) + " 1", "op " + std::to_string(MTSETBLK) + " 0",
                                             "op " + std::to_string(MTSETDRVBUFFER) + " " + std::to_string(0x10000200),
                                             "80587a31", "40587a30"}));
  ASSERT_EQ(d.lastBlock.size(), 88u);
  EXPECT_EQ(d.lastBlock[17], 1);
  EXPECT_EQ(d.lastBlock[18], 0) << "VHNOHWCOMPRESS turns compression off";
  ::close(fd);
  ::unsetenv("VHNOHWCOMPRESS");

  // The reopen that makes the driver take the block-limit setting is checked.
  std::string gone = file("dev2", "data");
  std::filesystem::permissions(gone, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  d.log.clear();
  d.errnoOfOperation[MTSETDRVBUFFER] = 0;
  // Setting the block limits removes the path, so the second open fails.
  removeOnBlockLimits = gone;
  tio::calls.ioctl = removingIoctl;
  errno = 0;
  EXPECT_EQ(tio_opendev(gone.c_str(), 0), -1);
  EXPECT_EQ(errno, ENOENT);

  // Encryption: read the method and state; set the state only under the application method.
  tio::calls.ioctl = fakeIoctl;
  fd = ::open(path.c_str(), O_RDWR);
  unsigned char method = 0, state = 0;
  d.encryptionMethod = 2;
  d.encryptionState = 1;
  EXPECT_EQ(tio_getEncryptionStatus(fd, &method, &state), 0);
  EXPECT_EQ(method, 2);
  EXPECT_EQ(state, 1);
  EXPECT_STREQ(tio_GetEncryptionMethodStr(method), "Encryption Method System");
  EXPECT_STREQ(tio_GetEncryptionStateStr(9), "Encryption State NA");
  // The refusal depends on the method the drive reports at that moment, so the test changes
  // encryptionMethod from 2 to 3 to turn it into a success.
  EXPECT_EQ(tio_setEncryptionStatus(fd, 1), -1) << "not the application method";
  d.encryptionMethod = 3;
  EXPECT_EQ(tio_setEncryptionStatus(fd, 1), 0);
  ASSERT_EQ(d.lastBlock.size(), 16u);
  EXPECT_EQ(d.lastBlock[2], 1);
  unsigned char key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(i + 1);
  EXPECT_EQ(tio_setEncryptionKey(fd, key), 0);
  ASSERT_EQ(d.lastBlock.size(), 108u);
  EXPECT_EQ(d.lastBlock[27], 0);
  // The key travels unchanged in bytes 28 to 59 of the 108-byte block. The distinct values 1 to 32
  // would expose a shifted or reversed copy.
  EXPECT_EQ(std::vector<unsigned char>(d.lastBlock.begin() + 28, d.lastBlock.begin() + 60),
            std::vector<unsigned char>(key, key + 32));
  d.errnoOf[0xC06C4332] = EIO;
  d.log.clear();
  EXPECT_EQ(tio_setEncryptionKey(fd, key), -1);
  EXPECT_EQ(d.log, (std::vector<std::string>{"c06c4332", "c1447a35"})) << "a failure asks for the sense data";
  ::close(fd);
}

}  // namespace TALVANE_UNITY_ID
