// The invocation's temporary-file manager; see vhtemporaryfilemanager.h.
#include "engine/execution/vhtemporaryfilemanager.h"

#include <string>

#include "common/Generic/System/TemporaryFileManager.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/execution/RunContext.h"

namespace {

// Keeps one temporary-file manager per run context, from set-up to final clean-up. Creating or
// installing it stores the pointer in the context, getting it insists that one is there, and
// ending it removes the directories, reports what stayed and deletes the object.
constexpr int kMsgKeptDirectory = 2722;  // LOBTMPD
constexpr int kMsgNotDeleted = 365;      // DELET

RunContext* runContext() {
  RunContext* run = vhctx()->runContext;
  if (run == nullptr) vhinterr("vhtemporaryfilemanager", 1);
  return run;
}

}  // namespace

void vhtemporaryfilemanager_create() {
  if (vhinvocation_is_child()) return;
  RunContext* run = runContext();
  if (run->temporaryFiles != nullptr) vhinterr("vhtemporaryfilemanager", 2);
  run->temporaryFiles = new TemporaryFileManager();
}

TemporaryFileManager* vhtemporaryfilemanager_get() {
  RunContext* run = runContext();
  if (run->temporaryFiles == nullptr) vhinterr("vhtemporaryfilemanager", 3);
  return run->temporaryFiles;
}

void vhtemporaryfilemanager_set(TemporaryFileManager* manager) {
  if (manager == nullptr) vhinterr("vhtemporaryfilemanager", 4);
  // Ownership passes to the run context, since the end call deletes whatever manager is stored
  // here.
  runContext()->temporaryFiles = manager;
}

void vhtemporaryfilemanager_end() {
  // A nested invocation makes none; whichever invocation made one ends it.
  RunContext* run = vhctx()->runContext;
  if (run == nullptr || run->temporaryFiles == nullptr) return;
  TemporaryFileManager* manager = run->temporaryFiles;
  // Detached before the removal starts, so a repeated end call finds nothing and cannot delete the
  // manager twice.
  run->temporaryFiles = nullptr;
  manager->removeAll();
  for (const auto& [name, entry] : manager->getEntries()) {
    if (entry->removed) continue;
    vhperr(kMsgKeptDirectory, 1, nullptr, 1, kInsertText, name.data(),
           static_cast<int>(name.size()));
    if (!entry->errorText.empty()) {
      vhperr(kMsgNotDeleted, 1, nullptr, 1, kInsertText, entry->errorText.data(),
             static_cast<int>(entry->errorText.size()));
    }
  }
  // Deleted last, because the loop reads names and error texts out of the manager's own entries.
  delete manager;
}
