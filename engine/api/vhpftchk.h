// The completion record of a helper program that reads a file for the engine.
#pragma once

#include <cstdint>

struct EngineFile;
struct HelperProgramPart;

// Reads the helper's completion record {tag, message number, length, value} (four 32-bit words)
// from its status descriptor, once per file. End of file (80) is the helper's normal end; any
// other message number is raised at severity 1024 with the file's name and the value. The
// record comes from an outside program: a short record or a tag other than 3 raises 184 (the
// I/O on the file was not successful) with the file's name.
void vhpftchk(EngineFile* file, const char* name, int32_t length);
// The same on the helper part of a definition or a file.
void vhpftchk_part(HelperProgramPart* helper, const char* name, int32_t length);
