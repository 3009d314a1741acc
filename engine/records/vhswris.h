// The plain write routine of engine files: outputs and sortwork files without an I/O package of
// their own.
#pragma once

struct FileRequest;

// Writes the request's remaining bytes at its position in transfers of at most the file's
// largest transfer. A full device sets status 11 and the file's write limit; the file-size
// limit (EFBIG, or EINVAL) sets 520, cuts the file back to the failing position and sets the
// limit; a write at or beyond a limit gets the limit's status at once. With direct I/O the length
// is rounded up to the block unit and the rounding kept as the file's padding.
void vhswris(FileRequest* request);
