// Candidate temporary directories of the engine's default work space.
#pragma once

// Candidate number index, written into buffer without a NUL. *length holds the capacity on entry
// and the candidate's length (0: no candidate for this index) on return. With TMPDIR set: index 0
// is its value followed by "/", no other index has a candidate. Without: "/usr/tmp/", "/tmp/",
// and "/var/tmp/" when that directory exists. A candidate longer than the capacity is an internal
// error.
void vhdfswd(int index, char* buffer, int* length);
