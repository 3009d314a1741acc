// The end-of-run statistics report; see vhstats.h.
#include "engine/tasks/vhstats.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>


#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "common/MessageFormatting/MessageFormatter.h"
#include "common/MessageFormatting/StatisticsEntry.h"
#include "common/MessageFormatting/StatisticsSummary.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhmsgctl.h"
#include "engine/execution/RunContext.h"
#include "engine/conversions/VarnholtDateTimePattern.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhtime.h"
#include "engine/tasks/vhstatobj.h"

namespace {

// Issues a run's informational messages and its closing statistics report. The report has two
// forms: without conversion settings in the invocation, the figures are collected as list entries
// plus a summary, laid out by the message formatter and written to the message log under a lock;
// otherwise a short series of numbered messages is issued. Both forms share the helpers that turn
// times into fixed-width text, and both accept missing statistics or times, which count as zero.
// The last part works out the default date mask and the longest text it can produce in the current
// locale.
constexpr int kPartitionTarget = 2430;   // STATTARGET3 "Target (%s):"
constexpr int kPartitionBytes = 2434;    // STATDATAOUT3
constexpr int kPartitionRecords = 2439;  // STATRECOUT3

constexpr int kBlank = 406;              // BLANK
constexpr int kRecordsInOut = 692;       // RINOUT
constexpr int kBytesInOut = 693;         // DINOUT
constexpr int kLongestInOut = 694;       // MRILMROL
constexpr int kConversionErrors = 721;   // CVERRD
constexpr int kElapsedTime = 690;        // ERTIME
constexpr int kCpuTime = 691;            // CPUTIME
constexpr int kVersion = 1963;           // STATVERSION
constexpr int kPhysicalMemory = 3064;    // STATSYSMEM
constexpr int kTaskGuideline = 3065;     // STATTSKLIM
constexpr int kJobGuideline = 3066;      // STATJOBLIM
constexpr int kVirtualMemory = 3067;     // STATTSKMEM
// This is 2^52 - 1. A double holds this value plus 1 exactly, which vhstats_number_text uses as
// its mark for a figure that cannot be shown.
constexpr double kLargestShown = 4503599627370495.0;

// Reports the message through the informational channel, printing it whatever its limit.
void issueV(int number, int count, va_list inserts) {
  MessageRecord* record = vhmsg_build_v(number, 1, count, inserts);
  vhrptei(vhmsgctl_info_channel(), record, 1);
}

// Dispositions 1 and 3 of the informational channel let messages through; the callers return on
// any other value before they build a record.
bool logging() {
  const int disposition = vhmsgctl_info_channel()->disposition;
  return disposition == 1 || disposition == 3;
}

void issueText(int number, const char* first, const char* second) {
  // A null second text selects the form with one insert. Both forms go through vhstats_message, so
  // nothing is issued when statistics are not wanted.
  if (second == nullptr) {
    vhstats_message(number, 1, kInsertText, first, static_cast<int>(std::strlen(first)));
  } else {
    vhstats_message(number, 2, kInsertText, first, static_cast<int>(std::strlen(first)),
                    kInsertText, second, static_cast<int>(std::strlen(second)));
  }
}

}  // namespace

void vhstats_message(int number, int count, ...) {
  // The check comes before va_start, so the early return leaves no argument list open.
  if (vhmsgctl_statistics_wanted() == 0) return;
  va_list inserts;
  va_start(inserts, count);
  issueV(number, count, inserts);
  va_end(inserts);
}

void vhmsg_log(int number, void* associated, int count, ...) {
  if (!logging()) return;
  va_list inserts;
  va_start(inserts, count);
  MessageRecord* record = vhmsg_build_v(number, 1, count, inserts);
  va_end(inserts);
  // The associated object has to be attached before the record is reported on the next line.
  record->additionalProperty = associated;
  vhrptei(vhmsgctl_info_channel(), record, 1);
}

void vhmsg_if_logging(int number, int count, ...) {
  if (!logging()) return;
  va_list inserts;
  va_start(inserts, count);
  issueV(number, count, inserts);
  va_end(inserts);
}

void vhmsg_run_end(int number, int32_t statusCode, void* associated) {
  if (!logging()) return;
  // The record is built without inserts; the status code travels only in the chained record, and
  // only for the XML job log.
  MessageRecord* record = vhmsg_new_record(number, 1, 0);
  record->additionalProperty = associated;
  // The job-log XML's completion status carries the status code in a chained record.
  if (vhjoblog_is_xml() != 0) record->next = vhmsg_new_record(2946, 1, 1, kInsertInteger, &statusCode, 4);
  vhrptei(vhmsgctl_info_channel(), record, 1);
}

void vhmsg_always(int number, int count, ...) {
  MessageChannel* channel = vhmsgctl_info_channel();
  const int disposition = channel->disposition;
  // Dispositions 0 and 2 are switched to 1 for this one message, while 1 and 3, which logging()
  // accepts, stay as they are.
  if (disposition == 0 || disposition == 2) channel->disposition = 1;
  va_list inserts;
  va_start(inserts, count);
  issueV(number, count, inserts);
  va_end(inserts);
  // Puts the channel back to the saved value, so that later messages follow the setting in force
  // before this call.
  channel->disposition = disposition;
}

// Gives exactly 10 characters and a NUL, right-aligned: 1234 becomes six blanks and "1234". A
// value of 11 digits or more, such as 12345678901, becomes ten asterisks.
void vhstats_number_text(double value, char text[11]) {
  // Written as a negated comparison so that a NaN, for which every comparison is false, is caught
  // together with negative values. Both become the too-large mark and print as asterisks.
  if (!(value >= 0) || value > kLargestShown) value = kLargestShown + 1;
  char digits[32];
  int n = std::snprintf(digits, sizeof digits, "%.0f", value);
  if (value > kLargestShown || n > 10) {
    std::memset(text, '*', 10);
  } else {
    std::memset(text, ' ', 10);
    std::memcpy(text + 10 - n, digits, static_cast<size_t>(n));
  }
  text[10] = '\0';
}

// Gives 15 characters and a NUL: the hours right-aligned in 6 places, then minutes, seconds and
// hundredths. One hour, 2 minutes and 3.04 seconds become five blanks and "1:02:03.04".
void vhstats_time_text(int64_t ticks, char text[16]) {
  HoursRecord hms{};
  // Negative ticks count as 0, so the fields never carry a minus sign that would upset the fixed
  // width.
  vh_split_ticks(ticks < 0 ? 0 : ticks, &hms);
  char hours[16];
  int n = std::snprintf(hours, sizeof hours, "%d", hms.hours);
  // Hours of more than 6 digits turn into asterisks, while minutes and seconds are still shown.
  if (n > 6) {
    std::memset(text, '*', 6);
  } else {
    std::memset(text, ' ', 6);
    std::memcpy(text + 6 - n, hours, static_cast<size_t>(n));
  }
  // The 9 characters from ":" to the hundredths and their NUL fill the last 10 bytes of text
  // exactly.
  std::snprintf(text + 6, 10, ":%02d:%02d.%02d", hms.minutes, hms.seconds, hms.hundredths);
}

StatisticsEntry* vhstats_add_number(StatisticsEntryList* list, int column, int labelMessage,
                                  int insert, int insertIsValue, int aligned, double value) {
  auto* item = static_cast<StatisticsEntry*>(vhgtmef(sizeof(StatisticsEntry)));
  *item = StatisticsEntry{};
  item->column = column;
  item->labelMessage = labelMessage;
  item->insertIsValue = insertIsValue;
  // The insert starts as a number; callers that need a text insert, such as the "2.1" of a
  // partition, clear insertIsValue and set the pointer afterwards.
  item->insert.value = insert;
  item->value.number = value;
  item->aligned = aligned;
  // The old last entry must be linked before last moves on. first is set only for an empty list,
  // so entries keep the order in which they were added.
  if (list->last != nullptr) list->last->next = item;
  if (list->first == nullptr) list->first = item;
  list->last = item;
  return item;
}

StatisticsEntry* vhstats_add_text(StatisticsEntryList* list, int column, int labelMessage, int insert,
                                int insertIsValue, const CountedText* text, int aligned) {
  StatisticsEntry* item =
      vhstats_add_number(list, column, labelMessage, insert, insertIsValue, aligned, 0);
  item->valueIsText = 1;
  item->value.text = text;
  return item;
}

namespace {

// The processed-records and processed-bytes labels of an application type.
void processedLabels(int applicationType, int* records, int* bytes) {
  switch (applicationType) {
    case 1: *records = 838; *bytes = 149; break;   // STATRECSORT, STATDATASORT
    case 2: *records = 150; *bytes = 145; break;   // STATRECMERG, STATDATAMERG
    case 3: *records = 146; *bytes = 166; break;   // STATRECCOPY, STATDATACOPY
    case 5: *records = 2197; *bytes = 2225; break;  // STATRECA, STATDATA
    // Type 4, the join, has no labels here because structuredReport handles it in its own branch;
    // reaching this line with it is an internal error.
    default: vhinterr("VHSTATS", 1);
  }
}

CountedText* newText(const char* text) {
  // The block has room for 16 bytes after the header and no NUL is added, so text must not exceed
  // 16 characters. The longest passed here is a time text of 15.
  auto* counted = static_cast<CountedText*>(vhgtmef(sizeof(CountedText) + 16));
  counted->length = static_cast<int32_t>(std::strlen(text));
  counted->data = reinterpret_cast<char*>(counted + 1);
  std::memcpy(counted->data, text, static_cast<size_t>(counted->length));
  return counted;
}

// A source line and, when asked for, the line of its version.
void addSource(StatisticsEntryList* items, StatisticsLayoutList* list, int label, int labelWithName,
               const StatisticsSourceName& source, bool several, int side) {
  const char* insert = nullptr;
  if (several && source.label != nullptr) {
    // The label is copied because a pointer insert carries no length and so needs a closing NUL,
    // which a counted text does not promise.
    auto* text = static_cast<char*>(vhgtmef(source.label->length + 1));
    std::memcpy(text, source.label->data, static_cast<size_t>(source.label->length));
    text[source.label->length] = '\0';
    insert = text;
  }
  StatisticsEntry* item = vhstats_add_text(items, 0, several ? labelWithName : label, 0, 1,
                                         source.name != nullptr ? source.name : newText(""), 0);
  if (insert != nullptr) {
    // Replaces the numeric insert 0 set by vhstats_add_text with the label text. When several
    // sources exist but this one has no label, the number stays.
    item->insertIsValue = 0;
    item->insert.pointer = insert;
  }
  if (source.version != nullptr) vhstats_add_text(items, 0, kVersion, 0, 1, source.version, 0);
  auto* node = static_cast<StatisticsLayoutNode*>(vhgtmef(sizeof(StatisticsLayoutNode)));
  *node = StatisticsLayoutNode{};
  node->name = source.name != nullptr ? source.name : newText("");
  node->version = source.version;
  node->label = source.label;
  // The side is 0 outside a join, 1 for the left and 2 for the right input of a join.
  node->number = side;
  if (list->last != nullptr) list->last->next = node;
  if (list->first == nullptr) list->first = node;
  list->last = node;
}

// The structured report: statistic items for the text block and the summary for the XML one,
// laid out by the invocation's message formatter and written to the message log.
void structuredReport(const RunStatistics* s, const TimeRecord* times,
                      const StatisticsOptions* options, int applicationType) {
  // From here on the join and the other applications differ in labels and in the meaning of
  // summary.figures; summary.kind tells the reader which layout applies.
  const bool join = applicationType == 4;
  const bool listed = options != nullptr && options->listSources == 1;
  // The lists and the summary live on the stack and point to each other, so they must not be used
  // after this function returns. The formatter reads them before that.
  StatisticsEntryList items{nullptr, nullptr};
  StatisticsSummary summary{};
  summary.kind = join ? 2 : 1;
  StatisticsLayoutList sources{nullptr, nullptr};
  StatisticsLayoutList targets{nullptr, nullptr};
  summary.sources = &sources;
  summary.targets = &targets;
  // Without statistics the side count is 0, so the loops over s->inputs do not run and s is not
  // read.
  const int sides = s != nullptr ? s->sideCount : 0;
  if (listed) {
    for (int side = 0; side < sides; ++side) {
      const InputSideStatistics& in = s->inputs[side];
      const bool several = in.sourceCount > 1;
      for (int i = 0; i < in.sourceCount; ++i) {
        if (!join) addSource(&items, &sources, 1881, 1904, in.sources[i], several, 0);
        else if (side == 0) addSource(&items, &sources, 1976, 1969, in.sources[i], several, 1);
        else addSource(&items, &sources, 1975, 1974, in.sources[i], several, 2);
      }
    }
  }
  // Deleted records and bytes are summed over the input sides, while the longest record is the
  // maximum over them.
  double deletedRecords = 0, deletedBytes = 0, longestIn = 0;
  for (int i = 0; i < sides; ++i) {
    deletedRecords += s->inputs[i].recordsDeleted;
    deletedBytes += s->inputs[i].bytesDeleted;
    if (s->inputs[i].longestRead > longestIn) longestIn = s->inputs[i].longestRead;
  }
  if (join) {
    const int suppressed = s != nullptr ? s->unpairedSuppressedSide : 0;
    const InputSideStatistics* f[2] = {nullptr, nullptr};
    // A side that the statistics do not have becomes null, and the lambda below turns its figures
    // into 0, so a join always reports both sides.
    for (int side = 0; side < 2; ++side) f[side] = side < sides ? &s->inputs[side] : nullptr;
    auto value = [](const InputSideStatistics* side, double InputSideStatistics::*member) {
      return side != nullptr ? side->*member : 0.0;
    };
    vhstats_add_number(&items, 0, 836, 0, 1, 1, value(f[0], &InputSideStatistics::recordsRead));
    vhstats_add_number(&items, 1, 867, 0, 1, 1, value(f[0], &InputSideStatistics::bytesRead));
    vhstats_add_number(&items, 0, 865, 0, 1, 1, value(f[1], &InputSideStatistics::recordsRead));
    vhstats_add_number(&items, 1, 866, 0, 1, 1, value(f[1], &InputSideStatistics::bytesRead));
    const int paired[2][2] = {{147, 148}, {535, 527}};
    const int unpaired[2][2] = {{151, 159}, {531, 532}};
    for (int side = 0; side < 2; ++side) {
      // The suppressed side counts from 1 and the loop from 0: a value of 2 skips the right side,
      // and 0 skips none. The figures for records read are printed in either case.
      if (suppressed == side + 1) continue;
      vhstats_add_number(&items, 0, paired[side][0], 0, 1, 1,
                         value(f[side], &InputSideStatistics::recordsPaired));
      vhstats_add_number(&items, 1, paired[side][1], 0, 1, 1,
                         value(f[side], &InputSideStatistics::bytesPaired));
    }
    for (int side = 0; side < 2; ++side) {
      if (suppressed == side + 1) continue;
      // Unpaired records are not counted separately but derived: 100 processed and 60 paired leave
      // 40 unpaired.
      vhstats_add_number(&items, 0, unpaired[side][0], 0, 1, 1,
                         value(f[side], &InputSideStatistics::recordsProcessed) -
                             value(f[side], &InputSideStatistics::recordsPaired));
      vhstats_add_number(&items, 1, unpaired[side][1], 0, 1, 1,
                         value(f[side], &InputSideStatistics::bytesProcessed) -
                             value(f[side], &InputSideStatistics::bytesPaired));
    }
    // Each pair of figures is a side's records and bytes, the left side's pair first: read
    // (1-4), paired (5-8), unpaired (9-12), deleted (13-16); the record lengths close the list.
    for (int side = 0; side < 2; ++side) {
      // A hidden figure is stored as -1, so it can be told from a real count of 0.
      const bool hidden = suppressed == side + 1;
      // Indexes start at 0 here: the left side fills 0 and 1, 4 and 5, 8 and 9, 12 and 13; the
      // right side fills the two places after each of these. The longest records go to 16 and 17.
      const int pair = 2 * side;
      summary.figures[pair] = value(f[side], &InputSideStatistics::recordsRead);
      summary.figures[pair + 1] = value(f[side], &InputSideStatistics::bytesRead);
      summary.figures[4 + pair] = hidden ? -1 : value(f[side], &InputSideStatistics::recordsPaired);
      summary.figures[5 + pair] = hidden ? -1 : value(f[side], &InputSideStatistics::bytesPaired);
      summary.figures[8 + pair] =
          hidden ? -1
                 : value(f[side], &InputSideStatistics::recordsProcessed) -
                       value(f[side], &InputSideStatistics::recordsPaired);
      summary.figures[9 + pair] =
          hidden ? -1
                 : value(f[side], &InputSideStatistics::bytesProcessed) -
                       value(f[side], &InputSideStatistics::bytesPaired);
      summary.figures[12 + pair] = value(f[side], &InputSideStatistics::recordsDeleted);
      summary.figures[13 + pair] = value(f[side], &InputSideStatistics::bytesDeleted);
      summary.figures[16 + side] = f[side] != nullptr ? f[side]->longestRead : 0;
    }
  } else {
    int recordsLabel = 0, bytesLabel = 0;
    processedLabels(applicationType, &recordsLabel, &bytesLabel);
    double recordsRead = 0, bytesRead = 0;
    for (int i = 0; i < sides; ++i) {
      // Records read are summed over all sides, while the processed figures below come from the
      // run's own totals.
      recordsRead += s->inputs[i].recordsRead;
      bytesRead += s->inputs[i].bytesRead;
    }
    const double processed = s != nullptr ? s->processedRecords : 0;
    const double processedBytes = s != nullptr ? s->processedBytes : 0;
    vhstats_add_number(&items, 0, 853, 0, 1, 1, recordsRead);
    vhstats_add_number(&items, 1, 848, 0, 1, 1, bytesRead);
    vhstats_add_number(&items, 0, recordsLabel, 0, 1, 1, processed);
    vhstats_add_number(&items, 1, bytesLabel, 0, 1, 1, processedBytes);
    summary.figures[0] = recordsRead;
    summary.figures[1] = bytesRead;
    summary.figures[2] = processed;
    summary.figures[3] = processedBytes;
    summary.figures[4] = deletedRecords;
    summary.figures[5] = deletedBytes;
    summary.figures[6] = longestIn;
  }
  const int targetCount = s != nullptr ? s->targetCount : 0;
  // With more than one target the labels change to forms that name the target; t + 1 is the number
  // inserted, so targets count from 1.
  const bool several = targetCount > 1;
  for (int t = 0; t < targetCount; ++t) {
    const TargetStatistics& f = s->targets[t];
    if (listed) {
      vhstats_add_text(&items, 0, several ? 1854 : 1867, t + 1, 1,
                       f.name != nullptr ? f.name : newText(""), 0);
      if (f.version != nullptr) vhstats_add_text(&items, 0, kVersion, 0, 1, f.version, 0);
    }
    vhstats_add_number(&items, 0, several ? 161 : 534, t + 1, 1, 1, f.recordsWritten);
    vhstats_add_number(&items, 1, several ? 160 : 533, t + 1, 1, 1, f.bytesWritten);
    // A partitioned target: each partition file under its label (target.partition).
    int partition = 0;
    // The partitions list is followed only when partitioned is set; otherwise the pointer is not
    // looked at.
    for (const TargetStatistics* p = f.partitioned != 0 ? f.partitions : nullptr; p != nullptr;
         p = p->next) {
      char label[32];
      std::snprintf(label, sizeof label, "%d.%d", t + 1, ++partition);
      // The entries keep only a pointer to their insert, and label is reused for the next
      // partition, so each partition needs a copy of its own.
      auto* text = static_cast<char*>(vhgtmef(static_cast<int64_t>(std::strlen(label)) + 1));
      std::memcpy(text, label, std::strlen(label) + 1);
      const CountedText* name = p->name != nullptr ? p->name : newText("");
      // Entries of a braced list are evaluated from left to right, so the name, records and bytes
      // lines are appended in this order. A plain function call with these arguments would not
      // guarantee that.
      StatisticsEntry* items3[3] = {
          vhstats_add_text(&items, 0, kPartitionTarget, 0, 1, name, 0),
          vhstats_add_number(&items, 0, kPartitionRecords, 0, 1, 1, p->recordsWritten),
          vhstats_add_number(&items, 1, kPartitionBytes, 0, 1, 1, p->bytesWritten)};
      for (StatisticsEntry* item : items3) {
        // The three entries share one label text, such as "2.1" for the first partition of the
        // second target.
        item->insertIsValue = 0;
        item->insert.pointer = text;
      }
    }
    // The layout node is made for every target, whether or not the listing of sources and targets
    // was asked for, because the summary carries the written and deleted figures through it.
    auto* target = static_cast<StatisticsLayoutNode*>(vhgtmef(sizeof(StatisticsLayoutNode)));
    *target = StatisticsLayoutNode{};
    char number[16];
    std::snprintf(number, sizeof number, "%d", t + 1);
    target->name = f.name != nullptr ? f.name : newText("");
    target->version = f.version;
    target->label = newText(number);
    target->number = t + 1;
    target->recordsWritten = f.recordsWritten;
    target->bytesWritten = f.bytesWritten;
    target->longestRecord = f.longestWritten;
    target->recordsDeleted = f.recordsDeleted;
    target->bytesDeleted = f.bytesDeleted;
    if (targets.last != nullptr) targets.last->next = target;
    if (targets.first == nullptr) targets.first = target;
    targets.last = target;
  }
  // The test uses the sum over all sides, while the lines show the first side. In a join where
  // only the right side deleted 5 records, the left side is therefore listed with 0 and the right
  // side with 5.
  if (deletedRecords > 0) {
    vhstats_add_number(&items, 0, join ? 944 : 165, 0, 1, 1,
                       sides > 0 ? s->inputs[0].recordsDeleted : 0);
    vhstats_add_number(&items, 1, join ? 945 : 943, 0, 1, 1,
                       sides > 0 ? s->inputs[0].bytesDeleted : 0);
  }
  if (join && sides > 1 && s->inputs[1].recordsDeleted > 0) {
    vhstats_add_number(&items, 0, 946, 0, 1, 1, s->inputs[1].recordsDeleted);
    vhstats_add_number(&items, 1, 947, 0, 1, 1, s->inputs[1].bytesDeleted);
  }
  bool anyTargetDeleted = false;
  // One target with deleted records is enough to print the lines for all targets, those with 0
  // included.
  for (int t = 0; t < targetCount; ++t) anyTargetDeleted |= s->targets[t].recordsDeleted > 0;
  for (int t = 0; anyTargetDeleted && t < targetCount; ++t) {
    vhstats_add_number(&items, 0, several ? 950 : 948, t + 1, 1, 1, s->targets[t].recordsDeleted);
    vhstats_add_number(&items, 1, several ? 951 : 949, t + 1, 1, 1, s->targets[t].bytesDeleted);
  }
  vhstats_add_number(&items, 0, join ? 955 : 954, 0, 1, 1,
                     sides > 0 ? static_cast<double>(s->inputs[0].longestRead) : 0);
  for (int t = 0; t < targetCount; ++t) {
    vhstats_add_number(&items, 1, several ? 958 : 957, t + 1, 1, 1, s->targets[t].longestWritten);
    // The right side's longest record is added after the first target's, so that entries for
    // column 0 and column 1 alternate: left input, target 1, right input, target 2.
    if (join && t == 0) {
      vhstats_add_number(&items, 0, 956, 0, 1, 1,
                         sides > 1 ? static_cast<double>(s->inputs[1].longestRead) : 0);
    }
  }
  // Memory: the guideline the run was given, what the engine allocated and its high-water mark.
  if (s != nullptr && s->taskMemoryGuidelineMB > 0) {
    vhstats_add_number(&items, 0, kTaskGuideline, 0, 1, 1, s->taskMemoryGuidelineMB);
  } else if (s != nullptr && s->jobMemoryGuidelineMB > 0) {
    vhstats_add_number(&items, 0, kJobGuideline, 0, 1, 1, s->jobMemoryGuidelineMB);
  }
  const double virtualMemory = s != nullptr ? s->virtualMemoryMB : 0;
  const double physicalMemory = s != nullptr ? s->physicalMemoryMB : 0;
  vhstats_add_number(&items, 0, kVirtualMemory, 0, 1, 1, virtualMemory);
  vhstats_add_number(&items, 1, kPhysicalMemory, 0, 1, 1, physicalMemory);
  summary.virtualMemory = virtualMemory;
  summary.physicalMemory = physicalMemory;
  summary.taskMemoryGuideline = s != nullptr ? s->taskMemoryGuidelineMB : 0;
  summary.jobMemoryGuideline = s != nullptr ? s->jobMemoryGuidelineMB : 0;
  double workspace = 0;
  // The null test is part of the loop condition, so missing statistics give a work space of 0.
  for (int i = 0; s != nullptr && i < s->workspaceCount; ++i) workspace += s->workspaceBytes[i];
  summary.workspace = workspace;
  vhstats_add_number(&items, 0, 959, 0, 1, 1, workspace);
  char elapsed[16], cpu[16];
  vhstats_time_text(times != nullptr ? times->elapsed : 0, elapsed);
  vhstats_time_text(times != nullptr ? times->cpu : 0, cpu);
  vhstats_add_text(&items, 0, 2800, 0, 1, newText(""), 0);
  vhstats_add_text(&items, 0, 952, 0, 1, newText(elapsed), 1);
  vhstats_add_text(&items, 1, 953, 0, 1, newText(cpu), 1);
  // The summary takes the raw ticks, whereas the text entries take the formatted times.
  summary.elapsedTicks = times != nullptr ? times->elapsed : 0;
  summary.cpuTicks = times != nullptr ? times->cpu : 0;

  // The process locale's thousands separator, else the resource text (one character).
  const LocaleConventions* conventions = vhlocale_conventions();
  char separator[kMessageTextCapacity];
  int separatorLength = 0;
  if (conventions != nullptr && conventions->thousandsSeparator != nullptr &&
      conventions->thousandsSeparatorLength > 0) {
    separatorLength = conventions->thousandsSeparatorLength;
    // An overlong separator is cut to fit the buffer. No NUL is added, so the separator is usable
    // only together with its length.
    if (separatorLength >= kMessageTextCapacity) separatorLength = kMessageTextCapacity - 1;
    std::memcpy(separator, conventions->thousandsSeparator, static_cast<size_t>(separatorLength));
  } else {
    resource_text_get(10000, separator, &separatorLength);
    // The resource text must be exactly one character long; anything else is an internal error.
    if (separatorLength != 1) reportInternalError("vhstats", 472);
  }
  MessageFormatter* formatter = runcontext_get_message_formatter();
  GarbageCollectedMemoryAllocator* allocator = runcontext_get_memory_allocator();
  char* text = nullptr;
  message_formatter_write_statistics(formatter, allocator, separator, separatorLength, &items,
                                     &summary, &text);
  // The lock covers both the write and the flush, so output from others who take the same lock
  // cannot land inside the report.
  vhmsgout_lock();
  std::fputs(text, vhmsglog_stream());
  std::fflush(vhmsglog_stream());
  vhmsgout_unlock();
  // releaseMemory takes the address of a void pointer, and a char** does not convert to that,
  // hence the extra variable. The text may be released only after it has been written.
  void* block = text;
  allocator->releaseMemory(&block);
}

}  // namespace

void vhstats(const RunStatistics* s, const TimeRecord* times, const StatisticsOptions* options,
             int applicationType) {
  // Null options do not switch the report off; they only mean that sources and targets are not
  // listed by name.
  if (options != nullptr && options->wanted == 0) return;
  if (vhctx()->conversionSettings == nullptr) {
    // structuredReport uses the formatter and the allocator without checking them, so both must
    // exist before it is called. If one is absent, or statistics are not wanted, nothing is
    // printed.
    if (vhmsgctl_statistics_wanted() != 0 && runcontext_get_message_formatter() != nullptr &&
        runcontext_get_memory_allocator() != nullptr) {
      structuredReport(s, times, options, applicationType);
    }
    return;
  }
  double recordsRead = 0, bytesRead = 0, recordsOut = 0, bytesOut = 0;
  int32_t longestIn = 0, longestOut = 0;
  if (s != nullptr) {
    // The input figures are summed over all sides, but the output figures below are those of the
    // first target alone.
    for (int i = 0; i < s->sideCount; ++i) {
      recordsRead += s->inputs[i].recordsRead;
      bytesRead += s->inputs[i].bytesRead;
      if (s->inputs[i].longestRead > longestIn) longestIn = s->inputs[i].longestRead;
    }
    if (s->targetCount > 0) {
      recordsOut = s->targets[0].recordsWritten;
      bytesOut = s->targets[0].bytesWritten;
      longestOut = s->targets[0].longestWritten;
    }
  }
  // Each buffer holds the 10 characters and the NUL that vhstats_number_text writes.
  char a[11], b[11], c[11];
  vhstats_message(kBlank, 0);
  vhstats_number_text(recordsRead, a);
  vhstats_number_text(recordsOut, b);
  issueText(kRecordsInOut, a, b);
  vhstats_number_text(bytesRead, a);
  vhstats_number_text(bytesOut, b);
  issueText(kBytesInOut, a, b);
  vhstats_message(kLongestInOut, 2, kInsertInteger, &longestIn, 4, kInsertInteger, &longestOut, 4);
  vhstats_number_text(0, c);  // conversion errors are not counted yet
  issueText(kConversionErrors, c, nullptr);
  vhstats_message(kBlank, 0);
  char elapsed[16], cpu[16];
  vhstats_time_text(times != nullptr ? times->elapsed : 0, elapsed);
  vhstats_time_text(times != nullptr ? times->cpu : 0, cpu);
  issueText(kElapsedTime, elapsed, nullptr);
  issueText(kCpuTime, cpu, nullptr);
  vhstats_message(kBlank, 0);
}

namespace {

// The longest of the locale's names that strftime gives by the format over the days of one week
// (or the months of one year), in bytes.
int32_t longestLocaleName(const char* format, bool months) {
  int32_t longest = 0;
  for (int i = 0; i < (months ? 12 : 7); ++i) {
    std::tm moment{};
    // tm_year counts from 1900, so this is the year 2000. Day and month names depend only on
    // tm_wday and tm_mon, so the two need not form a real date.
    moment.tm_year = 100;
    moment.tm_mon = months ? i : 0;
    moment.tm_mday = 1;
    moment.tm_wday = months ? 0 : i;
    moment.tm_hour = i < 6 ? 0 : 12;  // both halves of the day for the AM/PM texts
    char text[128];
    const size_t n = std::strftime(text, sizeof text, format, &moment);
    // strftime returns 0 when the text does not fit, or when the locale has no such text, and that
    // leaves the maximum unchanged.
    if (static_cast<int32_t>(n) > longest) longest = static_cast<int32_t>(n);
  }
  return longest;
}

// The longest text of one keyword (codes 0-24), names by the locale.
int32_t longestKeywordText(int32_t code) {
  switch (code) {
    case 2: return longestLocaleName("%A", false);   // DAY
    case 3: return longestLocaleName("%a", false);   // DY
    case 8: return longestLocaleName("%B", true);    // MON
    case 9: return longestLocaleName("%b", true);    // MN
    case 23: case 24: {                              // AM, A.M.
      const int32_t n = longestLocaleName("%p", false);
      // The dotted form adds 2 characters to the locale's text: "AM" gives 2, or 4 for "A.M.". A
      // locale without such texts falls back to the same 4 and 2.
      return n > 0 ? n + (code == 24 ? 2 : 0) : (code == 24 ? 4 : 2);
    }
    case 5: case 10: return 4;  // ordinals: "31st", "12th"
    case 12: return 4;          // YEAR
    // These codes add nothing to the length of the output.
    case 4: case 21: case 22: return 0;
    default: return 2;          // numbers of one or two digits
  }
}

}  // namespace

// Hands back the compiled mask and the sum of the longest text of each element. Since all elements
// are taken at their longest, a real date may come out shorter. An empty mask gives length 0.
void vh_default_date_mask(int32_t dateKind, int32_t* type, DateMaskElement** mask,
                          int32_t* length) {
  DateMaskElement* elements = compileDefaultDateMask(dateKind);
  int32_t longest = 0;
  for (const DateMaskElement* e = elements; e != nullptr; e = e->next) {
    // The meaning of value depends on the kind: for kind 1 it is a length added as it stands, for
    // the kinds handled last it is a keyword code. Kind 3 uses digits instead. Two keywords of at
    // most 2 digits around a kind 1 element of length 1 add up to 5.
    if (e->kind == 1) longest += e->value;
    else if (e->kind == 3) longest += e->digits;
    else longest += longestKeywordText(e->value);
  }
  *type = 15;
  *mask = elements;
  *length = longest;
}
