// Report characteristics: what a report target's definition asks of each part of its report
// (title and trailer, page header and footer, columns, sections, groups), described as lists of
// format items from which the formats the report prints through are built, and from which the
// report template is made (ReportTemplates.h). They also give the widest line the report can
// print, which becomes the longest record of a target without a length of its own.
//
// Characteristics live only while report_template_build runs: the formats and aggregate lists
// they build are handed to the report's objects, which own them from then on.
#pragma once

#include <cstdint>

#include "engine/reports/TLine.h"
#include "engine/reports/vhrptlin.h"

struct FieldDefinition;
struct LayoutItem;
struct OutputReformatPlan;
struct ProcessingContext;
struct ReportDefinition;
struct ReportLineContext;
struct ReportSetUpInputs;
class TAggregateList;
class TAllFormat;
class TFormatUnit;
class TManipulationTemplate;

// A list of report items with the context its printed items are built in.
struct ReportItemList {
  const LayoutItem* items;
  const ReportLineContext* context;
};

// A section of the report as the characteristics input gives it.
struct ReportSectionInput {
  ReportItemList header;
  ReportItemList footer;
  int32_t breakAction;  // what follows the footer: 0 nothing, 1 a page throw, 2 skipped lines
  int32_t breakLines;
  FieldDefinition* breakField;
  int32_t headerRepeated;  // the header is repeated on new pages
};

// The report options of a target, filled from its definition (report_input_fill_page,
// report_input_fill_columns).
struct ReportCharacteristicsInput {
  ReportItemList title;
  ReportItemList trailer;
  int32_t trailerOnNewPage;
  int32_t trailerThrowsLeft;  // page throws the trailer's first item held besides the one taken
  ReportItemList pageHeader;
  ReportItemList pageFooter;
  int32_t footerAtBottom;
  int32_t pageLength;
  int32_t firstPageNumber;
  int32_t sectionCount;
  ReportSectionInput* sections;  // outermost first
  const ReportDefinition* columns;  // the definition whose /COLUMNS make the detail, or null
  int32_t noDetail;
  int32_t noColumnHeadings;
};

// One item of a format's characteristics.
class TFormatCharacteristicsItem {
 public:
  TFormatCharacteristicsItem() = default;
  TFormatCharacteristicsItem(const TFormatCharacteristicsItem&) = delete;
  TFormatCharacteristicsItem& operator=(const TFormatCharacteristicsItem&) = delete;
  virtual ~TFormatCharacteristicsItem() = default;
  // The unit of the item; its widest and narrowest line (0 and 0 for units that print nothing).
  // A line's aggregates go into *aggregates.
  virtual TFormatUnit* makeUnit(int32_t* maximum, int32_t* minimum,
                                TAggregateList** aggregates) = 0;
};

// A run of printed items: one printed line.
class TLineCharacteristics : public TFormatCharacteristicsItem {
 public:
  TLineCharacteristics(const LayoutItem* first, const LayoutItem* end,
                       const ReportLineContext* context)
      : first_(first), end_(end), context_(context) {}
  TFormatUnit* makeUnit(int32_t* maximum, int32_t* minimum, TAggregateList** aggregates) override;

 private:
  const LayoutItem* first_;
  const LayoutItem* end_;  // not part of the run
  const ReportLineContext* context_;
};

class TPageThrowCharacteristics : public TFormatCharacteristicsItem {
 public:
  TFormatUnit* makeUnit(int32_t* maximum, int32_t* minimum, TAggregateList** aggregates) override;
};

class TBlankLineCharacteristics : public TFormatCharacteristicsItem {
 public:
  TFormatUnit* makeUnit(int32_t* maximum, int32_t* minimum, TAggregateList** aggregates) override;
};

class TSkipLinesCharacteristics : public TFormatCharacteristicsItem {
 public:
  explicit TSkipLinesCharacteristics(int32_t count) : count_(count) {}
  TFormatUnit* makeUnit(int32_t* maximum, int32_t* minimum, TAggregateList** aggregates) override;

 private:
  int32_t count_;
};

// The characteristics of one format: its items in order, and the format and aggregate list
// built from them once (the format's new owner takes both).
class TFormatCharacteristics : public TCollection<TFormatCharacteristicsItem> {
 public:
  // The items of the list: a run of printed items one line; n line feeds n blank lines, one
  // fewer right after a line (its end is its first line feed); a page throw per count; skipped
  // lines. extra (1 a page throw, 2 extraCount skipped lines) ends the list.
  explicit TFormatCharacteristics(ReportItemList list, int32_t extra = 0,
                                  int32_t extraCount = 0);
  // Characteristics of a format built elsewhere (the columns'): widest is its longest line.
  TFormatCharacteristics(TAllFormat* built, int32_t widest);
  ~TFormatCharacteristics() override;
  // The format (null without items), built on the first call.
  TAllFormat* format();
  // The aggregate list of the format's lines, or null when they have none.
  TAggregateList* aggregates();
  // The format's widest and narrowest line (built first).
  void widths(int32_t* maximum, int32_t* minimum);
  bool hasItems() const { return count() > 0 || (built_ != 0 && format_ != nullptr); }

 private:
  TAggregateList* aggregates_ = nullptr;
  TAllFormat* format_ = nullptr;
  int32_t built_ = 0;
  int32_t maximum_ = 0;
  int32_t minimum_ = INT32_MAX;
};

class TColumnFormatCharacteristics : public TFormatCharacteristics {
 public:
  TColumnFormatCharacteristics(TAllFormat* built, int32_t widest, int32_t enabled)
      : TFormatCharacteristics(built, widest), enabled(enabled) {}
  int32_t enabled;  // the detail lines are printed
};

class TColumnHeadingsFormatCharacteristics : public TFormatCharacteristics {
 public:
  TColumnHeadingsFormatCharacteristics(TAllFormat* built, int32_t widest, int32_t enabled)
      : TFormatCharacteristics(built, widest), enabled(enabled) {}
  int32_t enabled;  // the headings are repeated on pages after the first
};

// The detail line and the column headings of /COLUMNS.
class TColumnsCharacteristics {
 public:
  TColumnsCharacteristics(const ReportCharacteristicsInput& input, ProcessingContext* side);
  TColumnsCharacteristics(const TColumnsCharacteristics&) = delete;
  TColumnsCharacteristics& operator=(const TColumnsCharacteristics&) = delete;
  ~TColumnsCharacteristics();
  TColumnFormatCharacteristics* columnFormat;
  TColumnHeadingsFormatCharacteristics* columnHeadings;
};

// A section's break field: where it lies, or how its value is evaluated per line.
class TFieldCharacteristics {
 public:
  TFieldCharacteristics(FieldDefinition* field, ProcessingContext* side);
  // The step the break compares (kind 0: the field's bytes in place).
  const ReportLineStep& breakStep() const { return step_; }

 private:
  ReportLineStep step_;
};

// What opens and closes with lines: a header and a footer (both always there, maybe empty).
class TEntityCharacteristics {
 public:
  TEntityCharacteristics(ReportItemList footer, ReportItemList header, int32_t footerExtra = 0,
                         int32_t footerExtraCount = 0)
      : footer(footer, footerExtra, footerExtraCount), header(header) {}
  TEntityCharacteristics(const TEntityCharacteristics&) = delete;
  TEntityCharacteristics& operator=(const TEntityCharacteristics&) = delete;
  virtual ~TEntityCharacteristics() = default;
  // Folds the widths of whichever of the two has items into the pair.
  void widths(int32_t* maximum, int32_t* minimum);
  // The entity's one aggregate list: the footer's, with the header's taken over (asked once,
  // after both formats are built; the entity's new owner takes it).
  TAggregateList* aggregates();
  TFormatCharacteristics footer;
  TFormatCharacteristics header;
};

class TPageCharacteristics : public TEntityCharacteristics {
 public:
  explicit TPageCharacteristics(const ReportCharacteristicsInput& input)
      : TEntityCharacteristics(input.pageFooter, input.pageHeader),
        footerAtBottom(input.footerAtBottom), pageLength(input.pageLength),
        firstPageNumber(input.firstPageNumber) {}
  int32_t footerAtBottom;
  int32_t pageLength;
  int32_t firstPageNumber;
};

class TSectionCharacteristics : public TEntityCharacteristics {
 public:
  TSectionCharacteristics(const ReportSectionInput& input, ProcessingContext* side)
      : TEntityCharacteristics(input.footer, input.header, input.breakAction, input.breakLines),
        breakField(input.breakField, side), headerRepeated(input.headerRepeated) {}
  TFieldCharacteristics breakField;
  int32_t headerRepeated;
};

class TSectionsCharacteristics : public TCollection<TSectionCharacteristics> {
 public:
  TSectionsCharacteristics() : TCollection<TSectionCharacteristics>(4, 4) {}
  // The index of the first section whose header is repeated on new pages, or -1.
  int32_t firstRepeatedSection();

 private:
  int32_t firstRepeated_ = -2;  // not asked yet
};

// The report: title (header) and trailer (footer), columns, page and sections.
class TReportCharacteristics : public TEntityCharacteristics {
 public:
  TReportCharacteristics(const ReportCharacteristicsInput& input, ProcessingContext* side);
  ~TReportCharacteristics() override;
  void widths(int32_t* maximum, int32_t* minimum);
  TColumnsCharacteristics* columns;
  TPageCharacteristics* page;
  TSectionsCharacteristics* sections;
  int32_t trailerOnNewPage;
  int32_t trailerThrowsLeft;
};

// The groups of a target's records: each group's detail line is the record as the group's
// reformat builds it (the target's when the group has none).
class TGroupCharacteristics {
 public:
  TGroupCharacteristics(int32_t group, int32_t ownFormat) : group(group), ownFormat(ownFormat) {}
  int32_t group;
  int32_t ownFormat;  // the group has a reformat list of its own
};

class TGroupsCharacteristics : public TCollection<TGroupCharacteristics> {
 public:
  TGroupsCharacteristics(const ReportSetUpInputs& inputs);
  bool anyHasFormat() const;
  bool anyLacksFormat() const;
  // The detail format of the groups: the default format, whose record lines are each built by
  // the line's group's reformat (the target's for a group without one); one of those lines when
  // there is no default.
  TAllFormat* groupFormat(TFormatCharacteristics* defaultCharacteristics);
  // The group condition tree: none, the run's output selection gives each record its group.
  void* conditions() const { return nullptr; }

 private:
  const ReportSetUpInputs* inputs_;
};

class TManipulationCharacteristics {
 public:
  TManipulationCharacteristics(TGroupsCharacteristics* groups,
                               TFormatCharacteristics* defaultFormat)
      : groups(groups), defaultFormat(defaultFormat) {}
  TManipulationCharacteristics(const TManipulationCharacteristics&) = delete;
  TManipulationCharacteristics& operator=(const TManipulationCharacteristics&) = delete;
  virtual ~TManipulationCharacteristics();
  virtual TManipulationTemplate* makeTemplate() = 0;
  TGroupsCharacteristics* groups;          // owned, may be null
  TFormatCharacteristics* defaultFormat;   // owned, may be null
};

class TOutputManipulationCharacteristics : public TManipulationCharacteristics {
 public:
  TOutputManipulationCharacteristics(TGroupsCharacteristics* groups,
                                     TFormatCharacteristics* defaultFormat,
                                     TReportCharacteristics* report)
      : TManipulationCharacteristics(groups, defaultFormat), report(report) {}
  ~TOutputManipulationCharacteristics() override;
  TManipulationTemplate* makeTemplate() override;
  // The widest line of everything the report prints, folded into *maximum; *minimum becomes 0.
  void widths(int32_t* maximum, int32_t* minimum);
  TReportCharacteristics* report;  // owned
  void* other = nullptr;           // always null in this build
};

// Fills the page part of the input from the definition: the page header and footer lists, the
// footer at the bottom when the footer's setting is 1, the page length and the first page number.
void report_input_fill_page(const ReportDefinition* definition, const ReportLineContext* context,
                            ReportCharacteristicsInput* input);

// Fills the columns part: the definition's /COLUMNS when it has some, no detail when its detail
// setting is 2, no column headings when its column-headings setting is 2.
void report_input_fill_columns(const ReportDefinition* definition,
                               ReportCharacteristicsInput* input);
