// The file part of a file input: its file definition made and completed, its name set, and the
// file-level rules of an input checked when the input's processing is installed.
#pragma once

#include <cstdint>

struct FileSourcePart;
struct InputEntry;
struct TaskDefinition;
class VarnholtObjectIO;

// The file part of an entry whose source is a file, else none. A null entry is an internal
// error.
FileSourcePart* vhinf_get_file(InputEntry* entry);

// The object I/O through which a source the calling program feeds (its buffer or its reader) is
// read, made for one reading of it; none for any other source. A buffer source given neither
// raises 2276 with its number (from 1).
VarnholtObjectIO* vhinf_caller_source_io(InputEntry* entry, int32_t number);

// Stores a copy of a file name the calling program gives; an empty name or a null pointer raises
// 339.
void vhinf_set_name(InputEntry* entry, const char* name, int32_t length);

// Completes the input's file part: the file definition is made when there is none, takes the
// part's mode for an access not yet known, the tape block size is checked (344, severity 32) and
// becomes the definition's block size (512 when none was given), the input type is taken, a
// Micro Focus variable file's header is read and a given expected size is copied. Header
// layouts and compressed data need the layout and compression services (not built: 1402).
void vhinf_complete(InputEntry* entry, TaskDefinition* task);

// Issues the message at severity 1 with count (type, pointer, length) inserts.
void vhmsg_new_with_inserts(int number, int count, ...);
