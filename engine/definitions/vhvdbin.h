// The validation of a task's database sources before it runs: the combinations the planned run
// cannot take are refused, every /DBINPUT source is numbered, its connection resolved and
// connected (once per /DBCONNECTION), its access checked against what the DBMS supports, and
// the task's column extractions matched with the sources of their tables.
//
// A /SAPINPUT source is validated as a database source of its SAP connection, once it has been
// adopted as one.
#pragma once

#include <cstdint>

class TDatabaseInputSpec;
struct InputEntry;
struct InputList;
struct TaskDefinition;

// Records the calling program releases cannot go to a database target, nor can it fetch the
// records of a database source: message 1897 when an input is released by the caller, else
// 1893 when an output is fetched by it, both ending the task (severity 1024). For tasks with a
// database source or target.
void vhvdb_check_caller_exits(TaskDefinition* task);
// Numbers the sources and validates every /DBINPUT source, per join side when the task joins
// (a side that fails ends the validation); when all passed, a column extraction whose table no
// source reads gives 2098. 1 when every source passed, else 0.
int vhvdbin_check_sources(TaskDefinition* task);
// Validates the sources of a list, every one; true when all passed.
bool vhvdbin_validate_list(InputList* list, int32_t joinSide, TaskDefinition* task);
// One source: true when it is not a /DBINPUT source or its specification was built (connected,
// its columns described, extracted and made the task's fields), it takes no input reformat and
// its database input accepted the layout. The entry's record format follows the layout: fixed
// records of the layout's length, else variable ones of at most that length. A source that
// failed keeps no database input.
bool vhvdbin_validate_source(InputEntry* entry, int32_t joinSide, TaskDefinition* task);
// Makes every /SAPINPUT source of the task a database source of access kind 3 (its function
// module) over its SAP connection, with the source's alias and extraction encodings. The
// source a module called repeatedly takes its parameter records from is read by the module's
// parameter-file reader, not by the task: it leaves the task's sources, which are numbered
// again.
void vhvdbin_adopt_sap_sources(TaskDefinition* task);
// The /DBINPUT item of an entry, or none.
struct DatabaseInputItem* vhvdbin_item(const InputEntry* entry);
// Removes the task's input reformat, which a database source cannot take (1857); true when
// there was none.
bool checkInputReformat(TaskDefinition* task);
// The specification of a /DBINPUT source, once validated; none for other entries.
TDatabaseInputSpec* vhvdbin_input_spec(const InputEntry* entry);
// Deletes the database inputs of every /DBINPUT source.
void vhvdbin_release_sources(TaskDefinition* task);
