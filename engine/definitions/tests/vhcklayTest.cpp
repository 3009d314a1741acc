// Layout checks: the collating sequence of a field, the page fit of a report and the fill value
// of an output field.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/definitions/vhckalt.h"
#include "engine/definitions/vhcklay.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhsymb.h"
#include "engine/reports/vhreport.h"

namespace {

// Sets up just a symbol table and an empty task. The checks get most of their input as arguments
// and find the task through the context.
class LayoutCheckTest : public CheckMessagesTest {
 protected:
  void SetUp() override {
    CheckMessagesTest::SetUp();
    vhsymb_init();
    task_ = static_cast<TaskDefinition*>(vhgtmps(sizeof(TaskDefinition)));
    // Without this link the check could not find the sequence a task gives to its fields, which
    // one of the tests below relies on.
    vhctx()->firstTask = task_;
  }
  TaskDefinition* task_ = nullptr;
};

// The encoding descriptor of a field: its first word is the charset.
struct Charset {
  int32_t code;
  int32_t rest[3];
};

// On a field that is not character data, either a sequence or a non-zero kind is enough for 272.
// With neither, the check passes.
TEST_F(LayoutCheckTest, ASequenceOnAFieldOtherThanCharacterGives272) {
  CollatingSequenceDescriptor named{};
  struct Case {
    int32_t dataType;
    int32_t kind;
    void* sequence;
    int expected;
    Messages messages;
  };
  const std::vector<Case> cases = {
      {6, 0, &named, 0, {272}}, {6, 1, nullptr, 0, {272}}, {6, 0, nullptr, 1, {}},
      {9, 0, nullptr, 1, {}},
  };
  for (const Case& c : cases) {
    // Copies, because the check takes kind, sequence and state by address and may change them.
    int32_t kind = c.kind;
    void* sequence = c.sequence;
    // State 1 says the sequence pointer is already a descriptor; with 0 it would be taken for a
    // name still to be looked up.
    int32_t state = 1;
    EXPECT_EQ(vh_check_field_sequence(c.dataType, nullptr, &kind, &sequence, &state, nullptr),
              c.expected);
    EXPECT_EQ(messages(), c.messages) << c.dataType;
  }
}

TEST_F(LayoutCheckTest, ANamedSequenceIsResolvedAndCheckedOnce) {
  CollatingSequenceDescriptor alternate{};
  alternate.sequenceKind = 1;
  std::int32_t level = 1;
  vhsymb_define(6, "MYSEQU", &alternate, 3, &level);
  NameReference* name = nullptr;
  vhsymref_new(&name, 6, "MYSEQU");
  int32_t kind = 0;
  // The same pointer holds a NameReference while state is 0 and the descriptor once state is 1, so
  // the two variables must be passed and read together.
  void* sequence = name;
  int32_t state = 0;
  EXPECT_EQ(vh_check_field_sequence(0, nullptr, &kind, &sequence, &state, nullptr), 1);
  EXPECT_EQ(sequence, &alternate);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(alternate.descriptorFlags, 1);  // the sequence was checked
  EXPECT_EQ(alternate.words[0], 2);

  NameReference* unknown = nullptr;
  vhsymref_new(&unknown, 5, "OTHER");
  sequence = unknown;
  // The first call left state at 1. Without the reset the unknown name would be taken for a
  // resolved descriptor.
  state = 0;
  EXPECT_EQ(vh_check_field_sequence(0, nullptr, &kind, &sequence, &state, nullptr), 0);
  EXPECT_EQ(sequence, nullptr);
  // State 2 records the failed lookup, and the pointer is cleared so that the name is not mistaken
  // for a descriptor.
  EXPECT_EQ(state, 2);
  EXPECT_EQ(messages().size(), 1u);  // the lookup reports the unknown name
}

TEST_F(LayoutCheckTest, ASequenceOfAFieldNotInAnAsciiCompatibleEncodingIsDroppedSilently) {
  CollatingSequenceDescriptor alternate{};
  alternate.sequenceKind = 1;
  struct Case {
    int32_t charset;
    bool settings;
    bool kept;
  };
  const std::vector<Case> cases = {{2, false, false},  {14, false, false}, {15, false, false},
                                   {13, false, true},  {2, true, true},   {16, false, true}};
  // Only its address is used, to make the context's conversion settings non-null. Charset 2 loses
  // its sequence without settings and keeps it with them.
  char settings = 0;
  for (const Case& c : cases) {
    Charset format{c.charset, {}};
    vhctx()->conversionSettings = c.settings ? &settings : nullptr;
    int32_t kind = 1;
    void* sequence = &alternate;
    int32_t state = 1;
    // Dropping the sequence still counts as success and gives no message, so a caller sees it only
    // in the changed kind and sequence.
    EXPECT_EQ(vh_check_field_sequence(0, &format, &kind, &sequence, &state, nullptr), 1);
    EXPECT_EQ(sequence != nullptr, c.kept) << c.charset;
    // Kind and sequence go together: one left behind would still ask for a collation.
    EXPECT_EQ(kind != 0, c.kept) << c.charset;
    EXPECT_EQ(messages(), Messages()) << c.charset;
  }
  // The context would otherwise keep the address of a local variable after the test has ended.
  vhctx()->conversionSettings = nullptr;
}

TEST_F(LayoutCheckTest, AFieldWithoutItsOwnSequenceTakesTheTasksUnlessItsEncodingConverts) {
  CollatingSequenceDescriptor taskSequence{};
  // The task's own sequence is the fallback for a field that names none.
  task_->wholeRecordCollation = &taskSequence;
  int32_t kind = 0;
  void* sequence = nullptr;
  int32_t state = 0;
  EXPECT_EQ(vh_check_field_sequence(0, nullptr, &kind, &sequence, &state, nullptr), 1);
  EXPECT_EQ(sequence, &taskSequence);
  EXPECT_EQ(state, 1);

  Charset ebcdic{2, {}};
  // The first call filled in both variables, so they are cleared to make the second field one
  // without a sequence again.
  sequence = nullptr;
  state = 0;
  EXPECT_EQ(vh_check_field_sequence(0, &ebcdic, &kind, &sequence, &state, nullptr), 1);
  // The task's sequence is not handed to a field in this charset; it stays without one, and the
  // check still returns 1.
  EXPECT_EQ(sequence, nullptr);
}

// A report whose counts are set as the item checks would leave them.
ReportDefinition reportWith(ReportSettings* settings, int32_t title, int32_t pageHeader,
                       int32_t pageFooter, int32_t columnLines) {
  // Value-initialised, so each count not set below is zero. The settings are only pointed at and
  // must outlive the returned report.
  ReportDefinition report{};
  report.reportSettings = settings;
  report.titleLineCount = title;
  report.pageHeaderLineCount = pageHeader;
  report.pageFooterLineCount = pageFooter;
  report.columnLineCount = columnLines;
  return report;
}

// The first row just fills its page, and on the same 5 lines one more line of a title, section
// header, column value or section footer is too much. NODETAIL frees the room for a title line.
// The last two rows differ only in the headings setting, and that alone turns the result.
TEST_F(LayoutCheckTest, APageFitsItsFixedLinesOrGives672) {
  struct Case {
    const char* what;
    int32_t pageLength;
    int32_t detail;
    int32_t headings;
    int32_t title;
    int32_t columnLines;
    int32_t sectionHeaders;
    int32_t sectionFooters;
    int fits;
  };
  const std::vector<Case> cases = {
      {"2-line header and footer, detail and heading on 5 lines", 5, 0, 0, 0, 0, 0, 0, 1},
      {"one more title line", 5, 0, 0, 1, 0, 0, 0, 0},
      {"NODETAIL leaves room for the title line", 5, 2, 0, 1, 0, 0, 0, 1},
      {"a section header line", 5, 0, 0, 0, 0, 1, 0, 0},
      {"two-line column values", 5, 0, 0, 0, 1, 0, 0, 0},
      {"a section footer line", 5, 0, 0, 0, 0, 0, 1, 0},
      {"section footers with NOCOLUMNHEADINGS", 6, 0, 2, 0, 1, 0, 1, 1},
      {"section footers with column lines", 6, 0, 0, 0, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    // Filled by position, so a member moved or inserted in ReportSettings would silently change
    // what the cases test.
    ReportSettings settings{c.pageLength, 1, c.headings, {-1, -1}, c.detail};
    ReportDefinition report = reportWith(&settings, c.title, 2, 2, c.columnLines);
    EXPECT_EQ(vh_report_page_fits(&report, c.sectionHeaders, c.sectionFooters), c.fits)
        << c.what;
    // The result and the message must agree: 672 comes with each refusal and with no page that
    // fits.
    EXPECT_EQ(messages(), c.fits ? Messages() : Messages({672})) << c.what;
  }
}

TEST_F(LayoutCheckTest, ATrailerEndingInABlankLineLosesOneLine) {
  // Deques, because adding at the end leaves the addresses of earlier elements valid. The items
  // point at their line records and at each other, and a growing vector could move them.
  std::deque<LineItem> lines;
  std::deque<LayoutItem> items;
  auto lineItem = [&](int32_t count, int32_t action) {
    lines.push_back(LineItem{1, {}, count, action});
    items.push_back(LayoutItem{});
    // A line item carries the address of its LineItem in the first word; the trim reads the line
    // count and the action through it.
    items.back().itemWords[0] = reinterpret_cast<uintptr_t>(&lines.back());
    return &items.back();
  };
  auto fieldItem = [&] {
    items.push_back(LayoutItem{});
    // Points at the item itself merely to be non-null. There is no ValueSpec behind it, so the
    // trim must not read through it for a field item.
    items.back().itemValue = reinterpret_cast<ValueSpec*>(&items.back());
    return &items.back();
  };
  LayoutItem* field = fieldItem();
  LayoutItem* blank = lineItem(1, 2);
  field->next = blank;
  EXPECT_EQ(vh_trim_trailing_blank_line(field), field);
  EXPECT_EQ(field->next, nullptr);  // the one-line item is removed

  LayoutItem* two = lineItem(2, 2);
  field->next = two;
  vh_trim_trailing_blank_line(field);
  // An item of two lines stays linked and only its count goes down, from 2 to 1; an item of one
  // line is unlinked instead.
  EXPECT_EQ(field->next, two);
  EXPECT_EQ(lines.back().lineCount, 1);

  // When the only item is removed the list becomes empty, so a caller has to take the returned
  // head and not keep its old pointer.
  EXPECT_EQ(vh_trim_trailing_blank_line(lineItem(1, 2)), nullptr);  // the only item
  // Action 1 starts a new page and action 2 ends lines, so only the latter may be trimmed.
  LayoutItem* page = lineItem(1, 1);  // a new page is not a blank line
  EXPECT_EQ(vh_trim_trailing_blank_line(page), page);
  EXPECT_EQ(lines.back().lineCount, 1);
  EXPECT_EQ(vh_trim_trailing_blank_line(nullptr), nullptr);
}

// The defaults, 60 lines a page and numbering from 1, are stored in the report itself, so code
// that runs after this check finds settings there.
TEST_F(LayoutCheckTest, ThePageCheckMakesDefaultSettingsForAReportWithoutThem) {
  ReportDefinition report{};
  EXPECT_EQ(vh_check_report_page(&report, nullptr, nullptr, 0), 1);
  EXPECT_EQ(messages(), Messages());
  const auto* settings = report.reportSettings;
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->pageLength, 60);
  EXPECT_EQ(settings->pageStart, 1);
}

// Mode 0 fills with spaces and mode 1 with zero bytes, over the field's whole length and for all
// three descriptor kinds in the table.
TEST_F(LayoutCheckTest, TheFillValueOfACharacterFieldIsSpacesOrZeroBytes) {
  struct Case {
    int32_t kind;
    int32_t dataType;
    int32_t mode;
    char byte;
  };
  const std::vector<Case> cases = {{kDescRecordField, 0, 0, ' '}, {kDescRecordField, 0, 1, '\0'},
                                   {kDescRecordField, 12, 0, ' '}, {kDescDelimited, 0, 1, '\0'},
                                   {kDescEnclosed, 0, 0, ' '}};
  for (const Case& c : cases) {
    ProcessingDescriptor* value = vh_new_processing_descriptor(c.kind);
    value->dataType = c.dataType;
    value->length = 10;
    FieldProcessingInfo info{};
    info.length = 10;
    info.valueDescriptor = value;
    CountedText* fill = vhcrfill(&info, nullptr, c.mode);
    ASSERT_EQ(fill->length, 10);
    // Both strings are made with an explicit length, because a fill of zero bytes would read as
    // empty when taken as a C string.
    EXPECT_EQ(std::string(fill->data, 10), std::string(10, c.byte)) << c.kind << " " << c.mode;
  }
  ProcessingDescriptor* packed = vh_new_processing_descriptor(kDescRecordField);
  packed->dataType = 6;
  packed->length = 5;
  FieldProcessingInfo info{};
  info.valueDescriptor = packed;
  // A packed field has no such fill: the call raises message 1402 and gives no text back.
  EXPECT_EQ(raisedBy([&] { vhcrfill(&info, nullptr, 0); }), 1402);
}

using LayoutCheckDeathTest = LayoutCheckTest;

// A descriptor kind that holds no field of a record ends the process and raises no message.
// EXPECT_DEATH runs the call in a child process and looks for the function's name in its error
// output.
TEST_F(LayoutCheckDeathTest, AFillValueOfAnotherDescriptorKindIsAnInternalError) {
  ProcessingDescriptor* value = vh_new_processing_descriptor(kDescConstant);
  FieldProcessingInfo info{};
  info.valueDescriptor = value;
  EXPECT_DEATH(vhcrfill(&info, nullptr, 0), "vhcrfill");
}

}  // namespace
