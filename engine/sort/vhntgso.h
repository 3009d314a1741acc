// The hand-over of a batch of sorted or merged records to the outputs: per output its record
// procedure into the output's buffer, whose whole blocks are written as it fills; in the roles
// "Sorter" and "Merger" of a multi-process run the batch goes to the MPP outputs instead.
#pragma once

#include <cstdint>

#include "engine/sort/vhmpswio.h"
#include "engine/records/vhoutfmt.h"

struct OutputFileControl;
struct RecordInstance;

// One output of the hand-over.
struct OutputTargetSide {
  RecLevelProcInfo* source;          // the stored records' side
  RecLevelProcInfo* target;
  RecordInstance* record;
  OutputRecordProcedure procedure;
  OutputFileControl* control;        // its buffer and file
  int32_t open;                      // 0 once the output takes no more records
};

struct OutputTargetSet {
  OutputTargetSide* outputs;
  int32_t count;
  MppRecordMover mppMover;           // the records' mover into MPP buffers
};

// The merge's output block (vhmrgloop.h): its record addresses and their count, emptied by
// vhntgso.
struct MergeOutputBlock;

// Runs the procedure on the free space of the buffer from the first of *count records: the
// cursor, the records pointer and *count advance by what it took, the used length by what it
// wrote. Answers the records taken.
int32_t vh_run_record_procedure_on_buffer(OutputTargetSide* side, char*** records,
                                          int32_t* count);

// Gives the batch to every output (flush: the last batch, the buffers are written out after
// it). Answers 1 when the batch was consumed and some output is still open, else 0.
int vhntgso(MergeOutputBlock* batch, OutputTargetSet* outputs, int flush);

// 1 in the roles "Phase1Processor", "Sorter" and "Merger" of a multi-process run, whose records
// go to the MPP outputs instead of the task's outputs (a phase-1 processor's as sorted loads).
int vh_mpp_role_takes_output();

// Hands a batch of merged records to the MPP outputs through vhntgso: each record where its
// internal form starts (a variable record at its 2-byte length, written with it; a fixed record
// of fixedLength bytes). The first batch lends the writer a buffer of room for the longest
// record (longest bytes).
void vh_mpp_output_batch(char** records, int32_t count, int32_t variable, int32_t fixedLength,
                         int32_t longest);

// Ends the MPP output after the last batch: the descriptors are closed.
void vh_mpp_output_end();
