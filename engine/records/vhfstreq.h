// The start of engine-file transfers and the largest transfer of a file.
#pragma once

#include <cstdint>

struct EngineFile;
struct FileRequest;

// Starts a read or write request: gives it the file's next request number, runs the file's
// read or write operation (a worker-served file's goes to its I/O worker), appends it to the
// invocation's started list and marks it complete.
void vhfile_start_request(FileRequest* request);

// The size, at most the file's largest transfer (no limit while that is 0).
uint64_t vhfile_clamp_io_size(uint64_t size, const EngineFile* file);
