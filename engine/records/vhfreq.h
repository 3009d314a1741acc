// File requests: block transfers on engine files, started, placed on the invocation's list of
// started requests and checked. Write checks turn a full device into the operator's question
// (message 201) and a file-size limit into message 520; the close operation of plain files cuts
// off direct-I/O padding.
#pragma once

#include <cstdint>

#include "engine/records/EngineFile.h"

// A zeroed request from the shared pool when workers are processes, else the general area.
FileRequest* vhfile_new_request();

// Makes a write of length bytes from data at the block number (0: the file's next transfer
// position) and starts it.
FileRequest* vhfile_start_write(EngineFile* file, uint64_t block, uint64_t length, char* data,
                                uint64_t callerValue);
// Makes that write without starting it: its position is taken and the file's next transfer
// position moved behind it, so that requests made after it follow it.
FileRequest* vhfile_new_write(EngineFile* file, uint64_t block, uint64_t length, char* data,
                              uint64_t callerValue);
// Makes and runs an extend request of the given number of blocks.
FileRequest* vhfile_start_extend(EngineFile* file, double blocks, uint64_t callerValue);
// Runs an extend request inline: the amount is granted up to the file's largest size (status
// 42), beyond it only the room is (status 520); the request goes on the started list, complete.
// An amount above 2^64 bytes is internal error "VHXTISS" 1.
void vhxtiss(FileRequest* request);
// Checks an extend request and frees it: status, blocks extended and total blocks of the file.
// Status 184 raises 184.
int vhfxchk(FileRequest* request, double* blocksExtended, double* totalBlocks);
// Checks a finished write: 42, 2133, or the disk-full (11) and size-limit (520) codes, which
// the caller handles; other failures raise.
int vhfwchk(FileRequest* request);
// Checks a write, asking the operator to retry while the device is full: 42 or 2133. A full
// device the operator gives up on raises 201; a size limit raises 520.
int vhfwrtp(FileRequest* request);
// Starts the disk-full writes of the request's device again, each file in its write order.
void vhfile_retry_writes(FileRequest* request);

// Clears the file's write limit; vhfile_reset_limit clears the read end (1) or the write limit
// (2).
void vhfile_reset_write_limit(EngineFile* file);
void vhfile_reset_limit(EngineFile* file, int which);

// The close operation of plain files: closes a descriptor the engine owns (an empty FIFO target
// waits a second first) and cuts off direct-I/O padding. Answers close()'s result.
int vhfile_close_descriptor(EngineFile* file);
// Truncates the local path to position + adjustment - 1 bytes; failure raises 737.
void vhfile_truncate(const char* path, void* objectIo, double adjustment, double position);
// Seeks the file's descriptor outside requests (a worker-served file in its worker); answers
// the new offset or -1.
double vhfile_seek(EngineFile* file, double offset, int whence);

// Raises the message with the calling thread's errno as its one insert.
[[noreturn]] void vhraise_with_errno(int number);

struct OutputEntry;
// The target set-up of an output file's definition, by the target's organisation and disposition
// (0 must not exist, 1 replace, 2 append): a helper program's mode follows the disposition,
// devices and FIFOs are replaced and never appended, a given descriptor counts as a new file,
// and a keyed target that must not exist is appended to.
void vhtlsoa(OutputEntry* output);
// The definition of a sequential target is appended to.
void vhtarget_set_append(OutputEntry* output);

// The request takes the file's request counter, which counts up.
void vhfile_take_sequence(FileRequest* request);
// The first request of the started list and its caller's value (none when empty).
FileRequest* vhfile_first_started(uint64_t* callerValue);
// The first item of the second request list (none when empty).
void* vhfile_first_second();
// Stores the state a record procedure carries from one batch to the next for this thread.
void vh_set_procedure_state(int32_t state);
int32_t vh_get_procedure_state();

// Appends a finished request to the started list and marks it complete.
void vhfile_request_started(FileRequest* request);
// Takes a request off the started list, first waiting (serving the reply queue) until a
// worker-served file's request is complete.
void vhfile_request_taken(FileRequest* request);
// Frees a request.
void vh_free_request(FileRequest** request);
