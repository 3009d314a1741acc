// What every database large object shares, over a small DBMS large object of the test's own.
#include "common/DatabaseIo/DatabaseLOBObject.h"

namespace TALVANE_UNITY_ID {

// A database large object that counts how often it is asked for its chunk size.
class TestLOB : public DatabaseLOBObject {
 public:
  TestLOB() = default;
  TestLOB(const TestLOB& other) = default;
  void setReference(const char*, std::uint32_t) override {}
  // Each call is counted, so a test can tell a remembered size from one asked for again.
  std::uint32_t getTransferSize() const override {
    ++chunkQuestions;
    return 32768;
  }
  // The mode is ignored; only the base's flag changes, which is what isOpen reports.
  bool open(int) override {
    setOpen(true);
    return true;
  }
  bool close() override {
    setOpen(false);
    return true;
  }
  bool read(void*, std::uint32_t, std::uint32_t& count) override {
    count = 0;
    return true;
  }
  bool write(const void*, std::uint32_t size, std::uint32_t& count) override {
    count = size;
    return true;
  }
  // The caller owns the new object. It is made by the copy constructor, so it carries whatever the
  // base class copies.
  LOBObject* clone() const override { return new TestLOB(*this); }
  // A null pointer gives false, since dynamic_cast of null is null.
  bool isSameKind(const LOBObject* other) const override {
    return dynamic_cast<const TestLOB*>(other) != nullptr;
  }
  bool reservedOperation3() const override { return false; }
  bool copyFrom(LOBObject*) override { return false; }

  // Mutable because getTransferSize is const; being a member, it is also copied along with the
  // object.
  mutable int chunkQuestions = 0;
};

TEST(DatabaseLOBObject, TransferBufferIsMadeOnceAndCopiesGetTheirOwn) {
  TestLOB lob;
  // Copied while lob has no buffer yet, so this copy has no size to take over and must ask for it
  // itself.
  TestLOB copyWithout(lob);
  void* address = nullptr;
  std::uint32_t size = 0;
  void* none = nullptr;
  std::uint32_t noneSize = 1;
  copyWithout.getTransferBuffer(none, noneSize);  // made now, of its own
  EXPECT_EQ(copyWithout.chunkQuestions, 1);
  lob.getTransferBuffer(address, size);
  void* again = nullptr;
  std::uint32_t againSize = 0;
  lob.getTransferBuffer(again, againSize);
  EXPECT_EQ(address, again);
  EXPECT_EQ(size, 32768u);
  EXPECT_EQ(againSize, 32768u);
  EXPECT_EQ(lob.chunkQuestions, 1);
  // Writes all 32768 bytes, so a buffer shorter than the reported size would be overrun here.
  memset(address, 'z', size);  // the whole buffer is the object's

  TestLOB copy(lob);
  void* copied = nullptr;
  std::uint32_t copiedSize = 0;
  copy.getTransferBuffer(copied, copiedSize);
  // A shared buffer would let a transfer through the copy overwrite the data of the original.
  EXPECT_NE(copied, address);
  EXPECT_EQ(copiedSize, 32768u);
  // The 1 is lob's count, copied with the object; a question asked by the copy itself would have
  // made it 2.
  EXPECT_EQ(copy.chunkQuestions, 1);  // the size came with the copy
}

TEST(DatabaseLOBObject, CommonAnswers) {
  TestLOB lob;
  EXPECT_EQ(static_cast<int>(lob.getEncoding()), 7);
  EXPECT_FALSE(lob.isFileObject());
  EXPECT_FALSE(lob.isOpen());
  lob.open(1);
  EXPECT_TRUE(lob.isOpen());
  lob.close();
  EXPECT_FALSE(lob.isOpen());
  TestLOB other;
  EXPECT_TRUE(lob.hasSameEncoding(&other));
  EXPECT_FALSE(lob.getKindFlag());
  lob.setKindFlag(true);
  EXPECT_TRUE(lob.getKindFlag());
  lob.setLastError("refused", 12);
  std::string text;
  int code = 0;
  // The code comes back twice, as the return value and in the second output.
  EXPECT_EQ(lob.getLastError(text, code), 12);
  EXPECT_EQ(text, "refused");
  EXPECT_EQ(code, 12);
  // The flag was set to true before the clone was made, so finding it there shows that cloning
  // keeps it. The unique_ptr frees the clone, which belongs to the caller.
  std::unique_ptr<LOBObject> clone(lob.clone());
  EXPECT_TRUE(clone->getKindFlag());
  EXPECT_FALSE(lob.kindSpecificOperation1());
  EXPECT_TRUE(lob.kindSpecificOperation2(&other));
  EXPECT_FALSE(lob.differsFrom(&other));
  EXPECT_FALSE(lob.isSameStorage(&other));
}

// These operations have no answer for a large object inside a DBMS and end the process, each with
// its own number. Every call dies in its own child process, so one object serves all four.
TEST(DatabaseLOBObject, FileOperationsStop) {
  TestLOB lob;
  EXPECT_DEATH(lob.setEncoding(kEncodingUtf8), "240 in HalvornEngine");
  EXPECT_DEATH(lob.hasExplicitEncoding(), "209 in HalvornEngine");
  EXPECT_DEATH(lob.reservedOperation1(), "255 in HalvornEngine");
  EXPECT_DEATH(lob.getFullReference(), "150 in HalvornEngine");
}

}  // namespace TALVANE_UNITY_ID
