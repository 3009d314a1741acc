// Engine files: making the open-file object from a definition, opening definitions, standard
// streams, device entries, Micro Focus variable file headers and the registry of open files that
// closes (and for files the run created, deletes) every file when a call fails.
#pragma once

#include <cstdint>

#include "engine/records/EngineFile.h"

// The invocation's file records (registry, devices, request lists), made on first use.
FileServices* vhfile_services();

// Makes the two registry lists of the invocation (nothing when they exist).
void vhregistry_create();
// Appends the file to registry list 0 or 1 and returns its element.
EngineListNode* vhregistry_add(EngineFile* file, int index);
// Takes an element off its registry list.
void vhregistry_remove(int index, EngineListNode* element);
// Closes every file of list 0, or closes and deletes every file of list 1. A failure of one file
// is reported and the next file follows; messages 20 and 77 pass on.
void vhregistry_cleanup(int index);
void vhregistry_delete_all();

// Builds the open-file object of a definition around a descriptor. A failing stat of a file
// without a descriptor record raises 139.
EngineFile* vhfilstr(FileDefinition* definition, int descriptor);

// Opens the definition's file; answers an EngineFile, or a StandardStreamFile (kind 2222) when
// the definition names a standard stream. Open failures raise 12 (2260 through a remote
// connection).
void* vhfile_open(FileDefinition* definition);
// Opens the definition as a C stream. Failures raise 12; a path of more than 255 bytes raises
// 12 with ENAMETOOLONG.
StandardStreamFile* vhfile_open_std(FileDefinition* definition);
// As vhfile_open_std, answering 184 instead of raising 12, 79 or 137.
int vhfile_try_open_std(FileDefinition* definition, StandardStreamFile** stream);

// Opens a path or an object I/O for a definition. *descriptorOut is the descriptor, -1 on
// failure (errno set); *direct is cleared when the file is not open with O_DIRECT.
void vhsfopen(const char* path, int flags, int mode, int descriptor, int32_t* direct,
              void* objectIo, int* descriptorOut);
// The plain-file branch: a given descriptor (not -1) is returned unchanged.
int vhsfopen_path(const char* path, int flags, int mode, int descriptor, int32_t* direct);

// The device entry of a key (device number or descriptor), made when not shared.
DeviceEntry* vh_find_open_file(uint64_t key, FileDefinition* definition);

// Closes the file and deletes its path; an unlink failure raises 365.
void vhfile_close_and_delete(EngineFile* file);

// Removes a file the run no longer wants (an output partition that stayed empty): its local path
// is removed; a failure other than a name already gone is warning 365 with the name and the
// system's error text. A null name is an internal error.
void vhdfalv(const char* name, int32_t length);

// Reads the 128-byte header of a Micro Focus variable file into the definition. A named pipe
// raises 820; a short, unreadable or inconsistent header raises 565.
void vhmfv_read_header(FileDefinition* definition);

// Moves the file to the start of its last, partial transfer unit: its size (fstat) rounded down
// to the invocation's I/O transfer unit becomes its current and next position (1-based).
// Returns 42; a failing fstat (139) or seek (364) is issued with the file's name and the system's
// text at the given severity (1024 raises) and its message number returned.
int vhfile_reposition_to_block(EngineFile* file, int severity);

// Accessors.
void vhfile_name(const EngineFile* file, const char** path, int32_t* length);
EngineFile* vhfile_request_file(const FileRequest* request);
void* vhIOPackage_get(const EngineFile* file);
EngineList* vh_get_io_package();
EngineList* vh_get_io_package2();
void vhfile_hold_request(FileRequest* request);
void vh_flush_io_package();

// A byte translation: each byte b becomes values[index[b]].
struct ByteTranslation {
  const uint8_t* index;
  const uint8_t* values;
};
int vhtranslate_bytes(const uint8_t* source, int64_t length, uint8_t* target,
                      const ByteTranslation* table);

// Closes an engine file or standard stream (kind word first): takes it off the registry and runs
// its close operation. A close failing with ENOSPC asks the operator with 201 and retries while
// the answer is positive.
void vhfile_close(void* file);

// The closing mark of a file served without a layer (the file's markClosing callback): sets its
// flag that errors of its close are ignored to 1.
void vh_flag_set(EngineFile* file, int unused);
