// The copy's pass-through roads. The kernel road: a copy of one fixed-record file into one
// fixed-record file of the same record length, with nothing between them that changes, drops or
// counts records apart (no selection, reformat, limits, report, partitioning, blocking,
// alignment, separators or compression), is the input's bytes as they stand. Such a copy is done
// by the kernel (copy_file_range), page cache to page cache, without reading the records into
// the process.
//
// The road is taken only when the input and the target are regular files, the target starts
// empty at its first byte, and the input holds whole records; the counters afterwards are those
// the record-by-record copy would have left. When the kernel cannot copy between the two files
// (another file system, an old kernel) or a transfer fails, nothing of the run has moved: the
// caller copies record by record from the start, overwriting what the kernel wrote, and reports
// any fault the usual way.
//
// The lines road: a copy of LF-terminated lines of single-byte characters, from one or more
// regular files into one such file, with nothing between them that changes, drops or counts
// records apart (as above, and no cut, pad or NUL passed over at a line's start), is again the
// inputs' bytes as they stand. The kernel copies each input's bytes into their place in the target
// (copy_file_range, on a CPU worker when the run has one) while the copying thread reads the
// input a step at a time into the read area and counts its lines with the line cut's wide scan;
// where the kernel copies nothing between the two files (another file system) the copying
// thread then writes the input's bytes itself. The counters are those the record-by-record copy
// would have left. The road is taken only when
// every input ends with its terminator and the target starts empty; when a line turns out not
// to pass unchanged (too long or too short for the formats, a NUL where a line starts) or a
// transfer fails, the target is emptied again and the caller copies record by record from the
// start.
#pragma once

#include <cstdint>

struct FileBlockReadState;
struct FileInputEntry;
struct FileOutputs;
struct RecordProcessingControl;

// The checks the pass-through roads share (also the merge of fixed-record files by key ranges,
// vhmrgfr.h). The record length of the read state's input entry when its records are the file's
// bytes as they stand (fixed records without prefix, skip, blocks, alignment, header, limits,
// selection, reformat, mark or decompression), else 0; how far it was read is not looked at.
int32_t vh_plain_fixed_entry(const FileBlockReadState* read, const FileInputEntry& e);
// 1 when nothing of the run selects, limits, reformats or watches records on their way.
int vh_records_pass_idle(const RecordProcessingControl* control);
// 1 when the single target is a fixed-record regular file written from its first byte,
// replaced or new, without compression, partitions or blocks, whose writer copies each record
// of the given length as it is.
int vh_plain_fixed_target(const FileOutputs* f, int32_t length);
// Books records of the given length written to such a target straight at their places from its
// first byte on: its output statistics, and its file's position after them.
void vh_plain_target_written(FileOutputs* f, int64_t records, int32_t length);
// 1 when the single target is a file as above of stream records of single-byte characters
// ended by the one byte terminator, whose writer copies each line of shortest to longest bytes
// as it is and puts the terminator behind it.
int vh_plain_line_target(const FileOutputs* f, uint8_t terminator, int32_t shortest,
                         int32_t longest);
// Books lines so written to such a target from its first byte on, bytes in all with their
// terminators, the longest line longest bytes: its statistics and its file's position.
void vh_plain_lines_written(FileOutputs* f, int64_t lines, int64_t bytes, int32_t longest);

// 1 when the copy from the read state's inputs into the outputs may go through the kernel.
int vh_kernel_copy_possible(const FileBlockReadState* read, const FileOutputs* outputs,
                            const RecordProcessingControl* control);

// Copies the whole input into the target through the kernel and books the records read and
// written; the read state has ended afterwards. Answers 1 when done, 0 when the caller must copy
// record by record instead (then nothing is booked). Polls for an interrupt between transfers.
int vh_kernel_copy(FileBlockReadState* read, FileOutputs* outputs);

// The step of the lines road's count: read and counted while it is in the caches.
constexpr int64_t kLineCopyStep = 128 * 1024;
// The bytes of one of the kernel's transfers of the lines road: a copy that turns out to be of
// no use stops after the transfer under way.
constexpr int64_t kLineCopyTransfer = int64_t{8} << 20;

// 1 when the copy from the read state's inputs into the outputs may go by the lines road.
int vh_line_copy_possible(const FileBlockReadState* read, const FileOutputs* outputs,
                          const RecordProcessingControl* control);

// Copies every input into the target by the lines road and books the records read and written;
// the read state has ended afterwards. Answers 1 when done, 0 when the caller must copy record by
// record instead (then nothing is booked and the target is empty). Polls for an interrupt
// between steps.
int vh_line_copy(FileBlockReadState* read, FileOutputs* outputs);

struct StepContext;
// The lines road's kernel copy of one input (phase-1 step type 20 on a CPU worker).
void vh_step_line_copy(StepContext* context);
