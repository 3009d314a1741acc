// Record blocks of the copy and the direct merge; see vhfbfc.h.
#include "engine/sort/vhfbfc.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/files/vhXmlInput.h"
#include "engine/files/vhCompressedFileHelper.h"
#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhbfral.h"
#include "engine/records/vhblksz.h"
#include "engine/records/vhfrchk.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/records/vhinf.h"
#include "engine/records/vhiobfov.h"
#include "engine/records/vhirf.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"
#include "engine/sort/vhrunblk.h"

namespace {

// A table of count numbers beside the records, holding the first used ones of the old table.
template <class T>
void growBeside(T** table, int32_t used, int32_t count) {
  auto* made = static_cast<T*>(vhgtmef(static_cast<int64_t>(sizeof(T)) * count));
  if (used > 0 && *table != nullptr) {
    std::memcpy(made, *table, sizeof(T) * static_cast<size_t>(used));
  }
  if (*table != nullptr) vhfrmef(reinterpret_cast<void**>(table));
  *table = made;
}

// Makes room for one more record pointer (and its group and source, when the block keeps them);
// the table doubles, so this happens a few times per run at most.
void growTable(RecordBlock* b, int32_t keepGroups, int32_t keepSources) {
  const int32_t capacity = b->capacity > 0 ? b->capacity * 2 : 4096;
  auto* made = static_cast<char**>(vhgtmef(static_cast<int64_t>(sizeof(char*)) * capacity));
  if (b->count > 0) std::memcpy(made, b->records, sizeof(char*) * static_cast<size_t>(b->count));
  if (b->records != nullptr) vhfrmef(reinterpret_cast<void**>(&b->records));
  b->records = made;
  if (keepGroups != 0) growBeside(&b->groups, b->count, capacity);
  if (keepSources != 0) growBeside(&b->sources, b->count, capacity);
  b->capacity = capacity;
}

// Stores one kept record, taken by the given group, in the internal form; with inPlace, a whole
// fixed record inside the read area stays where it is.
inline void storeRecord(FileBlockReadState* s, const unsigned char* data, int32_t length,
                        int32_t group) {
  RecordBlock* b = &s->block;
  if (b->count >= b->capacity || (s->keepGroups != 0 && b->groups == nullptr) ||
      (s->keepSources != 0 && b->sources == nullptr)) {
    growTable(b, s->keepGroups, s->keepSources);
  }
  if (s->keepGroups != 0) b->groups[b->count] = group;
  if (s->keepSources != 0) b->sources[b->count] = s->cutSource;
  const unsigned char* readArea = s->buffer + s->carry;
  if (s->inPlace != 0 && s->variable == 0 && length == s->recordLength && data >= readArea &&
      data + length <= readArea + s->room) {
    b->records[b->count++] = const_cast<char*>(reinterpret_cast<const char*>(data));
    return;
  }
  const int32_t header = s->variable != 0 ? 2 : 0;
  const int32_t stored = s->variable != 0 ? length : s->recordLength;
  if (b->used + header + stored > b->byteCapacity) vhinterr("VHFBFC", 2);
  char* at = b->bytes + b->used;
  if (header != 0) {
    at[0] = static_cast<char>(length >> 8);
    at[1] = static_cast<char>(length);
  }
  std::memcpy(at + header, data, static_cast<size_t>(std::min(length, stored)));
  if (length < stored) std::memset(at + header + length, 0, static_cast<size_t>(stored - length));
  b->records[b->count++] = at;
  b->used += header + stored;
}

// Stores the records of a batch that pass the inputs' selection.
void selectAndStore(void* context, const unsigned char** data, int32_t* lengths, int32_t count) {
  auto* s = static_cast<FileBlockReadState*>(context);
  if (s->source.kind == kSourceLengthArray &&
      vh_selection_keeps_all(vhselct_source_block(&s->source)) != 0) {
    // Every record is kept, by group 0, as it came.
    RecordBlock* b = &s->block;
    if (s->variable != 0 && s->keepGroups == 0 && s->keepSources == 0) {
      // Each record behind its 2-byte length, one after the other in the block's bytes.
      while (b->capacity - b->count < count) growTable(b, 0, 0);
      char** records = b->records;
      char* bytes = b->bytes;
      int64_t used = b->used;
      int32_t n = b->count;
      for (int32_t i = 0; i < count; ++i) {
        const int32_t length = lengths[i];
        if (used + 2 + length > b->byteCapacity) vhinterr("VHFBFC", 2);
        char* at = bytes + used;
        at[0] = static_cast<char>(length >> 8);
        at[1] = static_cast<char>(length);
        std::memcpy(at + 2, data[i], static_cast<size_t>(length));
        records[n++] = at;
        used += 2 + length;
      }
      b->count = n;
      b->used = used;
      return;
    }
    if (s->inPlace == 0 || s->variable != 0 || s->keepGroups != 0 || s->keepSources != 0) {
      for (int32_t i = 0; i < count; ++i) storeRecord(s, data[i], lengths[i], 0);
      return;
    }
    // Whole fixed records in the read area stay there: only their addresses are stored.
    while (b->capacity - b->count < count) growTable(b, 0, 0);
    const unsigned char* from = s->buffer + s->carry;
    const unsigned char* to = from + s->room;
    const int32_t length = s->recordLength;
    // Usually the records of a batch lie one after the other in the read area, but for a first
    // one cut across two reads (put together in the carry area in front of it): that one is
    // stored apart, and the others are checked to be of the record's length and to follow each
    // other from the first within the area, in a pass that only notes whether one does not, and
    // their addresses are then copied in one move. Only when one does not is the batch stored
    // record by record.
    int32_t first = 0;
    if (count > 0 && (lengths[0] != length || data[0] < from || data[0] + length > to)) {
      storeRecord(s, data[0], lengths[0], 0);
      first = 1;
    }
    const int32_t rest = count - first;
    if (rest > 0) {
      const unsigned char* const start = data[first];
      uintptr_t expected = reinterpret_cast<uintptr_t>(start);
      const auto step = static_cast<uintptr_t>(length);
      uintptr_t apart = 0;
      uint32_t differ = 0;
      for (int32_t i = 0; i < rest; ++i) {
        apart |= reinterpret_cast<uintptr_t>(data[first + i]) ^ expected;
        expected += step;
        differ |= static_cast<uint32_t>(lengths[first + i] ^ length);
      }
      if (apart == 0 && differ == 0 && start >= from &&
          static_cast<int64_t>(rest) * length <= to - start) {
        std::memcpy(b->records + b->count, data + first,
                    sizeof(char*) * static_cast<size_t>(rest));
        b->count += rest;
        return;
      }
    }
    char** const records = b->records;
    data += first;
    lengths += first;
    count -= first;
    int32_t n = b->count;
    for (int32_t i = 0; i < count; ++i) {
      const unsigned char* d = data[i];
      if (lengths[i] == length && d >= from && d + length <= to) {
        records[n++] = const_cast<char*>(reinterpret_cast<const char*>(d));
        continue;
      }
      b->count = n;
      storeRecord(s, d, lengths[i], 0);
      n = b->count;
    }
    b->count = n;
    return;
  }
  const unsigned char* kept[kCutBatch];
  int32_t keptLengths[kCutBatch];
  int32_t results[kCutBatch];
  vhslctr(&s->source, data, count, lengths, vhselct_source_block(&s->source), results, kept,
          keptLengths, s->cutSource);
  if (s->inPlace == 0 || s->variable != 0 || s->keepGroups != 0 || s->keepSources != 0) {
    for (int32_t i = 0; i < count; ++i) {
      if (results[i] != -1) storeRecord(s, kept[i], keptLengths[i], results[i]);
    }
    return;
  }
  // Whole fixed records in the read area: their addresses are stored, each taken or not without
  // a branch (a selection keeps records in no order a processor could guess).
  RecordBlock* b = &s->block;
  while (b->capacity - b->count < count) growTable(b, 0, 0);
  const unsigned char* from = s->buffer + s->carry;
  const unsigned char* to = from + s->room;
  const int32_t length = s->recordLength;
  int32_t n = b->count;
  for (int32_t i = 0; i < count; ++i) {
    const unsigned char* d = kept[i];
    const bool keep = results[i] != -1;
    if (keep && (keptLengths[i] != length || d < from || d + length > to)) {
      b->count = n;
      storeRecord(s, d, keptLengths[i], results[i]);
      n = b->count;
      continue;
    }
    b->records[n] = const_cast<char*>(reinterpret_cast<const char*>(d));
    n += keep ? 1 : 0;
  }
  b->count = n;
}

}  // namespace

// A read of the whole area would push its first records out of the caches before they are cut
// (a merge reads every input's area in turn); a step's records are cut and taken while their
// bytes are still there. The area keeps its planned size: an unfinished record waits in the carry
// area in front of it for the next step, as at the end of a whole area.
int64_t vh_read_step(int64_t room, int64_t step) {
  const int64_t b = vh_block_size();
  return std::min(room, std::max<int64_t>(step / b * b, b));
}

FileInputList* vh_file_input_list(const RunInputDescription* input,
                                  const RecordProcessingControl* control, int32_t only) {
  std::vector<std::string> names;
  std::vector<int32_t> numbers;
  std::vector<InputEntry*> entries;
  const PerSourceRecord* first = input->files.files;
  const int32_t firstNumber =
      first != nullptr && first->entry != nullptr ? first->entry->number : 0;
  int32_t i = 0;
  for (const PerSourceRecord* f = input->files.files; f != nullptr; f = f->next, ++i) {
    if (only >= 0 && i != only) continue;
    const FileSourcePart* part = vhinf_get_file(f->entry);
    numbers.push_back(i);
    entries.push_back(f->entry);
    if (part == nullptr && vhgtityp(f->entry) == 2) {
      names.emplace_back();  // a source the caller feeds: read through its object I/O
      continue;
    }
    if (part == nullptr || part->name == nullptr || part->nameLength <= 0)
      vh_raise_not_built("not built: sources that are no named file");
    names.emplace_back(part->name, static_cast<size_t>(part->nameLength));
  }
  if (i > control->inputCount) vhinterr("VHFBFC", 3);
  std::vector<const char*> pointers;
  for (const std::string& name : names) pointers.push_back(name.c_str());
  FileInputList* list =
      vh_new_file_input_list(pointers.data(), static_cast<int32_t>(pointers.size()));
  for (int32_t k = 0; k < list->count; ++k) {
    FileInputEntry& e = list->entries[k];
    e.recordLevel = control->inputs[numbers[static_cast<size_t>(k)]];
    vhrpini_attach_input_limits(control, numbers[static_cast<size_t>(k)], &e);
    e.record = static_cast<RecordInstance*>(vhgtmef(sizeof(RecordInstance)));
    std::memset(e.record, 0, sizeof(RecordInstance));
    e.record->sourceName = e.name;
    e.record->sourceNameLength = static_cast<int32_t>(std::strlen(e.name));
    e.record->fileNumber = numbers[static_cast<size_t>(k)];
    e.record->joinSide = control->joinSide;
    // A record's source is its input's place in the task's list, which every table by source
    // follows: a join side's task lists a part of the join's inputs, numbered from the first.
    e.sourceNumber = static_cast<uint16_t>(entries[static_cast<size_t>(k)]->number - firstNumber);
    e.recordPosition = FilePosition{1, 1};
    e.objectIo = vhinf_caller_source_io(entries[static_cast<size_t>(k)], e.record->fileNumber + 1);
    e.bomSkip = vhfileencodingspec_source_bom_skip(entries[static_cast<size_t>(k)]);
    if (VarnholtObjectIO* xml = vhxmlinput_source_io(entries[static_cast<size_t>(k)])) {
      // An XML document delivers its extracted records.
      e.objectIo = xml;
      e.extracted = 1;
      e.bomSkip = 0;
      continue;
    }
    // A compressed source is read through its decompressor, in a copy and a merge as in a sort.
    FileSourcePart* part = vhinf_get_file(entries[static_cast<size_t>(k)]);
    if (part != nullptr && vhcompressedfilehelper_is_compressed(part->compression)) {
      e.compression = vhcompressedfilehelper_resolve_source(
          part, static_cast<FileDefinition*>(part->engineFile));
    }
    // A pipe whose start was looked at before the run (its header, its compression) is read on
    // from there, the bytes looked at first.
    if (part != nullptr) vh_file_input_take_peeked_pipe(&e, part);
  }
  return list;
}

int64_t vh_prepare_input_reading(FileBlockReadState* s, FileInputList* inputs, int32_t variable,
                                 int32_t recordLength, int64_t bufferSize, int64_t minimumSize) {
  s->inputs = inputs;
  s->variable = variable;
  s->recordLength = recordLength;
  s->sourceBlock = RecordSourceBlock{};
  s->source.kind = kSourceLengthArray;
  s->source.block = &s->sourceBlock;
  const int64_t b = vh_block_size();
  int64_t longest = recordLength + 2;
  for (int32_t i = 0; i < inputs->count; ++i) {
    longest = std::max(longest, vh_input_longest_record(inputs->entries[i].recordLevel));
  }
  s->carry = vh_carry_offset(longest, vh_buffer_alignment());
  const int64_t wanted = std::max<int64_t>(bufferSize / b * b, b);
  const int64_t least = std::min(std::max<int64_t>(minimumSize / b * b, b), wanted);
  void* buffer = nullptr;
  int64_t obtained = 0;
  vh_allocate_buffer(s->carry + wanted, s->carry + least, 1, &buffer, &obtained);
  s->buffer = static_cast<unsigned char*>(buffer);
  s->room = std::max<int64_t>((obtained - s->carry) / b * b, b);
  // A record never takes more room in the block than twice the input bytes it came from (an
  // empty line: one terminator byte, two length bytes); a repaired last record adds one more.
  s->block.byteCapacity = 2 * (s->carry + s->room) + recordLength + 16;
  s->block.bytes = static_cast<char*>(vhgtmef(s->block.byteCapacity));
  if (s->block.records == nullptr) growTable(&s->block, s->keepGroups, s->keepSources);
  s->status = 42;
  return s->room;
}

void vh_release_input_buffers(FileBlockReadState* s) {
  if (s->buffer != nullptr) {
    void* buffer = s->buffer;
    vh_free_buffer(&buffer);
    s->buffer = nullptr;
  }
  if (s->block.bytes != nullptr) vhfrmef(reinterpret_cast<void**>(&s->block.bytes));
}

void vh_start_input_reading(FileBlockReadState* s, FileInputList* inputs, int32_t variable,
                            int32_t recordLength, int64_t bufferSize) {
  vh_prepare_input_reading(s, inputs, variable, recordLength, bufferSize, bufferSize);
  vhsinit(inputs);
}

int32_t vhfbfc(FileBlockReadState* s, int32_t* done) {
  RecordBlock* b = &s->block;
  b->count = 0;
  b->used = 0;
  *done = s->endOfInput;
  if (s->endOfInput != 0) return 0;
  FileInputList* list = s->inputs;
  FileInputEntry* entry = list->current < list->count ? &list->entries[list->current] : nullptr;
  int64_t bytes = 0;
  const int64_t step = vh_read_step(s->room, s->step > 0 ? s->step : kBlockReadStep);
  const int result = vhsingt(list, s->buffer + s->carry, step, &bytes);
  s->status = result;
  unsigned char* begin = s->buffer + s->carry - s->pending;
  int64_t left = 0;
  if (entry != nullptr) {
    s->cutSource = entry->sourceNumber;
    left = vh_cut_input_range(entry, begin, s->buffer + s->carry + bytes, selectAndStore, s);
    if (result != 42) {
      // The input has ended: what it left unfinished is its last record, repaired or not.
      vh_finish_input_range(entry, s->buffer + s->carry + bytes - left, left, selectAndStore, s);
      left = 0;
    }
  }
  if (left > s->carry) vhinterr("VHFBFC", 1);
  std::memmove(s->buffer + s->carry - left, s->buffer + s->carry + bytes - left,
               static_cast<size_t>(left));
  s->pending = left;
  s->recordsKept += b->count;
  // Once a stop-after count has run out no later record is kept: the rest is not read.
  const SelectionBlock& selection = s->sourceBlock.selection;
  const bool stopped = selection.preStopAfter < 0 || selection.postStopAfter < 0;
  if (result == kAllInputEnded || stopped) {
    s->endOfInput = 1;
    *done = 1;
  }
  return b->count;
}

void vh_end_input_reading(FileBlockReadState* s) {
  if (s->inputs != nullptr) vh_close_input_files(s->inputs);
  if (s->buffer != nullptr) {
    void* buffer = s->buffer;
    vh_free_buffer(&buffer);
    s->buffer = nullptr;
  }
}

int64_t vh_cut_input_range(FileInputEntry* e, unsigned char* begin, unsigned char* end,
                           RecordBatchSink sink, void* context) {
  RecLevelProcInfo* info = e->recordLevel;
  auto procedure = reinterpret_cast<InputRecordProcedure>(info->inputRecordProcedure);
  const auto* counters = static_cast<const InputCounters*>(info->counters);
  char* pointers[kCutBatch];
  int32_t lengths[kCutBatch];
  const unsigned char* data[kCutBatch];
  int32_t prefix = 0;
  int32_t fixedLength = 0;
  if (info->code == kLevelInputFixed) {
    const auto* f = static_cast<const FixedInputFormat*>(info->format);
    prefix = f->prefixLength;
    fixedLength = f->recordLength;
  } else if (info->code == kLevelInputVariable) {
    prefix = static_cast<const VariableInputFormat*>(info->format)->prefixLength;
  }
  // At the start of the input its file header is passed over.
  InputRange range{reinterpret_cast<char*>(begin), end - begin};
  vh_skip_file_headers(&e->recordPosition, info, &range);
  char* cursor = range.cursor;
  for (;;) {
    int32_t count = kCutBatch;
    char* start = cursor;
    // No record's position is wanted here: the input's place advances by the bytes cut.
    procedure(&e->recordPosition, info, e->record, nullptr,
              reinterpret_cast<char*>(end) - cursor, pointers, lengths, nullptr, &cursor,
              &count);
    vh_advance_position(&e->recordPosition, cursor - start);
    e->record->recordsReadBefore = counters->recordsRead;
    // One loop per kind, so that the common stream lines pass their addresses in a plain copy.
    switch (info->code) {
      case kLevelInputFixed:
        for (int32_t i = 0; i < count; ++i) {
          data[i] = reinterpret_cast<const unsigned char*>(pointers[i]) + prefix;
          lengths[i] = fixedLength;
        }
        break;
      case kLevelInputStream:
        for (int32_t i = 0; i < count; ++i) {
          data[i] = reinterpret_cast<const unsigned char*>(pointers[i]);
        }
        break;
      default:  // variable records arrive in the internal form: a 2-byte length first
        for (int32_t i = 0; i < count; ++i) {
          const auto* at = reinterpret_cast<const unsigned char*>(pointers[i]);
          lengths[i] = at[0] << 8 | at[1];
          data[i] = at + 2 + prefix;
        }
        break;
    }
    const int32_t cut = count;
    if (e->dropBlank != 0 || e->stopAfter != 0) {
      count = vh_keep_within_input_limits(e, data, lengths, count);
    }
    if (e->inputReformat != nullptr && count > 0) {
      count = vh_reformat_input_records(e->inputReformat, e->record, data, lengths, count);
    }
    if (count > 0) sink(context, data, lengths, count);
    if (cut < kCutBatch) break;
  }
  return end - reinterpret_cast<unsigned char*>(cursor);
}

int32_t vh_keep_within_input_limits(FileInputEntry* e, const unsigned char** data,
                                    int32_t* lengths, int32_t count) {
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (e->dropBlank != 0 && vh_is_blank(data[i], lengths[i])) continue;
    if (e->stopAfter < 0) break;
    if (e->stopAfter > 0 && --e->stopAfter == 0) e->stopAfter = -1;
    data[kept] = data[i];
    lengths[kept] = lengths[i];
    ++kept;
  }
  return kept;
}

void vh_finish_input_range(FileInputEntry* e, unsigned char* rest, int64_t n,
                           RecordBatchSink sink, void* context) {
  if (n <= 0) {
    // Every byte was cut; an over-long last record may still wait for its terminator.
    vhCompleteLastRecord(e->recordLevel, e->record, 0);
    return;
  }
  char* repaired = nullptr;
  int64_t length = 0;
  vhlrinc(e->record, nullptr, reinterpret_cast<char*>(rest), n, &repaired, &length,
          e->recordLevel);
  if (repaired == nullptr || length <= 0) return;
  auto* bytes = reinterpret_cast<unsigned char*>(repaired);
  vh_cut_input_range(e, bytes, bytes + length, sink, context);
  vhfrmef(reinterpret_cast<void**>(&repaired));
}
