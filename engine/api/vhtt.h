// Time trace of the engine's phases and the internal-state dump: raw figures for the maker's
// support staff, written to the message log as informational lines.
#pragma once

#include <cstdint>

// Makes the invocation's time-trace table when a time-trace switch is on.
void vhtt_create();
// Records a step when the phase's switch is on (phase 1 or 2), else stops recording. Nothing
// without a table; after the last slot the table stops itself.
void vhtt_mark(int phase);
// Writes the summary and the steps, then empties the table; nothing without steps.
void vhtt_report();
// The summary lines of the report.
void vhtt_summary();
// Writes a block as lines of eight 32-bit words (message 525), the last padded with zero words.
void vhdump_words(const void* block, int64_t bytes);
// Writes the given control blocks under their section identifiers (message 41), each as words.
struct DumpBlock {
  const char* section;
  const void* block;
  int64_t bytes;
};
void vhdump_internal_state(const DumpBlock* blocks, int count);
