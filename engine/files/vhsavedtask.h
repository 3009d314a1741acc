// The saved-task directory: the directory of the task file being read (or the one
// TALVANE_LOGICAL_SAVED_TASK_DIR names), against which relative file names of the task resolve.
#pragma once

#include <cstdint>

struct CountedText;

// Keeps the directory of the task file as the saved-task directory, made absolute against the
// current directory (message 2068 when that cannot be had: the directory stays relative).
void vhsavedtask_set_from_task_file(const char* name, int32_t length);
// Puts a saved-task directory back as it was (null: none), as a statement that changed it for a
// while does.
void vhsavedtask_restore(const char* directory);
// The saved-task directory, or null when none was set.
const char* vhsavedtask_directory();
// Makes a relative file name absolute, in place (a new copy): the saved-task directory (the
// environment's first) or else the current directory and "/" go in front of it. False after
// message 2068 when neither can be had.
bool vhsavedtask_resolve(CountedText* name);
