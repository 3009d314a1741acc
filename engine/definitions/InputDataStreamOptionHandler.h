// Data-size options of sources and join sides: /DATASIZE stores its size in the InputList header
// of the holder the task names as current, or in the task's own source list before the first
// source statement. Every source statement selects the task's holder; closing a join side moves
// the holder's data size into the new side and makes that side current.
#pragma once

#include <cstdint>

struct InputList;
struct JoinSide;
struct TaskDefinition;

// Makes the task's holder on first use (cleared) and names it current.
void vh_select_data_stream_options(TaskDefinition* task);

// The current holder; none before the first source statement.
JoinSide* vh_data_stream_options_of(const TaskDefinition* task);

// Closes a join side when its key statement ends: a new side linked after the last one (its
// sources from the one after the previous side's last to the task's last; the first side takes
// the task's whole list and becomes the current join side), with the task's hiding mark and the
// holder's data size (moved). The side becomes current; *dataSize receives the moved size. A
// task without a holder is an internal error.
JoinSide* vh_close_join_side(TaskDefinition* task, double* dataSize);

// The option completion at the end of the task text: a join forgets a data size given before the
// first source of its left side (warning 2103); any other task takes the holder's data size when
// it has none of its own, else keeps its own and warns 226 at the later /DATASIZE.
void vh_complete_data_stream_options(TaskDefinition* task);

// Moves size, unit and location from source to target; the source's size and location are
// cleared, its unit stays.
void vh_move_data_size(InputList* target, InputList* source);

// The smaller of n and 1024.
int64_t vh_cap_1024(int64_t n);

// The two byte strings one after the other in *buffer, reallocated (general area, 8 bytes per
// unit of the combined length) when *size is smaller than the combined length; 42.
int vh_concat_two(const void* first, int32_t firstLength, const void* second,
                  int32_t secondLength, char** buffer, int64_t* size, int32_t* outLength);
