// Small services of the sort core: key codes of the call interface, one-byte additions, counted
// texts, the time of day, and the sizing, copying and hand-over of records between buffers.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/conversions/vhcvstat.h"

// The engine data type of a key format code of the call interface (1-18); 21 for any other
// code.
int vh_key_format_to_type(int code);

// 1 ascending and 2 descending unchanged; any other code raises 992 (severity 1024).
int vh_key_direction(int code);

// One-byte additions: *target += addend; 42, or 72 on overflow (raised resumably when the
// status record asks; *target unchanged then).
int vh_add_int8(int8_t* target, int32_t addend, ConversionStatus* status);
int vh_add_uint8(uint8_t* target, int32_t addend, ConversionStatus* status);

// A pair of a text's address and length from the general area.
CountedText* vh_counted_text_new(char* text, int32_t length);

// Hour, minute and second of the local time (*hundredths 0); 392 when the time cannot be read.
void vh_time_of_day(int32_t* hour, int32_t* minute, int32_t* second, int32_t* hundredths);

// 1 for the file kinds served without buffering (2, 4 and 5).
int vh_file_kind_served_unbuffered(int32_t kind);

// A node of the binary trees the arrangement of processing nodes builds.
struct SortTreeNode {
  SortTreeNode* left;
  SortTreeNode* right;
  void* item;
};
// Frees a tree (subtrees first) whose nodes came from the general area.
void vh_tree_free(SortTreeNode* node);

// The layout of a stored input record, as the carry area and the load copy read it.
struct StoredRecordLayout {
  int32_t kind;           // 1 fixed, 2 variable after a 2-byte length, 4 variable with a header
  int32_t recordLength;
  int32_t minimumLength;
  int32_t prefixLength;
  int32_t alignment;
  int32_t extraByte;      // 1: one more byte follows (fixed with an extension, kind 4 trailer)
  int32_t wordLength;     // kind 4: 4 or 8 for a native length word, else 0 (2-byte header)
  int32_t pointerDistance;  // from a stored record's start to where its entry points
};

// The carry area of an input buffer: the longest record an input can leave unfinished. In the
// MPP roles other than none and "Phase1Processor" the settings' longest record. A layout kind
// other than 1, 2 and 4 is internal error "SMRECLN" 1.
int64_t vh_carry_length(const StoredRecordLayout* layout);

// Copies stored records (2-byte big-endian length at their start, the pointers pointing the
// layout's pointer distance after it) into a load: each takes its length rounded up to the
// alignment (at least the minimum) plus the prefix and the length word; the copy stops at the
// first that does not fit the room or when the destination entries are used up. Returns the
// records copied; *cursor and *room advance.
int32_t vh_copy_records_into_load(const StoredRecordLayout* layout, char* const* sources,
                                  int32_t count, char** destinations, int32_t entries,
                                  char** cursor, int64_t* room);

// The merge order a memory allows for records of length c (rounded up with the buffer
// alignment plus max(I/O block, 32 KiB) to one input buffer R) read in records of length b:
// q = R / b records per buffer, each input costing 8q + d + f x d (+ (d + 4q) x e with the extra
// buffers), where d is the input buffer; the order is memory / that cost. *pointerBytes
// receives 4q.
int64_t vh_merge_order_for_memory(int64_t memory, int withExtra, int32_t c, int32_t b, double d,
                                  double e, double f, int64_t* pointerBytes);

// One byte to an unsigned 32-bit integer: status 42.
int vh_uint8_to_uint32(const uint8_t* source, uint32_t* target);
// The low byte of an integer; above 255 (as unsigned) status 72, raised resumably when the
// status record asks (the target unchanged then).
int vh_uint32_to_uint8(const uint32_t* source, uint8_t* target, ConversionStatus* status);

// The canonical path of a path text as a new counted text of the general area, or a copy of the
// text when it cannot be resolved.
CountedText* vh_real_path(const char* text, int32_t length);

// The local time broken down, with the locale's day and month names and AM/PM text.
struct DateRecord {
  int32_t dayOfMonth;
  int32_t weekday;    // 0-6, Sunday 0
  int32_t month;      // 0-11
  int32_t year;       // four digits
  int32_t second;
  int32_t minute;
  int32_t hour;
  CountedText weekdayName;
  CountedText weekdayShort;
  CountedText monthName;
  CountedText monthShort;
  CountedText amPm;
  char names[160];    // the texts above point here
};

// Fills the record (made in the general area when none is given) for the time; a time of -1 or
// no texts give warning 392 and a zeroed record.
DateRecord* vh_make_date_record(std::int64_t time, DateRecord* record);


// One buffer of an output's write set: data from start to start + length, the part from start +
// offset on not written yet, and the write in flight (none when free).
struct OutputWriteBuffer {
  char* start;
  int64_t capacity;
  int64_t offset;
  int64_t length;
  void* pending;
};

// The write buffers shared by the outputs, and each output's current buffer (an index).
struct OutputWriteSet {
  OutputWriteBuffer* buffers;
  int32_t count;
  int32_t* current;
};

// Waits for and completes the write in flight of a buffer (a sortwork or a file write, as the
// write context knows); the buffer is empty and free afterwards.
using OutputWriteComplete = void (*)(void* context, OutputWriteBuffer* buffer);

// Gives an output whose current buffer holds unwritten data behind written data a fresh buffer:
// the first one with no write in flight and no data, else the first one once its write is
// completed. The unwritten data moves to the new buffer's start, which becomes the output's
// current buffer; the old one keeps only what was written (its write may still be in flight).
// Nothing happens when the unwritten data is at the buffer's start already.
void vh_output_buffer_handover(OutputWriteSet* set, int32_t output, void* context,
                               OutputWriteComplete complete);

struct SortString;
// The spread of sortwork use: s bytes of the strings' pieces on sortwork (blocks less each
// extent's padding) and t bytes of the pieces still in memory; *spread = s / (total - t) and
// *rest = total - t when s > 0 (and total > t), else both 0.
void vh_sortwork_spread(const SortString* strings, int64_t total, int64_t* spread, int64_t* rest);

// Ends a worker: a thread worker (kind 7) releases its thread record and ends its thread; a
// process worker (kind 8) ends its process with status 0.
[[noreturn]] void vh_worker_exit(int32_t workerKind);

// What the layout of a record-table block needs of its record source: the kind (1, 2 or 4), the
// kind-4 switch that adds a 4-byte value per record, whether the source keeps a source entry per
// record, and the bytes of its counter area (kinds 1 and 4).
struct RecordTableSource {
  int32_t kind;
  int32_t valueSwitch;
  int32_t hasSourceBlock;
  int64_t counterBytes;
};

// The per-record tables of one batch of records, laid out in one block.
struct RecordTableBlock {
  char* start;
  char* end;
  char** pointers;            // the record address table
  int32_t* values;            // a 4-byte value per record, or none
  char* entries;              // a 16-byte entry per record, or none
  int32_t* sources;           // a 4-byte source entry per record, or none
  char* counters;             // the source's counter area, or none
  int32_t capacity;           // records
  int32_t firstUnconsumed;
  int32_t unconsumed;
  void* procedure;            // the record procedure the block was laid out for
  int32_t* selectionResults;  // sources with a selection only
  char* tablesEnd;            // where the tables and the counter area end
};

// Lays the tables out from the block's start: pointers, values (kind 2, or kind 4 with its
// switch), 16-byte entries (unless noEntries), source entries (with a source block), then the
// counter area (kinds 1 and 4). Capacity = (block size - reserved) / (12 + 16 + 4 - 4 as used).
// Another source kind is internal error "VHSETBL" 1; the counters are cleared.
void vhsetbl(const RecordTableSource* source, RecordTableBlock* block, int noEntries,
             int64_t reserved);
