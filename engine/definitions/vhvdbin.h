// The validation of a task's database sources before it runs: the combinations the planned run
// cannot take are refused, every /DBINPUT source is numbered, its connection resolved and
// connected (once per /DBCONNECTION), its access checked against what the DBMS supports, and
// the task's column extractions matched with the sources of their tables.
//
// Sources of SAP function modules are not validated here.
#pragma once

#include <cstdint>

struct InputEntry;
struct InputList;
struct TaskDefinition;

// Records the calling program releases cannot go to a database target, nor can it fetch the
// records of a database source: message 1897 when an input is released by the caller, else
// 1893 when an output is fetched by it, both ending the task (severity 1024). For tasks with a
// database source or target.
void vhvdbin_check_procedures(TaskDefinition* task);
// Numbers the sources and validates every /DBINPUT source, per join side when the task joins
// (a side that fails ends the validation); when all passed, a column extraction whose table no
// source reads gives 2098.
void vhvdbin_validate_sources(TaskDefinition* task);
// Validates the sources of a list, every one; true when all passed.
bool vhvdbin_validate_list(InputList* list, int32_t joinSide, TaskDefinition* task);
// One source: true when it is not a /DBINPUT source or it passed.
bool vhvdbin_validate_source(InputEntry* entry, int32_t joinSide, TaskDefinition* task);
// The /DBINPUT item of an entry, or none.
struct DatabaseInputItem* vhvdbin_item(const InputEntry* entry);
