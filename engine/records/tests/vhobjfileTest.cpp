// Requests of engine files carried out through an object I/O that plays its part from a script:
// how its answers become statuses, positions, limits and message chains.
#include "engine/records/vhobjfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/VarnholtObjectIO.h"
#include "engine/api/vhperr.h"
#include "engine/execution/VarnholtRecordSet.h"
#include "engine/records/EngineFile.h"

namespace TALVANE_UNITY_ID {

// An object over a string: reads hand out its bytes (the last ones with the end flag), writes
// append to it; answers can be forced, and every call is counted.
class ScriptedObject final : public VarnholtObjectIO {
 public:
  // Writes append here and reads hand out from here, so a test that does both on one object sees
  // its own output come back.
  std::string data;
  // Offset of the next byte to hand out. Reads follow it alone and never see the position a
  // request names.
  size_t readAt = 0;
  int positionless = 0;
  int failReads = 0;     // a read fails after delivering this many bytes when set
  // Counted over all reads together; -1 lets every read succeed. A read that ends exactly on the
  // limit still succeeds, and the next one that wants more fails.
  int failAfter = -1;
  int writeFlags = 1;    // the answer of a write that takes bytes
  int writeLimit = -1;   // bytes a write accepts in all before it fails
  int setAnswer = 4;
  int passAnswer = 1;
  // Number of the message reportError builds. With messageErrno set, that message also carries the
  // error as an integer insert; the positionless read case expects it back as the request's
  // systemError.
  int messageNumber = 0;
  int messageErrno = 0;
  int reads = 0;
  int writes = 0;
  std::vector<int> writeSizes;
  std::string setBytes;

  void setupFileBlock(FileDefinition*) override {}
  MessageRecord* reportError() override {
    if (messageErrno != 0) {
      return vhmsg_new_record(messageNumber, 1024, 1, kInsertInteger, &messageErrno, 4);
    }
    return vhmsg_new_record(messageNumber, 2, 0);
  }
  int openInput() override { return 1; }
  int isReady() override { return 1; }
  int read(void* destination, int wanted, int* received) override {
    ++reads;
    // readAt must not be past data.size(), or the unsigned difference wraps. After data has been
    // cleared or shortened, replace the object before reading again.
    size_t n = std::min(static_cast<size_t>(wanted), data.size() - readAt);
    // With 8 bytes of data, failAfter 4 and 8 wanted, n drops from 8 to 4: four bytes are
    // delivered and counted in *received, and the answer is still 0.
    if (failAfter >= 0 && readAt + n > static_cast<size_t>(failAfter)) {
      n = static_cast<size_t>(failAfter) - readAt;
      std::memcpy(destination, data.data() + readAt, n);
      readAt += n;
      *received = static_cast<int>(n);
      return 0;
    }
    std::memcpy(destination, data.data() + readAt, n);
    readAt += n;
    *received = static_cast<int>(n);
    // The end flag comes together with the last bytes, not with an empty read after them: 10 bytes
    // read 8 at a time answer 1, then 4 | 1 with 2 bytes.
    return readAt == data.size() ? 4 | 1 : 1;
  }
  int openOutput() override { return 1; }
  int outputMode() override { return 2; }
  int write(const void* source, int count, int* written) override {
    ++writes;
    writeSizes.push_back(count);
    int n = count;
    // The limit covers what data already holds. With limit 5 and empty data, a write of 8 bytes
    // leaves 5 in data and fails.
    if (writeLimit >= 0 && static_cast<int>(data.size()) + n > writeLimit) {
      n = writeLimit - static_cast<int>(data.size());
      data.append(static_cast<const char*>(source), static_cast<size_t>(n));
      *written = n;
      return 0;
    }
    data.append(static_cast<const char*>(source), static_cast<size_t>(n));
    *written = n;
    return writeFlags;
  }
  int writeRecordSet(VarnholtRecordSet* set) override {
    char buffer[256];
    int64_t copied = 0;
    // A set larger than the buffer arrives in pieces. The loop needs both checks: a true answer
    // with nothing copied would otherwise repeat without end.
    while (set->copyOut(buffer, sizeof buffer, &copied) && copied > 0) {
      setBytes.append(buffer, static_cast<size_t>(copied));
    }
    return setAnswer;
  }
  int passRecordSet(VarnholtRecordSet*, void*, void*, void*, void*) override { return passAnswer; }
  int close() override { return 1; }
  void takeTransferRequest(void*, int* keeps) override { *keeps = positionless; }
};

// Joins one engine file to the scripted object and keeps every request until the test ends,
// because the message chains are looked at after the transfer and freed only in the destructor.
class ObjectFileTest : public ::testing::Test {
 protected:
  ObjectFileTest() {
    file_.kind = 1111;
    file_.descriptor = -1;
    file_.currentPosition = 1.0;
    file_.readEndPosition = -1.0;
    file_.writeLimitPosition = -1.0;
    // Tests reset the object by assigning a new one over object_, which leaves the address given
    // here valid.
    vhobjfile_install(&file_, &object_);
  }
  ~ObjectFileTest() override {
    for (FileRequest& r : done_) vhmsg_free_chain(static_cast<MessageRecord*>(r.messageChain));
  }
  // The reference points into done_ and stays good only while the vector does not reallocate.
  FileRequest& request(double position, char* data, uint64_t length, int32_t form = 0,
                       uint64_t argument = 0) {
    FileRequest r{};
    r.position = position;
    r.data = data;
    r.length = length;
    r.kind = kRequestRead;
    r.file = &file_;
    r.writeForm = form;
    r.recordSetArgument = argument;
    done_.push_back(r);
    return done_.back();
  }
  // The request keeps a pointer into the caller's string. A temporary is gone once the calling
  // statement ends, so afterwards only status, counts and messages may be looked at, not r.data.
  FileRequest& write(double position, const std::string& bytes, int32_t form = 0,
                     uint64_t argument = 0) {
    FileRequest& r = request(position, const_cast<char*>(bytes.data()), bytes.size(), form,
                             argument);
    r.kind = kRequestWrite;
    file_.write(&r);
    return r;
  }
  static int firstNumber(const FileRequest& r) {
    const auto* m = static_cast<const MessageRecord*>(r.messageChain);
    return m != nullptr ? m->number : 0;
  }

  EngineFile file_{};
  ScriptedObject object_;
  std::vector<FileRequest> done_ = std::vector<FileRequest>();

 public:
  // Room for all requests of a test, so references to earlier ones survive later push_backs. A
  // test making more than 16 must raise this.
  void SetUp() override { done_.reserve(16); }
};

TEST_F(ObjectFileTest, AReadThatReachesTheEndRemembersIt) {
  object_.data = "0123456789";
  char buffer[16] = {};
  FileRequest& first = request(1.0, buffer, 8);
  file_.read(&first);
  EXPECT_EQ(first.status, kRequestDone);
  EXPECT_EQ(first.bytesDone, 8u);
  EXPECT_EQ(file_.currentPosition, 9.0);
  FileRequest& second = request(9.0, buffer + 8, 8);
  file_.read(&second);
  // The end status does not mean an empty read: the 2 bytes that came with the end flag count.
  // Positions start at 1, so the last byte of ten is at 10.
  EXPECT_EQ(second.status, kRequestEndOfFile);
  EXPECT_EQ(second.bytesDone, 2u);
  EXPECT_EQ(file_.readEndPosition, 10.0);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  // Beyond the end the object is not asked again.
  const int reads = object_.reads;
  FileRequest& third = request(11.0, buffer, 8);
  file_.read(&third);
  EXPECT_EQ(third.status, kRequestEndOfFile);
  EXPECT_EQ(third.bytesDone, 0u);
  EXPECT_EQ(object_.reads, reads);
}

TEST_F(ObjectFileTest, TransfersAreCutToTheLargestTransfer) {
  object_.data = std::string(1000, 'x');
  file_.largestTransfer = 300;
  std::vector<char> buffer(1000);
  FileRequest& r = request(1.0, buffer.data(), 1000);
  file_.read(&r);
  // 1000 bytes in steps of at most 300: 300, 300, 300 and 100.
  EXPECT_EQ(object_.reads, 4);
  EXPECT_EQ(r.bytesDone, 1000u);
  object_.data.clear();
  write(1.0, std::string(700, 'y'));
  EXPECT_EQ(object_.writeSizes, (std::vector<int>{300, 300, 100}));
}

TEST_F(ObjectFileTest, FailedReadsCarryTheObjectsChain) {
  struct Case {
    const char* what;
    int positionless;
    int32_t status;
    int32_t systemError;
    uint64_t bytesDone;
    double readEnd;
  };
  const std::vector<Case> cases = {
      // A positioned object's data ends before the failed step: what it brought does not count.
      {"positioned", 0, kRequestIoError, 0, 0, 0.0},
      // A positionless one: the bytes read count, the message says what went wrong.
      {"positionless", 1, 1407, 5, 4, -1.0},
  };
  for (const Case& c : cases) {
    object_ = ScriptedObject();
    object_.data = "abcdefgh";
    object_.failAfter = 4;
    object_.positionless = c.positionless;
    object_.messageNumber = 1407;
    object_.messageErrno = 5;
    // The positioned case leaves 0.0 here. Without the reset the next read at 1.0 would lie beyond
    // the remembered end and not reach the object.
    file_.readEndPosition = -1.0;
    char buffer[8];
    FileRequest& r = request(1.0, buffer, 8);
    file_.read(&r);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.systemError, c.systemError) << c.what;
    EXPECT_EQ(r.bytesDone, c.bytesDone) << c.what;
    EXPECT_EQ(firstNumber(r), 1407) << c.what;
    EXPECT_EQ(file_.readEndPosition, c.readEnd) << c.what;
  }
}

TEST_F(ObjectFileTest, AFailedWriteBecomesTheFilesWriteLimit) {
  object_.writeLimit = 5;
  object_.messageNumber = 201;
  FileRequest& first = write(1.0, "abcdefgh");
  EXPECT_EQ(first.status, kRequestIoError);
  EXPECT_EQ(firstNumber(first), 201);
  // The object took 5 of the 8 bytes, but the limit falls before the whole request: the position
  // in front of 1.0. The write at 9.0 below is therefore beyond it.
  EXPECT_EQ(file_.writeLimitPosition, 0.0);
  EXPECT_EQ(file_.writeLimitStatus, kRequestIoError);
  // A later write beyond the limit fails the same way without reaching the object.
  const int writes = object_.writes;
  FileRequest& second = write(9.0, "ij");
  EXPECT_EQ(second.status, kRequestIoError);
  EXPECT_EQ(second.bytesDone, 0u);
  EXPECT_EQ(object_.writes, writes);
}

TEST_F(ObjectFileTest, WriteAnswersBecomeStatuses) {
  struct Case {
    const char* what;
    int flags;
    int32_t status;
    int messages;
  };
  const std::vector<Case> cases = {
      {"accepted", 1, kRequestDone, 0},
      {"the target wants no more", 1 | 4, kRequestEndOfOutput, 0},
      {"accepted with a warning", 1 | 2, kRequestDone, 1},
  };
  for (const Case& c : cases) {
    object_ = ScriptedObject();
    object_.writeFlags = c.flags;
    object_.messageNumber = 2133;
    // Put back so that the move to 4.0 checked below comes from this case's own 3 bytes.
    file_.currentPosition = 1.0;
    FileRequest& r = write(1.0, "abc");
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.bytesDone, 3u) << c.what;
    EXPECT_EQ(r.messageChain != nullptr ? 1 : 0, c.messages) << c.what;
    EXPECT_EQ(file_.currentPosition, 4.0) << c.what;
    EXPECT_EQ(object_.data, "abc") << c.what;
  }
}

TEST_F(ObjectFileTest, RecordSetsAreHandedOverWhole) {
  // Fixed records of 3 bytes, then records at the offsets 0, 1 and 4 of 6 bytes.
  FileRequest& fixed = write(1.0, "abcdef", kWriteFormFixedSet, 3);
  EXPECT_EQ(fixed.status, kRequestDone);
  EXPECT_EQ(fixed.bytesDone, 6u);
  // Each record runs from its offset to the next, the last entry being the end: lengths 1, 3 and
  // 2.
  static const int64_t offsets[] = {0, 1, 4, 6};
  FileRequest& variable = write(1.0, "xyzuvw", kWriteFormVariableSet,
                                reinterpret_cast<uint64_t>(offsets));
  EXPECT_EQ(variable.bytesDone, 6u);
  EXPECT_EQ(object_.setBytes, "abcdefxyzuvw");
  // Warnings of the object complete the request with 2133 and its messages.
  object_.setAnswer = 4 | 2;
  object_.messageNumber = 99;
  FileRequest& warned = write(1.0, "ghi", kWriteFormFixedSet, 3);
  EXPECT_EQ(warned.status, kRequestWarnings);
  EXPECT_EQ(warned.bytesDone, 3u);
  EXPECT_EQ(firstNumber(warned), 99);
  object_.setAnswer = 0;
  // The object drains the set before it answers, yet an answer of 0 leaves no byte counted.
  FileRequest& failed = write(1.0, "jkl", kWriteFormFixedSet, 3);
  EXPECT_EQ(failed.status, kRequestIoError);
  EXPECT_EQ(failed.bytesDone, 0u);
}

TEST_F(ObjectFileTest, TheCallersRecordSetEndsTheOutputWhenRefused) {
  struct Case {
    int answer;
    int32_t status;
    uint64_t bytesDone;
  };
  // Answer 4 ends the output with nothing counted here, whereas from writeRecordSet it means
  // success, and a plain write answering 1 | 4 still counts its bytes.
  const std::vector<Case> cases = {
      {1, kRequestDone, 4}, {4, kRequestEndOfOutput, 0}, {0, kRequestIoError, 0}};
  for (const Case& c : cases) {
    object_.passAnswer = c.answer;
    VarnholtFixedLenRecordSet set("abcd", 4, 2);
    FileRequest& r = write(1.0, "abcd", kWriteFormCallerSet, reinterpret_cast<uint64_t>(&set));
    EXPECT_EQ(r.status, c.status) << c.answer;
    EXPECT_EQ(r.bytesDone, c.bytesDone) << c.answer;
  }
}

}  // namespace TALVANE_UNITY_ID
