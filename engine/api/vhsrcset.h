// Sources addressed by the caller's numbers: 1-based over the sources that are not hidden from
// the call interface, within the current join side for a join.
#pragma once

#include <cstdint>

struct TaskDefinition;
struct InputEntry;

// The visible source with that 1-based number, or none.
InputEntry* vhinput_by_number(TaskDefinition* task, int number);

// Replaces the file name of the visible source with that number (a private copy of the name);
// a source that is missing or not a plain file ends the run with message 2273.
void vh_set_source_file_name(TaskDefinition* task, int number, const char* name,
                             int32_t nameLength);
