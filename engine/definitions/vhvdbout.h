// The validation of a task's database targets before it runs: each /DBOUTPUT target's
// connection is resolved and connected (once per /DBCONNECTION) and its access checked against
// what the DBMS supports; a copy, merge or join must not write the table it reads, and a table
// that several targets write cannot be truncated by one of them.
//
// A table is the same table when its connection statement is the same and its name is equal
// ignoring the case of ASCII letters.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

class TDatabaseOutputSpec;
struct OutputList;
struct DatabaseTargetItem;
struct OutputEntry;
struct TaskDefinition;

// Validates every /DBOUTPUT target in list order (its specification built: connected, its
// fields made from its reformat, its database output created); then message 2744 once per
// table and connection that a truncating target shares with another target; then each built
// target's write statement runs once, told whether its table is shared.
void vhvdbout_check_targets(TaskDefinition* task);
// Message 2335 for each /DBINPUT table source of a copy, merge or join that reads the target's
// table.
void vhvdbout_check_source_target_tables(TaskDefinition* task, DatabaseTargetItem* target);
// The database target of an output entry, or none.
DatabaseTargetItem* vhvdbout_item(const OutputEntry* entry);
// The specification of a /DBOUTPUT target, once validated; none for other entries.
TDatabaseOutputSpec* vhvdbout_output_spec(const OutputEntry* entry);
// For a table target: every earlier built target of the same table marks both as shared, and a
// truncating one of the two adds (table, database) to the conflicts.
void vhvdbout_check_shared_tables(OutputEntry* entry, const OutputList& list,
                                  std::set<std::pair<std::string, std::string>>& conflicts,
                                  std::map<const OutputEntry*, bool>& shared);
