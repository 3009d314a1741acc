// The invocation's data-type manager: one shared object per engine data-type code, made on
// first request by the report data types. Only its life with the run context is built here: the
// report data types themselves are not yet, so the table stays empty.
#pragma once

#include <cstdint>

class TDataType;

// The manager's table: count slots indexed by data-type code, null until made.
struct TDataTypeManager {
  int32_t count;
  TDataType** types;
  int32_t ownsTable;  // 1: the table was allocated here and is freed with the manager
};

// Makes the current invocation's manager with 10 empty slots (run-context set-up); a manager
// that exists already is kept.
void vhdatatypemanager_create();
// Deletes the current invocation's manager and its table (run-context tear-down); nothing when
// there is none.
void vhdatatypemanager_destroy();
// The current invocation's manager, or null outside a set-up run context.
TDataTypeManager* vhdatatypemanager_get();
