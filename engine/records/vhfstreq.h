// The start of engine-file transfers and the largest transfer of a file.
#pragma once

#include <cstdint>

struct EngineFile;
struct FileRequest;

// Starts a read or write request: gives it the file's next request number, runs the file's
// read or write operation (a worker-served file's goes to its I/O worker), appends it to the
// invocation's started list and marks it complete.
void vhfile_start_request(FileRequest* request);

// Runs the request's transfer on the calling thread (the file's read or write operation; the
// request's elapsed time is left 0). It touches only the request and the file's position
// and limit fields, so a write may run on another thread while the thread that started the file's
// requests leaves the file alone; vhfile_request_done then completes it there.
void vhfile_transfer(FileRequest* request);
// Completes a transfer run by vhfile_transfer: the file's completion counter, the started list
// and the complete mark, as vhfile_start_request does for a transfer it runs inline.
void vhfile_request_done(FileRequest* request);

// The size, at most the file's largest transfer (no limit while that is 0).
uint64_t vhfile_clamp_io_size(uint64_t size, const EngineFile* file);
