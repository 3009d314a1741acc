// The file outputs of the applications that write records without a sort (the copy and the
// direct merge): opening them from the task, handing blocks of records in the internal form to
// every output's record procedure, and closing them.
#pragma once

#include <cstdint>

struct TaskDefinition;
struct KeyCompareContext;
struct RecordProcessingControl;
struct RecLevelProcInfo;
struct RecordInstance;
struct OutputFileControl;
struct PartitionRecordWriter;

struct FileOutputs {
  RecLevelProcInfo* processing;  // the internal records' geometry, as the writers read it
  int32_t count;
  OutputFileControl** controls;
  RecLevelProcInfo** levels;
  void** procedures;
  RecordInstance* records;       // one per output
  int32_t closed;
  // A merge's key comparison over its records, for targets partitioned by field (none: the
  // records are in no key order).
  const KeyCompareContext* keyContext;
  int32_t variable;              // records carry a 2-byte length
  int32_t recordLength;
  int32_t keyFront;              // bytes in front of each record the comparison reads (its area)
};

// Opens every file target of the task by its disposition and prepares it for writing. A target
// that cannot be opened ends the run with its own message.
void vh_open_file_outputs(FileOutputs* outputs, TaskDefinition* task,
                          const RecordProcessingControl* control);

// Hands count records (each where its internal form starts: a variable record at its 2-byte
// length) to every output; whole blocks are written as the output buffers fill. groups: the
// task's group that took each record, where the task's groups reformat (a copy), else none;
// sources: the number of the source each came from, where a target's conditions test it.
void vh_output_records(FileOutputs* outputs, char** records, int32_t count,
                       const int32_t* groups = nullptr, const uint16_t* sources = nullptr);

// Hands count records of one output (its selection already taken; groups: each record's group
// number, or none) to the output: over its partitions when the target is partitioned, else
// through its record procedure into the free space of its buffer, writing the buffer whenever
// it is full (an output written behind, once it holds its hand-over amount). The writer names the
// output's record procedure, levels and record instance.
void vhpartition_write_records(OutputFileControl* output, const PartitionRecordWriter& writer,
                               char** records, const int32_t* groups, int32_t count);

// 1 when a target is partitioned by field: its partitioner compares the records by the run's
// keys (keyContext), else 0.
int vh_outputs_compare_keys(const FileOutputs* outputs);

// Has the file outputs that can be (vhofwb.h) written behind, as many as the processors beside
// the run's own thread allow: each one's writes then overlap the run's work. The others are
// written as before.
void vh_write_outputs_behind(FileOutputs* outputs);

// Ends writing behind for every output, the write in flight waited for and its result dropped:
// the clean-up of a failed run before its files close. Raises nothing.
void vh_end_writing_behind(FileOutputs* outputs);

// Writes one output's pending bytes and closes it.
void vh_close_output(OutputFileControl* output);

// Finishes every output in order; with flush 0 (a failed run) nothing more is written.
void vh_close_file_outputs(FileOutputs* outputs, int flush = 1);

// Records and bytes the first output wrote, and its longest record.
struct OutputFigures {
  double records;
  double bytes;
  int32_t longest;
};
OutputFigures vh_output_figures(const FileOutputs* outputs, int32_t index);
