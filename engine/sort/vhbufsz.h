// Buffer sizes, record sets and input size facts: the environment settings for buffer sizes and
// direct I/O, the record sets (buffer chains with optional key areas) that phase 1 and the merge
// and copy applications fill, the block-size facts of the devices and the facts about the inputs
// that the plans condense: longest and shortest records, alignment, units and the expected data
// size. The buffer allocator itself is vhbfral.h.
#pragma once

#include <cstdint>

struct CountedList;

// VARNHOLT_MBUFF_SIZE (KiB) in whole I/O blocks (at least one block) when set, else the default.
int64_t vh_merge_buffer_size(int64_t defaultSize);

// VARNHOLT_DIRECT when set and within 0-7, else 7: bit 1 inputs, 2 sortwork, 4 outputs may use
// direct I/O.
int32_t vh_direct_io_mask();

// A request for record sets.
struct RecordSetRequest {
  int64_t setSize;
  int64_t minimumSetSize;
  int32_t count;
  int64_t keyAreaSize;          // 0: no key areas
  int64_t minimumKeyAreaSize;
  int32_t keyAreaForEverySet;   // else only the first set gets one
};

// A key area of a set: its buffer, the size obtained and its counters.
struct RecordSetKeyArea {
  unsigned char* buffer;
  int64_t size;
  int64_t used;
  int64_t entries;
};

// One set: its buffer, the size obtained, the fill position and its key area (or none).
struct RecordSet {
  unsigned char* buffer;
  int64_t size;
  unsigned char* fill;
  RecordSetKeyArea* keyArea;
  RecordSet* next;
};

// Makes the chain of sets in creation order; *keyArea is the first set's key area (or none).
// Raises message 84 ("VHBFRAL") when a buffer cannot be had even at its minimum.
void vh_make_record_sets(const RecordSetRequest* request, RecordSet** first,
                         RecordSetKeyArea** keyArea);
// As vh_make_record_sets, but answers 84 after freeing what it made, else 42.
int vh_try_record_sets(const RecordSetRequest* request, RecordSet** first,
                       RecordSetKeyArea** keyArea);
// Frees the chain with its buffers and key areas and clears the pointer.
void vh_free_record_sets(RecordSet** first);

// Block-size facts of a device: block size, largest transfer, buffer alignment.
struct BlockFacts {
  int32_t blockSize;
  int32_t largestTransfer;
  int32_t alignment;
};

// What the block facts read of a file input and a file output.
struct BlockFactsInput {
  const char* path;       // none for a source that is not a named file
  int64_t size;           // bytes, -1 when unknown
  int64_t records;        // records when known, else 0
};
struct BlockFactsOutput {
  int32_t hasDataPart;    // a file output with a data part
};

// Combines {512, 4 MiB, 512} of inputs, outputs and sortwork: the largest block size, the
// smallest largest transfer and the largest alignment. Direct-I/O candidates (inputs of at least
// 4096 bytes with a path, outputs with a data part, every sortwork directory) take the page size
// as block size and alignment. *totalSize sums the known input sizes, *largestCount keeps the
// largest record count.
void vh_device_block_facts(const BlockFactsInput* inputs, int32_t inputCount,
                           const BlockFactsOutput* outputs, int32_t outputCount,
                           int32_t sortworkDirectories, BlockFacts* facts, int64_t* totalSize,
                           int64_t* largestCount);

// The record facts of one input, from the record-processing set-up.
struct InputRecordFacts {
  int32_t longest;
  int32_t shortest;
  uint32_t formatFlags;
  int32_t extra;
  int32_t formatCode;      // 4: records carry a length prefix
  int32_t lengthPrefix;    // its size with format code 4
  int32_t alignment;
  int32_t unit;
  int32_t unitNotFixed;
  int32_t secondExtra;
};

// The largest unit of the inputs whose unit is fixed.
int32_t vh_input_max_prefix_unit(const InputRecordFacts* inputs, int32_t count);
// The record-format flag words ORed.
uint32_t vh_input_flag_union(const InputRecordFacts* inputs, int32_t count);

struct InputExtremes {
  int32_t longest;
  int32_t shortest;
  int32_t extra;
  int32_t alignment;
  int32_t lengthPrefix;   // of the inputs with format code 4
  int32_t secondExtra;
};
void vh_input_extremes(const InputRecordFacts* inputs, int32_t count, InputExtremes* out);

// What the size estimate reads of one input besides its record facts.
constexpr int32_t kSizeInBytes = 0;
constexpr int32_t kSizeInBlocks = 1;
constexpr int32_t kSizeInRecords = 2;
struct InputSizeFacts {
  int32_t bufferKind;      // 1: a caller buffer (its size counts; sub-kind 2 counts 0)
  int32_t bufferSubKind;
  int64_t bufferSize;
  int32_t fileKind;        // 0 or 2 for files; anything else stops the estimate
  int64_t sizeOption;      // the input's size option, 0 when none
  int32_t sizeUnit;        // kSizeInBytes, kSizeInBlocks, kSizeInRecords
  int32_t isFile;
  int64_t fileSize;        // -1 when the file has no size
  int32_t compressed;
  int32_t sizeUnknownDevice;  // a size of 0 from a device that gives no sizes
  double skip;             // records skipped, 0 none
  double stopAfter;        // records kept at most, 0 none
};
// The task's own size option and header and stop-after counts.
struct TaskSizeFacts {
  int64_t sizeOption;      // 0 when none
  int32_t sizeUnit;
  double skip[2];
  double stopAfter[2];
  int64_t planningLength;
};
struct InputSizeEstimate {
  int64_t fileBytes;       // sum of the inputs' file sizes
  int64_t estimate;
};
// The expected data size of the inputs; trace id "SMFSIZE" for a file of an unexpected kind.
void vh_estimate_input_size(const TaskSizeFacts* task, const InputRecordFacts* facts,
                            const InputSizeFacts* sizes, int32_t count, int64_t blockSize,
                            InputSizeEstimate* out);

// 2 when the machine stores the low byte of 1.0f first, else 1.
int32_t vh_float_byte_order();

// The 256-entry control-character table of ASCII (encoding 0) or EBCDIC (any other).
const unsigned char* vh_control_char_table(int32_t encoding);

// Small allocators: an empty counted-list header from the permanent area, a block of two zero
// 32-bit words, a zeroed layout node whose first word is 5.
void vh_new_counted_list(CountedList** out);
void vh_new_pair_block(int32_t** out);
constexpr int64_t kLayoutNodeBytes = 64;
void vh_new_layout_node(void** out);
