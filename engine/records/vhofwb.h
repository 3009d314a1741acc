// Outputs written behind: an output's writer thread writes one buffer of its records while the
// run fills the other, so that writing and merging overlap.
//
// Only the writer thread touches the file while a write is in flight, and it only runs the file's
// plain write routine (vhswris) on the request it was handed; every check, message and retry stays
// with the run's thread: the write in flight is waited for and checked (vhfwrtp: 201, 520, 184 as
// for a write waited for at once) before the next one is handed over, before a final flush writes
// the rest and before the output closes. At most one write of an output is in flight, so its
// writes reach the file in the order of its records. A flush hands over whole blocks only and
// carries the part of a block behind them into the other buffer. Nothing here runs per record.
#pragma once

#include <cstdint>

struct OutputFileControl;
struct FileRequest;

// Turns writing behind on for an output vhofxsi prepared, and answers 1, when its file is written
// through the plain write routine on this thread (a regular file, a device or a FIFO without
// direct I/O, compression, helper program, object I/O, partitions or I/O worker), its other buffer
// can be had and the process may run on at least two processors; else answers 0 and the output
// is written as before. Nothing is started until the first hand-over.
int vhofwb_start(OutputFileControl* control);

// The writers a run may start beside its own thread: the processors it may run on, less one.
int32_t vhofwb_writers_allowed();

// Turns writing behind on for a run's outputs (null entries skipped), a writer an output and
// never more of them than vhofwb_writers_allowed.
void vhofwb_start_outputs(OutputFileControl* const* controls, int32_t count);

// Ends writing behind for a run's outputs without checking the writes in flight: a failed run,
// before its files close (vhofwb_end with check 0).
void vhofwb_end_outputs(OutputFileControl* const* controls, int32_t count);

// 1 when a flush is due: the output is not written behind, or its buffer holds at least the
// hand-over amount (all but the room of the longest record with its framing, at least a block).
// A caller that placed all its records may skip the flush until it is due.
int vhofwb_flush_due(const OutputFileControl* control);

// Waits for the output's write in flight, if any, and checks it as vhfwrtp does (raising 201,
// 520, 184 or 380 for a failed write); its buffer is free again afterwards.
void vhofwb_wait(OutputFileControl* control);

// 1 when the output's waiting bytes lie in its own buffer, which may then be handed over (a
// caller may have pointed the buffer at bytes of its own for one flush).
int vhofwb_owns_bytes(const OutputFileControl* control);

// Hands the request (a write of the first amount bytes of the buffer, not started) to the
// writer thread, starting the thread on first use, and carries the bytes behind them into the
// other buffer, which the output takes. vhofwb_wait must have been called first.
void vhofwb_hand_over(OutputFileControl* control, FileRequest* request, int64_t amount);

// Ends writing behind: the write in flight is waited for, the writer thread ends and the other
// buffer is given back; then, with check 1, the write is checked as by vhofwb_wait (with check 0,
// after a failure, its result is dropped). Nothing when the output is not written behind.
void vhofwb_end(OutputFileControl* control, int check);
