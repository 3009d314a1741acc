// Grid computing: one task spread over several processes, each reading its share of the data
// from a descriptor and writing its output to descriptors. The grid calls of the call interface
// reshape a defined task here: a grid source or target takes the record format of the task's
// first plain file source (its grid file template), and sources are numbered and linked after
// the join model (the selected join side's sources, else the task's). The analysis tells the grid
// program whether the task can be split; the bits and counters mean what that program makes of
// them.
#pragma once

#include <cstdint>

struct ByteText;
struct TaskDefinition;

// The record format of the stream a grid source or target carries, copied from the task's first
// plain file source (all zero when there is none). Made per grid call and registered with the
// invocation's object collector.
struct GridFileTemplate {
  uint32_t recordFormat;
  ByteText* recordTerminator;
  int32_t maxRecordLength;
  int32_t minRecordLength;
  int32_t encoding;       // 8 when the source has no file part
  int32_t byteOrderMark;  // 0 when none
};

// The template of the task's sources (the selected join side's for a join); registered with the
// invocation's object collector, which deletes it when the invocation ends.
GridFileTemplate* vhgrid_new_template(TaskDefinition* task);

// Adds a file source reading the descriptor, named after the previous task (name copied into
// permanent memory), with the template's format; numbered one above the task's highest source
// and linked after the selected join side's last source, or at the end of the task's sources.
void vhgrid_add_source(const char* name, int length, int descriptor,
                       const GridFileTemplate* format, TaskDefinition* task);

// Appends a file target writing the descriptor, named after the following task, with the
// template's format.
void vhgrid_add_target(const char* name, int length, int descriptor,
                       const GridFileTemplate* format, TaskDefinition* task);

// Adds a partition to the task's grid target: the task's first partition scheme without a name
// and the target it partitions, made on first use (random distribution by a count of
// partitions, 100 records a turn; a target named " " after the following task, with the
// template's format). The scheme counts one partition more and the target's items end with one
// of the value's word and a copy of the name's bytes.
void vhgrid_add_partition(const char* name, int length, int value,
                          const GridFileTemplate* format, TaskDefinition* task);

// What the grid analysis finds of a task.
struct GridAnalysis {
  int32_t bits;           // the capability bits: 7, with the reasons' bits set and cleared
  int32_t firstCounter;   // 4 for a sort, and 4 for a join whose side is not presorted
  int32_t targetCounter;  // 1 when a target selects or reformats its records
  char* reasons;          // the reason codes joined with ",", from the C heap; the caller frees
  int32_t reasonsLength;
};

// Whether the task can be split over a grid: the reasons of its type, stable option, record
// selection, sources (against the grid file template of its sources), join sides, targets and
// sources read through a system of their own. Answers the bits. A task that its completion before
// the run would end (found by the checks that read it as written, vhvcopt_count_faults, and by
// completing a copy of it apart, vhvcopt_completion_fails) raises message 77 at severity 1024;
// the task is not changed.
int32_t vhgrid_analyse(TaskDefinition* task, GridAnalysis* analysis);
