// The invocation's current task file: the absolute path of the task file read last.
#pragma once

// Makes the name absolute (a relative name is joined to the current directory; message 2068 at
// severity 32 when that cannot be read) and keeps it as the current task file; 1 when kept.
int vhtask_set_current_file(const char* name, int length);
// The current task file, or null.
const char* vhtask_current_file();
