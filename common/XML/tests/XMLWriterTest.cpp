// The XML text writer: windows handed to the callback, escapes, the callback's failure.
#include "common/XML/XMLWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the writer through a callback that records each window it is handed, so the tests can
// check both the bytes and where they were cut. A test opens the writer with an encoding number,
// gives it a window, writes, and flushes to get the last partly filled window. The callback copies
// the bytes, because the writer fills the same window again. It reports the full length as taken
// unless answer is -1, which stands for a failed write.
struct Sink {
  std::vector<std::string> chunks;
  int answer = 0;
  static int take(void* context, const char* bytes, int length) {
    auto* sink = static_cast<Sink*>(context);
    sink->chunks.emplace_back(bytes, static_cast<size_t>(length));
    return sink->answer == -1 ? -1 : length;
  }
};

TEST(XMLWriter, FullWindowsAreHandedOverAndTheRestStartsAgain) {
  Sink sink;
  XMLWriter writer(Sink::take, &sink);
  writer.open(0, nullptr, nullptr, 0);
  char window[8];
  writer.setBuffer(window, sizeof window);
  writer.write("abc", 3);
  EXPECT_TRUE(sink.chunks.empty());
  writer.write("defgh", 5);  // exactly the free room: the window goes out full
  EXPECT_EQ(sink.chunks, std::vector<std::string>{"abcdefgh"});
  // The window is empty again, so 18 bytes go out as two windows of 8, and the remaining 2 wait
  // for the flush.
  writer.write("0123456789abcdefXY", 18);
  writer.flush();
  EXPECT_EQ(sink.chunks, (std::vector<std::string>{"abcdefgh", "01234567", "89abcdef", "XY"}));
}

TEST(XMLWriter, EscapesTheFiveMarkupCharacters) {
  Sink sink;
  XMLWriter writer(Sink::take, &sink);
  writer.open(0, nullptr, nullptr, 0);
  char window[64];
  writer.setBuffer(window, sizeof window);
  writer.writeEscaped("a<b &c", 6);
  // A plain write in between shows that only writeEscaped replaces characters; the 30 bytes in all
  // fit the window and arrive as one chunk.
  writer.write("|", 1);
  writer.writeEscaped("\"'>", 3);
  writer.flush();
  EXPECT_EQ(sink.chunks[0], "a&lt;b &amp;c|&quot;&apos;&gt;");
}

TEST(XMLWriter, AFailingCallbackThrowsOnceThenNothingIsHandedOver) {
  Sink sink;
  sink.answer = -1;
  XMLWriter writer(Sink::take, &sink);
  writer.open(0, nullptr, nullptr, 0);
  char window[64];
  writer.setBuffer(window, sizeof window);
  writer.writeDeclaration();
  EXPECT_THROW(writer.flush(), XMLException);
  // The sink records a chunk even when it answers -1, so the failed one is cleared before checking
  // that the second flush hands over nothing.
  sink.chunks.clear();
  EXPECT_EQ(writer.flush(), 0);
  EXPECT_TRUE(sink.chunks.empty());
}

TEST(XMLWriter, ALongWriteAndACharacterSplitBetweenConversionsComeOutWhole) {
  Sink sink;
  XMLWriter writer(Sink::take, &sink);
  writer.open(3, nullptr, nullptr, 0);
  char window[4096];
  writer.setBuffer(window, sizeof window);
  // One byte short of the staging area, then a two-byte character across its end, then one
  // write longer than the whole area.
  const std::string first(XMLWriter::kStagingSize - 1, 'a');
  writer.write(first.data(), static_cast<int>(first.size()));
  writer.write("\xC3\xA9", 2);
  const std::string second(XMLWriter::kStagingSize * 2 + 5, 'b');
  writer.write(second.data(), static_cast<int>(second.size()));
  writer.flush();
  std::string all;
  for (const std::string& chunk : sink.chunks) all += chunk;
  // Each character becomes two bytes in this encoding, and the two-byte \xC3\xA9 counts as one
  // character. No byte order mark is added, since no declaration was written.
  ASSERT_EQ(all.size(), 2 * (first.size() + 1 + second.size()));
  EXPECT_EQ(all.substr(2 * first.size(), 2), std::string("\xE9\x00", 2));
  EXPECT_EQ(all.substr(2 * first.size() + 2, 2), std::string("b\x00", 2));
  EXPECT_EQ(all.substr(all.size() - 2), std::string("b\x00", 2));
}

TEST(XMLWriter, DeclarationsByEncoding) {
  struct Case {
    int encoding;
    std::string start;
  };
  // The explicit length of 4 keeps the zero bytes, which would otherwise end the literal early.
  // Encodings 1 and 2 both start with the big-endian mark, 3 with the little-endian one.
  const std::vector<Case> cases = {
      {0, "<?xml version=\"1.0\"?>\n"},
      {2, std::string("\xFE\xFF\0<", 4)},
      {3, std::string("\xFF\xFE<\0", 4)},
      {1, std::string("\xFE\xFF\0<", 4)},
      {8, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"},
  };
  for (const Case& c : cases) {
    Sink sink;
    XMLWriter writer(Sink::take, &sink);
    writer.open(c.encoding, nullptr, nullptr, 0);
    char window[256];
    writer.setBuffer(window, sizeof window);
    writer.writeDeclaration();
    writer.flush();
    ASSERT_EQ(sink.chunks.size(), 1u);
    EXPECT_EQ(sink.chunks[0].substr(0, c.start.size()), c.start) << c.encoding;
  }
}

}  // namespace
