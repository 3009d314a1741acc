// The report set-up; see vhrptset.h.
#include "engine/reports/vhrptset.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/api/vhmem.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhflini.h"
#include "engine/records/vheditmask.h"
#include "engine/reports/TAggregate.h"
#include "engine/reports/TField.h"
#include "engine/reports/TReport.h"
#include "engine/reports/vhdatatypemanager.h"
#include "engine/reports/vhreport.h"

namespace {

constexpr int32_t kLineNewPage = 1;
constexpr int32_t kLineNewLine = 2;
constexpr int32_t kDerivationTruncate = 1;
constexpr int32_t kDerivationPageNumber = 3;
constexpr int32_t kDerivationToday = 4;
constexpr int32_t kResultEditMask = 3;
constexpr int32_t kAutomaticGap = 1;
constexpr int32_t kDefaultGapAfter = 1;
constexpr int32_t kNotGiven = -1;

// The blank a spacing step repeats.
const char kBlank[] = " ";

// What the set-up keeps while it builds one report.
struct SetUp {
  ProcessingContext* side;         // the run's record side: value fields are evaluated on it
  NumericEditMask* pageNumberMask;
  char today[11];  // MM/DD/YYYY
  int32_t widest;  // the longest line any format makes so far
};

const LineItem* lineItemOf(const LayoutItem* item) {
  if (item->itemValue != nullptr) return nullptr;
  return reinterpret_cast<const LineItem*>(item->itemWords[0]);
}

NumericEditMask* editMaskOf(const MaskHolder* mask) {
  if (mask == nullptr || mask->elements == nullptr) return nullptr;
  return vheditmask_new(mask, ".", 1, nullptr, 0);
}

bool rightAligned(int32_t dataType) {
  return dataType != kTypeCharacter && vhdtclas(dataType) == kTypeClassNumeric;
}

// A field read where the record holds it (a positional field), not evaluated.
bool positional(const FieldDefinition* field) {
  return field->kind == 2 && field->layout.positionPart != nullptr &&
         field->layout.positionPart->subKind == 1;
}

// The step of a field evaluated per record (a delimited field or a value field of the task): a
// value of fixed length printed whole; one whose length varies printed as it stands.
ReportLineStep valueStep(FieldDefinition* field, ProcessingContext* side) {
  int32_t previous = 0;
  FieldProcessingInfo* info = vh_field_descriptor_get_or_add(side, field, &previous);
  ReportLineStep step{};
  step.kind = kStepValue;
  step.value = info->valueDescriptor;
  step.longest = static_cast<int32_t>(std::min<uint32_t>(info->length, 65535));
  step.length = info->fixedLength != 0 && info->varyingLength == 0 ? step.longest : -1;
  const int32_t dataType = field->kind == 2 ? field->layout.positionPart->delimited.dataType
                                            : static_cast<int32_t>(info->dataType);
  step.rightAlign = rightAligned(dataType) ? 1 : 0;
  return step;
}

ReportLineStep fieldStep(const FieldDefinition* field, int32_t kind) {
  ReportLineStep step{};
  step.kind = kind;
  const PositionPart* part = field->layout.positionPart;
  step.offset = part->positional.startPosition - 1;
  step.length = part->positional.length;
  return step;
}

ReportLineStep textStep(const char* text, int32_t length, int32_t repeat) {
  ReportLineStep step{};
  step.kind = kStepText;
  step.text = text;
  step.textLength = length;
  step.repeat = repeat;
  return step;
}

// The step of an aggregate: a fresh node and its accumulator in the entity's list.
ReportLineStep aggregateStep(const FieldDefinition* aggregate, TAggregateList** list) {
  auto* node = static_cast<ReportAggregateNode*>(std::calloc(1, sizeof(ReportAggregateNode)));
  const auto& a = aggregate->aggregate;
  node->kind = a.aggregateFunction;
  const bool count = node->kind == kAggregateCount || node->kind == kAggregateRunningCount;
  node->dataType = count ? kTypeUnsignedInteger : kTypeSignedInteger;
  node->length = static_cast<int32_t>(sizeof node->buffer);
  TValue* source = nullptr;
  if (!count && a.operand != nullptr) {
    const auto* field = static_cast<const FieldDefinition*>(a.operand);
    const PositionPart* part = field->layout.positionPart;
    node->sourceOffset = part->positional.startPosition - 1;
    node->sourceLength = part->positional.length;
    node->sourceType = part->positional.dataType;
    source = new TTempField(vhdtmgr_get_type(node->dataType), node->length, node->sourceOffset,
                            node->sourceLength, node->sourceType);
  }
  if (*list == nullptr) *list = new TAggregateList();
  (*list)->add(vh_new_aggregate(node->kind, node->dataType, node->buffer, node->length, source,
                                &node->overflow));
  ReportLineStep step{};
  step.kind = kStepAggregate;
  step.aggregate = node;
  step.rightAlign = 1;
  if (a.resultFormatKind == kResultEditMask) {
    step.mask = editMaskOf(static_cast<const MaskHolder*>(a.formatSettings));
  } else {
    // Without a mask the number is shown as digits, as wide as its result.
    step.width = a.resultLength > 0 ? a.resultLength : 0;
  }
  if (step.mask == nullptr && step.width == 0) step.width = vhrptlin_number_width(nullptr);
  return step;
}

// The step of one printed item (checked: every field resolved).
ReportLineStep itemStep(const LayoutItem* item, const SetUp& setUp, TAggregateList** list) {
  const auto* node = static_cast<const ValueNode*>(item->itemValue->node);
  auto* field = static_cast<FieldDefinition*>(node->target);
  if (field == nullptr) return textStep(kBlank, 0, 0);
  if (field->kind == 2 && !positional(field)) return valueStep(field, setUp.side);
  if (field->kind == 3 && field->name.length > 0) return valueStep(field, setUp.side);
  switch (field->kind) {
    case 0:
      return aggregateStep(field, list);
    case 2:
      return fieldStep(field, kStepField);
    case 3: {
      const ValueSpec* value = field->value.value;
      switch (field->value.derivationKind) {
        case kDerivationTruncate: {
          const auto* inner = static_cast<const ValueNode*>(value->node);
          return fieldStep(static_cast<const FieldDefinition*>(inner->target), kStepTruncated);
        }
        case kDerivationPageNumber: {
          ReportLineStep step{};
          step.kind = kStepPageNumber;
          step.mask = setUp.pageNumberMask;
          step.rightAlign = 1;
          return step;
        }
        case kDerivationToday: {
          ReportLineStep step = textStep(setUp.today, 10, 1);
          step.kind = kStepToday;
          return step;
        }
        default: {
          const auto* constant = static_cast<const ConditionOperand*>(value->node);
          return textStep(reinterpret_cast<const char*>(constant->valueWords[0]),
                          static_cast<int32_t>(constant->valueWords[1]),
                          constant->repeatCount > 0 ? constant->repeatCount : 0);
        }
      }
    }
    default:
      return textStep(kBlank, 0, 0);
  }
}

// The most bytes a step's item takes: its value at its longest, or its width.
int32_t longestItem(const ReportLineStep& step) {
  int64_t value = 0;
  switch (step.kind) {
    case kStepField:
    case kStepTruncated:
      value = step.length;
      break;
    case kStepValue:
      value = step.length >= 0 ? step.length : step.longest;
      break;
    case kStepText:
    case kStepToday:
      value = int64_t{step.textLength} * step.repeat;
      break;
    default:
      value = vhrptlin_number_width(step.mask);
      break;
  }
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, step.width), INT32_MAX));
}

TLineFormat* lineOf(std::vector<ReportLineStep>& steps, int32_t* widest) {
  int64_t width = 0;
  for (const ReportLineStep& step : steps) width += longestItem(step);
  if (width > *widest) *widest = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
  auto* copy = static_cast<ReportLineStep*>(std::malloc(sizeof(ReportLineStep) * steps.size()));
  std::memcpy(copy, steps.data(), sizeof(ReportLineStep) * steps.size());
  auto* format = new TLineFormat(copy, static_cast<int32_t>(steps.size()));
  steps.clear();
  return format;
}

// The format of a line list: null without items. extra (0 none, 1 a page throw, 2 skipped lines)
// ends it, for a section's ONBREAK.
TAllFormat* formatOf(const LayoutItem* items, SetUp& setUp, TAggregateList** list,
                     int32_t extra = 0, int32_t extraCount = 0) {
  if (items == nullptr && extra == 0) return nullptr;
  auto* format = new TAllFormat();
  std::vector<ReportLineStep> steps;
  bool lastWasLine = false;
  for (const LayoutItem* item = items; item != nullptr; item = item->next) {
    const LineItem* control = lineItemOf(item);
    if (control == nullptr) {
      if (item->itemValue != nullptr) steps.push_back(itemStep(item, setUp, list));
      continue;
    }
    if (!steps.empty()) {
      format->add(lineOf(steps, &setUp.widest));
      lastWasLine = true;
    }
    if (control->lineAction == kLineNewPage) {
      for (int32_t i = 0; i < control->lineCount; ++i) format->add(new TPageThrowFormat());
    } else if (control->lineAction == kLineNewLine) {
      // The end of a printed line is its first line feed.
      for (int32_t i = lastWasLine ? 1 : 0; i < control->lineCount; ++i) {
        format->add(new TBlankLineFormat());
      }
    } else {
      format->add(new TSkipLinesFormat(control->lineCount));
    }
    lastWasLine = false;
  }
  if (!steps.empty()) format->add(lineOf(steps, &setUp.widest));
  if (extra == 1) format->add(new TPageThrowFormat());
  if (extra == 2) format->add(new TSkipLinesFormat(extraCount));
  return format;
}

// The columns' detail line and heading lines.
struct ColumnLayout {
  TAllFormat* detail = nullptr;
  TAllFormat* headings = nullptr;
};

ColumnLayout columnsOf(const ReportDefinition* report, ProcessingContext* side, int32_t* widest) {
  struct Column {
    FieldDefinition* field;
    ReportLineStep value;  // a column evaluated per record (kind 0: read in place)
    int32_t dataWidth;
    int32_t width;
    int32_t gap;
    std::vector<const HeadingText*> headings;
  };
  std::vector<Column> columns;
  bool anyHeading = false;
  bool spacingGiven = report->reportSettings->columnSpacing[0] != kNotGiven ||
                      report->reportSettings->columnSpacing[1] != kNotGiven;
  for (const ReportColumn* c = report->columns; c != nullptr; c = c->nextColumn) {
    if (c->columnReference == nullptr) continue;
    Column column{};
    column.field = static_cast<FieldDefinition*>(c->columnReference);
    if (positional(column.field)) {
      column.dataWidth = column.field->layout.positionPart->positional.length;
    } else {
      // A value whose length varies takes the column's width (its WIDTH, else its heading's,
      // else its name's): a longer value is cut, a shorter one padded.
      column.value = valueStep(column.field, side);
      column.dataWidth = column.value.length >= 0 ? column.value.length : 0;
    }
    for (const HeadingText* h = c->columnHeading; h != nullptr; h = h->next) {
      column.headings.push_back(h);
    }
    anyHeading = anyHeading || !column.headings.empty();
    spacingGiven = spacingGiven || c->columnSpacing1 != kNotGiven || c->columnSpacing2 != kNotGiven;
    columns.push_back(column);
  }
  // Widths, and the gaps before the columns.
  const ReportColumn* c = report->columns;
  int32_t previousAfter = 0;
  size_t index = 0;
  size_t tallest = 0;
  for (; c != nullptr; c = c->nextColumn) {
    if (c->columnReference == nullptr) continue;
    Column& column = columns[index];
    int32_t headingWidth = 0;
    if (column.headings.empty() && anyHeading) {
      headingWidth = static_cast<int32_t>(column.field->name.length);
    }
    for (const HeadingText* h : column.headings) headingWidth = std::max(headingWidth, h->length);
    column.width = std::max(column.dataWidth, headingWidth);
    if (c->columnWidth != kNotGiven) column.width = std::max(column.width, c->columnWidth);
    if (column.value.kind == kStepValue && column.value.length < 0) {
      if (column.width == 0) column.width = static_cast<int32_t>(column.field->name.length);
      column.value.length = column.width;
    }
    if (!spacingGiven) {
      column.gap = index == 0 ? kAutomaticGap / 2 : kAutomaticGap;
    } else {
      const int32_t before = c->columnSpacing1 != kNotGiven ? c->columnSpacing1
                             : index == 0 && report->reportSettings->columnSpacing[0] != kNotGiven
                                 ? report->reportSettings->columnSpacing[0]
                                 : 0;
      column.gap = (index == 0 ? 0 : previousAfter) + before;
      previousAfter = c->columnSpacing2 != kNotGiven ? c->columnSpacing2
                      : report->reportSettings->columnSpacing[1] != kNotGiven
                          ? report->reportSettings->columnSpacing[1]
                          : kDefaultGapAfter;
    }
    tallest = std::max(tallest, column.headings.empty() && anyHeading ? size_t{1}
                                                                       : column.headings.size());
    ++index;
  }
  ColumnLayout layout;
  if (columns.empty()) return layout;
  std::vector<ReportLineStep> steps;
  for (const Column& column : columns) {
    if (column.gap > 0) steps.push_back(textStep(kBlank, 1, column.gap));
    ReportLineStep step = column.value;
    if (step.kind == 0) {
      step.kind = kStepField;
      step.offset = column.field->layout.positionPart->positional.startPosition - 1;
      step.length = column.dataWidth;
      step.rightAlign = rightAligned(column.field->layout.positionPart->positional.dataType) ? 1 : 0;
    }
    step.width = column.width;
    steps.push_back(step);
  }
  layout.detail = new TAllFormat();
  layout.detail->add(lineOf(steps, widest));
  if (!anyHeading) return layout;
  layout.headings = new TAllFormat();
  for (size_t line = 0; line < tallest; ++line) {
    for (const Column& column : columns) {
      if (column.gap > 0) steps.push_back(textStep(kBlank, 1, column.gap));
      // Headings stand on the bottom lines; a column without one shows its field's name.
      const size_t count = column.headings.empty() ? 1 : column.headings.size();
      const size_t first = tallest - count;
      ReportLineStep step = textStep(kBlank, 0, 0);
      if (line >= first) {
        if (column.headings.empty()) {
          step = textStep(column.field->name.data, static_cast<int32_t>(column.field->name.length), 1);
        } else {
          const HeadingText* h = column.headings[line - first];
          step = textStep(h->text, h->length, 1);
        }
      }
      step.width = column.width;
      steps.push_back(step);
    }
    layout.headings->add(lineOf(steps, widest));
  }
  return layout;
}

// Trailer items that begin with a page throw: the report's trailer starts on a page of its own,
// and the throw is taken from the list.
const LayoutItem* trailerItems(const LayoutItem* items, int32_t* onNewPage, int32_t* leftThrows) {
  *onNewPage = 0;
  *leftThrows = 0;
  const LineItem* first = items != nullptr ? lineItemOf(items) : nullptr;
  if (first == nullptr || first->lineAction != kLineNewPage) return items;
  *onNewPage = 1;
  *leftThrows = first->lineCount - 1;
  return items->next;
}

void todayText(char* out) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(out, 11, "%m/%d/%Y", &local);
}

}  // namespace

TReport* vhrptset_build(ReportDefinition* definition, const ReportSetUpInputs* inputs) {
  const ReportSetUpInputs none{};
  if (inputs == nullptr) inputs = &none;
  ProcessingContext* side = inputs->side;
  const ReportSettings* settings = definition->reportSettings;
  SetUp setUp{};
  setUp.side = side;
  setUp.pageNumberMask = editMaskOf(definition->pageNumberMask);
  todayText(setUp.today);

  TReportParts parts{};
  parts.title = formatOf(definition->titleLines, setUp, &parts.trailerAggregates);
  int32_t leftThrows = 0;
  const LayoutItem* trailer =
      trailerItems(definition->trailerLines, &parts.trailerOnNewPage, &leftThrows);
  parts.trailer = formatOf(trailer, setUp, &parts.trailerAggregates);
  if (leftThrows > 0) {
    // The throws the first item held besides the one taken stay at the trailer's start.
    auto* format = new TAllFormat();
    for (int32_t i = 0; i < leftThrows; ++i) format->add(new TPageThrowFormat());
    if (parts.trailer != nullptr) {
      while (parts.trailer->count() > 0) format->add(parts.trailer->detach(0));
      delete parts.trailer;
    }
    parts.trailer = format;
  }
  parts.pageHeader = formatOf(definition->pageHeaderLines, setUp, &parts.pageAggregates);
  parts.pageFooter = formatOf(definition->pageFooterLines, setUp, &parts.pageAggregates);
  parts.page.footerAtBottom = definition->pageFooterNoSkip == 1 ? 1 : 0;
  parts.page.pageLength = settings->pageLength;
  parts.page.columnHeadingsOn = settings->columnHeadings == 2 ? 0 : 1;
  parts.pageStart = settings->pageStart;
  const ColumnLayout columns = columnsOf(definition, side, &setUp.widest);
  parts.detail = columns.detail;
  if (parts.detail == nullptr && inputs->plan != nullptr) {
    parts.detail = new TAllFormat();
    parts.detail->add(new TRecordLineFormat(inputs->plan, inputs->evaluationList,
                                            inputs->evaluationMode, inputs->planLongest));
    setUp.widest = std::max(setUp.widest, inputs->planLongest);
  }
  parts.columnHeadings = columns.headings;
  parts.detailPrinted = settings->detail == 2 ? 0 : 1;

  std::vector<TReportParts::Section> sections;
  for (SectionDefinition* s = definition->sections; s != nullptr; s = s->nextSection) {
    TReportParts::Section section{};
    const auto* field = static_cast<const FieldDefinition*>(s->field);
    section.offset = field->layout.positionPart->positional.startPosition - 1;
    section.length = field->layout.positionPart->positional.length;
    section.header = formatOf(s->headerLines, setUp, &section.aggregates);
    section.footer = formatOf(s->footerLines, setUp, &section.aggregates, s->breakAction,
                              s->breakLines);
    section.repeated = s->headerAtPageTop == 1 ? 1 : 0;
    sections.push_back(section);
  }
  parts.sectionCount = static_cast<int32_t>(sections.size());
  parts.sections = sections.data();
  if (inputs->widestLine != nullptr) *inputs->widestLine = setUp.widest;
  return new TReport(parts);
}
