// Report characteristics: how an item list becomes a format's units (runs of printed items one
// line each, line feeds after a line one fewer, page throws, skipped lines, a section's break
// option at the end), the widest line a report reports to its target, and the set-up's data they
// are made from.
#include "engine/reports/ReportCharacteristics.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/reports/ReportTemplates.h"
#include "engine/reports/TFormat.h"
#include "engine/records/vhrfm1in.h"
#include "engine/reports/vhopfobj.h"
#include "engine/reports/vhreport.h"
#include "engine/reports/vhrptset.h"

namespace TALVANE_UNITY_ID {

// Item lists written as text: "P" a printed item (a positional field of `width` bytes), "Nn" n
// line feeds, "Tn" n page throws, "Sn" n skipped lines.
class ItemLists {
 public:
  LayoutItem* make(const std::vector<std::string>& codes, int32_t width = 4) {
    LayoutItem* first = nullptr;
    LayoutItem** tail = &first;
    for (const std::string& code : codes) {
      LayoutItem& item = items_.emplace_back();
      if (code == "P") {
        PositionPart& part = parts_.emplace_back();
        part.subKind = 1;
        part.positional.startPosition = 1;
        part.positional.length = width;
        FieldDefinition& field = fields_.emplace_back();
        field.kind = 2;
        field.layout.positionPart = &part;
        ValueNode& node = nodes_.emplace_back();
        node.target = &field;
        ValueSpec& value = values_.emplace_back();
        value.node = &node;
        item.itemValue = &value;
      } else {
        LineItem& control = controls_.emplace_back();
        control.lineAction = code[0] == 'T' ? 1 : code[0] == 'N' ? 2 : 3;
        control.lineCount = std::stoi(code.substr(1));
        item.itemWords[0] = reinterpret_cast<uintptr_t>(&control);
      }
      *tail = &item;
      tail = &item.next;
    }
    return first;
  }

 private:
  std::deque<LayoutItem> items_;
  std::deque<PositionPart> parts_;
  std::deque<FieldDefinition> fields_;
  std::deque<ValueNode> nodes_;
  std::deque<ValueSpec> values_;
  std::deque<LineItem> controls_;
};

// The units of a format: "L" a printed line, "B" a blank line, "T" a page throw, "Sn" n skipped.
std::string unitsOf(TAllFormat* format) {
  std::string text;
  for (int32_t i = 0; format != nullptr && i < format->count(); ++i) {
    TFormatUnit* unit = format->at(i);
    if (!text.empty()) text += ' ';
    if (dynamic_cast<TBlankLineFormat*>(unit) != nullptr) {
      text += 'B';
    } else if (unit->kind() == kUnitLine) {
      text += 'L';
    } else if (unit->kind() == kUnitPageThrow) {
      text += 'T';
    } else {
      text += "S" + std::to_string(static_cast<TSkipLinesFormat*>(unit)->count());
    }
  }
  return text;
}

TEST(ReportCharacteristics, ItemListsBecomeUnits) {
  struct Case {
    std::vector<std::string> items;
    int32_t extra;
    int32_t extraCount;
    std::string units;
  };
  const Case cases[] = {
      {{"P", "P", "N2", "P"}, 0, 0, "L B L"},  // the line's end is its first line feed
      {{"N2", "P"}, 0, 0, "B B L"},
      {{"P", "N1", "P"}, 0, 0, "L L"},
      {{"T2", "P", "S3"}, 0, 0, "T T L S3"},
      {{"P", "T1", "N1"}, 0, 0, "L T B"},     // a line feed after a throw is a blank line
      {{"P"}, 1, 0, "L T"},                   // a section's ONBREAK NEWPAGE
      {{"P"}, 2, 4, "L S4"},                  // ONBREAK 4 LINES
      {{}, 0, 0, ""},
  };
  ReportLineContext context{};
  for (const Case& c : cases) {
    ItemLists lists;
    TFormatCharacteristics characteristics(ReportItemList{lists.make(c.items), &context}, c.extra,
                                           c.extraCount);
    TAllFormat* format = characteristics.format();
    EXPECT_EQ(characteristics.format(), format) << "built once";
    EXPECT_EQ(unitsOf(format), c.units) << c.items.size();
    EXPECT_EQ(characteristics.hasItems(), !c.units.empty());
    delete format;
  }
}

TEST(ReportCharacteristics, TheWidestLineIsReportedNeverBelowTheTargetsOwn) {
  ItemLists lists;
  ReportSettings settings{};
  settings.pageLength = 20;
  settings.pageStart = 1;
  ReportDefinition definition{};
  definition.reportSettings = &settings;
  definition.titleLines = lists.make({"P", "P"}, 6);       // one line of 12 bytes
  definition.pageHeaderLines = lists.make({"P", "N3"}, 5);
  definition.trailerLines = lists.make({"T1", "P"}, 9);    // the trailer on a page of its own
  struct Case {
    int32_t given;
    int32_t widest;
  };
  for (const Case c : {Case{0, 12}, Case{5, 12}, Case{50, 50}}) {
    int32_t widest = c.given;
    ReportSetUpInputs inputs{};
    inputs.widestLine = &widest;
    TManipulationTemplate* made = report_template_build(&definition, &inputs);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<TReportTemplate*>(made), nullptr);
    EXPECT_EQ(widest, c.widest) << c.given;
    delete made;
  }
}

TEST(ReportSetUpData, ATrailerThatThrowsPagesStartsOnANewPageWithTheOtherThrowsKept) {
  ItemLists lists;
  ReportSettings settings{};
  settings.pageLength = 30;
  settings.pageStart = 3;
  struct Case {
    std::vector<std::string> trailer;
    int32_t onNewPage, throwsLeft;
    bool startsAtSecond;
  };
  const Case cases[] = {
      {{"T1", "P"}, 1, 0, true},
      {{"T3", "P"}, 1, 2, true},
      {{"P", "T1"}, 0, 0, false},
      {{"N2", "P"}, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trailer.front());
    ReportDefinition definition{};
    definition.reportSettings = &settings;
    definition.trailerLines = lists.make(c.trailer);
    const ReportLineContext context{};
    ReportCharacteristicsInput input{};
    std::vector<ReportSectionInput> sections;
    vhopfobj_report_data(&definition, &context, &input, &sections);
    EXPECT_EQ(input.trailerOnNewPage, c.onNewPage);
    EXPECT_EQ(input.trailerThrowsLeft, c.throwsLeft);
    EXPECT_EQ(input.trailer.items,
              c.startsAtSecond ? definition.trailerLines->next : definition.trailerLines);
    EXPECT_EQ(input.trailer.context, &context);
    EXPECT_EQ(input.pageLength, 30);
    EXPECT_EQ(input.firstPageNumber, 3);
    EXPECT_EQ(input.sectionCount, 0);
  }
}

TEST(ReportSetUpData, SectionsOutermostFirstAndTheGroupsOfThePlan) {
  ItemLists lists;
  ReportSettings settings{};
  settings.pageLength = 30;
  SectionDefinition inner{};
  inner.breakAction = 2;
  inner.breakLines = 3;
  inner.headerLines = lists.make({"P"});
  inner.headerAtPageTop = 2;
  SectionDefinition outer{};
  outer.breakAction = 1;
  outer.footerLines = lists.make({"P", "N1"});
  outer.headerAtPageTop = 1;
  outer.nextSection = &inner;
  ReportDefinition definition{};
  definition.reportSettings = &settings;
  definition.sections = &outer;
  definition.sectionsTail = &inner;
  const ReportLineContext context{};
  ReportCharacteristicsInput input{};
  std::vector<ReportSectionInput> sections;
  vhopfobj_report_data(&definition, &context, &input, &sections);
  ASSERT_EQ(input.sectionCount, 2);
  ASSERT_EQ(input.sections, sections.data());
  EXPECT_EQ(sections[0].footer.items, outer.footerLines);
  EXPECT_EQ(sections[0].breakAction, 1);
  EXPECT_EQ(sections[0].headerRepeated, 1);
  EXPECT_EQ(sections[1].header.items, inner.headerLines);
  EXPECT_EQ(sections[1].breakAction, 2);
  EXPECT_EQ(sections[1].breakLines, 3);
  EXPECT_EQ(sections[1].headerRepeated, 0);

  // A target's own reformat list and a group without one.
  ReformatInputDescriptor own{};
  ReformatInputDescriptor* entries[3] = {&own, nullptr, &own};
  OutputReformatPlan plan{};
  plan.entryCount = 3;
  plan.entries = entries;
  const std::vector<ReportGroupData> groups = vhopfobj_groups_data(&plan);
  ASSERT_EQ(groups.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(groups[static_cast<size_t>(i)].group, i);
    EXPECT_EQ(groups[static_cast<size_t>(i)].ownFormat, i == 1 ? 0 : 1);
  }
  EXPECT_TRUE(vhopfobj_groups_data(nullptr).empty());
}

}  // namespace TALVANE_UNITY_ID
