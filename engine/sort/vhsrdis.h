// The plain read routine of engine files and the seek beside it.
#pragma once

#include <cstdint>

struct EngineFile;
struct FileRequest;

// Reads the request's remaining bytes at its position in transfers of at most the file's
// largest transfer: status 42, 80 at the end of the file (the file's read end is then known),
// 81 with errno when read(2) fails (an interrupted read is retried), 184 when a seek fails.
// Bytes a look at the file's start read ahead (its peek buffer) are delivered first, at most 10
// at a time, before the descriptor is read again.
void vhsrdis(FileRequest* request);

struct PeekDataBuffer;

// Looks at the start of a file: what the peek buffer holds, then more read from the descriptor
// up to length bytes (*bytes receives how many); what was read is kept in the peek buffer so that
// the file's first reads deliver it again. Answers 1, or 0 after queueing message 81 (not yet reported) with the
// name and the errno.
int vh_read_with_peek(int descriptor, const char* name, int32_t nameLength, PeekDataBuffer** peek,
                      unsigned char* buffer, int64_t length, int64_t* bytes);

// Seeks the descriptor (a FIFO is not sought) and sets the file's current position to the
// result + 1; answers the result, -1 on failure.
double vh_file_seek(EngineFile* file, double offset, int whence);
