/*
 * Opens FIFOs through the pipe object and moves a few bytes through them, with a plain file object
 * at the other end. Both ends live in one thread, so each FIFO is first opened in non-blocking
 * mode; a blocking open would wait for a partner that this thread could never supply.
 */
#include "common/Generic/System/UnixNamedPipeSystemObject.h"

#include <errno.h>
#include <fcntl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/Generic/System/tests/SystemTestSupport.h"

namespace {

constexpr int kCreateExclusive = FileSystemObject::kCreate | FileSystemObject::kExclusive;

TEST(UnixNamedPipeSystemObjectTest, AnExistingNameIsRefused) {
  ScratchDirectory dir;
  writeText(dir / "taken", "");
  std::unique_ptr<NamedPipeSystemObject> pipe(NamedPipeSystemObject::create());
  pipe->setPath(dir / "taken");
  pipe->setBlocking(false);
  EXPECT_FALSE(pipe->open(FileSystemObject::kRead | kCreateExclusive, true));
  EXPECT_FALSE(pipe->isOpen());
  std::string text;
  int number = 0;
  pipe->getLastError(text, number);
  EXPECT_EQ(number, EEXIST);
}

TEST(UnixNamedPipeSystemObjectTest, AWriterWaitsForItsReaderThenBytesFlow) {
  ScratchDirectory dir;
  UnixNamedPipeSystemObject writer;
  writer.setPath(dir / "fifo");
  writer.setBlocking(false);
  // No reader yet: the writer counts as open and its first write moves nothing.
  ASSERT_TRUE(writer.open(FileSystemObject::kWrite | kCreateExclusive, true));
  // Having no reader is reported as 0 bytes, not as an error, so the caller can repeat the write.
  // The same call below moves all 3 once a reader exists.
  EXPECT_EQ(writer.write("abc", 3), 0);

  // The reader opens the existing FIFO by hand, without waiting for a writer (the object
  // always creates its FIFO).
  int descriptor = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(descriptor, 0);
  UnixFileSystemObject reader(descriptor);
  EXPECT_EQ(writer.write("abc", 3), 3);
  char buffer[8];
  EXPECT_EQ(reader.read(buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_TRUE(writer.close());
  EXPECT_TRUE(reader.close());
}

TEST(UnixNamedPipeSystemObjectTest, ABlockingReadSeesTheEndOnceTheWritersHaveGone) {
  ScratchDirectory dir;
  UnixNamedPipeSystemObject reader;
  reader.setPath(dir / "fifo");
  reader.setBlocking(false);
  ASSERT_TRUE(reader.open(FileSystemObject::kRead | kCreateExclusive, true));
  UnixFileSystemObject writer;
  writer.setPath(dir / "fifo");
  // This ordinary open returns at once because the reader already holds the other end.
  ASSERT_TRUE(writer.open(FileSystemObject::kWrite, true));
  EXPECT_TRUE(writeAll(writer, "xy", 2));
  EXPECT_TRUE(writer.close());
  // Blocking is turned on only after the writer has closed. The two bytes still in the FIFO come
  // first, then each read returns 0; with a write end still open it would wait instead.
  ASSERT_TRUE(reader.setBlocking(true));
  char buffer[8];
  EXPECT_EQ(reader.read(buffer, sizeof buffer), 2);
  EXPECT_EQ(reader.read(buffer, sizeof buffer), 0);
  EXPECT_EQ(reader.read(buffer, sizeof buffer), 0);
  EXPECT_TRUE(reader.close());
}

}  // namespace
