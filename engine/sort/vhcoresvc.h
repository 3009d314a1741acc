// Small service routines of the sort core shared by its set-up and run paths.
#pragma once

#include <cstdint>

// The display length of an extended numeric summary value (sign byte, 16-bit big-endian count
// of integer digits, digits): integer digits -1 take the value's count (at least 1), fraction
// digits -1 the rest; a sign position (0 when the sign byte is set, 2 for a '-' sign character,
// else 1); fraction digits add themselves and the decimal point text (twice its length when the
// sign character starts it). Never 0. Internal errors "VHXTENLN" 1 (no value), 2 (shorter than
// 3), 4 and 5 (negative digit counts).
int32_t vhxtenln(const unsigned char* value, int32_t length, int32_t integerDigits,
                 int32_t fractionDigits, const char* point, char sign);

// Increments a two-byte collating weight (high, low): a low byte of 255 becomes 0 and carries;
// a high byte at 255 raises 177. Returns the byte that changed last.
int vh_collating_weight_next(unsigned char* weight);

// A positive size times the I/O block size (kind 1) or the factor (kind 2); otherwise unchanged.
int64_t vh_scale_size(int64_t factor, int32_t kind, int64_t size, int64_t blockSize);

// Reads VARNHOLT_INSERT into a 255-byte area (NUL-terminated, cut); 1 when it was set.
int vhinsert_env(char* text);

// Always 1.
inline int vh_feature_on() { return 1; }

struct ThreadHolder;
struct StandardStreamFile;

// Stores the calling thread as the invocation's master thread (its holder is made on first use)
// and returns it; the worker start and vhismast compare against it. Internal error "VHSTMPID" 3
// when the workers are processes: a process has no thread of the master to compare with.
ThreadHolder* vhstmpid();

// The invocation's master thread (the calling thread on first use). Internal error "VHGTMPID" 3
// when the workers are processes.
ThreadHolder* vhgtmpid();

// Writes the internal-error line of a signal or a worker's abort to standard error:
// "<issuer> : (INERR) an internal error has occurred (<signal> in <name>)"; a null name reads
// "UNSPECIFIED".
void vh_signal_internal_error_line(const char* name, int signal);

// Closes a stream file (kind 2222): flushes a written stream and closes one opened by name (the
// standard streams stay open); a failure raises message 7 with the file's name and the system
// error; otherwise the file, its buffer and the name it owns are freed.
void vhfile_close_stream(StandardStreamFile* file);

struct RsaLayout;
struct RsaChain;
struct Phase1ReadControl;

// Adds one memory load of exactly the phase-1 layout's size to the chain and hands it to the
// read control (vh_phase1_ring_return): answers 1, or 0 when the memory could not be had. A
// record build mode outside 0-3 is internal error "SMRSAFT" 1.
int vh_add_phase1_area(const RsaLayout* layout, Phase1ReadControl* ring, RsaChain* chain);

// The internal record builder the record-processing set-up installs for an input: without the
// records-whole switch the tag builder VHBKTAI; with it, in the multi-process role
// "Phase1Processor", the phase-1 processor's builders (vh_level_proc_mpp_write_b for a stream
// input, else vh_level_proc_mpp_write_a); otherwise vhbkrfm.
void* vh_choose_input_record_routine(int32_t recordsWhole, int32_t streamInput);
