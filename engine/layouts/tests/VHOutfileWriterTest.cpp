// The buffered text writer of engine output files, the header-layout lookup and message chains
// made of the lines of a text.
#include "engine/layouts/VHOutfileWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/api/vhperr.h"
#include "engine/definitions/HeaderRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/layouts/vhtasksvc.h"
#include "engine/records/tests/EngineFileFixture.h"

namespace TALVANE_UNITY_ID {

class OutfileWriter : public EngineFileTest {};

TEST_F(OutfileWriter, AnExactFillGoesOutAtOnceAndLongLinesInWholeBuffers) {
  const std::string file = path("text");
  VHOutfileWriter writer(definitionOf(file), 8);
  writer.open();
  writer.writeLine("abcdefg");  // seven bytes and the line end fill the eight exactly
  EXPECT_EQ(writer.position(), 0);
  EXPECT_EQ(readFile(file), "abcdefg\n");
  writer.writeLine("0123456789ABCDEFGHIJ");  // two whole buffers out, five bytes kept
  EXPECT_EQ(readFile(file), "abcdefg\n0123456789ABCDEF");
  // The line is 21 bytes with its end: 16 went out as two buffers of eight, and "GHIJ" with the
  // line end waits.
  EXPECT_EQ(writer.position(), 5);
  writer.write("!", 1);  // at once, ahead of what the buffer still holds
  // Closing writes out the five waiting bytes, which is why they follow the "!" in the file.
  writer.close();
  EXPECT_EQ(readFile(file), "abcdefg\n0123456789ABCDEF!GHIJ\n");
}

TEST_F(OutfileWriter, AnExistingFileIsReplaced) {
  const std::string file = path("old");
  // The old text is longer than the new line, so a file opened without being cut to zero length
  // would still end in x's.
  writeFile(file, std::string(100, 'x'));
  VHOutfileWriter writer(definitionOf(file));
  writer.open();
  writer.writeLine("new");
  writer.close();
  EXPECT_EQ(readFile(file), "new\n");
}

TEST_F(OutfileWriter, HeaderLayoutsAreFoundByNameInEitherCase) {
  TaskDefinition task{};
  // A zeroed task has a null header list, and the lookup answers null for it.
  EXPECT_EQ(vhheaderlayout_find(&task, CountedText{3, const_cast<char*>("HDR")}), nullptr);
  char first[] = "hdr";
  char second[] = "Other";
  HeaderDefinition* a = vhheaderlayout_new_item();
  a->headerName = CountedText{3, first};
  HeaderDefinition* b = vhheaderlayout_new_item();
  b->headerName = CountedText{5, second};
  // The second header is reached only through this link, so finding "OTHER" proves that the search
  // goes past the first item.
  a->nextHeader = b;
  task.headerDefinitions = a;
  struct Case {
    const char* name;
    HeaderDefinition* found;
  };
  // "OTHE" is shorter than a stored name and "hdrs" longer, so a match on a common prefix alone
  // would fail here: the lengths must agree too.
  const Case cases[] = {{"HDR", a}, {"hdr", a}, {"OTHER", b}, {"OTHE", nullptr}, {"hdrs", nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(vhheaderlayout_find(
                  &task, CountedText{static_cast<int32_t>(std::strlen(c.name)),
                                     const_cast<char*>(c.name)}),
              c.found)
        << c.name;
  }
}

TEST_F(OutfileWriter, EveryLineThatIsNotEmptyBecomesAMessage) {
  MessageRecord* head = vhmsg_new_record(1, 2, 0);
  // The tail is passed by address, and the call moves it on to the last message it appends.
  MessageRecord* last = head;
  // Of the lines "a", "" and "bc" the empty one gives no message, nor does the end of the text
  // after the last line feed.
  const std::string text = "a\n\nbc\n";
  messagechain_add_text_lines(&last, 2415, 16, text.data(), static_cast<int32_t>(text.size()));
  std::vector<std::string> lines;
  // The walk starts after the head, which was made beforehand with a number of its own.
  for (MessageRecord* m = head->next; m != nullptr; m = m->next) {
    EXPECT_EQ(m->number, 2415);
    EXPECT_EQ(m->severity, 16);
    // This has to stop the test on failure, since the first insert is read next.
    ASSERT_EQ(m->insertCount, 1);
    lines.emplace_back(static_cast<const char*>(m->inserts[0].pointer),
                       static_cast<size_t>(m->inserts[0].length));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "bc"}));
  EXPECT_EQ(last, head->next->next);
  vhmsg_free_chain(head);
}

}  // namespace TALVANE_UNITY_ID
