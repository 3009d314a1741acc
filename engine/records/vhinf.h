// The file part of a file input: its file definition made and completed, its name set, and the
// file-level rules of an input checked when the input's processing is installed.
#pragma once

#include <cstdint>

struct FileSourcePart;
struct InputEntry;
struct SourceSpecification;
struct TaskDefinition;
class VarnholtObjectIO;

// Makes the entry a file input: the base defaults (vhins_init), the source specification's
// defaults (format not given, blank skipping not given), the file part linked in as its kind 1
// part with its defaults (mode and tape block size not given, no encodings).
void vhinf_init_file_part(InputEntry* entry, SourceSpecification* spec, FileSourcePart* part);

// Copies a template file input into an entry made by vhinf_init_file_part: the base fields,
// the source specification and every file-part field. The file definition is shared only when
// the template has an attached source object; the server connection becomes a reference of
// the entry's own, resolved again.
void vhinf_copy_file_part(InputEntry* entry, const InputEntry* model);

// Clears what a run bound to a file input so it can be named and run again: the entry's layout
// (vhins_clear), the source specification's skip and stop counts, the part's name, block-size
// location and tape counters. Returns the file part (none for a source that is not a file).
FileSourcePart* vhinf_reset(InputEntry* entry);

// A file input whose part carries an attached source object is read through that object: the
// entry's access kind becomes 2, its separator is emptied, the part's mode becomes 0 and the
// file definition (when made) reads stream records with access 0.
void vhinf_attach_object_source(InputEntry* entry);

// 1 when the entry's records are released by the caller through a record-control block (a
// caller source whose handle is set), else 0.
int vhinf_has_record_control(const InputEntry* entry);

// The file part of an entry whose source is a file, else none. A null entry is an internal
// error.
FileSourcePart* vhinf_get_file(InputEntry* entry);

// Records of two- or four-byte characters: when every source of the list is a file of one
// encoding of UTF-16 or UTF-32 with a byte order, its bytes a character (2 or 4) and its blank
// in blank; 0 (blank cleared) otherwise.
struct InputList;
int32_t vhinf_wide_records(const InputList* inputs, uint8_t blank[4]);

// The object I/O through which a source the calling program feeds (its buffer or its reader) is
// read, made for one reading of it; none for any other source. A buffer source given neither
// raises 2276 with its number (from 1).
VarnholtObjectIO* vhinf_caller_source_io(InputEntry* entry, int32_t number);

// A source the calling program hands over in one buffer: 1 with its address and length in bytes,
// known before it is read; 0 for any other source (a reader's, a file's).
int vhinf_caller_source_buffer(InputEntry* entry, const void** address, int64_t* length);

// Stores a copy of a file name the calling program gives; an empty name or a null pointer raises
// 339.
void vhinf_set_name(InputEntry* entry, const char* name, int32_t length);

// Completes the input's file part: the file definition is made when there is none, takes the
// part's mode for an access not yet known, the tape block size is checked (344, severity 32) and
// becomes the definition's block size (512 when none was given), the input type is taken, a
// Micro Focus variable file's header is read and a given expected size is copied. A named header
// layout must be defined among the task's layout fields (2495), fit the source (2365, 2366) and
// agree with the source's record layout (2373, 2364); compressed data is checked against the
// organisation (1405). These messages have severity 32.
void vhinf_complete(InputEntry* entry, TaskDefinition* task);

// Issues the message at severity 1 with count (type, pointer, length) inserts.
void vhmsg_new_with_inserts(int number, int count, ...);

// Whether two names are equal with ASCII letters compared in upper case (header and layout
// names).
bool vhinf_same_name(const char* a, int64_t aLength, const char* b, int64_t bLength);
