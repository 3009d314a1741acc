// Sortwork directories and files: the disk space in which a sort keeps sorted strings between
// phase 1 and the merge. Not built yet: each routine reports message 1402.
#pragma once

struct WorkspaceDirectory;
struct RunInputDescription;
struct RunOutputDescription;
struct SortworkSet;
struct SortworkDirectorySet;

// Builds the SortworkDirectorySet of a sort from the task's sortwork paths.
void vhswini(WorkspaceDirectory* paths, RunInputDescription* inputs, RunOutputDescription* outputs,
             SortworkSet* sortwork);

// Free-space estimate of all sortwork directories, in blocks.
double vhsw_free_space(SortworkDirectorySet* directories);

// Asks the directories whether direct I/O is usable; returns the bit found.
unsigned vhsw_note_direct_io(SortworkDirectorySet* directories);
