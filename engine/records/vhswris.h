// The plain write routine of engine files: outputs and sortwork files without an I/O package of
// their own.
#pragma once

#include <cstdint>

struct FileRequest;

// The largest single write system call of a buffered file (outputs and sortwork alike). A write
// of megabytes makes the kernel fill the page cache with folios as large as the write (2 MiB for
// a 2 MiB write, none of that size for 256 KiB), and on a machine whose memory is fragmented it
// compacts memory inside the call to find them: measured, 2 MiB writes of a 300 MB file cost
// eight times the system time of 256 KiB writes, and 2 MiB sortwork writes took 5-77 ms each
// against 0.3 ms for 256 KiB. Direct-I/O files keep their whole aligned transfers.
constexpr uint64_t kBufferedWritePiece = 256 * 1024;

// Writes the request's remaining bytes at its position in transfers of at most the file's
// largest transfer. A full device sets status 11 and the file's write limit; the file-size
// limit (EFBIG, or EINVAL) sets 520, cuts the file back to the failing position and sets the
// limit; a write at or beyond a limit gets the limit's status at once. With direct I/O the length
// is rounded up to the block unit and the rounding kept as the file's padding.
void vhswris(FileRequest* request);
