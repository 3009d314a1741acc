// Report lines, line sets walked by a cursor, and the output of finished lines as records.
#include "engine/reports/TLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/reports/vhrptort.h"

namespace TALVANE_UNITY_ID {

std::string bytesOf(const TLineItem& line) {
  std::string text(static_cast<size_t>(line.length()), '\0');
  line.copyTo(text.data());
  return text;
}

TLine* lineOf(const std::string& text) {
  // An owned copy, as a formatted line holds its bytes.
  return new TLine(text.data(), static_cast<int32_t>(text.size()), 0,
                   static_cast<int32_t>(text.size()), 0);
}

TEST(ReportLines, ItemsBorrowOrOwnTheirBytes) {
  std::string record = "..abcdef";
  TLine borrowed(record.data() + 2, 6, 3);
  TLine copied(record.data(), 8, 2, 6, 3);
  record[2] = 'X';
  EXPECT_EQ(bytesOf(borrowed), "Xbcdef");  // a borrowing line shows the buffer as it is now
  EXPECT_EQ(bytesOf(copied), "abcdef");
  EXPECT_EQ(copied.group(), 3);
  TLine again(copied);
  EXPECT_EQ(bytesOf(again), "abcdef");
  EXPECT_EQ(again.group(), 3);

  TLine joined(2, 2, 0);
  EXPECT_TRUE(joined.add(new TStringLineItem("ab", 2)));
  EXPECT_TRUE(joined.add(new TStringLineItem("cde", 3)));
  EXPECT_TRUE(joined.add(new TStringLineItem(2)));  // grows by its step
  EXPECT_EQ(joined.length(), 7);
  EXPECT_EQ(bytesOf(joined), std::string("abcde\0\0", 7));
  TLine fixed(1, 0, 0);
  EXPECT_TRUE(fixed.add(new TStringLineItem("a", 1)));
  auto* refused = new TStringLineItem("b", 1);
  EXPECT_FALSE(fixed.add(refused));  // a collection without growth never grows
  delete refused;

  TBlankLine blank;
  EXPECT_EQ(blank.length(), 0);
}

// Pages of lines and nested sets: every line once, depth first, empty sets passed over.
TEST(ReportLines, ACursorVisitsEveryLineDepthFirst) {
  auto* pages = new TLineSet(1, 1);
  auto* first = new TLineSet(2, 2);
  first->addLeaf(lineOf("1"));
  first->addNested(new TLineSet(1, 0));  // an empty set
  auto* inner = new TLineSet(1, 1);
  inner->addLeaf(lineOf("2"));
  inner->addLeaf(lineOf("3"));
  first->addNested(inner);
  pages->addNested(first);
  pages->addLeaf(lineOf("4"));
  pages->addNested(new TLineSet(1, 0));
  EXPECT_EQ(pages->leaves(), 4);
  EXPECT_EQ(pages->depth(), 3);
  std::string seen;
  LineCursor* cursor = linecursor_new(pages);
  for (; !linecursor_at_end(cursor); linecursor_advance(cursor)) {
    seen += bytesOf(*linecursor_current(cursor));
  }
  EXPECT_EQ(seen, "1234");
  linecursor_delete(cursor);
  delete pages;

  TLineSet empty(1, 0);
  LineCursor* none = linecursor_new(&empty);
  EXPECT_TRUE(linecursor_at_end(none));
  linecursor_delete(none);
}

TEST(ReportOutput, EachLineIsARecordBehindItsLength) {
  struct Case {
    int32_t width;
    std::string line;
    std::string expectedPrefix;
  } cases[] = {
      {2, std::string(300, 'x'), std::string("\x01\x2c", 2)},
      {4, "abcde", std::string("\0\0\0\x05", 4)},
      {2, "", std::string("\0\0", 2)},
  };
  for (const Case& c : cases) {
    auto* pages = new TLineSet(1, 0);
    pages->addLeaf(c.line.empty() ? new TBlankLine() : lineOf(c.line));
    LineCursor* cursor = nullptr;
    std::vector<char> buffer(400);
    char* pointers[4] = {};
    int32_t pending = 7;
    const ReportTargetShape target{c.width, 320};
    EXPECT_EQ(vhrptort(&pages, &cursor, target, pointers, 4, buffer.data(),
                       static_cast<int64_t>(buffer.size()), &pending),
              1);
    EXPECT_EQ(pointers[0], buffer.data());
    EXPECT_EQ(std::string(buffer.data(), c.expectedPrefix.size()), c.expectedPrefix);
    EXPECT_EQ(std::string(buffer.data() + c.width, c.line.size()), c.line);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(pages, nullptr);  // written out: the pages and the cursor are gone
    EXPECT_EQ(cursor, nullptr);
  }
}

// Lines that do not fit this buffer (room or count) wait for the next call.
TEST(ReportOutput, LinesLeftOverGoOutOnTheNextCall) {
  auto* pages = new TLineSet(4, 0);
  for (const char* text : {"aa", "bbb", "c"}) pages->addLeaf(lineOf(text));
  LineCursor* cursor = nullptr;
  const ReportTargetShape target{2, 5};
  char* pointers[3] = {};
  int32_t pending = 0;
  char small[4];
  EXPECT_EQ(vhrptort(&pages, &cursor, target, pointers, 3, small, sizeof small, &pending), 0);
  EXPECT_EQ(pending, 1);
  char buffer[64];
  EXPECT_EQ(vhrptort(&pages, &cursor, target, pointers, 2, buffer, sizeof buffer, &pending), 2);
  EXPECT_EQ(pending, 1);
  EXPECT_EQ(std::string(buffer, 9), std::string("\0\2aa\0\3bbb", 9));
  EXPECT_EQ(vhrptort(&pages, &cursor, target, pointers, 2, buffer, sizeof buffer, &pending), 1);
  EXPECT_EQ(std::string(buffer, 3), std::string("\0\1c", 3));
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(pages, nullptr);
  TLineSet* none = nullptr;
  EXPECT_EQ(vhrptort(&none, &cursor, target, pointers, 2, buffer, sizeof buffer, &pending), 0);
}

}  // namespace TALVANE_UNITY_ID
