// Grid computing: one task spread over several processes, each reading its share of the data
// from a descriptor and writing its output to descriptors. The grid calls of the call interface
// reshape a defined task here: a grid source or target takes the record format of the task's
// first plain file source (its grid file template), and sources are numbered and linked after
// the join model (the selected join side's sources, else the task's).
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
