// A look at the start of a file through its peek buffer: the bytes looked at are delivered again
// by the file's first reads, also from a pipe that cannot be sought; a failed look is message 81.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhperr.h"
#include "engine/execution/PeekDataBuffer.h"
#include "engine/records/EngineFile.h"
#include "engine/sort/vhsrdis.h"

namespace {

class PeekRead : public InvocationTest {
 protected:
  // Reads the whole file through the plain read routine, from position 1, in requests of 64
  // bytes; the bytes delivered.
  std::string readAll(int fd, int32_t type, PeekDataBuffer* peek) {
    EngineFile file{};
    file.descriptor = fd;
    file.fileType = type;
    file.currentPosition = 1;
    file.readEndPosition = -1;
    file.writeLimitPosition = -1;
    file.peekBuffer = peek;
    std::string out;
    char chunk[64];
    for (double position = 1;;) {
      FileRequest request{};
      request.position = position;
      request.data = chunk;
      request.file = &file;
      request.length = sizeof chunk;
      vhsrdis(&request);
      out.append(chunk, request.bytesDone);
      position += static_cast<double>(request.bytesDone);
      if (request.status != kRequestDone) {
        EXPECT_EQ(request.status, kRequestEndOfFile);
        break;
      }
    }
    EXPECT_EQ(file.peekBuffer, nullptr);
    return out;
  }

  std::string data() {
    std::string s;
    for (int i = 0; i < 300; ++i) s += static_cast<char>('A' + i % 26);
    return s;
  }
};

TEST_F(PeekRead, TheBytesLookedAtAreReadAgainFromAFile) {
  char name[] = "/tmp/tlv_peekXXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  unlink(name);
  const std::string content = data();
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  lseek(fd, 0, SEEK_SET);
  PeekDataBuffer* peek = nullptr;
  unsigned char head[40];
  int64_t bytes = 0;
  // Two looks: the second gets the first's 25 bytes again and 15 more.
  ASSERT_EQ(vh_read_with_peek(fd, "f", 1, &peek, head, 25, &bytes), 1);
  EXPECT_EQ(bytes, 25);
  ASSERT_EQ(vh_read_with_peek(fd, "f", 1, &peek, head, 40, &bytes), 1);
  EXPECT_EQ(bytes, 40);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 40), content.substr(0, 40));
  EXPECT_EQ(readAll(fd, kFileRegular, peek), content);
  close(fd);
}

TEST_F(PeekRead, TheBytesLookedAtAreReadAgainFromAPipe) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const std::string content = data();
  std::thread writer([&] {
    ssize_t ignored = write(pipeFds[1], content.data(), content.size());
    (void)ignored;
    close(pipeFds[1]);
  });
  PeekDataBuffer* peek = nullptr;
  unsigned char head[25];
  int64_t bytes = 0;
  ASSERT_EQ(vh_read_with_peek(pipeFds[0], "p", 1, &peek, head, 25, &bytes), 1);
  ASSERT_GT(bytes, 0);
  EXPECT_EQ(readAll(pipeFds[0], kFileFifo, peek), content);
  writer.join();
  close(pipeFds[0]);
}

TEST_F(PeekRead, AFailedLookQueuesMessage81) {
  int fd = open("/tmp", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  PeekDataBuffer* peek = nullptr;
  unsigned char head[8];
  int64_t bytes = -1;
  EXPECT_EQ(vh_read_with_peek(fd, "/tmp", 4, &peek, head, 8, &bytes), 0);
  EXPECT_EQ(bytes, 0);
  MessageRecord* pending = vhmsg_first_pending();
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(pending->number, 81);
  vhmsg_discard_pending();
  close(fd);
}

}  // namespace
