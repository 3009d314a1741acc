// A look at the first bytes of a source file without consuming them, for detections that must
// happen before the source is read (byte-order marks, compression).
#pragma once

struct FileSourcePart;

// Up to size bytes from the start of the source into buffer; answers their number. A file that
// can be read again (a regular file or block device) is read at its start and left as it was; a
// pipe is read only when forced, and the bytes are kept in the file's peek buffer so that the
// source's reading delivers them again; not forced it gives 0. A failed open raises 12 (2260
// through a remote connection), a failed close 7, both at severity 1024.
int vhinputfilespec_peek(FileSourcePart* specification, int force, unsigned char* buffer,
                         int size);

struct PeekDataBuffer;

// A pipe that a forced peek opened: hands its descriptor and the bytes peeked from it over to the
// reader that takes the source's records (the source keeps neither); answers the descriptor, or
// -1 (and no buffer) when no peek opened the source.
int vhinputfilespec_take_peeked_pipe(FileSourcePart* specification, PeekDataBuffer** peeked);
