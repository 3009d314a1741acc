// Engine services that sit among the conversion modules but serve other parts of the engine:
// the end of phase 1, the I/O package lists of an invocation and the wait predicates over them,
// closing an engine file through its I/O worker, a tail-linked list append, the record path's
// fast-path test, the process-wide level mode of layout fields and the terminal check.
#pragma once

#include <cstdint>

struct EngineFile;
struct FileRequest;
struct IoRequest;

// The end of phase 1: the CPU workers end; once no worker is active the invocation's request
// queue is deleted.
void vh_phase1_cleanup();

// The I/O package of the invocation: requests issued, and two lists of completed requests.
void vh_io_package_init();
// Moves a request from the issued list to the first or the second completed list, keeping its
// list node in the request.
void vh_io_package_complete_first(FileRequest* request);
void vh_io_package_complete_second(FileRequest* request);
// Hands the first or the second completed list to the I/O package flush (the requests go back
// to the issued list).
void vh_io_package_flush_first();
void vh_io_package_flush_second();

// Wait (serving the master's request queue) until the second completed list, or either
// completed list, holds a request.
void vh_wait_io_second();
void vh_wait_io_any();

// Wait predicates (vh_wait_until): the I/O package holds an issued request; every request of
// the file has completed; the completion flag of a request is set.
int vh_io_package_has_items(void* unused, void* data);
int vh_file_requests_done(void* file, void* data);
int vh_io_request_done(void* request, void* data);

// Closes the file: inline when no I/O worker serves it, else on its worker after its issued
// requests completed. Answers the close result; -1 stores the error number. A close on a worker
// lowers the worker's count of files (internal error "VHDELLOD" 1 when there is none).
int vh_close_file_by_worker(EngineFile* file, int* error);

// Opens the definition's file as a new file: a standard stream or a definition whose descriptor
// is already open is opened as vhfile_open does; otherwise the path is created exclusively
// (O_CREAT alone for a dangling symbolic link, whose target is created), write-only or
// read-write by the access, mode 0600 for sortwork files (private to the run), else 0666. An
// existing file or another failure raises 12 with the path and the error number.
struct FileDefinition;
void* vhopen_engine_file(FileDefinition* definition);

// Appends a node (whose first word links to the next) to a list kept as head and tail.
void vh_list_append_tail(void** head, void** tail, void* node);

// 0 when any of the four flags is set or either check holds, else the candidate.
int vh_fast_path_allowed(int reformat, int condition, int output, int summary, int firstCheck,
                         int secondCheck, int candidate);

// The process-wide level mode of layout fields: 2 lets a field whose level number does not
// match its siblings take theirs; otherwise the mismatch is warned (469).
void vh_set_level_mode(int32_t value);
int32_t vh_get_level_mode();

// The terminal check; when it reports the system call that failed, message 551 (severity 2)
// names the call with the error number. Answers the check's answer.
int vh_warn_terminal_check();
