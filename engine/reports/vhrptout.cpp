// The report road of an output; see vhrptout.h.
#include "engine/reports/vhrptout.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoutfmt.h"
#include "engine/reports/ReportTemplates.h"
#include "engine/reports/TLine.h"
#include "engine/sort/vhrat.h"

namespace {

constexpr int kDone = 42;
constexpr int32_t kOneTerminator = 5;

StreamOutputFormat* streamOf(RecLevelProcInfo* target) {
  return static_cast<StreamOutputFormat*>(target->format);
}

// Writes the holder's waiting lines from its cursor on while they fit: true when all are
// written (the pages and cursor are then deleted).
bool writeLines(ReportHolder* holder, RecLevelProcInfo* target, char** cursor, int64_t* room) {
  if (holder->pages == nullptr) return true;
  if (holder->cursor == nullptr) holder->cursor = linecursor_new(holder->pages);
  const StreamOutputFormat* format = streamOf(target);
  auto* stats = static_cast<OutputStatistics*>(target->counters);
  char* out = *cursor;
  int64_t left = *room;
  const int32_t terminator = format->terminatorLength;
  while (!linecursor_at_end(holder->cursor)) {
    TLine* line = linecursor_current(holder->cursor);
    const int32_t length = line->length();
    if (left < int64_t{length} + terminator) break;
    line->copyTo(out);
    std::memcpy(out + length, format->terminatorString, static_cast<size_t>(terminator));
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

// The table over the batch's records, as the source lays them out.
TRAT* tableOf(RecLevelProcInfo* source, char** records, int32_t count) {
  SourceGeometry g{};
  vh_source_geometry(source, &g);
  auto** table = reinterpret_cast<unsigned char**>(records);
  if (g.variable != 0) return new TVariableRAT(table, count, g.dataOffset, nullptr, nullptr, 2);
  return new TFixedRAT(table, count, g.dataOffset, nullptr, nullptr, g.recordLength);
}

}  // namespace

void vhrptout_install(RecLevelProcInfo* target, ReportDefinition* definition) {
  if (target->code != kLevelOutputStream ||
      streamOf(target)->terminatorKind != kOneTerminator) {
    vh_raise_not_built("not built: a report onto a target of fixed or variable records");
  }
  auto* holder = static_cast<ReportHolder*>(vhgtmef(sizeof(ReportHolder)));
  *holder = ReportHolder{};
  holder->reportTemplate = report_template_build(definition);
  target->reportHolder = holder;
}

int vhrptout_write(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance*,
                   ValueEvaluationState*, char** records, const int32_t*, int64_t bytesFree,
                   int32_t* count, char** cursor, RecordAddressTable*) {
  ReportHolder* holder = target->reportHolder;
  int64_t room = bytesFree;
  const int32_t offered = *count;
  *count = 0;
  if (!writeLines(holder, target, cursor, &room) || offered == 0) return kDone;
  TRAT* table = tableOf(source, records, offered);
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
  for (;;) {
    OutputBuffer& b = output->buffer;
    char* cursor = b.start + b.length;
    int64_t room = b.capacity - b.length;
    const bool written = writeLines(holder, target, &cursor, &room);
    b.length = cursor - b.start;
    if (!written) {
      // The buffer is full: written out, then the rest.
      vhofflush(output, 0);
      if (b.length == 0 && holder->cursor != nullptr &&
          !linecursor_at_end(holder->cursor) &&
          linecursor_current(holder->cursor)->length() + streamOf(target)->terminatorLength >
              b.capacity) {
        vhinterr("vhrptout", 1);  // a line longer than the whole buffer
      }
      continue;
    }
    if (finished) return;
    finished = true;
    holder->pages = report_template_finish(holder->reportTemplate);
  }
}

void vhrptout_release(ReportHolder* holder) {
  if (holder == nullptr) return;
  if (holder->cursor != nullptr) linecursor_delete(holder->cursor);
  delete holder->pages;
  holder->cursor = nullptr;
  holder->pages = nullptr;
}
