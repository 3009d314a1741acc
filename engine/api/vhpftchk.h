// The completion record of a helper program that reads a file for the engine.
#pragma once

#include <cstdint>

struct EngineFile;

// Reads the helper's completion record {tag, message number, length, value} (four 32-bit words)
// from its status descriptor, once per file. End of file (80) is the helper's normal end; any
// other message number is raised at severity 1024 with the file's name and the value. A short
// record or a tag other than 3 is the internal error "VHPFTCHK".
void vhpftchk(EngineFile* file, const char* name, int32_t length);
