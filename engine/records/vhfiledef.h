// File definitions from names, descriptors and work-directory names, completed from the file
// system with the engine's defaults.
#pragma once

#include <cstdint>

#include "engine/records/EngineFile.h"

// Builder kinds that matter here.
constexpr int kFileDefForReading = 1;
constexpr int kFileDefForWriting = 2;
constexpr int kFileDefWorkDirectory = 4;

// The general builder. No name: a definition of the descriptor (for writing unless the kind is
// 1). Kind 4: an existing directory gives a directory definition (a "/" appended when missing);
// any other name without a "/" is placed in the default temporary directory. *definition is a
// FileDefinition, or a DirectoryDefinition when *isDirectory is 1.
void vhfiledef_build(int kind, const char* displayName, int32_t displayLength, const char* name,
                     int32_t nameLength, int descriptor, const void* remoteConnection,
                     int32_t* isDirectory, void** definition);

// A definition of a named file, completed from the file system; the name is kept, not copied.
void vhfiledef_from_path(char* name, const char* displayName, int32_t displayLength, int mode,
                         const void* remoteConnection, FileDefinition* definition);
// Completes the definition and describes its parent directory.
void vhfiledef_complete_path(FileDefinition* definition, const char* localPath);
// Existence, access, size, type and device from the file system, then the defaults. Failures
// other than a missing file raise 139.
void vhfiledef_complete(FileDefinition* definition, const char* localPath);
// A definition of an open descriptor; fcntl or fstat failures raise 139.
void vhfiledef_from_descriptor(int descriptor, const char* displayName, int32_t displayLength,
                               int writeFlag, FileDefinition* definition);

// A directory definition (kind 22) of a path: readable and writable flags and its device entry.
DirectoryDefinition* vhdirdef_build(const char* path, int32_t length);

// 1 when the path exists; failures other than a missing file raise 139.
int vhpath_exists(const char* name, int32_t length);

// The program's arguments from the second on, each followed by a blank, in one NUL-terminated
// text from the general area.
void vhjoin_program_arguments(char** text, int32_t* length);

// The largest single transfer of a file: VARNHOLT_MAX_IO_SIZE MiB (below 1 counts as 1), 4 MiB
// when the variable is unset or not a decimal number.
int32_t vhfiledef_largest_transfer();
