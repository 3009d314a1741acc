// Phase 1 over mapped inputs; see vhpp1map.h.
#include "engine/sort/vhpp1map.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/fields/RecordInstance.h"
#include "engine/files/vhmapin.h"
#include "engine/records/vhfrchk.h"
#include "engine/records/vhlinecut.h"
#include "engine/records/vhrecproc.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhstep.h"
#include "engine/tasks/vhppctl.h"

namespace {

// The size of the input's regular file when nothing stands between its bytes and its record
// procedure (no caller object, compression, byte-order mark, reformat or limit of its own) and
// no output of the run is this very file (it would overwrite the records while they are sorted);
// -1 otherwise.
int64_t plainFileSize(const SortRunState* run, const FileInputEntry& e) {
  if (e.objectIo != nullptr || e.compression != 0 || e.peekedOpen != 0 || e.bomSkip != 0 ||
      e.inputReformat != nullptr || e.dropBlank != 0 || e.stopAfter != 0 || e.extracted != 0 ||
      e.open != 0 || e.name == nullptr || std::strcmp(e.name, "/dev/stdin") == 0 ||
      e.recordLevel == nullptr) {
    return -1;
  }
  struct stat st {};
  if (stat(e.name, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return -1;
  for (int32_t i = 0; i < run->outputCount; ++i) {
    struct stat out {};
    if (run->outputFds == nullptr || run->outputFds[i] < 0) continue;
    if (fstat(run->outputFds[i], &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino) {
      return -1;
    }
  }
  return st.st_size;
}

// The input's size when its records can be read through a mapping, else -1.
int64_t mappableSize(const SortRunState* run, const FileInputEntry& e) {
  const RecLevelProcInfo* info = e.recordLevel;
  if (info == nullptr || info->code != kLevelInputFixed || info->headerLength != 0 ||
      reinterpret_cast<InputRecordProcedure>(info->inputRecordProcedure) != vhbrrff) {
    return -1;
  }
  const auto* format = static_cast<const FixedInputFormat*>(info->format);
  if (format->prefixLength != 0 || format->recordsToSkip != 0 || format->lengthAdjustment != 0 ||
      format->recordLength != run->recordLength || format->delimited != nullptr ||
      (format->unblocked == 0 && format->blockSize > 0) ||
      vh_round_to_alignment(format->recordLength, format->alignment) != format->recordLength) {
    return -1;
  }
  const int64_t size = plainFileSize(run, e);
  return size > 0 && size % run->recordLength == 0 ? size : -1;
}

// The one byte that ends the lines of a stream format (a set of one character or a literal of
// one byte, of one-byte characters), else -1.
int32_t lineTerminator(const StreamInputFormat* format) {
  if (format->width > 1) return -1;
  if (format->terminatorKind == 4 && format->terminators != nullptr &&
      format->terminators->count == 1) {
    return format->terminators->entries[0];
  }
  if (format->terminatorKind == 5 && format->literalLength == 1) return format->literal[0];
  return -1;
}

// The input's line format when it is cut into lines of one terminator byte by the stream
// procedure's own loop for them (vh_cut_lines), each within what a stored length holds, else
// null.
const StreamInputFormat* plainLineFormat(const FileInputEntry& e) {
  const RecLevelProcInfo* info = e.recordLevel;
  if (info == nullptr || info->code != kLevelInputStream || info->headerLength != 0 ||
      reinterpret_cast<InputRecordProcedure>(info->inputRecordProcedure) != vhbrrfs) {
    return nullptr;
  }
  const auto* format = static_cast<const StreamInputFormat*>(info->format);
  const bool fieldAware =
      format->delimited != nullptr && format->delimited->noTerminatorsInFields == 0;
  if (lineTerminator(format) < 0 || fieldAware || format->alignment > 1 ||
      format->recordsToSkip != 0 || format->carry == nullptr || format->carry->bytes != 0 ||
      format->maxLength <= 0 || format->maxLength > 65535) {
    return nullptr;
  }
  return format;
}

const StreamInputFormat* lineFormat(const SortRunState* run, int32_t input) {
  return static_cast<const StreamInputFormat*>(run->inputs->entries[input].recordLevel->format);
}

// The last line without terminator at the end of input e's mapping, of bytes bytes: reported
// and repaired as at the end of a read input, and cut through the procedure from the repaired
// copy, which counts it; answers whether it was delivered.
bool cutUnendedLine(FileInputEntry* e, const unsigned char* line, int64_t bytes) {
  RecLevelProcInfo* info = e->recordLevel;
  auto procedure = reinterpret_cast<InputRecordProcedure>(info->inputRecordProcedure);
  const auto* counters = static_cast<const InputCounters*>(info->counters);
  char* block = nullptr;
  int64_t length = 0;
  vhlrinc(e->record, nullptr, reinterpret_cast<const char*>(line), bytes, &block, &length, info);
  int32_t count = 0;
  if (block != nullptr && length > 0) {
    char* pointer = nullptr;
    int32_t lineLength = 0;
    char* cursor = block;
    count = 1;
    procedure(&e->recordPosition, info, e->record, nullptr, length, &pointer, &lineLength,
              nullptr, &cursor, &count);
    e->record->recordsReadBefore = counters->recordsRead;
  }
  vh_advance_position(&e->recordPosition, bytes);
  if (block != nullptr) vhfrmef(reinterpret_cast<void**>(&block));
  return count == 1;
}

// The values of a key's first two bytes, in key order: 65536 of them.
constexpr int32_t kLeadingValues = kDealtLineValues;
// Lines cut at a time by one step, into a batch of its own.
constexpr int32_t kLineCutBatch = 1024;
// Stretches of lines dealt by key range at the most: each counts the leading values of its
// lines in a table of kLeadingValues counts.
constexpr int32_t kMostDealtStretches = 64;
constexpr int kMsgInterrupted = 77;

// Where a deal puts the mapped records of a stretch: table loadOf[v] takes each record of
// leading value v, at the stretch's next place there (next, one for each table), and beside it
// its value in values (null: none).
struct RecordDeal {
  const int32_t* loadOf;
  KeyAddress* const* tables;
  uint16_t* const* values;
  int64_t* next;
};

// A stretch of the mapped records that one step counts or deals: records `from` to `to` of the
// inputs taken one after the other. Without a deal, each one's leading key value goes into
// leading[record] and the count of each value into counts (kLeadingValues of them); with one,
// the counted records go into their tables by those values, in input order.
struct LeadingStretch {
  const MappedInput* maps;
  int32_t mapCount;
  int32_t length;      // of a record
  int32_t offset;      // of the key's first part in a record
  int32_t two;         // the part has two bytes or more
  uint32_t flip;       // 0xFFFF for a descending part
  int64_t from;
  int64_t to;
  uint16_t* leading;
  int32_t* counts;
  const RecordDeal* deal;
  StepContext* step;   // the step taking the stretch on a worker, until it has ended
};

// The leading value of a key: its first two bytes (the first alone for a one-byte part), their
// complements for a descending part.
inline uint16_t leadingValue(const unsigned char* key, bool two, uint32_t flip) {
  const uint32_t second = two ? key[1] : 0;
  return static_cast<uint16_t>(((uint32_t{key[0]} << 8) | second) ^ flip);
}

// Deals records from..to of one input, whose first record lies at data, as the stretch's deal
// says.
void dealRecords(const LeadingStretch& s, const unsigned char* data, int64_t from, int64_t to) {
  const RecordDeal& d = *s.deal;
  for (int64_t r = from; r < to; ++r, data += s.length) {
    const uint16_t value = s.leading[r];
    const int32_t t = d.loadOf[value];
    const int64_t at = d.next[t]++;
    d.tables[t][at] = const_cast<KeyAddress>(data);
    if (d.values != nullptr) d.values[t][at] = value;
  }
}

void takeLeading(const LeadingStretch& s) {
  if (s.deal == nullptr) std::memset(s.counts, 0, sizeof(int32_t) * kLeadingValues);
  int64_t first = 0;  // of the input's records
  for (int32_t i = 0; i < s.mapCount && first < s.to; ++i) {
    const int64_t n = s.maps[i].length / s.length;
    const int64_t from = std::max(s.from, first);
    const int64_t to = std::min(s.to, first + n);
    const unsigned char* data = s.maps[i].base + (from - first) * s.length;
    first += n;
    if (from >= to) continue;
    if (s.deal != nullptr) {
      dealRecords(s, data, from, to);
      continue;
    }
    const unsigned char* key = data + s.offset;
    for (int64_t r = from; r < to; ++r, key += s.length) {
      const uint16_t value = leadingValue(key, s.two != 0, s.flip);
      s.leading[r] = value;
      ++s.counts[value];
    }
  }
}

// Bytes of the mapped lines below which they are counted on this thread alone.
constexpr int64_t kLeastCountedStretch = int64_t{1} << 20;

// A stretch of one mapped input whose lines one step counts: from the start of a line to just
// past a terminator, or to the mapping's end (its last line then left open in the count).
struct LineStretch {
  int32_t input;
  const unsigned char* from;
  const unsigned char* to;
  LineCount count;     // the terminator and the NUL rule in, the stretch's lines out
  bool whole;          // no line of it starts with a NUL the procedure would pass over
  StepContext* step;   // the step counting it on a worker, until it has ended
  // With leading: the leading values of its lines counted into `values` as they are (room for
  // seenRoom lines' values and lengths in values.seen).
  const LineLeading* leading = nullptr;
  MappedLineStretch values{};
  int64_t seenRoom = 0;
};

// A cut of the lines of a stretch whatever their lengths, stopping at a line that starts with a
// NUL where nulsPassed.
LineCut linesOfAnyLength(uint8_t terminator, bool nulsPassed) {
  LineCut cut{};
  cut.terminator = terminator;
  cut.nulsPassed = nulsPassed;
  cut.minLength = 0;
  cut.maxLength = INT32_MAX;
  return cut;
}

// Counts the stretch's lines as vh_count_lines counts them, cutting them instead, so that each
// line's leading value and length are taken while its bytes are at hand: the counts and bytes
// of each value, and the lines' words as far as their room holds them. A line too short for the
// key's leading bytes takes no value (the count fails on its length then).
bool countLeadingLines(LineStretch& s) {
  const LineLeading& d = *s.leading;
  LineCount& c = s.count;
  MappedLineStretch& v = s.values;
  std::memset(v.counts, 0, sizeof(int32_t) * kLeadingValues);
  std::memset(v.bytes, 0, sizeof(int64_t) * kLeadingValues);
  v.seenCount = 0;
  v.seenWhole = true;
  const int64_t keyed = int64_t{d.offset} + (d.two ? 2 : 1);
  auto take = [&](const unsigned char* line, int64_t length) {
    if (length < keyed) {
      v.seenWhole = false;
      return;
    }
    const uint16_t value = leadingValue(line + d.offset, d.two, d.flip);
    ++v.counts[value];
    v.bytes[value] += length + 1;
    if (v.seenCount < s.seenRoom && length <= 0xFFFF) {
      v.seen[v.seenCount++] = uint32_t{value} << 16 | static_cast<uint32_t>(length);
    } else {
      v.seenWhole = false;
    }
  };
  LineCut cut = linesOfAnyLength(c.terminator, c.nulFirstStops);
  char* batch[kLineCutBatch];
  int32_t lengths[kLineCutBatch];
  const unsigned char* at = s.from;
  int64_t longest = c.longest;
  int64_t shortest = c.shortest;
  do {
    at = vh_cut_lines(cut, at, s.to, batch, lengths, kLineCutBatch);
    for (int32_t r = 0; r < cut.count; ++r) {
      const int64_t length = lengths[r];
      take(reinterpret_cast<const unsigned char*>(batch[r]), length);
      longest = std::max(longest, length);
      shortest = std::min(shortest, length);
    }
    c.lines += cut.count;
  } while (cut.count == kLineCutBatch);
  c.longest = longest;
  c.shortest = shortest;
  // What the cut left: a line that starts with a NUL, or the last line, without terminator.
  if (at < s.to && c.nulFirstStops && *at == 0) return false;
  c.open = s.to - at;
  if (c.open > 0) take(at, c.open);
  return true;
}

void countLineStretch(LineStretch& s) {
  s.whole = s.leading != nullptr ? countLeadingLines(s) : vh_count_lines(s.count, s.from, s.to);
}

// Room for the words of a stretch's lines: its lines as the first of its bytes hold them, with
// a quarter more (a stretch whose words do not fit is cut again by the deal).
int64_t seenRoomOf(const LineStretch& s) {
  constexpr int64_t kSampled = 64 * 1024;
  const int64_t bytes = s.to - s.from;
  const int64_t sampled = std::min(bytes, kSampled);
  LineCount sample{};
  sample.terminator = s.count.terminator;
  sample.nulFirstStops = false;
  vh_count_lines(sample, s.from, s.from + sampled);
  return (sample.lines + 1) * bytes / std::max<int64_t>(sampled, 1) * 5 / 4 + 1024;
}

// Counts `count` stretches at once: every one but the first on a step of `type` (inline where it
// cannot go to a worker), the first on this thread; returns once every step has been taken.
template <class Stretch, class Count>
void countStretches(Stretch* parts, int32_t count, int32_t type, Count here) {
  int32_t running = 0;
  for (int32_t k = 1; k < count; ++k) {
    StepContext* step = vh_start_phase1_step(type, &parts[k]);
    ++running;
    if (step->onWorker != 0) parts[k].step = step;
  }
  if (count > 0) here(parts[0]);
  // A step on a worker is posted once its wait has ended; one run inline was posted at once.
  for (int32_t k = 1; k < count; ++k) {
    if (parts[k].step != nullptr) vh_wait_step(parts[k].step);
    parts[k].step = nullptr;
  }
  while (running > 0) {
    StepContext* done = vh_take_step_completion();
    if (done == nullptr) vhinterr("VHPP1MAP", 3);
    int32_t got = 0;
    void* node = nullptr;
    vhPh1CpuCheck(done, &got, &node);
    if (got != type) vhinterr("VHPP1MAP", 4);
    --running;
  }
}

// Gives each leading value (counts[v] of the records of all of them) a table among `loads`
// (room for capacities[j] in table j) in loadOf, in value order: table j takes values until the
// records taken reach its share of them (about an equal part for each table), as long as its
// capacity holds them; a value never straddles two tables. False when they cannot be dealt so.
bool assignLeadingValues(const int64_t* counts, int64_t records, const int64_t* capacities,
                         int32_t loads, int32_t* loadOf) {
  int32_t j = 0;
  int64_t inTable = 0;
  int64_t taken = 0;
  for (int32_t v = 0; v < kLeadingValues; ++v) {
    const int64_t k = counts[v];
    while (j + 1 < loads && inTable > 0 &&
           (taken >= records * (j + 1) / loads || inTable + k > capacities[j])) {
      ++j;
      inTable = 0;
    }
    if (inTable + k > capacities[j]) return false;
    loadOf[v] = j;
    inTable += k;
    taken += k;
  }
  return true;
}

// The blocks a deal takes from the general area, given back however it ends.
struct DealMemory {
  void* blocks[11] = {};
  void* take(int32_t k, int64_t bytes) { return blocks[k] = vhgtmef_try(bytes); }
  ~DealMemory() {
    for (void*& p : blocks) {
      if (p != nullptr) vhfrmef(&p);
    }
  }
};

}  // namespace

int64_t vh_mappable_input_records(const SortRunState* run) {
  if (run->variable != 0 || run->recordLength <= 0 || run->inputs == nullptr ||
      run->inputs->count < 1) {
    return -1;
  }
  int64_t records = 0;
  for (int32_t i = 0; i < run->inputs->count; ++i) {
    const int64_t size = mappableSize(run, run->inputs->entries[i]);
    if (size < 0) return -1;
    records += size / run->recordLength;
  }
  return records;
}

int32_t vh_mappable_line_inputs(const SortRunState* run) {
  if (run->variable == 0 || run->inputs == nullptr || run->inputs->count < 1) return -1;
  const StreamInputFormat* first = plainLineFormat(run->inputs->entries[0]);
  for (int32_t i = 0; i < run->inputs->count; ++i) {
    const FileInputEntry& e = run->inputs->entries[i];
    const StreamInputFormat* format = plainLineFormat(e);
    if (format == nullptr || first == nullptr || lineTerminator(format) != lineTerminator(first) ||
        plainFileSize(run, e) <= 0) {
      return -1;
    }
  }
  return lineTerminator(first);
}

bool vh_map_phase1_inputs(SortRunState* run) {
  const int32_t count = run->inputs->count;
  auto* maps = static_cast<MappedInput*>(vhgtmef(static_cast<int64_t>(sizeof(MappedInput)) * count));
  for (int32_t i = 0; i < count; ++i) maps[i] = MappedInput{};
  // Mappings are placed from the top of the address space down: the last input is mapped first,
  // so that the first lies lowest.
  bool mapped = true;
  for (int32_t i = count - 1; i >= 0 && mapped; --i) {
    const FileInputEntry& e = run->inputs->entries[i];
    const int fd = open(e.name, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // The pages are mapped where they are first touched: by the CPU workers, stretch by
    // stretch, as they count the lines or the fixed records' leading values, instead of by this
    // thread alone, page after page, before any of them starts.
    mapped = fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0 &&
             (run->variable != 0 || st.st_size % run->recordLength == 0) &&
             vh_map_input(fd, 0, st.st_size, 0, &maps[i]);
    if (fd >= 0) close(fd);
  }
  // Address order must be input order: each mapping above the one before.
  for (int32_t i = 1; i < count && mapped; ++i) {
    mapped = maps[i].base >= maps[i - 1].base + maps[i - 1].length;
  }
  if (!mapped) {
    for (int32_t i = 0; i < count; ++i) vh_unmap_input(&maps[i]);
    vhfrmef(reinterpret_cast<void**>(&maps));
    return false;
  }
  run->mappedInputs = maps;
  run->mappedCount = count;
  return true;
}

void vh_order_mapped_by_address(SortRunState* run) {
  // Equal keys in input order by their addresses: the hidden part reads no bytes before a record.
  KeyDescList* keys = run->context->keys;
  KeyPart& hidden = keys->parts[keys->partCount - 1];
  hidden.offset = 0;
  hidden.length = 0;
  hidden.byAddress = 1;
}

namespace {

// Cuts the texts into about `wanted` stretches of equal bytes, each moved on to the start of the
// line after the first terminator from its even place on (a stretch that would start inside a
// line starts at the next one); no stretch crosses from one text into the next. Fills stretches
// (room for wanted + count) in text order; answers how many.
int32_t cutLineStretches(const MappedInput* maps, int32_t count, const LineCount* counts,
                         int32_t wanted, LineStretch* stretches) {
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += maps[i].length;
  int32_t made = 0;
  int64_t before = 0;  // bytes of the texts before this one
  int32_t next = 1;    // the next even cut, at total * next / wanted
  for (int32_t i = 0; i < count; ++i) {
    const MappedInput& map = maps[i];
    int64_t from = 0;
    while (from < map.length) {
      int64_t to = map.length;
      while (next < wanted) {
        const int64_t even = total * next / wanted - before;
        if (even >= map.length) break;
        ++next;
        if (even <= from) continue;
        const void* found = std::memchr(map.base + even, counts[i].terminator,
                                        static_cast<size_t>(map.length - even));
        to = found != nullptr ? static_cast<const unsigned char*>(found) + 1 - map.base
                              : map.length;
        break;
      }
      LineStretch& s = stretches[made++];
      s = LineStretch{i, map.base + from, map.base + to, LineCount{}, true, nullptr};
      s.count.terminator = counts[i].terminator;
      s.count.nulFirstStops = counts[i].nulFirstStops;
      from = to;
    }
    before += map.length;
  }
  return made;
}

}  // namespace

bool vh_count_lines_in_stretches(const MappedInput* maps, int32_t count, int32_t stretches,
                                 LineCount* counts, MappedLineStretch** kept,
                                 int32_t* keptCount, const LineLeading* leading) {
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += maps[i].length;
  const auto wanted = static_cast<int32_t>(
      std::clamp<int64_t>(total / kLeastCountedStretch, 1, std::max(stretches, 1)));
  DealMemory memory;
  auto* parts = static_cast<LineStretch*>(
      memory.take(0, static_cast<int64_t>(sizeof(LineStretch)) * (wanted + count)));
  if (parts == nullptr) return false;
  const int32_t made = cutLineStretches(maps, count, counts, wanted, parts);
  // The stretches kept and their leading values in one block, taken before the count.
  MappedLineStretch* counted = nullptr;
  if (leading != nullptr && kept != nullptr && made <= kMostDealtStretches) {
    int64_t words = 0;
    for (int32_t k = 0; k < made; ++k) words += parts[k].seenRoom = seenRoomOf(parts[k]);
    counted = static_cast<MappedLineStretch*>(vhgtmef_try(
        static_cast<int64_t>(sizeof(MappedLineStretch)) * made +
        int64_t{made} * kLeadingValues * (sizeof(int64_t) + sizeof(int32_t)) +
        words * int64_t{sizeof(uint32_t)}));
    auto* bytes = reinterpret_cast<int64_t*>(counted + made);
    auto* lineCounts = reinterpret_cast<int32_t*>(bytes + int64_t{made} * kLeadingValues);
    auto* seen = reinterpret_cast<uint32_t*>(lineCounts + int64_t{made} * kLeadingValues);
    for (int32_t k = 0; counted != nullptr && k < made; ++k) {
      parts[k].leading = leading;
      parts[k].values.bytes = bytes + int64_t{kLeadingValues} * k;
      parts[k].values.counts = lineCounts + int64_t{kLeadingValues} * k;
      parts[k].values.seen = seen;
      seen += parts[k].seenRoom;
    }
  }
  if (vhintr_poll() != 0) vhperr_raise(kMsgInterrupted, 1024, 0);
  countStretches(parts, made, kStepCountLines, countLineStretch);
  // A text's stretches follow one another: every one but its last ends with a terminator, so
  // none leaves a line open but the last.
  bool whole = true;
  for (int32_t k = 0; k < made; ++k) {
    const LineCount& part = parts[k].count;
    LineCount& c = counts[parts[k].input];
    whole = whole && parts[k].whole;
    c.lines += part.lines;
    c.open = part.open;
    c.longest = std::max(c.longest, part.longest);
    c.shortest = std::min(c.shortest, part.shortest);
  }
  if (whole && kept != nullptr) {
    *kept = counted != nullptr ? counted
                               : static_cast<MappedLineStretch*>(vhgtmef_try(
                                     static_cast<int64_t>(sizeof(MappedLineStretch)) * made));
    counted = nullptr;
    *keptCount = *kept != nullptr ? made : 0;
    for (int32_t k = 0; *kept != nullptr && k < made; ++k) {
      const LineStretch& part = parts[k];
      MappedLineStretch& stretch = (*kept)[k];
      stretch = part.leading != nullptr ? part.values : MappedLineStretch{};
      stretch.input = part.input;
      stretch.from = part.from;
      stretch.to = part.to;
      stretch.lines = part.count.lines;
      stretch.longest = part.count.longest;
      stretch.open = part.count.open;
    }
  }
  if (counted != nullptr) vhfrmef(reinterpret_cast<void**>(&counted));
  return whole;
}

namespace {

// The leading value of the keys the lines are dealt by (vh_deal_mapped_lines), when they can be
// dealt so: the key list has its hidden part after two parts or more, each part plain bytes (or
// bytes to the line's end) within lines of shortest bytes, the first not by address.
bool dealtLeading(const KeyDescList* keys, int32_t shortest, LineLeading* leading) {
  if (keys->partCount < 2 || keys->hiddenPartCount != 1) return false;
  // The parts of lines may be typed to reach a line's end; every line reaching past them, each
  // compares as plain bytes, as the loads' sorts type them (vh_key_parts_fit_records).
  for (int16_t i = 0; i < keys->partCount - 1; ++i) {
    const KeyPart& part = keys->parts[i];
    if ((part.kind != kKeyBytes && part.kind != kKeyBytesToEnd) || part.nullIndicatorKind != 0 ||
        part.offset < 0 || int64_t{part.offset} + part.length > shortest) {
      return false;
    }
  }
  const KeyPart& first = keys->parts[0];
  if (first.byAddress != 0 || first.length < 1) return false;
  *leading = LineLeading{first.offset, first.length >= 2, first.descending != 0 ? 0xFFFFu : 0u};
  return true;
}

}  // namespace

bool vh_count_mapped_lines(SortRunState* run, int32_t shortest, MappedLineCount* count) {
  *count = MappedLineCount{0, 0, INT32_MAX, 0};
  DealMemory memory;
  auto* counts = static_cast<LineCount*>(
      memory.take(0, static_cast<int64_t>(sizeof(LineCount)) * run->mappedCount));
  if (counts == nullptr) return false;
  for (int32_t i = 0; i < run->mappedCount; ++i) {
    const StreamInputFormat* format = lineFormat(run, i);
    counts[i] = LineCount{};
    counts[i].terminator = static_cast<uint8_t>(lineTerminator(format));
    counts[i].nulFirstStops = format->keepNul == 0;
  }
  // The stretches counted on the CPU workers and this thread at once, each stretch's pages
  // touched first by the one that counts it.
  const int32_t workers = vhppctl_steps_to_workers() != 0 ? std::max(vhppctl_cpu_workers(), 0) : 0;
  // The leading values the lines may be dealt by are counted with them, in the same pass.
  LineLeading leading{};
  const bool dealt = dealtLeading(run->context->keys, shortest, &leading);
  if (!vh_count_lines_in_stretches(run->mappedInputs, run->mappedCount, workers + 1, counts,
                                   &run->lineStretches, &run->lineStretchCount,
                                   dealt ? &leading : nullptr)) {
    return false;
  }
  for (int32_t i = 0; i < run->mappedCount; ++i) {
    const MappedInput& map = run->mappedInputs[i];
    const StreamInputFormat* format = lineFormat(run, i);
    LineCount lines = counts[i];
    int64_t ended = lines.lines;
    if (lines.open > 0) {
      // The last line, without its terminator.
      ++lines.lines;
      lines.longest = std::max(lines.longest, lines.open);
      lines.shortest = std::min(lines.shortest, lines.open);
    }
    if (lines.shortest < std::max(shortest, format->minLength) ||
        lines.longest > format->maxLength) {
      return false;
    }
    count->lines += lines.lines;
    count->bytes += map.length - ended;
    count->shortest = static_cast<int32_t>(std::min<int64_t>(count->shortest, lines.shortest));
    count->longest = static_cast<int32_t>(std::max<int64_t>(count->longest, lines.longest));
  }
  return count->lines > 0;
}

namespace {

// The mapping that may hold data: the last that starts at or before it (they rise).
const MappedInput& mappingAt(const SortRunState* run, const unsigned char* data) {
  int32_t low = 0;
  int32_t high = run->mappedCount - 1;
  while (low < high) {
    const int32_t middle = (low + high + 1) / 2;
    if (run->mappedInputs[middle].base <= data) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return run->mappedInputs[low];
}

}  // namespace

bool vh_in_mapped_input(const SortRunState* run, const unsigned char* data) {
  if (run->mappedCount <= 0) return false;
  const MappedInput& map = mappingAt(run, data);
  return data >= map.base && data < map.base + map.length;
}

void vh_mapping_around(const SortRunState* run, const unsigned char* data,
                       const unsigned char** low, const unsigned char** high) {
  *low = nullptr;
  *high = nullptr;
  if (run->mappedCount <= 0) return;
  const MappedInput& map = mappingAt(run, data);
  if (data < map.base || data >= map.base + map.length) return;
  *low = map.base;
  *high = map.base + map.length;
}

int32_t vh_mapped_line_length(const SortRunState* run, const unsigned char* data) {
  const MappedInput& map = mappingAt(run, data);
  // A file cut short since its lines were counted reads as zeros: no line is taken longer than
  // the longest counted (the run ends with the read error then); nor is a copy of a line read
  // past what a line holds.
  const bool inside = data >= map.base && data < map.base + map.length;
  const int64_t most =
      inside ? std::min<int64_t>(map.base + map.length - data, run->mappedLongest)
             : run->mappedLongest;
  const void* found = std::memchr(data, run->mappedTerminator, static_cast<size_t>(most));
  return static_cast<int32_t>(
      found != nullptr ? static_cast<const unsigned char*>(found) - data : most);
}

int32_t vh_cut_mapped_records(SortRunState* run, MappedRecordCursor* cursor, KeyAddress* table,
                              int32_t room) {
  // Lines come with their lengths, which the loads do not keep: a batch at a time.
  constexpr int32_t kLineBatch = 1024;
  int32_t lengths[kLineBatch];
  const bool lines = run->mappedLines != 0;
  int32_t cut = 0;
  while (cut < room && cursor->input < run->mappedCount) {
    const MappedInput& map = run->mappedInputs[cursor->input];
    FileInputEntry* e = &run->inputs->entries[cursor->input];
    if (cursor->byte >= map.length) {
      ++cursor->input;
      cursor->byte = 0;
      continue;
    }
    RecLevelProcInfo* info = e->recordLevel;
    auto procedure = reinterpret_cast<InputRecordProcedure>(info->inputRecordProcedure);
    const auto* counters = static_cast<const InputCounters*>(info->counters);
    char* start = const_cast<char*>(reinterpret_cast<const char*>(map.base + cursor->byte));
    char* next = start;
    const int32_t wanted = lines ? std::min(room - cut, kLineBatch) : room - cut;
    int32_t count = wanted;
    procedure(&e->recordPosition, info, e->record, nullptr, map.length - cursor->byte,
              reinterpret_cast<char**>(table + cut), lines ? lengths : nullptr, nullptr, &next,
              &count);
    vh_advance_position(&e->recordPosition, next - start);
    e->record->recordsReadBefore = counters->recordsRead;
    cursor->byte += next - start;
    cut += count;
    if (count < wanted && cursor->byte < map.length) {
      // Whole records only: nothing is left of fixed ones; a line without its terminator ends
      // the input.
      if (lines && cutUnendedLine(e, map.base + cursor->byte, map.length - cursor->byte)) {
        table[cut++] = const_cast<unsigned char*>(map.base + cursor->byte);
      }
      cursor->byte = map.length;
    }
  }
  run->nextSequence += static_cast<uint64_t>(cut);
  run->recordsIn += cut;
  return cut;
}

namespace {


// The tables the lines of the run are cut into: table j holds lines starts[j] to
// starts[j + 1] - 1 when they are cut in input order.
struct LinePlaces {
  KeyAddress* const* tables;
  const int64_t* starts;   // loads + 1 of them
  int32_t loads;

  // The place of line `line`, from table *j on (*j moved on to its table).
  KeyAddress* of(int32_t* j, int64_t line) const {
    while (*j + 1 < loads && line >= starts[*j + 1]) ++*j;
    return tables[*j] + (line - starts[*j]);
  }
};

// How the lines are dealt into the tables by key range: by the leading value of each line's key
// (its first part's first two bytes, from offset in the line).
struct LineDeal {
  int32_t offset;
  bool two;                  // the part has two bytes or more
  uint32_t flip;             // 0xFFFF for a descending part
  const int32_t* loadOf;     // the table of each leading value
  uint16_t* const* values;   // beside each entry of table j its leading value (null: none)
};

// What a step does with the lines of its stretch: cuts them into their places in input order,
// counts their leading values, or deals them into the tables of their values.
enum class LinePass : uint8_t { Cut, Count, Deal };

// A stretch of the mapped lines one step takes, and what it does with them.
struct LineCutStretch {
  const MappedLineStretch* stretch;
  uint8_t terminator;
  LinePass pass;
  const unsigned char* open;  // the input's last line without terminator, taken after the
                              // stretch's lines (null: none)
  int64_t first;              // Cut: the place of the stretch's first line among the run's
  const LinePlaces* places;
  const LineDeal* deal;
  int32_t* counts;            // Count: the stretch's lines of each leading value, and their
  int64_t* bytes;             // bytes with a terminator each (null: not counted)
  int64_t* next;              // Deal: the next place of the stretch's lines in each table,
  const int64_t* ends;        // up to the end of the places counted for them there
  StepContext* step;          // the step taking the stretch on a worker, until it has ended
  // Count: each line's leading value and length (value << 16 | length) as the lines are cut, so
  // that the deal walks them instead of cutting the lines again (null: it cuts them; seenWhole
  // false when a line does not fit the word or the file changed while they were cut).
  uint32_t* seen = nullptr;
  int64_t seenCount = 0;
  bool seenWhole = true;
};

// Deals one line of the stretch, of leading value value, into the next place of its table.
inline void dealLine(LineCutStretch& s, const LineDeal& d, KeyAddress data, uint16_t value) {
  const int32_t t = d.loadOf[value];
  const int64_t at = s.next[t];
  // More lines of the value than were counted: the file changed between the passes.
  if (at == s.ends[t]) return;
  s.next[t] = at + 1;
  s.places->tables[t][at] = data;
  if (d.values != nullptr) d.values[t][at] = value;
}

// Takes n lines of the stretch, the next in input order, each lengths[r] bytes long, as its
// pass takes them.
void takeLines(LineCutStretch& s, char* const* lines, const int32_t* lengths, int32_t n,
               int64_t* line, int32_t* j) {
  switch (s.pass) {
    case LinePass::Cut:
      for (int32_t r = 0; r < n; ++r) {
        *s.places->of(j, (*line)++) = reinterpret_cast<KeyAddress>(lines[r]);
      }
      return;
    case LinePass::Count: {
      const LineDeal& d = *s.deal;
      if (s.bytes == nullptr) {
        for (int32_t r = 0; r < n; ++r) {
          ++s.counts[leadingValue(reinterpret_cast<KeyAddress>(lines[r]) + d.offset, d.two,
                                  d.flip)];
        }
        return;
      }
      for (int32_t r = 0; r < n; ++r) {
        const uint16_t value =
            leadingValue(reinterpret_cast<KeyAddress>(lines[r]) + d.offset, d.two, d.flip);
        ++s.counts[value];
        s.bytes[value] += lengths[r] + 1;
        if (s.seen != nullptr) {
          const auto length = static_cast<uint32_t>(lengths[r]);
          s.seen[s.seenCount++] = uint32_t{value} << 16 | (length & 0xFFFF);
          if (lengths[r] > 0xFFFF) s.seenWhole = false;
        }
      }
      return;
    }
    case LinePass::Deal: {
      const LineDeal& d = *s.deal;
      for (int32_t r = 0; r < n; ++r) {
        auto* data = reinterpret_cast<KeyAddress>(lines[r]);
        dealLine(s, d, data, leadingValue(data + d.offset, d.two, d.flip));
      }
      return;
    }
  }
}

// After a deal of the stretch, places of its own that no line took (its file changed between
// the passes) take its first line, which stays readable in the mapping, so that no entry is left
// unset.
void fillDealtPlaces(LineCutStretch& s) {
  const LineDeal& d = *s.deal;
  KeyAddress first = const_cast<KeyAddress>(s.stretch->from);
  const uint16_t value = leadingValue(first + d.offset, d.two, d.flip);
  for (int32_t t = 0; t < s.places->loads; ++t) {
    for (int64_t at = s.next[t]; at < s.ends[t]; ++at) {
      s.places->tables[t][at] = first;
      if (d.values != nullptr) d.values[t][at] = value;
    }
    s.next[t] = s.ends[t];
  }
}

// Deals the stretch's lines from what its count left in seen: each line's leading value and
// length, the next line starting behind the terminator.
void dealSeenLines(LineCutStretch& s) {
  const LineDeal& d = *s.deal;
  const MappedLineStretch& stretch = *s.stretch;
  const unsigned char* at = stretch.from;
  for (int64_t r = 0; r < stretch.lines; ++r) {
    const uint32_t word = s.seen[r];
    dealLine(s, d, const_cast<KeyAddress>(at), static_cast<uint16_t>(word >> 16));
    at += (word & 0xFFFF) + 1;
  }
  if (s.open != nullptr) {
    dealLine(s, d, const_cast<KeyAddress>(s.open),
             static_cast<uint16_t>(s.seen[stretch.lines] >> 16));
  }
  fillDealtPlaces(s);
}

void cutLineStretch(LineCutStretch& s) {
  const MappedLineStretch& stretch = *s.stretch;
  if (s.pass == LinePass::Deal && s.seen != nullptr && s.seenWhole &&
      s.seenCount >= stretch.lines + (s.open != nullptr ? 1 : 0)) {
    dealSeenLines(s);
    return;
  }
  // Every line of the stretch was counted whole and within the lengths: none stops the cut.
  LineCut cut = linesOfAnyLength(s.terminator, false);
  char* batch[kLineCutBatch];
  int32_t lengths[kLineCutBatch];
  const unsigned char* at = stretch.from;
  int64_t left = stretch.lines;
  int64_t line = s.first;
  int32_t j = 0;
  bool changed = false;
  while (left > 0) {
    const auto room = static_cast<int32_t>(std::min<int64_t>(left, kLineCutBatch));
    int32_t got = 0;
    if (!changed) {
      at = vh_cut_lines(cut, at, stretch.to, batch, lengths, room);
      got = cut.count;
      changed = got < room;
    }
    // Fewer lines than were counted: the file changed meanwhile. The lines left are taken as
    // the stretch's first line, which stays readable in the mapping, so that no entry is left
    // unset; a file cut short ends the run with its read error once the lines are written.
    for (int32_t r = got; r < room; ++r) {
      batch[r] = reinterpret_cast<char*>(const_cast<unsigned char*>(stretch.from));
      lengths[r] = 0;
    }
    takeLines(s, batch, lengths, room, &line, &j);
    left -= room;
  }
  if (changed) s.seenWhole = false;
  if (s.open != nullptr) {
    char* last = reinterpret_cast<char*>(const_cast<unsigned char*>(s.open));
    const auto length = static_cast<int32_t>(stretch.open);
    takeLines(s, &last, &length, 1, &line, &j);
  }
  if (s.pass == LinePass::Deal) fillDealtPlaces(s);
}

// Leaves input e's counters and position as its record procedure leaves them once it has cut
// `records` records of `data` bytes of data in all, from `consumed` bytes of the input (lines'
// terminators among them), the longest of them `longest` bytes, none of them passed over or
// cut short.
void settleCut(FileInputEntry* e, int64_t records, int64_t data, int64_t consumed,
               int64_t longest) {
  auto* counters = static_cast<InputCounters*>(e->recordLevel->counters);
  counters->recordsRead += static_cast<double>(records);
  counters->bytesRead += static_cast<double>(data);
  if (records > 0) {
    const auto most = static_cast<int32_t>(longest);
    counters->longestDelivered = std::max(counters->longestDelivered, most);
    counters->longestRead = std::max(counters->longestRead, most);
  }
  vh_advance_position(&e->recordPosition, consumed);
  e->record->recordsReadBefore = counters->recordsRead;
}

// The stretches of the run's mapped lines, one step each, and the places of the tables: what a
// cut or a deal of them shares. The blocks it takes from the general area are given back with it.
struct LineWork {
  DealMemory memory;
  LineCutStretch* parts = nullptr;
  int32_t count = 0;
  int64_t* starts = nullptr;
  LinePlaces places{};

  // Sets the stretches up for pass (each input's last line without terminator taken with its
  // last stretch, as if delivered); false when the count kept no stretches, the cursor is not at
  // the inputs' start, the tables cannot hold every line or the memory cannot be had.
  bool begin(const SortRunState* run, const MappedRecordCursor* cursor, KeyAddress* const* tables,
             const int64_t* capacities, int32_t loads, LinePass pass) {
    const MappedLineStretch* stretches = run->lineStretches;
    count = run->lineStretchCount;
    if (stretches == nullptr || count < 1 || loads < 1 || cursor->input != 0 ||
        cursor->byte != 0 || run->mappedLines == 0) {
      return false;
    }
    starts = static_cast<int64_t*>(memory.take(0, int64_t{sizeof(int64_t)} * (loads + 1)));
    parts = static_cast<LineCutStretch*>(
        memory.take(1, static_cast<int64_t>(sizeof(LineCutStretch)) * count));
    if (starts == nullptr || parts == nullptr) return false;
    starts[0] = 0;
    for (int32_t j = 0; j < loads; ++j) starts[j + 1] = starts[j] + capacities[j];
    places = LinePlaces{tables, starts, loads};
    int64_t most = 0;
    for (int32_t k = 0; k < count; ++k) {
      const MappedLineStretch& stretch = stretches[k];
      const bool last = k + 1 == count || stretches[k + 1].input != stretch.input;
      const unsigned char* open =
          last && stretch.open > 0 ? stretch.to - stretch.open : nullptr;
      parts[k] = LineCutStretch{&stretch, run->mappedTerminator, pass, open, 0, &places,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
      most += stretch.lines + (open != nullptr ? 1 : 0);
    }
    return most <= starts[loads];
  }

  // Settles, in input order, each input's counters and position and its last line without
  // terminator, whose report must follow those of the inputs before it: a line the procedure
  // does not deliver is left out (open null). Gives each stretch the place of its first line
  // among the run's; answers the lines delivered in all.
  int64_t settle(SortRunState* run) {
    int64_t line = 0;
    int32_t k = 0;
    for (int32_t i = 0; i < run->mappedCount; ++i) {
      const MappedInput& map = run->mappedInputs[i];
      int64_t lines = 0;
      int64_t longest = 0;
      int32_t last = k;
      for (; k < count && parts[k].stretch->input == i; ++k) {
        parts[k].first = line + lines;
        lines += parts[k].stretch->lines;
        longest = std::max(longest, parts[k].stretch->longest);
        last = k;
      }
      if (last == k) vhinterr("VHPP1MAP", 5);  // every input has a stretch
      const unsigned char* open = parts[last].open;
      const int64_t ended = open != nullptr ? open - map.base : map.length;
      FileInputEntry* e = &run->inputs->entries[i];
      settleCut(e, lines, ended - lines, ended, longest);
      line += lines;
      if (open != nullptr && cutUnendedLine(e, open, map.length - ended)) {
        ++line;
      } else {
        parts[last].open = nullptr;
      }
    }
    if (k != count) vhinterr("VHPP1MAP", 6);
    return line;
  }

  // Runs the stretches' steps at once on the CPU workers and this thread.
  void run() {
    if (vhintr_poll() != 0) vhperr_raise(kMsgInterrupted, 1024, 0);
    countStretches(parts, count, kStepCutLines, cutLineStretch);
  }

  // The run's lines are cut: the counts of the run and of the tables, the cursor past the last
  // line, the stretches let go.
  void end(SortRunState* run, MappedRecordCursor* cursor, int64_t lines) {
    run->nextSequence += static_cast<uint64_t>(lines);
    run->recordsIn += lines;
    *cursor = MappedRecordCursor{run->mappedCount, 0};
    vhfrmef(reinterpret_cast<void**>(&run->lineStretches));
    run->lineStretchCount = 0;
  }
};

// The pass that counts the leading values of the stretches' lines in counts (kLeadingValues for
// each stretch) when the first count did not: the lines cut again, each stretch's values and
// their bytes counted, and each line's value and length kept for the deal, in blocks of the
// work's own (*placed, where the lines' bytes go for the final merge, null with the bytes when
// their memory cannot be had; the deal cuts the lines again without the words).
void countLeadingPass(LineWork& work, const LineDeal& deal, int32_t* counts, int64_t* next,
                      int64_t* ends, int32_t loads, DealtLineValues** placed) {
  const int32_t count = work.count;
  std::memset(counts, 0, sizeof(int32_t) * kLeadingValues * static_cast<size_t>(count));
  auto* bytes = static_cast<int64_t*>(
      work.memory.take(8, int64_t{sizeof(int64_t)} * kLeadingValues * count));
  *placed = static_cast<DealtLineValues*>(
      bytes != nullptr ? work.memory.take(9, sizeof(DealtLineValues)) : nullptr);
  uint32_t* seen = nullptr;
  if (*placed != nullptr) {
    std::memset(bytes, 0, sizeof(int64_t) * kLeadingValues * static_cast<size_t>(count));
    int64_t lines = 0;
    for (int32_t k = 0; k < count; ++k) lines += work.parts[k].stretch->lines + 1;
    seen = static_cast<uint32_t*>(work.memory.take(10, int64_t{sizeof(uint32_t)} * lines));
  }
  for (int32_t k = 0; k < count; ++k) {
    work.parts[k].deal = &deal;
    work.parts[k].counts = counts + int64_t{kLeadingValues} * k;
    work.parts[k].bytes = *placed != nullptr ? bytes + int64_t{kLeadingValues} * k : nullptr;
    work.parts[k].seen = seen;
    if (seen != nullptr) seen += work.parts[k].stretch->lines + 1;
    work.parts[k].next = next + int64_t{loads} * k;
    work.parts[k].ends = ends + int64_t{loads} * k;
  }
  work.run();
}

}  // namespace

bool vh_cut_mapped_lines(SortRunState* run, MappedRecordCursor* cursor, KeyAddress* const* tables,
                         const int64_t* capacities, int32_t loads, int32_t* dealt) {
  LineWork work;
  if (!work.begin(run, cursor, tables, capacities, loads, LinePass::Cut)) return false;
  const int64_t lines = work.settle(run);
  work.run();
  for (int32_t j = 0; j < loads; ++j) {
    dealt[j] = static_cast<int32_t>(std::clamp<int64_t>(lines - work.starts[j], 0, capacities[j]));
  }
  work.end(run, cursor, lines);
  return true;
}

bool vh_deal_mapped_lines(SortRunState* run, MappedRecordCursor* cursor, KeyAddress* const* tables,
                          const int64_t* capacities, int32_t loads, int32_t* dealt,
                          uint16_t* const* values, int32_t shortest) {
  LineLeading leading{};
  if (loads < 2 || !dealtLeading(run->context->keys, shortest, &leading)) return false;
  LineWork work;
  if (!work.begin(run, cursor, tables, capacities, loads, LinePass::Count)) return false;
  // Each stretch counts its values in a table of its own: inputs of many small files, a stretch
  // or more each, are cut in input order instead.
  const int32_t count = work.count;
  if (count > kMostDealtStretches) return false;
  for (int32_t k = 0; k < count; ++k) {
    // A stretch's counts of one value must fit a table's entry count.
    if (work.parts[k].stretch->lines >= INT32_MAX) return false;
  }
  // The values the first count took with the lines, when every stretch has them.
  bool counted = true;
  for (int32_t k = 0; k < count; ++k) counted = counted && work.parts[k].stretch->counts != nullptr;
  auto* counts = counted ? nullptr : static_cast<int32_t*>(
      work.memory.take(2, int64_t{sizeof(int32_t)} * kLeadingValues * count));
  auto* totals = static_cast<int64_t*>(work.memory.take(3, int64_t{sizeof(int64_t)} * kLeadingValues));
  auto* loadOf = static_cast<int32_t*>(work.memory.take(4, int64_t{sizeof(int32_t)} * kLeadingValues));
  auto* next = static_cast<int64_t*>(
      work.memory.take(5, int64_t{sizeof(int64_t)} * loads * count));
  auto* ends = static_cast<int64_t*>(
      work.memory.take(7, int64_t{sizeof(int64_t)} * loads * count));
  if ((counts == nullptr && !counted) || totals == nullptr || loadOf == nullptr ||
      next == nullptr || ends == nullptr) {
    return false;
  }
  const LineDeal deal{leading.offset, leading.two, leading.flip, loadOf, values};
  // The bytes of each value's lines, for the final merge to place them (the deal goes on
  // without them when their memory cannot be had).
  auto* placed = static_cast<DealtLineValues*>(
      counted ? work.memory.take(9, sizeof(DealtLineValues)) : nullptr);
  if (counted) {
    for (int32_t k = 0; k < count; ++k) {
      const MappedLineStretch& stretch = *work.parts[k].stretch;
      work.parts[k].deal = &deal;
      work.parts[k].counts = stretch.counts;
      work.parts[k].bytes = placed != nullptr ? stretch.bytes : nullptr;
      work.parts[k].seen = stretch.seen;
      work.parts[k].seenCount = stretch.seenCount;
      work.parts[k].seenWhole = stretch.seenWhole;
      work.parts[k].next = next + int64_t{loads} * k;
      work.parts[k].ends = ends + int64_t{loads} * k;
    }
  } else {
    countLeadingPass(work, deal, counts, next, ends, loads, &placed);
  }
  std::memset(totals, 0, sizeof(int64_t) * kLeadingValues);
  int64_t records = 0;
  for (int32_t k = 0; k < count; ++k) {
    for (int32_t v = 0; v < kLeadingValues; ++v) totals[v] += work.parts[k].counts[v];
  }
  for (int32_t v = 0; v < kLeadingValues; ++v) records += totals[v];
  if (!assignLeadingValues(totals, records, capacities, loads, loadOf)) return false;
  // The last lines without terminator the procedure does not deliver leave their counts.
  auto* opens = static_cast<const unsigned char**>(
      work.memory.take(6, static_cast<int64_t>(sizeof(const unsigned char*)) * count));
  if (opens == nullptr) return false;
  for (int32_t k = 0; k < count; ++k) opens[k] = work.parts[k].open;
  const int64_t lines = work.settle(run);
  for (int32_t k = 0; k < count; ++k) {
    if (opens[k] != nullptr && work.parts[k].open == nullptr) {
      const uint16_t value = leadingValue(opens[k] + deal.offset, deal.two, deal.flip);
      --work.parts[k].counts[value];
      if (placed != nullptr) work.parts[k].bytes[value] -= work.parts[k].stretch->open + 1;
    }
  }
  if (placed != nullptr) {
    std::memset(placed, 0, sizeof *placed);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t* own = work.parts[k].counts;
      const int64_t* ownBytes = work.parts[k].bytes;
      for (int32_t v = 0; v < kLeadingValues; ++v) {
        placed->lines[v] += own[v];
        placed->bytes[v] += ownBytes[v];
      }
    }
  }
  // Each stretch's lines of a table follow those of the stretches before it there.
  for (int32_t j = 0; j < loads; ++j) dealt[j] = 0;
  for (int32_t k = 0; k < count; ++k) {
    int64_t* own = work.parts[k].next;
    for (int32_t j = 0; j < loads; ++j) own[j] = 0;
    for (int32_t v = 0; v < kLeadingValues; ++v) own[loadOf[v]] += work.parts[k].counts[v];
    int64_t* end = ends + int64_t{loads} * k;
    for (int32_t j = 0; j < loads; ++j) {
      const int64_t taken = own[j];
      own[j] = dealt[j];
      dealt[j] += static_cast<int32_t>(taken);
      end[j] = dealt[j];
    }
    work.parts[k].pass = LinePass::Deal;
  }
  work.run();
  work.end(run, cursor, lines);
  if (placed != nullptr) {
    // Kept with the mappings (vh_end_mapped_inputs lets them go).
    work.memory.blocks[9] = nullptr;
    if (run->dealtLines != nullptr) vhfrmef(reinterpret_cast<void**>(&run->dealtLines));
    run->dealtLines = placed;
  }
  return true;
}

void vh_step_cut_lines(StepContext* context) {
  cutLineStretch(*static_cast<LineCutStretch*>(context->workNode));
  context->status = 42;
}

void vh_end_mapped_inputs(SortRunState* run, bool check) {
  if (run->mappedInputs == nullptr) return;
  int32_t cut = -1;
  for (int32_t i = 0; i < run->mappedCount; ++i) {
    if (cut < 0 && vh_mapped_input_cut(run->mappedInputs[i])) cut = i;
    vh_unmap_input(&run->mappedInputs[i]);
  }
  vhfrmef(reinterpret_cast<void**>(&run->mappedInputs));
  run->mappedCount = 0;
  if (run->lineStretches != nullptr) vhfrmef(reinterpret_cast<void**>(&run->lineStretches));
  run->lineStretchCount = 0;
  if (run->dealtLines != nullptr) vhfrmef(reinterpret_cast<void**>(&run->dealtLines));
  if (check && cut >= 0) {
    const FileInputEntry& e = run->inputs->entries[cut];
    int err = EIO;
    vhperr_raise(kMsgReadFailed, 1024, 2, kInsertText, e.name, static_cast<int>(std::strlen(e.name)),
                 kInsertSystemError, &err, 4);
  }
}

bool vh_deal_mapped_records(SortRunState* run, MappedRecordCursor* cursor, KeyAddress* const* tables,
                            const int64_t* capacities, int32_t loads, int32_t* dealt,
                            uint16_t* const* values) {
  KeyDescList* keys = run->context->keys;
  const int32_t length = run->recordLength;
  if (loads < 1 || cursor->input != 0 || cursor->byte != 0 || run->mappedCount < 1 ||
      keys->partCount < 1 || vh_key_class(keys) != kKeyClassFixedBytes) {
    return false;
  }
  const KeyPart& first = keys->parts[0];
  if (first.kind != kKeyBytes || first.byAddress != 0 || first.length < 1 ||
      first.nullIndicatorKind != 0 || first.offset < 0 ||
      first.offset + std::min(first.length, 2) > length) {
    return false;
  }
  const int32_t offset = first.offset;
  // A one-byte part leads with that byte alone; a descending part with its bytes' complements.
  const bool two = first.length >= 2;
  const uint32_t flip = first.descending != 0 ? 0xFFFF : 0;
  int64_t records = 0;
  for (int32_t i = 0; i < run->mappedCount; ++i) records += run->mappedInputs[i].length / length;
  int64_t room = 0;
  for (int32_t j = 0; j < loads; ++j) room += capacities[j];
  if (records > room) return false;
  // The values counted in stretches, one for each CPU worker and one for this thread (more where
  // a stretch would pass the count a table entry holds).
  const int32_t workers = vhppctl_steps_to_workers() != 0 ? std::max(vhppctl_cpu_workers(), 0) : 0;
  const auto stretches = static_cast<int32_t>(
      std::max<int64_t>(workers + 1, (records + INT32_MAX - 1) / INT32_MAX));
  DealMemory memory;
  auto* counts = static_cast<int64_t*>(memory.take(0, int64_t{sizeof(int64_t)} * kLeadingValues));
  auto* loadOf = static_cast<int32_t*>(memory.take(1, int64_t{sizeof(int32_t)} * kLeadingValues));
  auto* leading = static_cast<uint16_t*>(memory.take(2, int64_t{sizeof(uint16_t)} * records));
  auto* parts = static_cast<LeadingStretch*>(
      memory.take(3, static_cast<int64_t>(sizeof(LeadingStretch)) * stretches));
  auto* partCounts = static_cast<int32_t*>(
      memory.take(4, int64_t{sizeof(int32_t)} * kLeadingValues * stretches));
  if (counts == nullptr || loadOf == nullptr || leading == nullptr || parts == nullptr ||
      partCounts == nullptr) {
    return false;
  }
  auto* next = static_cast<int64_t*>(memory.take(5, int64_t{sizeof(int64_t)} * loads * stretches));
  if (next == nullptr) return false;
  if (vhintr_poll() != 0) vhperr_raise(kMsgInterrupted, 1024, 0);
  for (int32_t k = 0; k < stretches; ++k) {
    parts[k] = LeadingStretch{run->mappedInputs, run->mappedCount, length, offset, two ? 1 : 0,
                              flip, records * k / stretches, records * (k + 1) / stretches,
                              leading, partCounts + int64_t{kLeadingValues} * k, nullptr, nullptr};
  }
  countStretches(parts, stretches, kStepCountLeading, takeLeading);
  std::memset(counts, 0, sizeof(int64_t) * kLeadingValues);
  for (int32_t k = 0; k < stretches; ++k) {
    for (int32_t v = 0; v < kLeadingValues; ++v) counts[v] += parts[k].counts[v];
  }
  if (!assignLeadingValues(counts, records, capacities, loads, loadOf)) return false;
  // Each stretch's records of a table follow those of the stretches before it there, so that
  // every table holds its records in input order; the stretches are dealt at once.
  for (int32_t t = 0; t < loads; ++t) dealt[t] = 0;
  for (int32_t k = 0; k < stretches; ++k) {
    int64_t* own = next + int64_t{loads} * k;
    for (int32_t t = 0; t < loads; ++t) own[t] = 0;
    for (int32_t v = 0; v < kLeadingValues; ++v) own[loadOf[v]] += parts[k].counts[v];
    for (int32_t t = 0; t < loads; ++t) {
      const int64_t taken = own[t];
      own[t] = dealt[t];
      dealt[t] += static_cast<int32_t>(taken);
    }
  }
  RecordDeal* deals = static_cast<RecordDeal*>(
      memory.take(6, static_cast<int64_t>(sizeof(RecordDeal)) * stretches));
  if (deals == nullptr) return false;
  for (int32_t k = 0; k < stretches; ++k) {
    deals[k] = RecordDeal{loadOf, tables, values, next + int64_t{loads} * k};
    parts[k].deal = &deals[k];
  }
  if (vhintr_poll() != 0) vhperr_raise(kMsgInterrupted, 1024, 0);
  countStretches(parts, stretches, kStepCountLeading, takeLeading);
  // What the record procedure leaves in each input's counters and position once it has cut
  // every record of the input.
  for (int32_t i = 0; i < run->mappedCount; ++i) {
    const int64_t n = run->mappedInputs[i].length / length;
    settleCut(&run->inputs->entries[i], n, n * length, n * length, length);
  }
  run->nextSequence += static_cast<uint64_t>(records);
  run->recordsIn += records;
  *cursor = MappedRecordCursor{run->mappedCount, 0};
  return true;
}

void vh_step_count_leading(StepContext* context) {
  takeLeading(*static_cast<const LeadingStretch*>(context->workNode));
  context->status = 42;
}

void vh_step_count_lines(StepContext* context) {
  countLineStretch(*static_cast<LineStretch*>(context->workNode));
  context->status = 42;
}
