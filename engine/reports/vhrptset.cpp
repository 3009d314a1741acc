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

// Turns the items and columns of a checked report definition into the steps of printed lines. A
// caller first fills a context, whose side, page-number mask and date the item steps draw on; each
// run of items is then mapped to one step per item, measured, and packed into a line format.
// Columns take a separate path that needs no context: widths and gaps are settled over all columns
// before the detail line and heading lines are built from them. Aggregates met on the way are
// added to the list the caller passes in. Steps hold pointers to texts of the definition and the
// context rather than copies, so both must outlive the reading of those texts.
constexpr int32_t kDerivationTruncate = 1;
constexpr int32_t kDerivationPageNumber = 3;
constexpr int32_t kDerivationToday = 4;
constexpr int32_t kResultEditMask = 3;
constexpr int32_t kAutomaticGap = 1;
constexpr int32_t kDefaultGapAfter = 1;
// Tells a number that was left out from a given 0, which is a valid spacing and counts as given.
constexpr int32_t kNotGiven = -1;

// The blank a spacing step repeats.
const char kBlank[] = " ";

using SetUp = ReportLineContext;

// Null covers both a missing mask and one without elements; an aggregate then falls back to a
// plain number width.
NumericEditMask* editMaskOf(const MaskHolder* mask) {
  if (mask == nullptr || mask->elements == nullptr) return nullptr;
  return vheditmask_new(mask, ".", 1, nullptr, 0);
}

bool rightAligned(int32_t dataType) {
  return dataType != kTypeCharacter && vhdtclas(dataType) == kTypeClassNumeric;
}

// A field read where the record holds it (a positional field), not evaluated.
bool positional(const FieldDefinition* field) {
  // The order of the tests matters: the position part is looked at only for a field of kind 2, and
  // its subKind only once the pointer is known not to be null.
  return field->kind == 2 && field->layout.positionPart != nullptr &&
         field->layout.positionPart->subKind == 1;
}

// The step of a field evaluated per record (a delimited field or a value field of the task): a
// value of fixed length printed whole; one whose length varies printed as it stands.
ReportLineStep valueStep(FieldDefinition* field, ProcessingContext* side,
                         int32_t* valueType = nullptr) {
  int32_t previous = 0;
  FieldProcessingInfo* info = vh_field_descriptor_get_or_add(side, field, &previous);
  ReportLineStep step{};
  step.kind = kStepValue;
  step.value = info->valueDescriptor;
  // Capped at 65535, so a field of 70000 bytes is measured as 65535.
  step.longest = static_cast<int32_t>(std::min<uint32_t>(info->length, 65535));
  // -1 marks a value printed as long as it comes; the longest length is kept beside it so that the
  // line can still be measured.
  step.length = info->fixedLength != 0 && info->varyingLength == 0 ? step.longest : -1;
  // A kind 2 field must be a delimited one here, since its type is read from the delimited part;
  // callers send positional fields elsewhere.
  const int32_t dataType = field->kind == 2 ? field->layout.positionPart->delimited.dataType
                                            : static_cast<int32_t>(info->dataType);
  step.rightAlign = rightAligned(dataType) ? 1 : 0;
  if (valueType != nullptr) *valueType = dataType;
  return step;
}

// Requires a positional field. Start positions count from 1 and offsets from 0: position 11 with
// length 5 gives offset 10 and covers bytes 10 to 14.
ReportLineStep fieldStep(const FieldDefinition* field, int32_t kind) {
  ReportLineStep step{};
  step.kind = kind;
  const PositionPart* part = field->layout.positionPart;
  step.offset = part->positional.startPosition - 1;
  step.length = part->positional.length;
  return step;
}

// The text is pointed to, not copied, so it must stay valid as long as the step is used. A repeat
// of 0 makes a step that takes no bytes by itself, though a width set afterwards still counts.
ReportLineStep textStep(const char* text, int32_t length, int32_t repeat) {
  ReportLineStep step{};
  step.kind = kStepText;
  step.text = text;
  step.textLength = length;
  step.repeat = repeat;
  return step;
}

// The step of an aggregate: a fresh node and its accumulator in the entity's list. The field it
// adds is read in place, or evaluated per line.
ReportLineStep aggregateStep(const FieldDefinition* aggregate, ProcessingContext* side,
                             TAggregateList** list) {
  // The node is shared: the step points to it, and the accumulator is given the addresses of its
  // buffer and overflow field. It must therefore stay at its address while either is in use.
  auto* node = static_cast<ReportAggregateNode*>(std::calloc(1, sizeof(ReportAggregateNode)));
  const auto& a = aggregate->aggregate;
  node->kind = a.aggregateFunction;
  // Counts need no operand: they get no source and an unsigned result, while the other functions
  // add up in a signed integer.
  const bool count = node->kind == kAggregateCount || node->kind == kAggregateRunningCount;
  node->dataType = count ? kTypeUnsignedInteger : kTypeSignedInteger;
  node->length = static_cast<int32_t>(sizeof node->buffer);
  TValue* source = nullptr;
  if (!count && a.operand != nullptr && !positional(static_cast<FieldDefinition*>(a.operand))) {
    auto* field = static_cast<FieldDefinition*>(a.operand);
    int32_t dataType = 0;
    ReportLineStep value = valueStep(field, side, &dataType);
    // Undoes any fixed length set by valueStep, so the source takes the value at the length it
    // comes with; the type returned beside it tells how to read it.
    value.length = -1;
    source = new TEvaluatedField(vhdtmgr_get_type(node->dataType), node->length, value, dataType);
  } else if (!count && a.operand != nullptr) {
    const auto* field = static_cast<const FieldDefinition*>(a.operand);
    const PositionPart* part = field->layout.positionPart;
    node->sourceOffset = part->positional.startPosition - 1;
    node->sourceLength = part->positional.length;
    node->sourceType = part->positional.dataType;
    source = new TTempField(vhdtmgr_get_type(node->dataType), node->length, node->sourceOffset,
                            node->sourceLength, node->sourceType);
  }
  // The list is made by the first aggregate of its entity, so an entity that prints none keeps a
  // null list.
  if (*list == nullptr) *list = new TAggregateList();
  (*list)->add(vh_new_aggregate(node->kind, node->dataType, node->buffer, node->length, source,
                                &node->overflow));
  ReportLineStep step{};
  step.kind = kStepAggregateValue;
  step.aggregate = node;
  step.rightAlign = 1;
  if (a.resultFormatKind == kResultEditMask) {
    step.mask = editMaskOf(static_cast<const MaskHolder*>(a.formatSettings));
  } else {
    // Without a mask the number is shown as digits, as wide as its result.
    step.width = a.resultLength > 0 ? a.resultLength : 0;
  }
  // Reached when no mask could be made or no result length was given; without it the number would
  // have no width of its own.
  if (step.mask == nullptr && step.width == 0) step.width = vhrptlin_number_width(nullptr);
  return step;
}

// The step of one printed item (checked: every field resolved).
ReportLineStep itemStep(const LayoutItem* item, const SetUp& setUp, TAggregateList** list) {
  const auto* node = static_cast<const ValueNode*>(item->itemValue->node);
  auto* field = static_cast<FieldDefinition*>(node->target);
  if (field == nullptr) return textStep(kBlank, 0, 0);
  // These two tests must come before the switch: they take out delimited fields and named value
  // fields, so that case 2 below sees only positional fields and case 3 only value fields without
  // a name.
  if (field->kind == 2 && !positional(field)) return valueStep(field, setUp.side);
  if (field->kind == 3 && field->name.length > 0) return valueStep(field, setUp.side);
  switch (field->kind) {
    case 0:
      return aggregateStep(field, setUp.side, list);
    case 2:
      return fieldStep(field, kStepField);
    case 3: {
      const ValueSpec* value = field->value.value;
      switch (field->value.derivationKind) {
        case kDerivationTruncate: {
          const auto* inner = static_cast<const ValueNode*>(value->node);
          auto* truncated = static_cast<FieldDefinition*>(inner->target);
          if (positional(truncated)) return fieldStep(truncated, kStepTruncated);
          // A field that is not in place is evaluated first and then truncated, so its length is
          // left open and it stands left-aligned even if it is numeric.
          ReportLineStep step = valueStep(truncated, setUp.side);
          step.kind = kStepTruncatedValue;
          step.length = -1;
          step.rightAlign = 0;
          return step;
        }
        case kDerivationPageNumber: {
          ReportLineStep step{};
          step.kind = kStepPageNumber;
          step.mask = setUp.pageNumberMask;
          step.rightAlign = 1;
          return step;
        }
        case kDerivationToday: {
          // The step points at the date inside the context, so the context may not move or go away
          // while the step's text is still read. The 10 is the length of MM/DD/YYYY without its
          // terminating null.
          ReportLineStep step = textStep(setUp.today, 10, 1);
          step.kind = kStepToday;
          return step;
        }
        default: {
          // The first value word is the address of the constant's characters and the second their
          // count. A repeat count of 0 or less prints nothing.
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
    case kStepTruncatedValue:
      value = step.longest;
      break;
    case kStepText:
    case kStepToday:
      // Multiplied in 64 bits, as a long text with a high repeat count could overflow 32; a text
      // of 2 bytes repeated 5 times takes 10.
      value = int64_t{step.textLength} * step.repeat;
      break;
    default:
      // Aggregates and page numbers arrive here; their room depends on the mask, or on the plain
      // number width when the mask is null.
      value = vhrptlin_number_width(step.mask);
      break;
  }
  // A width given to the step can only raise the result: a 6-byte field in a column 8 wide counts
  // 8.
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, step.width), INT32_MAX));
}

// The line of the steps (taken: the vector is emptied); *widest is raised to its longest.
TLineFormat* lineOf(std::vector<ReportLineStep>& steps, int32_t* widest) {
  int64_t width = 0;
  for (const ReportLineStep& step : steps) width += longestItem(step);
  // Only raised, so a caller passing the same variable for several lines ends with the widest of
  // them. Steps of 1, 10, 1 and 8 bytes make 20.
  if (width > *widest) *widest = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
  // The format gets its own copy of the steps, because the vector is cleared and filled again for
  // the next line.
  auto* copy = static_cast<ReportLineStep*>(std::malloc(sizeof(ReportLineStep) * steps.size()));
  std::memcpy(copy, steps.data(), sizeof(ReportLineStep) * steps.size());
  auto* format = new TLineFormat(copy, static_cast<int32_t>(steps.size()));
  steps.clear();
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
  // One spacing number given anywhere, by the report or by a single column, switches all columns
  // from the automatic gap to the explicit rule, so this has to be known before the first gap is
  // computed.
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
  // This second pass must skip the same columns as the first one, or index would pair a column
  // with another's settings.
  int32_t previousAfter = 0;
  size_t index = 0;
  size_t tallest = 0;
  for (; c != nullptr; c = c->nextColumn) {
    if (c->columnReference == nullptr) continue;
    Column& column = columns[index];
    int32_t headingWidth = 0;
    // The field's name counts only if some column has a heading, since otherwise no heading line
    // is printed that would show it.
    if (column.headings.empty() && anyHeading) {
      headingWidth = static_cast<int32_t>(column.field->name.length);
    }
    for (const HeadingText* h : column.headings) headingWidth = std::max(headingWidth, h->length);
    // WIDTH can widen a column but not narrow it: data of 6, a heading of 8 and a WIDTH of 5 give
    // 8.
    column.width = std::max(column.dataWidth, headingWidth);
    if (c->columnWidth != kNotGiven) column.width = std::max(column.width, c->columnWidth);
    // A varying value has added 0 to the width so far, so the name's length steps in if neither
    // heading nor WIDTH gave any. Its length then becomes the column's width, which gives the
    // detail line a fixed layout.
    if (column.value.kind == kStepValue && column.value.length < 0) {
      if (column.width == 0) column.width = static_cast<int32_t>(column.field->name.length);
      column.value.length = column.width;
    }
    if (!spacingGiven) {
      // The halving is integer division, so the first column gets 0 and the others 1.
      column.gap = index == 0 ? kAutomaticGap / 2 : kAutomaticGap;
    } else {
      const int32_t before = c->columnSpacing1 != kNotGiven ? c->columnSpacing1
                             : index == 0 && report->reportSettings->columnSpacing[0] != kNotGiven
                                 ? report->reportSettings->columnSpacing[0]
                                 : 0;
      // With a report first number of 4, no second number, and a second column whose own first
      // number is 2, the first gap is 0 + 4 = 4 and the second 1 + 2 = 3.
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
    // Kind 0 is left by the zeroed Column of a positional field, whose read step is completed only
    // here.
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
      // Set on empty steps too, so that a column without text on this line still takes its room
      // and the later headings stay above their data.
      step.width = column.width;
      steps.push_back(step);
    }
    layout.headings->add(lineOf(steps, widest));
  }
  return layout;
}


// Needs room for 11 bytes, ten characters and the terminating null. The date is local time, taken
// once per context, so a run that passes midnight keeps the date it was set up with.
void todayText(char* out) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(out, 11, "%m/%d/%Y", &local);
}

}  // namespace

// The words of an item are read as a control item's address only when it has no value; a printed
// item gives null.
const LineItem* vhrptset_control(const LayoutItem* item) {
  if (item->itemValue != nullptr) return nullptr;
  return reinterpret_cast<const LineItem*>(item->itemWords[0]);
}

// Must run before vhrptset_line_format, which reads all three fields. The page-number mask is made
// once here and shared by every page-number step built from this context.
void vhrptset_context(ReportLineContext* context, const ReportDefinition* definition,
                      ProcessingContext* side) {
  *context = ReportLineContext{};
  context->side = side;
  context->pageNumberMask = editMaskOf(definition->pageNumberMask);
  todayText(context->today);
}

// end must be reachable from first, or null to run to the end of the list. Control items within
// the run are passed over without a step.
TLineFormat* vhrptset_line_format(const LayoutItem* first, const LayoutItem* end,
                                  const ReportLineContext* context, TAggregateList** aggregates,
                                  int32_t* width) {
  std::vector<ReportLineStep> steps;
  for (const LayoutItem* item = first; item != end; item = item->next) {
    if (item->itemValue != nullptr) steps.push_back(itemStep(item, *context, aggregates));
  }
  *width = 0;
  return lineOf(steps, width);
}

// Without usable columns both results are null and *widest keeps its value; otherwise it is raised
// by the detail line and by each heading line.
void vhrptset_columns(const ReportDefinition* definition, ProcessingContext* side,
                      TAllFormat** detail, TAllFormat** headings, int32_t* widest) {
  const ColumnLayout layout = columnsOf(definition, side, widest);
  *detail = layout.detail;
  *headings = layout.headings;
}

ReportLineStep vhrptset_break_step(FieldDefinition* field, ProcessingContext* side) {
  if (positional(field)) {
    ReportLineStep step = fieldStep(field, kStepField);
    // Kind 0 tells the reader of the step to take the bytes at its offset and length straight from
    // the record.
    step.kind = 0;
    return step;
  }
  ReportLineStep step = valueStep(field, side);
  // The break value is left at the length it comes with, even for a field of fixed length.
  step.length = -1;
  return step;
}
