// The plain read routine of engine files and the seek beside it.
#pragma once

struct EngineFile;
struct FileRequest;

// Reads the request's remaining bytes at its position in transfers of at most the file's
// largest transfer: status 42, 80 at the end of the file (the file's read end is then known),
// 81 with errno when read(2) fails (an interrupted read is retried), 184 when a seek fails.
void vhsrdis(FileRequest* request);

// Seeks the descriptor (a FIFO is not sought) and sets the file's current position to the
// result + 1; answers the result, -1 on failure.
double vhfile_lseek(EngineFile* file, double offset, int whence);
