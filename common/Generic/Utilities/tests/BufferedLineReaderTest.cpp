/*
 * Sends text through a pipe into a line reader and compares the lines that come out, over several
 * buffer and write sizes. Writing runs in its own thread, because a pipe holds a limited amount
 * and a single thread could block on a full one.
 */
#include "common/Generic/Utilities/BufferedLineReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "common/Generic/System/StreamSystemObject.h"

namespace {

// The lines of data read through a buffer of the given size, the data fed through a pipe in
// pieces of at most piece bytes.
std::vector<std::string> linesOf(const std::string& data, int bufferSize, size_t piece) {
  StreamSystemObject* reader = StreamSystemObject::create();
  StreamSystemObject* writer = StreamSystemObject::create();
  EXPECT_TRUE(reader->createPipe(*writer));
  std::thread feed([&] {
    for (size_t at = 0; at < data.size(); at += piece) {
      writeAll(*writer, data.data() + at, static_cast<int64_t>(std::min(piece, data.size() - at)));
    }
    // The reader sees the end of the data only once the write end is closed; otherwise the loop
    // below would keep waiting.
    writer->close();
  });
  std::vector<std::string> lines;
  {
    BufferedLineReader lineReader(bufferSize);
    // With true the line reader takes over the stream, so only writer is deleted here. The test
    // below passes false and deletes its stream itself.
    lineReader.attach(reader, true);
    for (; lineReader.hasLine(); lineReader.nextLine()) {
      std::string line;
      lineReader.getLineAsString(line);
      lines.push_back(line);
    }
  }
  feed.join();
  delete writer;
  return lines;
}

TEST(BufferedLineReaderTest, LinesBetweenAnyLineEnds) {
  // Empty lines are dropped, a last line needs no line end, and a line longer than the buffer is
  // split: eight letters with size 4 give two lines.
  struct Case {
    std::string data;
    int bufferSize;
    std::vector<std::string> lines;
  } cases[] = {
      {"\r\n\r\nab\r\n\nc", 64, {"ab", "c"}},
      {"abcdefgh\n", 4, {"abcd", "efgh"}},
      {"", 16, {}},
      {"\n\n\r", 16, {}},
      {"one\ntwo\r\nthree", 5, {"one", "two", "three"}},
  };
  for (const auto& c : cases) {
    for (size_t piece : {size_t{1}, size_t{3}, size_t{1000}}) {
      EXPECT_EQ(linesOf(c.data, c.bufferSize, piece), c.lines) << "piece " << piece;
    }
  }
}

TEST(BufferedLineReaderTest, AStreamThatIsNotOpenEndsAtOnce) {
  StreamSystemObject* closed = StreamSystemObject::create();
  BufferedLineReader reader(16);
  reader.attach(closed, false);
  EXPECT_TRUE(reader.isAtEnd());
  EXPECT_FALSE(reader.hasLine());
  delete closed;
}

}  // namespace
