// The page model on its own: pages of exactly their length with the page header, the column
// headings and the footer around the detail lines, the footer at the bottom or right after the
// last line, a trailer in place of the last page's footer, and no pages for no lines.
#include "engine/reports/TReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace TALVANE_UNITY_ID {

// A format of one text line per text.
TAllFormat* texts(std::vector<const char*> lines) {
  auto* format = new TAllFormat();
  for (const char* text : lines) {
    auto* step = static_cast<ReportLineStep*>(std::calloc(1, sizeof(ReportLineStep)));
    step->kind = kStepText;
    step->text = text;
    step->textLength = static_cast<int32_t>(std::strlen(text));
    step->repeat = 1;
    format->add(new TLineFormat(step, 1));
  }
  return format;
}

// The lines of the pages, in order; the pages are deleted.
std::vector<std::string> linesOf(TLineSet* pages, std::vector<std::string> into = {}) {
  if (pages == nullptr) return into;
  LineCursor* cursor = linecursor_new(pages);
  for (; !linecursor_at_end(cursor); linecursor_advance(cursor)) {
    TLine* line = linecursor_current(cursor);
    std::string text(static_cast<size_t>(line->length()), '\0');
    line->copyTo(text.data());
    into.push_back(text);
  }
  linecursor_delete(cursor);
  delete pages;
  return into;
}

struct Printed {
  std::vector<std::string> lines;
};

// A report of page length 10 with a 2-line page header, one column heading line and a 1-line
// footer, over detail lines d0, d1, ...
Printed print(int details, bool footerAtBottom, bool trailer) {
  TReportParts parts{};
  parts.pageHeader = texts({"H1", "H2"});
  parts.pageFooter = texts({"F"});
  parts.columnHeadings = texts({"C"});
  parts.page.pageLength = 10;
  parts.page.footerAtBottom = footerAtBottom ? 1 : 0;
  parts.page.columnHeadingsOn = 1;
  parts.pageStart = 1;
  parts.detailPrinted = 1;
  if (trailer) parts.trailer = texts({"T"});
  // The records outlive the report, whose lines borrow them.
  std::vector<std::string> records;
  for (int i = 0; i < details; ++i) records.push_back("d" + std::to_string(i));
  TReport report(parts);
  Printed printed;
  for (const std::string& record : records) {
    auto* line = new TLine(record.data(), static_cast<int32_t>(record.size()), 0);
    printed.lines = linesOf(report.addLine(line), printed.lines);
  }
  printed.lines = linesOf(report.finish(), printed.lines);
  return printed;
}

TEST(ReportPages, APageHoldsItsLinesBetweenHeaderAndFooter) {
  const Printed printed = print(14, true, false);
  ASSERT_EQ(printed.lines.size(), 30u);
  const std::vector<std::string> first(printed.lines.begin(), printed.lines.begin() + 10);
  EXPECT_EQ(first, (std::vector<std::string>{"H1", "H2", "C", "d0", "d1", "d2", "d3", "d4", "d5",
                                             "F"}));
  // The last page: two detail lines, the footer at the bottom.
  const std::vector<std::string> last(printed.lines.begin() + 20, printed.lines.end());
  EXPECT_EQ(last, (std::vector<std::string>{"H1", "H2", "C", "d12", "d13", "", "", "", "", "F"}));
}

TEST(ReportPages, WithoutTheBottomTheFooterFollowsTheLastLine) {
  const Printed printed = print(2, false, false);
  EXPECT_EQ(printed.lines,
            (std::vector<std::string>{"H1", "H2", "C", "d0", "d1", "F", "", "", "", ""}));
}

TEST(ReportPages, TheTrailerTakesThePlaceOfTheLastFooter) {
  const Printed printed = print(2, true, true);
  EXPECT_EQ(printed.lines,
            (std::vector<std::string>{"H1", "H2", "C", "d0", "d1", "T", "", "", "", ""}));
}

TEST(ReportPages, NoLinesMakeNoPages) {
  EXPECT_TRUE(print(0, true, true).lines.empty());
}

// Every section checks every line, so an inner section keeps the new value even when an outer
// one broke first: the next line that repeats it breaks nothing.
TEST(ReportSections, TheBreakLevelIsTheOutermostSectionThatChanged) {
  TSections sections(3);
  for (int32_t i = 0; i < 3; ++i) {
    sections.addSection(new TSection(nullptr, nullptr, nullptr, nullptr, i, 1, i == 1 ? 1 : 0));
  }
  EXPECT_EQ(sections.hasRepeatedHeaders, 1);
  EXPECT_EQ(sections.firstRepeated, 1);
  const struct {
    const char* record;
    int32_t level;
  } cases[] = {{"aaa", 0}, {"aaa", -1}, {"aba", 1}, {"abb", 2}, {"bbb", 0}, {"bbb", -1},
               {"bb", 2}};  // a record that ends inside the field holds blanks there
  for (const auto& c : cases) {
    TLine line(c.record, static_cast<int32_t>(std::strlen(c.record)), 0);
    sections.checkBreaks(&line);
    EXPECT_EQ(sections.breakLevel, c.level) << c.record;
  }
  // The end of the report breaks every section.
  sections.checkBreaks(nullptr);
  EXPECT_EQ(sections.breakLevel, 0);
}

}  // namespace TALVANE_UNITY_ID
