// Checks of layouts before a run; see vhcklay.h.
#include "engine/definitions/vhcklay.h"

#include <cstring>

#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckalt.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhrsymbl.h"
#include "engine/language/vhscan.h"
#include "engine/reports/vhreport.h"
#include "engine/reports/vhritems.h"

namespace {

constexpr int32_t kSymbolCollatingSequence = 3;
constexpr int32_t kDefaultPageLength = 60;
constexpr int32_t kDefaultPageStart = 1;
constexpr int32_t kNewLineAction = 2;

// Reports one point: start and end of the location are the same line and column. Without a
// position, or with one that has no line, the message goes out with no location. The scratch
// location lives on this stack frame, so it is good only for the length of the vhperr call.
void layoutReport(int number, const TextPosition* at) {
  TokenLocation scratch{};
  const TokenLocation* location = nullptr;
  if (at != nullptr && at->line != nullptr) {
    auto* line = const_cast<TaskTextLine*>(at->line);
    scratch = TokenLocation{line, at->column, line, at->column};
    location = &scratch;
  }
  vhperr(number, 32, location, 0);
}

// Character data in an encoding whose bytes are not ASCII: EBCDIC and the code pages, and the
// UTF-16 and UTF-32 forms (charsets 2-12, 14 and 15 of the field's encoding descriptor).
bool asciiCompatible(int32_t dataType, const void* format) {
  // No format counts as ASCII-compatible, so a plain character field keeps its collation.
  if (format == nullptr) return true;
  if (unicode_field_is_ebcdic(dataType, format) != 0) return false;
  if (unicode_field_is_utf(dataType, format) == 0) return true;
  // The format is read as starting with its charset number; among the UTF forms only 13 passes.
  const int32_t charset = *static_cast<const int32_t*>(format);
  return charset == 13;
}

// The line item a report layout item stands for: the item holds no value, and its first word
// points at the LineItem of a NEWLINE or NEWPAGE.
const LineItem* lineItemOf(const LayoutItem* item) {
  // The answer can also be null when the first word is empty, so callers test it before use.
  if (item->itemValue != nullptr) return nullptr;
  return reinterpret_cast<const LineItem*>(item->itemWords[0]);
}

}  // namespace

// The last three values are read and rewritten in place. The state tells what the sequence pointer
// holds: a NameReference while unresolved, a CollatingSequenceDescriptor once resolved. Pointer
// and state must therefore change together, or a later call casts to the wrong type.
int vh_check_field_sequence(int32_t dataType, void* format, int32_t* collationKind,
                            void** sequence, int32_t* sequenceState,
                            const TextPosition* location) {
  if (dataType != 0) {
    if (*collationKind != 0 || *sequence != nullptr) {
      layoutReport(kMsgSequenceNotCharacter, location);
      return 0;
    }
    return 1;
  }
  if (*sequence != nullptr) {
    if (*sequenceState == kSequenceResolved) {
      vh_check_alternate_sequence(static_cast<CollatingSequenceDescriptor*>(*sequence));
    } else if (*sequenceState == kSequenceUnresolved) {
      // The lookup fills a local, so the field keeps its name reference until the name is found.
      void* found = nullptr;
      if (vhrsymbl(static_cast<NameReference*>(*sequence), kSymbolCollatingSequence, &found) != 0) {
        *sequence = found;
        *sequenceState = kSequenceResolved;
        vh_check_alternate_sequence(static_cast<CollatingSequenceDescriptor*>(found));
      } else {
        *sequenceState = kSequenceFailed;
      }
    }
    if (*sequenceState == kSequenceFailed) {
      *sequence = nullptr;
      return 0;
    }
  }
  if (*collationKind != 0 || *sequence != nullptr) {
    // Dropping the collation still ends in the valid return below, so such a field does not pick
    // up the task's sequence instead.
    if (vhctx()->conversionSettings == nullptr && !asciiCompatible(dataType, format)) {
      *collationKind = 0;
      *sequence = nullptr;
    }
    return 1;
  }
  if (unicode_field_needs_conversion(dataType, format) != 0) return 1;
  // The state becomes resolved even when there is no task or no task sequence; a null sequence
  // with that state means the field has none. An inherited sequence is not checked on this call.
  const TaskDefinition* task = vhctx()->firstTask;
  *sequence = task != nullptr ? task->wholeRecordCollation : nullptr;
  *sequenceState = kSequenceResolved;
  return 1;
}

void* vh_trim_trailing_blank_line(void* items) {
  auto* first = static_cast<LayoutItem*>(items);
  if (first == nullptr) return nullptr;
  // The list is singly linked, so the item before the last is remembered for unlinking.
  LayoutItem* before = nullptr;
  LayoutItem* last = first;
  while (last->next != nullptr) {
    before = last;
    last = last->next;
  }
  auto* line = const_cast<LineItem*>(lineItemOf(last));
  if (line == nullptr || line->lineKind != 1 || line->lineAction != kNewLineAction) return first;
  // The count is lowered in the LineItem itself: 3 blank lines become 2, while a count of 1 falls
  // through and the whole item is unlinked.
  if (line->lineCount >= 2) {
    --line->lineCount;
    return first;
  }
  // The blank line was the only item, so the caller must store the returned null as its list head.
  if (before == nullptr) return nullptr;
  before->next = nullptr;
  return first;
}

// Needs the report settings and every line count already stored. Example: page header 2, page
// footer 1, section headers 4, detail 1, titles 2 and columns 3 need 4 + 3 + 1 + 2 + 3 = 13 lines;
// a page length of 13 fits, 12 gives the message.
int vh_report_page_fits(const ReportDefinition* report, int32_t sectionHeaderLines,
                        int32_t sectionFooterLines) {
  const auto* settings = report->reportSettings;
  // A setting of 2 takes the detail line out of both sums.
  const int32_t detail = settings->detail == 2 ? 0 : 1;
  const int32_t columns = settings->columnHeadings == 2 ? 0 : report->columnLineCount;
  const int32_t around = report->pageHeaderLineCount + report->pageFooterLineCount;
  // Starting from a 64-bit operand makes the remaining additions 64-bit, so large section totals
  // do not overflow.
  const int64_t aboveDetail = int64_t{sectionHeaderLines} + around + detail +
                              report->titleLineCount + report->columnLineCount;
  const int64_t aroundFooters = int64_t{sectionFooterLines} + around + columns + detail;
  if (settings->pageLength < aboveDetail || settings->pageLength < aroundFooters) {
    vhperr(kMsgPageOverflow, 32, nullptr, 0);
    return 0;
  }
  return 1;
}

// Meant to run once per report: each call trims the trailer again, so a second one would take off
// another blank line.
int vh_check_report_page(ReportDefinition* report, FieldResolutionContext* context, void* range,
                          int32_t side) {
  if (report->reportSettings == nullptr) {
    ReportSettings* settings = nullptr;
    vh_new_report_settings(&settings);
    report->reportSettings = settings;
  }
  ReportSettings* settings = report->reportSettings;
  // Only -1 means not given; any other value, zero included, is kept.
  if (settings->pageLength == -1) settings->pageLength = kDefaultPageLength;
  if (settings->pageStart == -1) settings->pageStart = kDefaultPageStart;

  report->titleLineCount = vhrchead(report->titleLines, context, range, side);
  // Trimming comes before counting so that the stored trailer count matches the shortened list.
  report->trailerLines = static_cast<LayoutItem*>(vh_trim_trailing_blank_line(report->trailerLines));
  report->trailerLineCount = vhrcfoot(report->trailerLines, context, range, side);
  report->pageHeaderLineCount = vhrchead(report->pageHeaderLines, context, range, side);
  report->pageFooterLineCount = vhrcfoot(report->pageFooterLines, context, range, side);

  int32_t sectionHeaders = 0;
  int32_t sectionFooters = 0;
  // Header and footer lines are summed over all sections, as if every section broke on the same
  // page. Each count is read after vhrbreak has handled its section.
  for (SectionDefinition* section = report->sections; section != nullptr;
       section = section->nextSection) {
    vhrbreak(section, context, range, side);
    sectionHeaders += section->headerLineCount;
    sectionFooters += section->footerLineCount;
  }
  int32_t largest = 0;
  vhrdetail(report->columns, context, range, side, &largest);
  report->columnLineCount = largest;
  // The fit test comes last because it reads the counts stored above.
  return vh_report_page_fits(report, sectionHeaders, sectionFooters);
}

CountedText* vhcrfill(const FieldProcessingInfo* info, ProcessingContext*, int32_t mode) {
  const ProcessingDescriptor* value = info->valueDescriptor;
  int32_t type;
  void* format;
  int32_t length;
  switch (value->kind) {
    case kDescRecordField:
      type = value->dataType;
      format = value->formatSettings;
      length = value->length;
      break;
    case kDescDelimited:
    case kDescEnclosed:
    case kDescOccurrences:
      type = value->dataType;
      format = value->formatSettings;
      // Character and undefined fields take the length from the processing info, not from the
      // descriptor as a record field does.
      length = type == 0 || type == 12 ? static_cast<int32_t>(info->length) : 1;
      break;
    default:
      // The code below relies on this call not returning, since type, format and length are unset
      // here.
      vhinterr("vhcrfill", 1);
  }
  // Other types are a converted zero; spaces through a format need the pad routine of the
  // conversions. Neither evaluation is built yet.
  if ((type != 0 && type != 12) || (mode == 1 && format != nullptr))
    vh_raise_not_built("not built: this default value of a layout field");
  // A length of zero still gets a one-byte block, so data has a block of its own while nothing is
  // filled. The bytes carry no terminator and must be read by the stored length.
  auto* bytes = static_cast<char*>(vhgtmef(length > 0 ? length : 1));
  std::memset(bytes, mode == 1 ? 0x00 : 0x20, static_cast<size_t>(length > 0 ? length : 0));
  auto* fill = static_cast<CountedText*>(vhgtmef(sizeof(CountedText)));
  fill->length = length;
  fill->data = bytes;
  return fill;
}
