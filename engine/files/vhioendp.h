// The display text of a source or target that has no file name of its own, for messages and
// file attributes.
#pragma once

#include <cstdint>

// With a name: "Previous Task (name)" (following 0) or "Following Task (name)"; without one:
// kind 0 "previous task", kind 1 "following task", any other kind "file descriptor " and the
// kind's number. *text is a NUL-terminated block of the general area; *length leaves the NUL out.
void describe_io_endpoint(int32_t kind, int following, const char* name, int32_t nameLength,
                          char** text, int32_t* length);
