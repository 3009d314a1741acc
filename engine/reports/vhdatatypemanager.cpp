// The invocation's data-type manager; see vhdatatypemanager.h.
#include "engine/reports/vhdatatypemanager.h"

#include "engine/api/InvocationContext.h"
#include "engine/execution/RunContext.h"

namespace {

constexpr int32_t kInitialSlots = 10;

}  // namespace

void vhdatatypemanager_create() {
  RunContext* run = vhctx()->runContext;
  if (run == nullptr || run->dataTypeManager != nullptr) return;
  auto* manager = new TDataTypeManager{kInitialSlots, new TDataType*[kInitialSlots](), 1};
  run->dataTypeManager = manager;
}

void vhdatatypemanager_destroy() {
  RunContext* run = vhctx()->runContext;
  if (run == nullptr || run->dataTypeManager == nullptr) return;
  TDataTypeManager* manager = run->dataTypeManager;
  run->dataTypeManager = nullptr;
  // No data type is made yet (their classes are not built), so the slots hold nothing to delete.
  if (manager->ownsTable != 0) delete[] manager->types;
  delete manager;
}

TDataTypeManager* vhdatatypemanager_get() {
  RunContext* run = vhctx()->runContext;
  return run != nullptr ? run->dataTypeManager : nullptr;
}
