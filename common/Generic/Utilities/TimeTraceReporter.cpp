// Time-trace table; see TimeTraceReporter.h.
#include "common/Generic/Utilities/TimeTraceReporter.h"

#include <pthread.h>
#include <sys/times.h>

#include <cstring>

#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ProcessQueries.h"
#include "common/Generic/Utilities/TimeTraceWriter.h"

namespace {
// Records timed events in a fixed table that a mutex guards, and hands the table to a writer.
// startEvent claims the next entry and passes its index back; the caller gives that index to
// endEvent, which fills in the end times and the value. Recording starts with a non-zero enable
// and stops by itself when the table is full.
constexpr uint8_t kCutOffMarker = 42;

// Elapsed and user CPU ticks from one times call.
void now(int64_t& elapsed, int64_t& cpu) {
  struct tms t;
  elapsed = static_cast<int64_t>(times(&t));
  cpu = user_cpu_ticks(static_cast<long>(t.tms_utime), static_cast<long>(t.tms_stime),
                       static_cast<long>(t.tms_cutime), static_cast<long>(t.tms_cstime));
}
}  // namespace

void set_time_trace_clock_rate(TimeTraceTable* table) {
  table->ticksPerSecond = get_clock_ticks_per_second();
}

TimeTraceReporter::TimeTraceReporter() : writer_(nullptr), mutex_(nullptr) {
  // The mutex has to exist before reset, which locks it.
  mutex_ = MutexSystemObject::create(false);
  if (mutex_ == nullptr || !mutex_->init()) reportInternalError("TimeTraceReporter", 43);
  reset();
}

TimeTraceReporter::~TimeTraceReporter() {
  // The flush comes first because it still uses the mutex and the writer.
  flush();
  delete mutex_;
  delete writer_;
}

void TimeTraceReporter::lock(int line) {
  if (!mutex_->lock()) reportInternalError("TimeTraceReporter", line);
}

void TimeTraceReporter::unlock(int line) {
  if (!mutex_->unlock()) reportInternalError("TimeTraceReporter", line);
}

void TimeTraceReporter::reset() {
  lock(77);
  std::memset(static_cast<void*>(&table_), ' ', sizeof table_);
  // The fill leaves blanks, not zeros, in the fields, so count and enabled need their zeros set
  // afterwards.
  table_.count = 0;
  table_.enabled = 0;
  unlock(87);
}

void TimeTraceReporter::setWriter(TimeTraceWriter* writer) {
  // The reporter owns its writer; setting the same one again must not delete it.
  if (writer_ != writer) delete writer_;
  writer_ = writer;
}

void TimeTraceReporter::enable(uint8_t value) {
  lock(136);
  __atomic_store_n(&table_.enabled, static_cast<uint32_t>(value), __ATOMIC_RELAXED);
  set_time_trace_clock_rate(&table_);
  unlock(144);
}

void TimeTraceReporter::startEvent(uint8_t eventId, int32_t& index) {
  // The unlocked read is only a cheap exit while recording is off; it is read again locked.
  if (__atomic_load_n(&table_.enabled, __ATOMIC_RELAXED) == 0) return;
  uint32_t thread = static_cast<uint32_t>(pthread_self());
  lock(206);
  if (table_.enabled != 0) {
    int32_t i = table_.count;
    TimeTraceEntry& entry = table_.entries[i];
    entry.eventId = eventId;
    now(entry.startTicks, entry.startCpuTicks);
    entry.endTicks = 0;
    entry.value = 0;
    entry.endCpuTicks = 0;
    entry.threadId = thread;
    index = i;
    table_.count = i + 1;
    // Taking the last entry ends recording: it gets the marker as event id, and count goes back to
    // its index, so the entry is not counted and endEvent ignores it.
    if (i == kTimeTraceEntries - 1) {
      table_.count = kTimeTraceEntries - 1;
      entry.eventId = kCutOffMarker;
      __atomic_store_n(&table_.enabled, 0u, __ATOMIC_RELAXED);
    }
  }
  unlock(212);
}

void TimeTraceReporter::endEvent(int32_t index, int32_t value) {
  if (__atomic_load_n(&table_.enabled, __ATOMIC_RELAXED) == 0) return;
  lock(234);
  // The index comes from the caller; one at or beyond count, such as after a reset, leaves the
  // table unchanged.
  if (table_.enabled != 0 && index >= 0 && index < table_.count) {
    TimeTraceEntry& entry = table_.entries[index];
    now(entry.endTicks, entry.endCpuTicks);
    entry.value = value;
  }
  unlock(240);
}

void TimeTraceReporter::flush() {
  if (table_.count <= 0 || writer_ == nullptr) return;
  lock(263);
  writer_->writeTable(table_);
  unlock(270);
}

void TimeTraceReporter::recordEvent(uint8_t, int64_t, int64_t, int32_t) {
  reportInternalError("TimeTraceReporter", 164);
}
