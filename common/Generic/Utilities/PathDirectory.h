// Length of the directory part of a path.
#pragma once

// Bytes up to and including the last "/" of a NUL-terminated path; 0 when it has none.
int path_directory_length(const char* path);

// The same for a counted text.
int path_directory_length_counted(const char* path, int length);
