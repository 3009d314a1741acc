// The task's documentation text: texts repeated on one line within the longest line, line breaks
// ending the line in progress and adding lines of four blanks, a text longer than any line on a
// line of its own; and the documentation of a task shown when it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/definitions/FieldRecords.h"
#include "engine/sort/tests/TestFiles.h"
#include "engine/tasks/vhdspdoc.h"

namespace TALVANE_UNITY_ID {

// The items of a documentation list, kept alive with their nodes.
class Documentation {
 public:
  Documentation& text(const std::string& bytes, int32_t repeat = 1) {
    texts_.push_back(bytes);
    ConditionOperand constant{};
    constant.constantKind = 1;
    constant.repeatCount = repeat;
    constants_.push_back(constant);
    kinds_.push_back(1);
    return *this;
  }
  Documentation& lineBreaks(int32_t count) {
    LineItem line{};
    line.lineKind = 2;
    line.lineCount = count;
    lines_.push_back(line);
    kinds_.push_back(10);
    return *this;
  }
  // The list, linked once every item is added.
  const LayoutItem* items() {
    values_.resize(kinds_.size());
    items_.resize(kinds_.size());
    size_t text = 0;
    size_t line = 0;
    for (size_t i = 0; i < kinds_.size(); ++i) {
      values_[i] = ValueSpec{};
      values_[i].valueKind = kinds_[i];
      if (kinds_[i] == 1) {
        constants_[text].valueWords[0] = reinterpret_cast<uintptr_t>(texts_[text].data());
        constants_[text].valueWords[1] = texts_[text].size();
        values_[i].node = &constants_[text++];
      } else {
        values_[i].node = &lines_[line++];
      }
      items_[i] = LayoutItem{};
      items_[i].itemValue = &values_[i];
      items_[i].next = i + 1 < kinds_.size() ? &items_[i + 1] : nullptr;
    }
    return items_.empty() ? nullptr : &items_[0];
  }

 private:
  std::vector<std::string> texts_;
  std::vector<ConditionOperand> constants_;
  std::vector<LineItem> lines_;
  std::vector<int32_t> kinds_;
  std::vector<ValueSpec> values_;
  std::vector<LayoutItem> items_;
};

TEST(DocumentationText, TextsAndLineBreaks) {
  const std::string lineOfText(32767, 'x');
  struct Case {
    const char* what;
    Documentation documentation;
    std::string expected;
  };
  std::vector<Case> cases;
  cases.push_back({"a text repeated three times stays on its line",
                   std::move(Documentation().text("ab", 3)), "ababab"});
  cases.push_back({"two breaks of two after a text: the line ended, then blank lines",
                   std::move(Documentation().text("one").lineBreaks(2).lineBreaks(2).text("two")),
                   "one\n    \n    \n    \ntwo"});
  cases.push_back({"a completed last line prints no final line feed",
                   std::move(Documentation().text("one").lineBreaks(1)), "one"});
  cases.push_back({"a copy that would pass the longest line starts a new one",
                   std::move(Documentation().text(std::string(20000, 'y'), 2)),
                   std::string(20000, 'y') + "\n" + std::string(20000, 'y')});
  cases.push_back({"a line of exactly the longest length is not broken",
                   std::move(Documentation().text(lineOfText.substr(0, 32766)).text("z")),
                   lineOfText.substr(0, 32766) + "z"});
  cases.push_back({"a text longer than any line stands on a line of its own",
                   std::move(Documentation().text("a").text(std::string(40000, 'q'), 2).text("b")),
                   "a\n" + std::string(40000, 'q') + "\n" + std::string(40000, 'q') + "\nb"});
  for (Case& c : cases) {
    EXPECT_EQ(vhdspdoc_text(c.documentation.items()), c.expected) << c.what;
  }
}

class DocumentationRun : public TalvaneDirectoryTest {};

// Each line of the documentation is a message of its own, after the options are validated.
TEST_F(DocumentationRun, TheTaskShowsItsDocumentationWhenItRuns) {
  writeFile(dir_ + "/in.txt", "ab\n");
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/COPY\n/OUTFILE out.txt STREAM LF\n"
                "/LOGOPTIONS DOCUMENTATION 2 'one', 2 NEWLINE, 'two'\n/END\n",
                &log),
            0)
      << log;
  const size_t validated = log.find("(VALOP)");
  const size_t first = log.find("(DOCUMENT) oneone\n");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_LT(validated, first) << log;
  EXPECT_NE(log.find("(DOCUMENT)     \n", first), std::string::npos) << log;
  EXPECT_NE(log.find("(DOCUMENT) two\n", first), std::string::npos) << log;
}

}  // namespace TALVANE_UNITY_ID
