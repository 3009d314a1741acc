// The XML text writer: windows handed to the callback, escapes, the callback's failure.
#include "common/XML/XMLWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
  sink.chunks.clear();
  EXPECT_EQ(writer.flush(), 0);
  EXPECT_TRUE(sink.chunks.empty());
}

}  // namespace
