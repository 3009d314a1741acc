// The invocation's data-type manager: one shared report data type per engine data-type code,
// made on first request and deleted with the run context. It takes no lock: the report
// formatter of the invocation is its only caller.
#pragma once

#include <cstdint>

class TDataType;

// The manager's table: count slots indexed by data-type code, null until made.
struct TDataTypeManager {
  int32_t count;
  TDataType** types;
  int32_t ownsTable;  // 1: the table was allocated here and is freed with the manager

  // The data type of the kind, made on first request; the table grows to exactly kind + 1 slots
  // when it is shorter.
  TDataType* getType(int kind);
  // A new data type of the kind: codes 0-12 and 15-19; 13, 14 and any other code stop the
  // process (source "vhdtmgr", cases 331, 336, 366).
  static TDataType* createType(int kind);
  // Deletes the types and the table, then holds n empty slots (none when n <= 0).
  void reset(int n);
  // Holds n empty slots with the old count's slots copied over.
  void grow(int n);
};

// Makes the current invocation's manager with 10 empty slots (run-context set-up); a manager
// that exists already is kept.
void vhdtmgr_init();
// Deletes the current invocation's data types, table and manager (run-context tear-down);
// nothing when there is none.
void vhdtmgr_term();
// The current invocation's data type of the kind, made on first request; owned by the manager
// for the life of the invocation.
TDataType* vhdtmgr_get_type(int kind);
// The current invocation's manager, or null outside a set-up run context.
TDataTypeManager* vhdatatypemanager_get();
