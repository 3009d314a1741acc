// Tag sort decisions; see vhtagsrt.h.
#include "engine/sort/vhtagsrt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <cerrno>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhquery.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhblksz.h"
#include "engine/records/vhfreq.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhntgso.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoutfmt.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/sort/vhrrctg.h"
#include "engine/api/vhmem.h"
#include "engine/tasks/vhrpini.h"
#include "engine/tasks/vhselopt.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhswdir.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/files/vhCompressedFileHelper.h"
#include "engine/partitions/OutputPartitioner.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfiledef.h"
#include "engine/records/vhfrchk.h"
#include "engine/records/vhinf.h"
#include "engine/records/vhopf.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhsplit.h"
#include "engine/sort/vhsrtcore.h"

namespace {

constexpr int kMsgDegrade = 67;           // PRDEG
constexpr int kMsgDegradeMore = 518;      // PRDEG2
constexpr int kMsgTryTag = 517;           // TRYTAG
constexpr int kMsgAvailable = 423;        // AVWSP
constexpr int kMsgNoRecordSpace = 96;     // IWSPR
constexpr int kMsgNoTagSpace = 429;       // IWSPT
constexpr int kMsgDropped = 99;           // RDROP
constexpr int kMsgNotSuccessful = 184;    // NTSUC
constexpr int kReplyRecordSort = 6;
constexpr int kReplyTagSort = 7;

// A count of I/O blocks as 512-byte blocks for the messages.
uint32_t inMessageBlocks(double blocks) {
  const double scaled = blocks * (vh_block_size() / 512.0);
  return scaled <= 0 ? 0u : scaled >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(scaled);
}

// Writes the whole blocks the output's buffer holds (with last, everything) and keeps the rest
// at the buffer's start.
void writeBuffer(OutputFileControl* out, bool last) {
  OutputBuffer& b = out->buffer;
  const int64_t amount = last ? b.length : b.length - b.length % out->blockUnit;
  if (amount > 0) vh_output_write_wait(b.start, amount, out);
  const int64_t rest = b.length - amount;
  if (rest > 0) std::memmove(b.base, b.start + amount, static_cast<size_t>(rest));
  b.start = b.base;
  b.length = rest;
}

// Hands a batch of re-read records to one output: its selection, then its record procedure on
// the buffer's free space, writing whole blocks whenever the buffer cannot take more.
void batchToOutput(OutputTargetSide* side, char** records, int32_t count) {
  RecLevelProcInfo* level = side->control->levelInfo;
  char** kept = records;
  int32_t taken = count;
  const int32_t* groups = nullptr;
  if (level != nullptr) vh_output_select(level, &kept, &taken, &groups);
  if (side->control->partitioner != nullptr) {
    // A partitioned target: its partitioner spreads the records over the partition files.
    const PartitionRecordWriter writer{side->procedure, side->source, side->target, side->record};
    outputpartitioner_distribute(side->control->partitioner, writer, kept, groups, taken);
    return;
  }
  while (taken > 0) {
    const bool empty = side->control->buffer.length == 0;
    // The plan gives every buffer room for the longest record.
    if (vh_run_record_procedure_on_buffer(side, &kept, &taken) == 0 && empty) {
      vhinterr("VHTAGSO", 3);
    }
    if (taken > 0) writeBuffer(side->control, false);
  }
}

// Keeps a write's drop-handler frame, whose owner is the output being written, while the write
// runs.
struct WriteFrame {
  explicit WriteFrame(OutputFileControl* output) {
    frame.owner = output;
    vherrframe_push(vh_output_write_drop_handler, &frame);
  }
  // A raise that jumped past the frame has unlinked it already.
  ~WriteFrame() {
    if (vherrframe_head() == &frame) vherrframe_pop();
  }
  WriteFrame(const WriteFrame&) = delete;
  WriteFrame& operator=(const WriteFrame&) = delete;
  ErrorFrame frame{};
};

}  // namespace

int vh_output_write_drop_handler(ErrorFrame* frame, int* result) {
  MessageRecord* pending = vhmsg_first_pending();
  if (pending == nullptr || pending->number != kMsgDropped) return kFrameDecline;
  pending->severity = 32;
  auto* out = static_cast<OutputFileControl*>(frame->owner);
  if (out != nullptr && out->levelInfo != nullptr && out->levelInfo->counters != nullptr) {
    auto* stats = static_cast<OutputStatistics*>(out->levelInfo->counters);
    const double bytes = pending->insertCount > 0 ? static_cast<double>(pending->inserts[0].value)
                                                  : 0.0;
    stats->recordsDropped += 1;
    stats->recordsWritten -= 1;
    stats->bytesDropped += bytes;
    stats->bytesWritten -= bytes;
  }
  vhperr_report_pending();
  *result = 0;
  return kFrameResume;
}

void vh_output_write(OutputFileControl* output, char* data, int64_t length,
                     FileRequest** request) {
  *request = nullptr;
  if (length <= 0) return;
  const int64_t unit = output->blockUnit > 0 ? output->blockUnit : 1;
  const int64_t blocks = (length + unit - 1) / unit;
  WriteFrame frame(output);
  if (output->engineFile != nullptr) {
    const FileDefinition* def = output->definition;
    const bool positioned = def != nullptr && def->path != nullptr &&
                            def->descriptorRecord->fileType == 0;
    const uint64_t block =
        positioned ? static_cast<uint64_t>(output->firstBlock + output->blocksWritten + 1) : 0;
    *request = vhfile_start_write(output->engineFile, block, static_cast<uint64_t>(length), data,
                                  0);
  } else {
    // A descriptor handed over by number is written as it is, each write once it takes bytes.
    int64_t done = 0;
    while (done < length) {
      vh_wait_writable(output->descriptor);
      const ssize_t n = write(output->descriptor, data + done, static_cast<size_t>(length - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const FileDefinition* def = output->definition;
        const int error = errno;
        vhperr_raise(kMsgNotSuccessful, 1024, 2, kInsertText, def->path, def->pathLength,
                     kInsertSystemError, &error, 4);
      }
      done += n;
    }
  }
  output->blocksWritten += blocks;
}

void vh_output_write_wait(char* data, int64_t length, OutputFileControl* output) {
  FileRequest* request = nullptr;
  vh_output_write(output, data, length, &request);
  if (request == nullptr) return;
  WriteFrame frame(output);
  vhfwrtp(request);
}

void vhtagso(MergeOutputBlock* block, OutputTargetSet* outputs, int summarises,
             TagSortInputs* inputs, int last) {
  if (summarises != 0) vhinterr("VHTAGSO", 1);
  for (int32_t o = 0; o < outputs->count; ++o) {
    if (outputs->outputs[o].control == nullptr) vhinterr("VHTAGSO", 2);
  }
  const int64_t prefix = inputs->variable != 0 ? 2 : 0;
  const int64_t slot = prefix + inputs->longest;
  if (slot > inputs->rereadBytes || inputs->recordCapacity < 1) vhinterr("VHTAGSO", 4);
  int32_t next = 0;
  while (next < block->count) {
    // Read back as many records as the area takes, then give them to the outputs together.
    int32_t batch = 0;
    int64_t used = 0;
    while (next < block->count && batch < inputs->recordCapacity &&
           used + slot <= inputs->rereadBytes) {
      const auto* tag = static_cast<const unsigned char*>(block->records[next]);
      char* at = inputs->reread + used;
      int32_t length = 0;
      vhrrctg(tag, inputs->tagLength, inputs->inputs, inputs->count, at + prefix, &length);
      if (prefix != 0) {
        at[0] = static_cast<char>(length >> 8);
        at[1] = static_cast<char>(length);
      }
      inputs->records[batch++] = at;
      used += prefix + length;
      ++next;
    }
    vh_route_output_batch(vhrpini_get_control(), inputs->records, batch);
    for (int32_t o = 0; o < outputs->count; ++o) {
      if (outputs->outputs[o].open != 0) batchToOutput(&outputs->outputs[o], inputs->records, batch);
    }
  }
  block->count = 0;
  if (last != 0) {
    for (int32_t o = 0; o < outputs->count; ++o) writeBuffer(outputs->outputs[o].control, true);
  }
}

void vhtaini(int wholeRecord, int descriptors, RecordProcessingControl* control,
             TagLayout* layout) {
  *layout = TagLayout{};
  RecordProcessingSettings* settings = control->settings;
  layout->inputNumbered = control->inputCount >= 2 ? 1 : 0;
  layout->tagLength = layout->inputNumbered != 0 ? kTagLengthWithInput : kTagLength;
  layout->storedLength = layout->tagLength;
  if (wholeRecord != 0) {
    layout->storedLength += settings->keyAreaLength;
  } else if (descriptors != 0) {
    const int32_t count = control->inputCount;
    layout->descriptors = static_cast<TagInputDescriptor*>(
        vhgtmef(static_cast<int64_t>(sizeof(TagInputDescriptor)) * (count > 0 ? count : 1)));
    bool allVariable = count > 0;
    for (int32_t i = 0; i < count; ++i) {
      const RecLevelProcInfo* input = control->inputs[i];
      TagInputDescriptor& d = layout->descriptors[i];
      d = TagInputDescriptor{4, 0, 0, 0, 0};
      switch (input->code) {
        case kLevelInputFixed:
          d.formatKind = 1;
          d.length = input->recordLength;
          break;
        case kLevelInputStream:
          d.formatKind = 2;
          d.offset = input->dataOffset;
          d.length = settings->maximumRecordLength;
          break;
        case kLevelInputVariable:
          d.formatKind = 4;
          d.start = input->prefixLength;
          d.offset = input->dataOffset;
          d.length = settings->maximumRecordLength;
          break;
        default:
          vhinterr("VHTAINI", 1);
      }
      allVariable = allVariable && d.formatKind == 4;
    }
    layout->dataUnit = allVariable ? 0 : static_cast<int32_t>(vh_block_size());
    layout->reservedBytes = 2;
  }
  settings->sortLength += 16;
  settings->workLength += 16;
}

int vh_ask_tag_or_record_sort() {
  vhquery_add_reply(kReplyTagSort, 10016, 10017);
  vhquery_add_reply(kReplyRecordSort, 10014, 10015);
  vhquery_add_message(548, 0);
  vhquery_add_message(547, 0);
  const int answer = vhperr_query_operator(546, 2, 0);
  if (answer == kReplyTagSort) vhmsg_to_terminal(545, 0);
  if (answer == kReplyRecordSort) vhmsg_to_terminal(544, 0);
  return answer;
}

int vh_tag_sort_choice(SortworkSet* sortwork, double* freeBlocks, double wholeRecordNeed,
                       double tagSortNeed, int32_t planningLength, int32_t longestLength) {
  if (wholeRecordNeed <= tagSortNeed) return 0;
  const bool fixed = planningLength == longestLength;
  uint32_t factor = 2;
  int degrade = kMsgDegrade;
  if ((fixed && planningLength < 2801) || (!fixed && planningLength < 4501)) {
    factor = 10;
    if ((fixed && planningLength < 513) || (!fixed && planningLength < 257)) {
      degrade = kMsgDegradeMore;
    }
  }
  bool told = false;
  for (;;) {
    if (*freeBlocks >= wholeRecordNeed) return 0;
    const int candidate = factor == 2 && *freeBlocks >= tagSortNeed ? 1 : 0;
    if (!told) {
      // Told once, also when the check runs again after the operator's answer.
      told = true;
      vhperr(degrade, 2, nullptr, 1, kInsertInteger, &factor, 4);
      vhperr(kMsgTryTag, 2, nullptr, 0);
      const uint32_t available = inMessageBlocks(*freeBlocks);
      vhperr(kMsgAvailable, 1, nullptr, 1, kInsertInteger, &available, 4);
    }
    const uint32_t wholeBlocks = inMessageBlocks(wholeRecordNeed);
    const uint32_t tagBlocks = inMessageBlocks(tagSortNeed);
    if (candidate == 0) {
      vhperr(kMsgNoRecordSpace, 2, nullptr, 1, kInsertInteger, &wholeBlocks, 4);
      if (tagSortNeed > *freeBlocks) {
        vhperr(kMsgNoTagSpace, 2, nullptr, 1, kInsertInteger, &tagBlocks, 4);
      }
      const int reply = vh_ask_tag_or_record_sort();
      // No operator: the check again would find the same space and issue the same warnings
      // once more; the candidate stands.
      if (reply == 0) return candidate;
      if (reply < 0) vhperr_raise(kMsgNoRecordSpace, 1024, 1, kInsertInteger, &wholeBlocks, 4);
      if (reply == kReplyRecordSort) return 0;
      if (reply == kReplyTagSort) return 1;
      // The operator freed space: measure again.
      if (sortwork != nullptr && sortwork->directories != nullptr) {
        vhsw_build_devices(sortwork->directories);
        *freeBlocks = vhsw_free_space(sortwork->directories);
      }
      continue;
    }
    vhperr(kMsgNoRecordSpace, 2, nullptr, 1, kInsertInteger, &wholeBlocks, 4);
    if (tagSortNeed > *freeBlocks) {
      vhperr(kMsgNoTagSpace, 2, nullptr, 1, kInsertInteger, &tagBlocks, 4);
    }
    return candidate;
  }
}

int vh_tag_sort_space_check(SortworkSet* sortwork, double* freeBlocks, double wholeRecordNeed,
                            double tagSortNeed) {
  const RecordProcessingSettings* settings = vhrpini_get_settings();
  if (settings == nullptr) vhinterr("VHTAGSRT", 1);
  return vh_tag_sort_choice(sortwork, freeBlocks, wholeRecordNeed, tagSortNeed,
                            settings->bufferRecordLength, settings->maximumRecordLength);
}

// ---- The tag sort of a run -------------------------------------------------------------------

namespace {

constexpr int32_t kLongestTaggedRecord = 65535;  // the tag entry's 2-byte length
constexpr int32_t kMostTaggedInputs = 255;       // the seventh byte names the input
constexpr int64_t kRereadBytes = 1 << 20;        // the re-read area of one batch
constexpr int32_t kRereadRecords = 4096;
constexpr int32_t kEncodingNamed = 1;            // an input's encoding given by the task
constexpr int32_t kPartitionByField = 1;         // a scheme's BYFIELD distribution

// The compare items that decide the order (the tie-break items close the list).
int32_t orderingItems(const KeyCompareHeader* header) {
  if (header == nullptr) return 0;
  return header->itemCount - static_cast<int32_t>(header->tieBreakCount);
}

// 1 when an input can be read again by position: a regular file read as it lies.
bool rereadable(InputEntry* entry) {
  const FileSourcePart* part = vhinf_get_file(entry);
  if (part == nullptr || part->name == nullptr || part->nameLength <= 0) return false;
  if (vhcompressedfilehelper_is_compressed(part->compression)) return false;
  // An encoding the task names may be converted as the records are read.
  if (part->encodingGiven == kEncodingNamed) return false;
  std::string name(part->name, static_cast<size_t>(part->nameLength));
  struct stat status {};
  return stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

template <class T>
T* zeroedArray(int64_t count) {
  auto* made = static_cast<T*>(vhgtmef(static_cast<int64_t>(sizeof(T)) * (count > 0 ? count : 1)));
  std::memset(made, 0, sizeof(T) * static_cast<size_t>(count > 0 ? count : 1));
  return made;
}

}  // namespace

int vh_tag_sort_possible(TaskDefinition* task, const RecordProcessingControl* control) {
  if (task->summarizedFields != nullptr || task->summaryOption != 0 || task->summaryFieldList != nullptr) {
    return 0;
  }
  if (control->inputCount < 1 || control->inputCount > kMostTaggedInputs) return 0;
  if (control->settings->maximumRecordLength > kLongestTaggedRecord) return 0;
  // Records of groups that sort or reformat their own way carry their group numbers, which
  // tags do not: such a task sorts its records whole.
  if (control->keyControl != nullptr && control->keyControl->groupCompare != nullptr) return 0;
  // Targets whose conditions test a record's source read it in the record's key area, which
  // tags do not carry either.
  if (vhrpini_targets_test_source(control) != 0) return 0;
  const KeyCompareHeader* header = control->keyHeader;
  const int32_t items = orderingItems(header);
  if (items <= 0) return 0;
  for (int32_t i = 0; i < items; ++i) {
    const KeyCompareItem& item = header->items[i];
      // Bit strings, values of varying length and null-indicated values are not carried in tags.
    if (item.compareCode == kCmpBits || item.length <= 0 || item.nullKind != 0 ||
        item.offset + header->entryKeyLength < 0) {
      return 0;
    }
  }
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    if (!rereadable(entry)) return 0;
  }
  // Field-based partitions find their key groups by the run's comparison of sorted records,
  // which a tag sort does not hand to its outputs: such a task sorts its records whole.
  for (OutputEntry* out = task->outputList.head; out != nullptr; out = out->next) {
    // Records the caller fetches beside the files are handed on as the merge gives them.
    if (vhgtotyp(out) == 4) return 0;
    TargetFilePart* file = vhopf_get_file(out);
    if (file == nullptr || file->partitionScheme == nullptr) continue;
    const PartitionScheme* scheme = vhopf_scheme(file, task);
    if (scheme != nullptr && scheme->distribution == kPartitionByField) return 0;
  }
  return 1;
}

void vh_tag_mode_setup(RecordProcessingControl* control) {
  const KeyCompareHeader* header = control->keyHeader;
  int32_t keyLength = 0;
  for (int32_t i = 0, n = orderingItems(header); i < n; ++i) keyLength += header->items[i].length;
  RecordProcessingSettings* settings = control->settings;
  settings->sortLength = keyLength + 2;
  settings->workLength = keyLength + 2;
  auto* layout = zeroedArray<TagLayout>(1);
  vhtaini(0, 0, control, layout);
  MemoryReservation* reservation = control->reservation;
  reservation->sortLength = settings->sortLength;
  reservation->workLength = settings->workLength;
  control->tagLayout = layout;
}

TagSortRun* vh_tag_run_prepare(SortRunState* run, const RecordProcessingControl* control,
                               const KeyDescList* keys) {
  auto* tag = zeroedArray<TagSortRun>(1);
  tag->tagLength = control->tagLayout->tagLength;
  const int16_t count = static_cast<int16_t>(keys->partCount - keys->hiddenPartCount);
  tag->partCount = count;
  tag->parts = keys->parts;
  tag->padByte = keys->padByte;
  tag->places = zeroedArray<int32_t>(count);
  auto* compact = zeroedArray<KeyPart>(count);
  int32_t at = 0;
  for (int16_t i = 0; i < count; ++i) {
    const KeyPart& part = keys->parts[i];
    if (part.length <= 0 || part.offset < 0 || part.nullIndicatorKind != 0) {
      vh_raise_not_built(
          "not built: tag sorts over key values built into the key area or with null indication");
    }
    compact[i] = part;
    compact[i].offset = at;
    // Every byte of a part lies in the tag record: it compares as a fixed part.
    if (part.kind == kKeyBytesToEnd) compact[i].kind = kKeyBytes;
    if (part.kind == kKeyRoutineToEnd) compact[i].kind = kKeyRoutineFixed;
    tag->places[i] = at;
    at += part.length;
  }
  tag->keyLength = at;
  tag->recordLength = at + 2 + tag->tagLength;
  tag->built = zeroedArray<unsigned char>(tag->recordLength);
  run->variable = 0;
  run->recordLength = tag->recordLength;
  run->expectedLength = 0;
  run->context = vh_sort_core_context(compact, count, 0, tag->recordLength, keys->padByte);
  run->tag = tag;
  // The records are read back from the inputs by name once the merge writes them.
  const int32_t inputs = run->inputs != nullptr ? run->inputs->count : 0;
  tag->names = zeroedArray<char*>(inputs);
  for (int32_t i = 0; i < inputs; ++i) tag->names[i] = run->inputs->entries[i].name;
  tag->inputs.inputs = zeroedArray<TagInput>(inputs);
  for (int32_t i = 0; i < inputs; ++i) tag->inputs.inputs[i].info = control->inputs[i];
  tag->inputs.count = inputs;
  tag->inputs.tagLength = tag->tagLength;
  tag->inputs.variable = control->settings->variableInternal != 0 ? 1 : 0;
  tag->inputs.longest = control->settings->maximumRecordLength;
  return tag;
}

void vh_tag_run_follow(TagSortRun* tag, const InputReadState* reading) { tag->reading = reading; }

void vh_tag_run_range(TagSortRun* tag, const unsigned char* begin, const unsigned char* end,
                      int32_t input) {
  const InputPosition& at = tag->reading->position;
  tag->rangeStart = begin;
  tag->rangeEnd = end;
  tag->rangeOffset = static_cast<uint64_t>((at.sector - 1) * 512 + (at.offset - 1));
  tag->input = input;
  // How far the input was read: a record read back short of it was cut from the file since.
  if (input >= 0 && input < tag->inputs.count) {
    uint64_t& readEnd = tag->inputs.inputs[input].readEnd;
    readEnd = std::max(readEnd, tag->rangeOffset + static_cast<uint64_t>(end - begin));
  }
}

void vh_tag_run_rest(TagSortRun* tag, const unsigned char* rest) {
  tag->restOffset = tag->rangeOffset + static_cast<uint64_t>(rest - tag->rangeStart);
  tag->rangeStart = tag->rangeEnd = nullptr;
}

const unsigned char* vh_tag_run_record(TagSortRun* tag, const unsigned char* data,
                                       int32_t length) {
  uint64_t offset = tag->restOffset;
  if (tag->rangeStart != nullptr) {
    // A record that does not lie where it was read cannot be found again by its position.
    if (data < tag->rangeStart || data >= tag->rangeEnd)
      vh_raise_not_built("not built: tag sorts of records moved after they were read");
    offset = tag->rangeOffset + static_cast<uint64_t>(data - tag->rangeStart);
  }
  unsigned char* out = tag->built;
  for (int16_t i = 0; i < tag->partCount; ++i) {
    const KeyPart& part = tag->parts[i];
    unsigned char* place = out + tag->places[i];
    int64_t present = static_cast<int64_t>(length) - part.offset;
    present = present < 0 ? 0 : present > part.length ? part.length : present;
    if (present > 0) std::memcpy(place, data + part.offset, static_cast<size_t>(present));
    if (present < part.length) {
      std::memset(place + present, tag->padByte, static_cast<size_t>(part.length - present));
    }
  }
  vh_write_tag(out + tag->keyLength + 2, tag->tagLength, length, offset, tag->input);
  return out;
}

void vh_tag_run_write(TagSortRun* tag, const unsigned char* const* records, int32_t count,
                      const TagRunOutputs* outputs) {
  if (tag->outputs == nullptr) {
    // The first merged block: the inputs open again, the outputs and the re-read area are made.
    for (int32_t i = 0; i < tag->inputs.count; ++i) {
      const char* name = tag->names[i];
      const auto length = static_cast<int32_t>(std::strlen(name));
      int32_t isDirectory = 0;
      void* made = nullptr;
      vhfiledef_build(0, name, length, name, length, -1, nullptr, &isDirectory, &made);
      vh_open_input_file(static_cast<FileDefinition*>(made), &tag->inputs.inputs[i].file);
    }
    const int64_t slot = 2 + static_cast<int64_t>(tag->inputs.longest);
    tag->inputs.rereadBytes = std::max<int64_t>(kRereadBytes, slot);
    tag->inputs.reread = zeroedArray<char>(tag->inputs.rereadBytes);
    tag->inputs.recordCapacity = kRereadRecords;
    tag->inputs.records = zeroedArray<char*>(kRereadRecords);
    auto* set = zeroedArray<OutputTargetSet>(1);
    set->outputs = zeroedArray<OutputTargetSide>(outputs->count);
    set->count = outputs->count;
    for (int32_t o = 0; o < outputs->count; ++o) {
      set->outputs[o] = OutputTargetSide{outputs->processing, outputs->levels[o],
                                         &outputs->records[o], outputs->procedures[o],
                                         outputs->outputs[o], 1};
    }
    tag->outputs = set;
  }
  // The tags lie behind each tag record's key parts and length; vhtagso reads them in place.
  char* tags[kRereadRecords];
  for (int32_t first = 0; first < count; first += kRereadRecords) {
    const int32_t n = std::min(kRereadRecords, count - first);
    for (int32_t i = 0; i < n; ++i) {
      tags[i] = reinterpret_cast<char*>(const_cast<unsigned char*>(records[first + i])) +
                tag->keyLength + 2;
    }
    MergeOutputBlock block{reinterpret_cast<KeyAddress*>(tags), n, n, nullptr};
    vhtagso(&block, tag->outputs, 0, &tag->inputs, 0);
  }
}

void vh_tag_run_end(TagSortRun* tag) {
  for (int32_t i = 0; i < tag->inputs.count; ++i) {
    if (tag->inputs.inputs[i].file == nullptr) continue;
    vhfile_close(tag->inputs.inputs[i].file);
    tag->inputs.inputs[i].file = nullptr;
  }
}
