// Record blocks of the applications that move records without sorting them (the copy and the
// direct merge): the inputs are read into the read area a step at a time (kBlockReadStep, so
// that the records are cut and taken while their bytes are still in the caches), every step is
// cut through the inputs' input record procedures, and the kept records are stored in one block
// in the internal form the output record procedures read (a variable record behind its 2-byte
// big-endian length, a fixed record as it is).
//
// A block holds the records of one read step; it stays valid until the next fill. Where the
// reader of the blocks takes each block before the next fill (inPlace set), a fixed record that
// the cut hands over whole inside the read area is already in its internal form: the block points
// at it there instead of copying it (the read area is not written before the next fill; the carry
// area in front of it is, so a record that began in an earlier buffer is copied). A reader that
// keeps several blocks alive at once (swapping the block out before the next fill) leaves inPlace
// at 0.
// Nothing is allocated per record: the block's pointer table grows only when a buffer holds more
// records than any before.
#pragma once

#include <cstdint>

#include "engine/sort/vhsrcin.h"

// The records of one fill, each where its internal form starts.
struct RecordBlock {
  char* bytes;
  int64_t byteCapacity;
  int64_t used;
  char** records;
  int32_t count;
  int32_t capacity;
  // With the read state's keepGroups: the number of the task's group that took each record
  // (its table grows with the pointers'); none otherwise.
  int32_t* groups;
  // With the read state's keepSources: the number of the source each record came from, likewise.
  uint16_t* sources;
};

// The read state of one chain of file inputs (a copy reads all of them in turn, a merge keeps
// one state per input).
struct FileBlockReadState {
  FileInputList* inputs;
  unsigned char* buffer;    // carry area, then the read area
  int64_t carry;            // bytes in front of the read area for an unfinished record
  int64_t room;             // bytes of the read area
  int64_t step;             // bytes of one read when above 0, else kBlockReadStep
  int64_t pending;          // bytes of an unfinished record in front of the next read
  int32_t status;           // of the last read: 42, 80 (one input ended) or 171 (all ended)
  int32_t endOfInput;       // 1 once every input has ended
  int32_t variable;         // 1: records carry the 2-byte length
  int32_t recordLength;     // fixed length, or the longest variable record
  RecordSourceBlock sourceBlock;  // the inputs' selection counters
  RecordSource source;
  RecordBlock block;
  double recordsKept;
  int32_t inPlace;          // 1: whole fixed records stay in the read area (see above)
  int32_t keepGroups;       // 1: the block keeps each record's group (the task's groups reformat)
  int32_t keepSources;      // 1: the block keeps each record's source (a target's condition
                            // tests it)
  uint16_t cutSource;       // the number of the source whose records are being cut
};

// Receives one batch of cut records: where each record's data starts and its length.
using RecordBatchSink = void (*)(void* context, const unsigned char** data, int32_t* lengths,
                                 int32_t count);
// Records handed to a sink at most at a time.
constexpr int32_t kCutBatch = 1024;

// Applies an input's own limits to a batch of its records in place: blank records are dropped,
// then its stop-after count takes the first records that remain. Answers the records kept.
int32_t vh_keep_within_input_limits(FileInputEntry* e, const unsigned char** data,
                                    int32_t* lengths, int32_t count);

// Cuts [begin, end) of one input through its input record procedure, passing over the file
// header where the range starts the input, and hands the records to the sink batch by batch;
// answers the bytes of an unfinished record left at the end.
int64_t vh_cut_input_range(FileInputEntry* e, unsigned char* begin, unsigned char* end,
                           RecordBatchSink sink, void* context);
// The bytes an input left unfinished at its end: reported by the organisation and, where it can
// repair them, handed to the sink as a whole last record.
void vh_finish_input_range(FileInputEntry* e, unsigned char* rest, int64_t n,
                           RecordBatchSink sink, void* context);

struct RunInputDescription;
struct RecordProcessingControl;

// The file inputs of the run (only = -1: all of them in order; else input number only alone),
// each entry with the record-level information the run set-up made and its record instance.
FileInputList* vh_file_input_list(const RunInputDescription* input,
                                  const RecordProcessingControl* control, int32_t only);

// Starts reading the inputs (each with its record-level information and record instance, as the
// run set-up made them): a read buffer of at least bufferSize bytes (whole I/O blocks) with a
// carry area for the longest record, a record block for one buffer's records, and the first
// input opened.
void vh_start_input_reading(FileBlockReadState* state, FileInputList* inputs, int32_t variable,
                            int32_t recordLength, int64_t bufferSize);

// The buffers of vh_start_input_reading without opening the input: the read buffer may come at
// minimumSize bytes when bufferSize cannot be had. Answers the read size obtained.
int64_t vh_prepare_input_reading(FileBlockReadState* state, FileInputList* inputs, int32_t variable,
                                 int32_t recordLength, int64_t bufferSize, int64_t minimumSize);

// Frees the buffers of vh_prepare_input_reading (the input is not open yet).
void vh_release_input_buffers(FileBlockReadState* state);

// The bytes one read brings into a read area of room bytes: step bytes in whole I/O blocks (at
// least one), at most the area, so that the records are cut while their bytes are still in the
// processor's caches.
int64_t vh_read_step(int64_t room, int64_t step);
// The step of vhfbfc, whose reader takes each block on the reading thread (the copy, the merge).
constexpr int64_t kBlockReadStep = 128 * 1024;

// Fills the next record block from the inputs: reads one step (the state's step, else
// kBlockReadStep), cuts it through the record procedure of the input it came from and stores the
// records the selection keeps. At the end of an input its unfinished bytes are reported and, where
// the organisation allows, repaired into a last record. *done becomes 1 when every input has ended
// (the block may still hold records). Answers the block's record count.
int32_t vhfbfc(FileBlockReadState* state, int32_t* done);

// Closes the inputs and frees the buffers; also after a failed run, and more than once.
void vh_end_input_reading(FileBlockReadState* state);

// Length of a record of the block at its internal form's start.
inline int32_t vh_block_record_length(const FileBlockReadState* state, const char* record) {
  if (state->variable == 0) return state->recordLength;
  const auto* p = reinterpret_cast<const unsigned char*>(record);
  return (static_cast<int32_t>(p[0]) << 8) | p[1];
}

// Data address of a record of the block.
inline const unsigned char* vh_block_record_data(const FileBlockReadState* state, const char* record) {
  return reinterpret_cast<const unsigned char*>(record) + (state->variable != 0 ? 2 : 0);
}
