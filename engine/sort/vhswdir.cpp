// Sortwork directories are not built yet: every routine ends the run with message 1402.
#include "engine/sort/vhswdir.h"

#include "engine/api/vherrframe.h"

void vhswini(WorkspaceDirectory*, RunInputDescription*, RunOutputDescription*, SortworkSet*) {
  vh_raise_not_built();
}

double vhsw_free_space(SortworkDirectorySet*) { vh_raise_not_built(); }

unsigned vhsw_note_direct_io(SortworkDirectorySet*) { vh_raise_not_built(); }
