// Report characteristics; see ReportCharacteristics.h.
#include "engine/reports/ReportCharacteristics.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/api/vhinterrat.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/records/vhrfm1in.h"
#include "engine/reports/ReportTemplates.h"
#include "engine/reports/TAggregate.h"
#include "engine/reports/TFormat.h"
#include "engine/reports/TReport.h"
#include "engine/reports/vhopfobj.h"
#include "engine/reports/vhreport.h"
#include "engine/reports/vhrptset.h"

namespace {

// Builds the template a report prints through, with report_template_build as the way in. It
// gathers the definition's options into one input, makes a tree of characteristics from it, asks
// the tree for its widest line and then for the template. Item lists are split into format items
// by the constructors, but the lines are laid out on the first call of format(), which here comes
// from widths(); later calls get the same object. reportOf then collects the formats and aggregate
// lists into the parts of a TReport, so it has to run last and once.
constexpr int32_t kLineNewPage = 1;
constexpr int32_t kLineNewLine = 2;
constexpr int32_t kLineSkip = 3;
constexpr int32_t kFooterAtBottom = 1;
constexpr int32_t kSettingOff = 2;

[[noreturn]] void internalError(const char* source, int caseNumber) {
  report_internal_error_at(nullptr, 0, source, static_cast<int32_t>(std::strlen(source)),
                           caseNumber);
}

// Widens a maximum and minimum pair so that it covers another pair. A pair of 0 and INT32_MAX is
// the neutral start: folding 60 and 60 into it gives 60 and 60.
void fold(int32_t* maximum, int32_t* minimum, int32_t otherMaximum, int32_t otherMinimum) {
  *maximum = std::max(*maximum, otherMaximum);
  *minimum = std::min(*minimum, otherMinimum);
}

}  // namespace

// Items

TFormatUnit* TLineCharacteristics::makeUnit(int32_t* maximum, int32_t* minimum,
                                            TAggregateList** aggregates) {
  int32_t width = 0;
  // The line takes the items from first_ up to, but not including, end_, and adds its aggregates
  // to the list shared by all lines of the format.
  TLineFormat* line = vhrptset_line_format(first_, end_, context_, aggregates, &width);
  // Values of varying length make a line shorter than its widest; the set-up knows only the
  // widest, which stands for both.
  *maximum = width;
  *minimum = width;
  return line;
}

TFormatUnit* TPageThrowCharacteristics::makeUnit(int32_t* maximum, int32_t* minimum,
                                                 TAggregateList**) {
  *maximum = 0;
  *minimum = 0;
  return new TPageThrowFormat();
}

TFormatUnit* TBlankLineCharacteristics::makeUnit(int32_t* maximum, int32_t* minimum,
                                                 TAggregateList**) {
  *maximum = 0;
  *minimum = 0;
  return new TBlankLineFormat();
}

TFormatUnit* TSkipLinesCharacteristics::makeUnit(int32_t* maximum, int32_t* minimum,
                                                 TAggregateList**) {
  *maximum = 0;
  *minimum = 0;
  return new TSkipLinesFormat(count_);
}

// Formats

TFormatCharacteristics::TFormatCharacteristics(ReportItemList list, int32_t extra,
                                               int32_t extraCount)
    : TCollection<TFormatCharacteristicsItem>(4, 4) {
  // Tells a line-feed control whether a printed line stands directly before it, since that line
  // uses up the first feed.
  bool lastWasLine = false;
  const LayoutItem* item = list.items;
  while (item != nullptr) {
    const LineItem* control = vhrptset_control(item);
    if (control == nullptr) {
      // A run of printed items up to the next control item is one line.
      const LayoutItem* end = item;
      while (end != nullptr && vhrptset_control(end) == nullptr) end = end->next;
      add(new TLineCharacteristics(item, end, list.context));
      lastWasLine = true;
      item = end;
      continue;
    }
    switch (control->lineAction) {
      case kLineNewPage:
        // A count of 0 adds nothing.
        for (int32_t i = 0; i < control->lineCount; ++i) add(new TPageThrowCharacteristics());
        break;
      case kLineNewLine:
        // The end of a printed line is its first line feed.
        for (int32_t i = lastWasLine ? 1 : 0; i < control->lineCount; ++i) {
          add(new TBlankLineCharacteristics());
        }
        break;
      case kLineSkip:
        add(new TSkipLinesCharacteristics(control->lineCount));
        break;
      default:
        internalError("vhfmchar", 241);
    }
    // Cleared after each control, even one that added no item, so that two line-feed controls in a
    // row lose only one feed between them.
    lastWasLine = false;
    item = item->next;
  }
  // The extra item comes after all listed ones. It also makes an otherwise empty list non-empty,
  // so a section without footer lines still gets a format that holds its break action.
  if (extra == kLineNewPage) add(new TPageThrowCharacteristics());
  if (extra == kLineNewLine) add(new TSkipLinesCharacteristics(extraCount));
}

TFormatCharacteristics::TFormatCharacteristics(TAllFormat* built, int32_t widest)
    : TCollection<TFormatCharacteristicsItem>(4, 4), format_(built), built_(1) {
  // With built_ already 1, format() returns the given format and does not look at the item list,
  // which is empty here. A null format keeps the neutral widths of 0 and INT32_MAX.
  if (built != nullptr) {
    maximum_ = widest;
    minimum_ = 0;
  }
}

// The format and aggregates went to their new owners; only the items are deleted here.
TFormatCharacteristics::~TFormatCharacteristics() = default;

// Builds the format from the items once and returns the same pointer from then on. The destructor
// does not delete it, so whoever takes the pointer must see to its deletion.
TAllFormat* TFormatCharacteristics::format() {
  if (built_ != 0) return format_;
  // Set before the empty check, so that a list without items is also settled by the first call.
  built_ = 1;
  if (count() == 0) return nullptr;
  format_ = new TAllFormat();
  for (int32_t i = 0; i < count(); ++i) {
    int32_t widest = 0;
    int32_t narrowest = 0;
    TFormatUnit* unit = at(i)->makeUnit(&widest, &narrowest, &aggregates_);
    format_->add(unit);
    // Page throws, blank lines and skipped lines report a width of 0; folding them in would pull
    // the minimum down to 0 for a format whose lines are all wider.
    if (unit->kind() == kUnitLine) fold(&maximum_, &minimum_, widest, narrowest);
  }
  return format_;
}

TAggregateList* TFormatCharacteristics::aggregates() {
  // Called for its effect: the aggregate list is filled while the lines are made and would still
  // be null before that.
  format();
  return aggregates_;
}

void TFormatCharacteristics::widths(int32_t* maximum, int32_t* minimum) {
  // The widths are known only after the lines have been laid out.
  format();
  *maximum = maximum_;
  *minimum = minimum_;
}

// Columns

TColumnsCharacteristics::TColumnsCharacteristics(const ReportCharacteristicsInput& input,
                                                 ProcessingContext* side) {
  TAllFormat* detail = nullptr;
  TAllFormat* headings = nullptr;
  int32_t detailWidest = 0;
  int32_t headingsWidest = 0;
  if (input.columns != nullptr) {
    // Each column is as wide as the widest of its value and its headings: the detail line and
    // the heading lines are laid out together.
    vhrptset_columns(input.columns, side, &detail, &headings, &detailWidest);
    // Both formats share one layout, so the headings are given the width of the detail line.
    // Without columns both formats stay null and both widths 0.
    headingsWidest = detailWidest;
  }
  // The input says what is switched off and the characteristics what is on, so the value is turned
  // round. The format is kept even when the detail is off, and its width still counts in the
  // report's widest line.
  columnFormat = new TColumnFormatCharacteristics(detail, detailWidest, input.noDetail != 0 ? 0 : 1);
  columnHeadings = new TColumnHeadingsFormatCharacteristics(headings, headingsWidest,
                                                            input.noColumnHeadings != 0 ? 0 : 1);
}

TColumnsCharacteristics::~TColumnsCharacteristics() {
  delete columnFormat;
  delete columnHeadings;
}

TFieldCharacteristics::TFieldCharacteristics(FieldDefinition* field, ProcessingContext* side)
    : step_(field != nullptr ? vhrptset_break_step(field, side) : ReportLineStep{}) {}

// Entities

void TEntityCharacteristics::widths(int32_t* maximum, int32_t* minimum) {
  int32_t widest = 0;
  int32_t narrowest = 0;
  // widths() overwrites both locals, so the footer's values cannot leak into the header's fold
  // below. It also builds the format that the next line tests.
  footer.widths(&widest, &narrowest);
  if (footer.format() != nullptr) fold(maximum, minimum, widest, narrowest);
  header.widths(&widest, &narrowest);
  if (header.format() != nullptr) fold(maximum, minimum, widest, narrowest);
}

TAggregateList* TEntityCharacteristics::aggregates() {
  // Each call builds its part's format first, if that has not happened yet, so both lists are
  // complete before they are joined.
  TAggregateList* closing = footer.aggregates();
  TAggregateList* opening = header.aggregates();
  // With one list or none there is nothing to join: the one that exists is returned as it is, or
  // null.
  if (opening == nullptr || closing == nullptr) return closing != nullptr ? closing : opening;
  closing->takeAll(opening);
  // The header's characteristics still hold a pointer to the list deleted here, which is why an
  // entity must not be asked a second time.
  delete opening;
  return closing;
}

int32_t TSectionsCharacteristics::firstRepeatedSection() {
  if (firstRepeated_ == -2) {
    firstRepeated_ = -1;
    for (int32_t i = 0; i < count(); ++i) {
      if (at(i)->headerRepeated != 0) {
        firstRepeated_ = i;
        break;
      }
    }
  }
  return firstRepeated_;
}

TReportCharacteristics::TReportCharacteristics(const ReportCharacteristicsInput& input,
                                               ProcessingContext* side)
    : TEntityCharacteristics(input.trailer, input.title),
      columns(new TColumnsCharacteristics(input, side)),
      page(new TPageCharacteristics(input)),
      sections(new TSectionsCharacteristics()),
      trailerOnNewPage(input.trailerOnNewPage),
      trailerThrowsLeft(input.trailerThrowsLeft) {
  // The sections keep the order of the input. Each one turns its break action into the last item
  // of its footer.
  for (int32_t i = 0; i < input.sectionCount; ++i) {
    sections->add(new TSectionCharacteristics(input.sections[i], side));
  }
}

TReportCharacteristics::~TReportCharacteristics() {
  delete columns;
  delete page;
  delete sections;
}

// Folds the widths of all parts into the caller's pair and so builds every format of the report on
// the way. The detail line and the headings count even when they are switched off.
void TReportCharacteristics::widths(int32_t* maximum, int32_t* minimum) {
  int32_t widest = 0;
  int32_t narrowest = 0;
  columns->columnFormat->widths(&widest, &narrowest);
  if (columns->columnFormat->format() != nullptr) fold(maximum, minimum, widest, narrowest);
  columns->columnHeadings->widths(&widest, &narrowest);
  if (columns->columnHeadings->format() != nullptr) fold(maximum, minimum, widest, narrowest);
  for (int32_t i = 0; i < sections->count(); ++i) sections->at(i)->widths(maximum, minimum);
  page->widths(maximum, minimum);
  // The class name is needed: this function hides the one of the base class, and a plain call
  // would run this function again. The base adds the title and the trailer.
  TEntityCharacteristics::widths(maximum, minimum);
}

// Groups

TGroupsCharacteristics::TGroupsCharacteristics(const ReportSetUpInputs& inputs)
    : TCollection<TGroupCharacteristics>(4, 4), inputs_(&inputs) {
  // Only a pointer to the inputs is kept, for groupFormat to read the plan from later, so the
  // inputs must outlive this collection.
  for (const ReportGroupData& group : vhopfobj_groups_data(inputs.plan)) {
    add(new TGroupCharacteristics(group.group, group.ownFormat));
  }
}

bool TGroupsCharacteristics::anyHasFormat() const {
  for (int32_t i = 0; i < count(); ++i) {
    if (at(i)->ownFormat != 0) return true;
  }
  return false;
}

bool TGroupsCharacteristics::anyLacksFormat() const {
  for (int32_t i = 0; i < count(); ++i) {
    if (at(i)->ownFormat == 0) return true;
  }
  return false;
}

TAllFormat* TGroupsCharacteristics::groupFormat(TFormatCharacteristics* defaultCharacteristics) {
  // The default format is shared, not copied: the caller gets the pointer the default
  // characteristics also hold.
  if (defaultCharacteristics != nullptr && defaultCharacteristics->format() != nullptr) {
    return defaultCharacteristics->format();
  }
  // Made afresh on each call and remembered nowhere, so the caller has to take it over.
  auto* format = new TAllFormat();
  format->add(new TRecordLineFormat(inputs_->plan, inputs_->evaluationList,
                                    inputs_->evaluationMode, inputs_->planLongest));
  return format;
}

// Manipulation

TManipulationCharacteristics::~TManipulationCharacteristics() {
  // Deleting the default characteristics leaves their format alone, because that belongs to the
  // report by then.
  delete groups;
  delete defaultFormat;
}

TOutputManipulationCharacteristics::~TOutputManipulationCharacteristics() { delete report; }

namespace {

// The report's parts from its characteristics; the detail is the given format.
TReport* reportOf(TReportCharacteristics* characteristics, TAllFormat* detail) {
  TReportParts parts{};
  parts.title = characteristics->header.format();
  parts.trailer = characteristics->footer.format();
  // Joins the header's and footer's lists and deletes one of them, so it may be called once for
  // each entity; the same holds for the page and the sections below.
  parts.trailerAggregates = characteristics->aggregates();
  parts.trailerOnNewPage = characteristics->trailerOnNewPage;
  if (characteristics->trailerThrowsLeft > 0) {
    // The throws the first item held besides the one taken stay at the trailer's start.
    auto* format = new TAllFormat();
    // With 2 throws left and a trailer of 3 units the new format has 5 units, the throws first.
    // Without a trailer it holds the throws alone.
    for (int32_t i = 0; i < characteristics->trailerThrowsLeft; ++i) {
      format->add(new TPageThrowFormat());
    }
    if (parts.trailer != nullptr) {
      while (parts.trailer->count() > 0) format->add(parts.trailer->detach(0));
      // The units were moved out from the front, which keeps their order, and only the empty shell
      // is deleted. The footer's characteristics still point to it, so footer.format() must not be
      // used after this.
      delete parts.trailer;
    }
    parts.trailer = format;
  }
  TPageCharacteristics* page = characteristics->page;
  parts.pageHeader = page->header.format();
  parts.pageFooter = page->footer.format();
  parts.pageAggregates = page->aggregates();
  parts.page.footerAtBottom = page->footerAtBottom;
  parts.page.pageLength = page->pageLength;
  parts.page.columnHeadingsOn = characteristics->columns->columnHeadings->enabled;
  parts.pageStart = page->firstPageNumber;
  parts.detail = detail;
  parts.detailPrinted = characteristics->columns->columnFormat->enabled;
  parts.columnHeadings = characteristics->columns->columnHeadings->format();
  std::vector<TReportParts::Section> sections;
  for (int32_t i = 0; i < characteristics->sections->count(); ++i) {
    TSectionCharacteristics* s = characteristics->sections->at(i);
    TReportParts::Section section{};
    // A reference into the section's characteristics, so the pointer set in value below is good
    // only as long as they live.
    const ReportLineStep& step = s->breakField.breakStep();
    section.offset = step.offset;
    section.length = step.length;
    // Kind 0 means the field is compared in place by offset and length, and a null value says so;
    // any other kind needs its step to be evaluated.
    section.value = step.kind != 0 ? &step : nullptr;
    section.header = s->header.format();
    section.footer = s->footer.format();
    section.aggregates = s->aggregates();
    section.repeated = s->headerRepeated;
    sections.push_back(section);
  }
  parts.sectionCount = static_cast<int32_t>(sections.size());
  // Taken after the last push_back, since a growing vector may move its elements. The vector ends
  // with this function, so the array is there only for the TReport constructor to read.
  parts.sections = sections.data();
  return new TReport(parts);
}

}  // namespace

TManipulationTemplate* TOutputManipulationCharacteristics::makeTemplate() {
  // A report is required; the case number differs with and without groups, which tells the two
  // set-ups apart in the message.
  if (report == nullptr) internalError("vhomnchr", groups != nullptr ? 188 : 195);
  if (other != nullptr) internalError("vhomnchr", groups != nullptr ? 210 : 231);
  // The columns make the detail line when there are some, for every group.
  TAllFormat* detail = report->columns->columnFormat->format();
  if (groups != nullptr) {
    // The groups' own record lines are used only when there are no columns.
    if (detail == nullptr) detail = groups->groupFormat(defaultFormat);
    return new TGroupsReportTemplate(reportOf(report, detail), groups->conditions());
  }
  // Without columns and without a default format the detail stays null, and the report is made
  // with no detail format.
  if (detail == nullptr && defaultFormat != nullptr) detail = defaultFormat->format();
  return new TReportTemplate(reportOf(report, detail));
}

void TOutputManipulationCharacteristics::widths(int32_t* maximum, int32_t* minimum) {
  // The groups print through the default format: its widths count for them.
  int32_t widest = *maximum;
  // Only the maximum reaches the caller. It starts from the caller's value and can only grow: 80
  // passed in with a longest line of 132 gives 132, with a longest line of 60 it stays 80.
  int32_t narrowest = INT32_MAX;
  if (defaultFormat != nullptr) {
    int32_t w = 0;
    int32_t n = 0;
    defaultFormat->widths(&w, &n);
    if (defaultFormat->format() != nullptr) fold(&widest, &narrowest, w, n);
  }
  // Also builds the formats of the title, trailer, page, columns and sections, which makeTemplate
  // picks up afterwards.
  if (report != nullptr) report->widths(&widest, &narrowest);
  *maximum = widest;
  *minimum = 0;
}

// The inputs

void report_input_fill_page(const ReportDefinition* definition, const ReportLineContext* context,
                            ReportCharacteristicsInput* input) {
  // Each list carries the context by pointer, and the context is read only when the lines are laid
  // out, so it must live until then.
  input->pageHeader = ReportItemList{definition->pageHeaderLines, context};
  input->pageFooter = ReportItemList{definition->pageFooterLines, context};
  input->footerAtBottom = definition->pageFooterNoSkip == kFooterAtBottom ? 1 : 0;
  // The settings are read without a null check, so the definition must have them.
  input->pageLength = definition->reportSettings->pageLength;
  input->firstPageNumber = definition->reportSettings->pageStart;
}

void report_input_fill_columns(const ReportDefinition* definition,
                               ReportCharacteristicsInput* input) {
  // The whole definition is passed on, not its column list; null is the sign that there are no
  // columns.
  input->columns = definition->columns != nullptr ? definition : nullptr;
  // Only the value 2 switches the detail off; every other value, 0 included, leaves it on. The
  // headings below follow the same rule.
  input->noDetail = definition->reportSettings->detail == kSettingOff ? 1 : 0;
  input->noColumnHeadings = definition->reportSettings->columnHeadings == kSettingOff ? 1 : 0;
}

TManipulationTemplate* report_template_build(ReportDefinition* definition,
                                             const ReportSetUpInputs* inputs) {
  // Used when the caller gives no inputs. It is declared here at the top of the function because
  // the pointer to it is used down to the last line.
  const ReportSetUpInputs none{};
  if (inputs == nullptr) inputs = &none;
  // The characteristics made below refer to this context by pointer, so it is declared before them
  // and outlives them.
  ReportLineContext context{};
  vhrptset_context(&context, definition, inputs->side);

  ReportCharacteristicsInput input{};
  std::vector<ReportSectionInput> sections;
  vhopfobj_report_data(definition, &context, &input, &sections);

  auto* report = new TReportCharacteristics(input, inputs->side);
  // The target's groups have reformat lists of their own: the groups template.
  TGroupsCharacteristics* groups = nullptr;
  // A plan with one entry is printed through the plain report template; from two entries on the
  // groups template is used.
  if (inputs->plan != nullptr && inputs->plan->entryCount > 1) {
    groups = new TGroupsCharacteristics(*inputs);
  }
  // Without columns, a target with a reformat prints each record as its reformat builds it.
  TFormatCharacteristics* defaultFormat = nullptr;
  if (input.columns == nullptr && inputs->plan != nullptr) {
    auto* format = new TAllFormat();
    format->add(new TRecordLineFormat(inputs->plan, inputs->evaluationList,
                                      inputs->evaluationMode, inputs->planLongest));
    // The record line is not measured here: the plan's longest record is given as the width and so
    // counts towards the widest line.
    defaultFormat = new TFormatCharacteristics(format, inputs->planLongest);
  }
  // Takes over groups, defaultFormat and report and deletes them when this function returns, after
  // the template has been made.
  TOutputManipulationCharacteristics characteristics(groups, defaultFormat, report);
  // A width the caller already has is the lower bound of the result; without one the search starts
  // at 0.
  int32_t widest = inputs->widestLine != nullptr ? *inputs->widestLine : 0;
  int32_t narrowest = 0;
  // Must come before makeTemplate, which passes the formats on and may replace the trailer's.
  characteristics.widths(&widest, &narrowest);
  if (inputs->widestLine != nullptr) *inputs->widestLine = widest;
  return characteristics.makeTemplate();
}
