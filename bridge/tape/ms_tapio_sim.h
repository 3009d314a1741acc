// The simulated tape: a plain file of items in host byte order, each opening with an 8-byte mark
// of two signed 32-bit words (kind, length). A data record is the mark (0, N), N bytes and the mark
// again as a trailer, so the file can be walked backwards; a file mark is (1, 0) alone; the end of
// the file is the end of the recorded data. A header or trailer that cannot be read whole ends an
// operation with -1.
#pragma once

#include "bridge/runtime/tessexport.h"

struct tio_status_rec;

extern "C" {
// Writes the mark, the data and the mark; the count of data bytes, or -1 (message 1024).
TESS_EXPORT int tio_sim_writetape(int fd, const void* data, int length);
// Writes count file marks; 0 or -1.
TESS_EXPORT int tio_sim_writefilemark(int fd, int count);
// The next record's length (its bytes in buffer), 0 at a file mark (consumed) or the end of data;
// -1 with EINVAL when the record is longer than size (only its mark is consumed).
TESS_EXPORT int tio_sim_readtape(int fd, void* buffer, int size);
// Spaces past count file marks; -1 when the end of data comes first.
TESS_EXPORT int tio_sim_fsf(int fd, int count);
// Steps back over count file marks, ending in front of the last; with 0, to the front of the next
// file mark ahead.
TESS_EXPORT int tio_sim_bsf(int fd, int count);
// Spaces over count items, records or file marks.
TESS_EXPORT int tio_sim_fsr(int fd, int count);
// Steps back over count items.
TESS_EXPORT int tio_sim_bsr(int fd, int count);
TESS_EXPORT int tio_sim_rewind(int fd);
// Rewinds and closes the descriptor.
TESS_EXPORT int tio_sim_unload(int fd);
// 0; the record is left as it is.
TESS_EXPORT int tio_sim_status(int fd, tio_status_rec* status);
TESS_EXPORT int tio_sim_is_tape(...);
TESS_EXPORT int tio_sim_lock(...);
TESS_EXPORT int tio_sim_unlock(...);
TESS_EXPORT void tio_sim_dumpstatus(int fd);
}
