// The column layout of an output written in columns: widths, automatic and given spacing, the
// data line and the bottom-aligned heading lines, each drawn as the text it stands for.
#include <string>
#include <vector>

#include "engine/definitions/tests/FieldChecksFixture.h"
#include "engine/conversions/vhcollay.h"

namespace {

constexpr int32_t kCharacter = 0;
constexpr int32_t kUnsignedInteger = 9;

class ColumnLayoutTest : public FieldChecksTest {
 protected:
  // A column over a field; headings top first.
  struct Column {
    FieldDefinition* field;
    std::vector<std::string> headings;
    int32_t before = -1;
    int32_t after = -1;
    int32_t width = -1;
  };

  // Lays the columns out and draws both lines: a field value as its name's first letter repeated
  // over its length, its padding as blanks, a line break as a new line.
  void layOut(const std::vector<Column>& columns, int32_t lineLength, ColumnDefaults defaults) {
    std::vector<ColumnSpec> specs;
    texts_.clear();
    lengths_.clear();
    texts_.reserve(columns.size());
    lengths_.reserve(columns.size());
    for (const Column& c : columns) {
      texts_.emplace_back();
      lengths_.emplace_back();
      for (const std::string& h : c.headings) {
        texts_.back().push_back(h.data());
        lengths_.back().push_back(static_cast<int32_t>(h.size()));
      }
      specs.push_back({c.field, c.before, c.after, c.width, texts_.back().data(),
                       lengths_.back().data(), static_cast<int32_t>(c.headings.size())});
    }
    ColumnItem* data = nullptr;
    ColumnItem* headings = nullptr;
    vh_column_layout(specs.data(), static_cast<int32_t>(specs.size()), lineLength, &defaults,
                     &data, &headings);
    data_ = draw(data);
    headings_ = draw(headings);
  }

  static std::string draw(const ColumnItem* item) {
    std::string s;
    for (; item != nullptr; item = item->next) {
      switch (item->kind) {
        case kColumnItemBlanks: s += std::string(item->length, ' '); break;
        case kColumnItemText: s += std::string(item->text, item->length); break;
        case kColumnItemLineBreak: s += '\n'; break;
        case kColumnItemField:
          s += std::string(item->padBefore, ' ') +
               std::string(item->length, item->field->name.data[0]) +
               std::string(item->padAfter, ' ');
          break;
        default: ADD_FAILURE() << "item kind " << item->kind;
      }
    }
    return s;
  }

  FieldDefinition* name_ = positional("NAME", 1, kCharacter, 5);
  FieldDefinition* amount_ = positional("AMOUNT", 6, kUnsignedInteger, 4);
  FieldDefinition* text_ = positional("TEXT", 10, kCharacter, 0);  // no fixed length
  std::vector<std::vector<const char*>> texts_;
  std::vector<std::vector<int32_t>> lengths_;
  std::string data_;
  std::string headings_;
};

const ColumnDefaults kAutomatic{-1, -1, 1};

TEST_F(ColumnLayoutTest, ColumnsAreSpreadOverTheLine) {
  struct Case {
    const char* what;
    int32_t lineLength;
    std::string data;
    std::string headings;
    Messages expected;
  } cases[] = {
      // Widths 5 and 6: (40 - 11 + 1) / 2 = 15, at most 10; the first column gets half.
      {"a long line", 40, "     NNNNN            AAAA", "     Name           Amount\n", {}},
      // (20 - 11 + 1) / 2 = 5: 2 before the first column.
      {"a line with room", 20, "  NNNNN       AAAA", "  Name      Amount\n", {}},
      {"no line length", 0, "NNNNN   AAAA", "Name  Amount\n", {}},
      {"a line of exactly one free position", 12, "NNNNN   AAAA", "Name  Amount\n", {}},
      {"a line too short", 10, "NNNNN   AAAA", "Name  Amount\n", {673}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    layOut({{name_, {"Name"}}, {amount_, {"Amount"}}}, c.lineLength, kAutomatic);
    EXPECT_EQ(data_, c.data);  // the number stands right in its column
    EXPECT_EQ(headings_, c.headings);
    EXPECT_EQ(messages(), c.expected);
  }
}

TEST_F(ColumnLayoutTest, GivenSpacingAddsTheSpaceAfterTheColumnBefore) {
  struct Case {
    const char* what;
    std::vector<Column> columns;
    ColumnDefaults defaults;
    int32_t lineLength;
    std::string data;
    Messages expected;
  } cases[] = {
      {"after 3, before 2", {{name_, {}, -1, 3}, {amount_, {}, 2}}, kAutomatic, 0,
       "NNNNN     AAAA", {}},
      {"only a before", {{name_, {}}, {amount_, {}, 2}}, kAutomatic, 0, "NNNNN   AAAA", {}},
      {"the defaults", {{name_, {}}, {amount_, {}}}, ColumnDefaults{4, 2, 1}, 0,
       "    NNNNN  AAAA", {}},
      {"a line shorter than the total", {{name_, {}, -1, 3}, {amount_, {}, 2}}, kAutomatic, 13,
       "NNNNN     AAAA", {673}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    layOut(c.columns, c.lineLength, c.defaults);
    EXPECT_EQ(data_, c.data);
    EXPECT_EQ(headings_, "");
    EXPECT_EQ(messages(), c.expected);
  }
}

TEST_F(ColumnLayoutTest, HeadingsAlignToTheBottomAndNamesStandForMissingOnes) {
  layOut({{name_, {"First", "Name"}}, {amount_, {}}, {text_, {}, -1, -1, 8}}, 0, kAutomatic);
  // The third column has no fixed length: its width option, a field item as wide as the column.
  EXPECT_EQ(data_, "NNNNN   AAAA TTTTTTTT");
  EXPECT_EQ(headings_,
            "First                \n"
            "Name  AMOUNT TEXT    \n");
}

TEST_F(ColumnLayoutTest, AFieldWithoutLengthTakes20AndNoDataLineWhenAskedForNone) {
  layOut({{text_, {}}}, 0, kAutomatic);
  EXPECT_EQ(data_, std::string(20, 'T'));
  layOut({{text_, {}}}, 0, ColumnDefaults{-1, -1, 0});
  EXPECT_EQ(data_, "");
}

}  // namespace
