// Sortwork directories; see vhswdir.h.
//
// Least form until sortwork is built: a sort of records released by the caller runs without a
// directory set (it is sorted in memory); every other use ends the run with message 1402.
#include "engine/sort/vhswdir.h"

#include "engine/api/vherrframe.h"
#include "engine/sort/vhrunblk.h"

void vhswini(WorkspaceDirectory*, RunInputDescription* inputs, RunOutputDescription*,
             SortworkSet* sortwork) {
  if (inputs->inputKind != kRunInputCallerRecords) vh_raise_not_built();
  sortwork->sortworkNeed = 0;
  sortwork->directories = nullptr;
}

double vhsw_free_space(SortworkDirectorySet*) { vh_raise_not_built(); }

unsigned vhsw_note_direct_io(SortworkDirectorySet*) { vh_raise_not_built(); }
