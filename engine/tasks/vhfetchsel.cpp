// The fetched target's selection; see vhfetchsel.h.
#include "engine/tasks/vhfetchsel.h"

#include <climits>
#include <cstring>

#include "engine/api/vherrframe.h"

#include "engine/definitions/vhrecsel.h"
#include "engine/tasks/vhrpini.h"

// Applies the selection of the target whose records the caller fetches: its conditions and its
// limit on the number of records. Single records are tested by vh_fetch_takes or mapped to an
// entry by vh_fetch_entry, and the array routines run the first test over a batch and close the
// gaps. They share recordsLeft, which counts down with each record taken, so each record must be
// tested once and in output order. A null selection takes everything.
RecordSelection* vh_fetch_selection() {
  const RecordProcessingControl* control = vhrpini_get_control();
  return control != nullptr ? control->fetchSelection : nullptr;
}

namespace {

// The number of the source the record came from, for a selection that tests it.
uint16_t fetchedSource(const RecordSelection* s, const unsigned char* data, uint16_t given) {
  // INT32_MIN marks records that carry no stored source; the number handed in is then used, as it
  // is when no condition tests the source.
  if (s->testsSource == 0 || s->storedSourceOffset == INT32_MIN) return given;
  return vh_output_selection_source(s, reinterpret_cast<const char*>(data), nullptr, 0);
}

}  // namespace

int vh_fetch_takes(RecordSelection* s, const unsigned char* data, int32_t length,
                   uint16_t source) {
  if (s == nullptr) return 1;
  if (s->recordsLeft == 0) return 0;
  if (s->groupCount > 0 &&
      vh_record_selection_decide(s, data, length, fetchedSource(s, data, source)) < 0) {
    return 0;
  }
  // Refused records do not use up the limit. With 2 left and only the first of four records
  // failing the conditions, the second and third are taken and the fourth is refused. A negative
  // count is no limit and stays unchanged.
  if (s->recordsLeft > 0) s->recordsLeft -= 1;
  return 1;
}

int32_t vh_fetch_entry(RecordSelection* s, const unsigned char* data, int32_t length,
                       int32_t taskGroup, uint16_t source) {
  if (s == nullptr) return 0;
  if (s->recordsLeft == 0) return -1;
  // The caller's group wins unless it is negative; then the record itself must hold one. The value
  // is copied out bytewise because its place in the record need not be aligned.
  const auto group = [&]() {
    if (taskGroup >= 0) return taskGroup;
    if (s->storedGroupOffset == INT32_MIN) vhinterr("VHFETCHSEL", 1);
    int32_t stored = 0;
    std::memcpy(&stored, data + s->storedGroupOffset, sizeof stored);
    return stored;
  };
  int32_t entry = 0;
  if (s->groupCount > 0) {
    entry = vh_record_selection_decide(s, data, length, fetchedSource(s, data, source));
    if (entry < 0) return -1;
    // Entries numbered from groupCount up stand for task groups: with a groupCount of 3, task
    // group 2 becomes entry 5.
    if (s->byTaskGroup != nullptr && s->byTaskGroup[entry] != 0) entry = s->groupCount + group();
  } else if (s->storedGroups != 0) {
    entry = group();
  }
  if (s->recordsLeft > 0) s->recordsLeft -= 1;
  return entry;
}

int32_t vh_fetch_select(RecordSelection* s, KeyAddress* records, int32_t count, int32_t variable,
                        int32_t fixedLength) {
  if (s == nullptr) return count;
  int32_t kept = 0;
  // Packs in place: kept never passes i, so no address is overwritten before it is read. The
  // addresses point at the data, with the big-endian length in the two bytes before it: 1 and 44
  // mean 300.
  for (int32_t i = 0; i < count; ++i) {
    const unsigned char* data = records[i];
    const int32_t length = variable != 0 ? (data[-2] << 8 | data[-1]) : fixedLength;
    if (vh_fetch_takes(s, data, length) != 0) records[kept++] = records[i];
  }
  return kept;
}

int32_t vh_fetch_keep(RecordSelection* s, char* const* records, int32_t count, int32_t variable,
                      int32_t fixedLength, char** kept, const uint16_t* sources,
                      uint16_t* keptSources) {
  if (s == nullptr) {
    // The two arrays may overlap, hence memmove.
    if (kept != records) std::memmove(kept, records, sizeof(char*) * static_cast<size_t>(count));
    if (keptSources != nullptr && sources != nullptr && keptSources != sources) {
      std::memmove(keptSources, sources, sizeof(uint16_t) * static_cast<size_t>(count));
    }
    return count;
  }
  // Unlike in vh_fetch_select, variable records are addressed at their length prefix, so the data
  // starts 2 bytes on.
  const int32_t header = variable != 0 ? 2 : 0;
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    const auto* record = reinterpret_cast<const unsigned char*>(records[i]);
    const int32_t length = variable != 0 ? (record[0] << 8 | record[1]) : fixedLength;
    const uint16_t source = sources != nullptr ? sources[i] : 0;
    if (vh_fetch_takes(s, record + header, length, source) == 0) continue;
    if (keptSources != nullptr) keptSources[n] = source;
    kept[n++] = records[i];
  }
  return n;
}
