// The report road of an output; see vhrptout.h.
#include "engine/reports/vhrptout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoutfmt.h"
#include "engine/reports/ReportTemplates.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vhoupfn.h"
#include "engine/reports/TLine.h"
#include "engine/reports/vhrptort.h"
#include "engine/reports/vhrptset.h"
#include "engine/sort/vhrat.h"

// The staging of a fixed or variable report target: lines as records behind a 2-byte length,
// and the record procedure of the target's organisation that writes them.
struct ReportStaging {
  RecLevelProcInfo lines;          // the lines as a source: variable records, data at offset 0
  OutputRecordProcedure write;     // the target's procedure for such a source
  RecordInstance record;           // what the procedure's length warnings name
  char* area;
  int64_t areaSize;
  char** records;                  // the staged records' starts
  int32_t capacity;
  int32_t staged;
  int32_t next;                    // the first staged record not yet written
  int32_t padTo;                   // lines shorter than this are padded (the target's shortest)
  uint8_t fillByte;
  const char* padPattern;
  int32_t padPatternLength;
};

namespace {

constexpr int kDone = 42;
constexpr int32_t kOneTerminator = 5;
// A staged line's length prefix is 2 bytes: longer lines are cut to what it can hold (and then
// to the target's longest record by its procedure, which warns).
constexpr int32_t kLongestStagedLine = 65535;
constexpr int32_t kStagedPrefix = 2;
constexpr int32_t kStagedLines = 256;

StreamOutputFormat* streamOf(RecLevelProcInfo* target) {
  return static_cast<StreamOutputFormat*>(target->format);
}

// Writes the holder's waiting lines from its cursor on while they fit: true when all are
// written (the pages and cursor are then deleted).
bool writeStaged(ReportHolder* holder, RecLevelProcInfo* target, char** cursor, int64_t* room);

bool writeLines(ReportHolder* holder, RecLevelProcInfo* target, char** cursor, int64_t* room) {
  if (holder->staging != nullptr) return writeStaged(holder, target, cursor, room);
  if (holder->pages == nullptr) return true;
  if (holder->cursor == nullptr) holder->cursor = linecursor_new(holder->pages);
  auto* stats = static_cast<OutputStatistics*>(target->counters);
  char* out = *cursor;
  int64_t left = *room;
  const int32_t terminator = holder->lineEndLength;
  while (!linecursor_at_end(holder->cursor)) {
    TLine* line = linecursor_current(holder->cursor);
    const int32_t length = line->length();
    if (left < int64_t{length} + terminator) break;
    line->copyTo(out);
    std::memcpy(out + length, holder->lineEnd, static_cast<size_t>(terminator));
    out += length + terminator;
    left -= length + terminator;
    if (stats != nullptr) {
      stats->recordsWritten += 1;
      stats->bytesWritten += length;
      if (length > stats->largestLength) stats->largestLength = length;
    }
    linecursor_advance(holder->cursor);
  }
  *cursor = out;
  *room = left;
  if (!linecursor_at_end(holder->cursor)) return false;
  linecursor_delete(holder->cursor);
  delete holder->pages;
  holder->cursor = nullptr;
  holder->pages = nullptr;
  return true;
}

uint16_t stagedLength(const char* record) {
  const auto* p = reinterpret_cast<const uint8_t*>(record);
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Pads the staged lines shorter than the target's shortest record as the organisation pads (its
// pattern or fill byte), moving them apart from the last to the first. A report's lines are short
// by design, so this padding is not the warned padding of records that lost bytes.
void padStaged(ReportStaging* st) {
  int64_t end = 0;
  for (int32_t i = 0; i < st->staged; ++i) {
    end += kStagedPrefix + std::max<int32_t>(stagedLength(st->records[i]), st->padTo);
  }
  for (int32_t i = st->staged - 1; i >= 0; --i) {
    const int32_t length = stagedLength(st->records[i]);
    const int32_t padded = std::max(length, st->padTo);
    char* to = st->area + end - (kStagedPrefix + padded);
    std::memmove(to, st->records[i], static_cast<size_t>(kStagedPrefix + length));
    if (padded > length) {
      padding_fill(to + kStagedPrefix + length, padded - length, st->padPattern,
                   st->padPatternLength, st->fillByte);
      to[0] = static_cast<char>(padded >> 8);
      to[1] = static_cast<char>(padded & 0xFF);
    }
    st->records[i] = to;
    end -= kStagedPrefix + padded;
  }
}

// Stages waiting lines as records (vhrptort) and has the target's procedure write them: true when
// all are written. Lines too long for the staging prefix are staged cut, by hand.
bool writeStaged(ReportHolder* holder, RecLevelProcInfo* target, char** cursor, int64_t* room) {
  ReportStaging* st = holder->staging;
  auto* stats = static_cast<OutputStatistics*>(target->counters);
  for (;;) {
    if (st->next < st->staged) {
      int32_t n = st->staged - st->next;
      st->record.recordsWrittenTarget = stats != nullptr ? stats->recordsWritten : 0;
      char* out = *cursor;
      st->write(&st->lines, target, &st->record, nullptr, st->records + st->next, nullptr, *room,
                &n, &out, nullptr);
      *room -= out - *cursor;
      *cursor = out;
      st->next += n;
      if (st->next < st->staged) return false;
    }
    if (holder->pages == nullptr) return true;
    st->staged = 0;
    st->next = 0;
    if (holder->cursor == nullptr) holder->cursor = linecursor_new(holder->pages);
    if (!linecursor_at_end(holder->cursor) &&
        linecursor_current(holder->cursor)->length() > kLongestStagedLine) {
      // A line longer than any target record: its first bytes, staged alone.
      TLine* line = linecursor_current(holder->cursor);
      std::vector<char> whole(static_cast<size_t>(line->length()));
      line->copyTo(whole.data());
      st->area[0] = static_cast<char>(kLongestStagedLine >> 8);
      st->area[1] = static_cast<char>(kLongestStagedLine & 0xFF);
      std::memcpy(st->area + kStagedPrefix, whole.data(), kLongestStagedLine);
      st->records[0] = st->area;
      st->staged = 1;
      linecursor_advance(holder->cursor);
      continue;
    }
    int32_t pending = 0;
    const ReportTargetShape shape{kStagedPrefix, kStagedPrefix + kLongestStagedLine};
    // Room is left behind the staged lines for padding every one of them.
    const int64_t padRoom = int64_t{st->capacity} * st->padTo;
    st->staged = vhrptort(&holder->pages, &holder->cursor, shape, st->records, st->capacity,
                          st->area, st->areaSize - padRoom, &pending);
    if (st->padTo > 0) padStaged(st);
  }
}

// The table over the batch's records, as the source lays them out; groups (each record's group,
// as the run's output selection chose it) become the table's selection.
TRAT* tableOf(RecLevelProcInfo* source, char** records, int32_t count, const int32_t* groups) {
  SourceGeometry g{};
  vh_source_geometry(source, &g);
  auto** table = reinterpret_cast<unsigned char**>(records);
  auto* selection = const_cast<int32_t*>(groups);  // read by the iterator only
  if (g.variable != 0) return new TVariableRAT(table, count, g.dataOffset, nullptr, selection, 2);
  return new TFixedRAT(table, count, g.dataOffset, nullptr, selection, g.recordLength);
}

// The target format's reformat words: the plan, its evaluation list and mode.
struct FormatReformat {
  OutputReformatPlan** plan;
  void* evaluationList;
  int32_t evaluationMode;
};
FormatReformat reformatOf(RecLevelProcInfo* target) {
  switch (target->code) {
    case kLevelOutputFixed: {
      auto* f = static_cast<FixedOutputFormat*>(target->format);
      return {&f->reformatPlan, f->evaluationList, f->evaluationMode};
    }
    case kLevelOutputVariable: {
      auto* f = static_cast<VariableOutputFormat*>(target->format);
      return {&f->reformatPlan, f->evaluationList, f->evaluationMode};
    }
    default: {
      auto* f = static_cast<StreamOutputFormat*>(target->format);
      return {&f->reformatPlan, f->evaluationList, f->evaluationMode};
    }
  }
}

}  // namespace

void vhrptout_install(RecLevelProcInfo* target, ReportDefinition* definition,
                      ProcessingContext* side, int32_t lengthGiven, int32_t planLongest) {
  auto* holder = static_cast<ReportHolder*>(vhgtmef(sizeof(ReportHolder)));
  *holder = ReportHolder{};
  // The target's reformat makes the report's detail lines, not its records: the lines are
  // written as they are.
  const FormatReformat reformat = reformatOf(target);
  holder->detailPlan = *reformat.plan;
  *reformat.plan = nullptr;
  int32_t widest = 0;
  ReportSetUpInputs inputs{side, holder->detailPlan, reformat.evaluationList,
                           reformat.evaluationMode, planLongest, &widest};
  holder->reportTemplate = report_template_build(definition, &inputs);
  target->reportHolder = holder;
  if (target->code == kLevelOutputStream) {
    const StreamOutputFormat* format = streamOf(target);
    if (format->terminatorKind == kOneTerminator) {
      holder->lineEnd = format->terminatorString;
      holder->lineEndLength = format->terminatorLength;
      return;
    }
    // A target of the terminator list ends its lines as it ends records that bring none of their
    // own: carriage return and line feed in the target's encoding.
    const int32_t w = format->width > 0 ? format->width : 1;
    auto* pair = static_cast<char*>(vhgtmef(2 * w));
    std::memcpy(pair, format->terminators->entries + 3 * w, static_cast<size_t>(w));
    std::memcpy(pair + w, format->terminators->entries, static_cast<size_t>(w));
    holder->lineEnd = pair;
    holder->lineEndLength = 2 * w;
    return;
  }
  // A fixed or variable target: without a length of its own, its records are as long as the
  // report's widest line.
  const int32_t longest = std::min(std::max(widest, 1), kLongestStagedLine);
  auto* st = static_cast<ReportStaging*>(vhgtmef(sizeof(ReportStaging)));
  *st = ReportStaging{};
  if (target->code == kLevelOutputFixed) {
    auto* fmt = static_cast<FixedOutputFormat*>(target->format);
    if (lengthGiven == 0) fmt->recordLength = longest;
    st->padTo = fmt->recordLength;
    st->fillByte = fmt->fillByte;
    st->padPattern = fmt->padPattern;
    st->padPatternLength = fmt->padPatternLength;
  } else if (target->code == kLevelOutputVariable) {
    auto* fmt = static_cast<VariableOutputFormat*>(target->format);
    if (lengthGiven == 0) {
      // A mainframe record descriptor word's length counts its own 4 bytes.
      fmt->maximumLength = longest;
      if (fmt->recordType != 0) fmt->headerLength = longest < 4096 ? 2 : 4;
    }
    st->padTo = fmt->minimumLength;
    st->fillByte = fmt->fillByte;
    st->padPattern = fmt->padPattern;
    st->padPatternLength = fmt->padPatternLength;
  } else {
    vhinterr("vhrptout", 2);
  }
  st->lines.code = kLevelProcessing;
  st->lines.variableFlag = 1;
  st->write = vhoupfn(&st->lines, target, 1);
  st->capacity = st->padTo > 4096 ? 16 : kStagedLines;
  st->areaSize = int64_t{st->capacity} * st->padTo + (int64_t{4} << 16);
  st->area = static_cast<char*>(vhgtmef(st->areaSize));
  st->records = static_cast<char**>(vhgtmef(int64_t{8} * st->capacity));
  holder->staging = st;
}

int vhrptout_write(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
                   ValueEvaluationState*, char** records, const int32_t* groups, int64_t bytesFree,
                   int32_t* count, char** cursor, RecordAddressTable*) {
  ReportHolder* holder = target->reportHolder;
  if (holder->staging != nullptr && record != nullptr) {
    holder->staging->record.targetIndex = record->targetIndex;
  }
  int64_t room = bytesFree;
  const int32_t offered = *count;
  *count = 0;
  if (!writeLines(holder, target, cursor, &room) || offered == 0) return kDone;
  TRAT* table = tableOf(source, records, offered, groups);
  TRATIterator* iterator = report_template_iterator(holder->reportTemplate, table);
  int32_t more = 1;
  int32_t taken = 0;
  while (more != 0) {
    holder->pages = report_template_process(holder->reportTemplate, iterator, &more);
    taken = more != 0 ? iterator->index() : offered;
    if (!writeLines(holder, target, cursor, &room)) break;
  }
  if (more != 0) delete iterator;
  delete table;
  *count = taken;
  return kDone;
}

void vhrptout_finish(OutputFileControl* output) {
  RecLevelProcInfo* target = output->levelInfo;
  if (target == nullptr || target->reportHolder == nullptr) return;
  ReportHolder* holder = target->reportHolder;
  if (holder->reportTemplate == nullptr) return;
  bool finished = false;
  int32_t stalls = 0;
  for (;;) {
    OutputBuffer& b = output->buffer;
    const int64_t before = b.length;
    char* cursor = b.start + b.length;
    int64_t room = b.capacity - b.length;
    const bool written = writeLines(holder, target, &cursor, &room);
    b.length = cursor - b.start;
    if (!written) {
      // The buffer is full: written out, then the rest. A buffer that takes nothing after
      // being flushed twice cannot take the next line.
      stalls = b.length == before ? stalls + 1 : 0;
      if (stalls > 2) vhinterr("vhrptout", 1);
      vhofflush(output, 0);
      continue;
    }
    if (finished) return;
    finished = true;
    holder->pages = report_template_finish(holder->reportTemplate);
  }
}

const OutputReformatPlan* vhrptout_plan(const RecLevelProcInfo* target) {
  return target->reportHolder != nullptr ? target->reportHolder->detailPlan : nullptr;
}

void vhrptout_release(ReportHolder* holder) {
  if (holder == nullptr) return;
  if (holder->cursor != nullptr) linecursor_delete(holder->cursor);
  delete holder->pages;
  holder->cursor = nullptr;
  holder->pages = nullptr;
}
