// The simulated tape (see ms_tapio_sim.h). Positions move by relative seeks over the marks.
#include "bridge/tape/ms_tapio_sim.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "bridge/runtime/ms_rest.h"
#include "bridge/runtime/qrnmsg.h"
#include "bridge/tape/ms_tapio.h"

namespace {

// Framing of the simulated tape. A record is a mark, its data and the same mark again, so it can
// be crossed from either end; a file mark is a single mark. A 3-byte record takes 8 + 3 + 8 = 19
// bytes.
struct Mark {
  int32_t kind;  // 0 record, 1 file mark
  int32_t length;
};

// Reads a mark: 1 done, 0 the end of data, -1 failure or a cut mark.
int readMark(int fd, Mark& mark) {
  ssize_t n;
  do n = ::read(fd, &mark, sizeof mark);
  while (n < 0 && errno == EINTR);
  if (n == 0) return 0;
  // Fewer than 8 bytes means the file ends inside a mark.
  return n == static_cast<ssize_t>(sizeof mark) ? 1 : -1;
}

bool writeAll(int fd, const void* data, size_t n, ssize_t* written = nullptr) {
  ssize_t w;
  do w = ::write(fd, data, n);
  while (w < 0 && errno == EINTR);
  if (written) *written = w;
  // A short write counts as failure and is not continued; written carries the count for the
  // message.
  return w == static_cast<ssize_t>(n);
}

int writeFailed(ssize_t result) {
  int error = errno;
  msg_print(1024, tio_mod, varn_common_jobid, tio_null, static_cast<int>(result));
  msg_print_syserr(error, tio_mod, varn_common_jobid);
  errno = error;
  return -1;
}

bool seekBy(int fd, off_t delta) { return ::lseek(fd, delta, SEEK_CUR) != static_cast<off_t>(-1); }

// Steps back over one item; its kind (0 record, 1 file mark), or -1.
int stepBack(int fd) {
  // After a 3-byte record at the start, the offset 19 goes to 11, the trailer is read and undone,
  // then 3 + 8 more lead to 0. At the start of the file the first seek fails.
  Mark mark;
  if (!seekBy(fd, -static_cast<off_t>(sizeof mark)) || readMark(fd, mark) != 1) return -1;
  if (!seekBy(fd, -static_cast<off_t>(sizeof mark))) return -1;
  if (mark.kind == 1) return 1;
  if (mark.length < 0 || !seekBy(fd, -static_cast<off_t>(mark.length) - static_cast<off_t>(sizeof mark))) return -1;
  return 0;
}

}  // namespace

int tio_sim_writetape(int fd, const void* data, int length) {
  Mark mark{0, length};
  ssize_t w = 0;
  // The header and trailer are part of the record: a tape whose marks failed to reach the file
  // cannot be read back, so their failures are the record's.
  if (!writeAll(fd, &mark, sizeof mark, &w)) return writeFailed(w);
  if (length > 0 && !writeAll(fd, data, static_cast<size_t>(length), &w)) return writeFailed(w);
  if (!writeAll(fd, &mark, sizeof mark, &w)) return writeFailed(w);
  return length;
}

int tio_sim_writefilemark(int fd, int count) {
  Mark mark{1, 0};
  for (int i = 0; i < count; ++i) {
    ssize_t w = 0;
    if (!writeAll(fd, &mark, sizeof mark, &w)) return writeFailed(w);
  }
  return 0;
}

int tio_sim_readtape(int fd, void* buffer, int size) {
  Mark mark;
  int r = readMark(fd, mark);
  // The end of data and a file mark both answer 0, so a caller cannot tell them apart.
  if (r == 0) return 0;
  if (r < 0) return -1;
  if (mark.kind == 1) return 0;
  // Checked before the data is read, so a record larger than the buffer cannot overrun it.
  if (mark.length > size || mark.length < 0) {
    errno = EINVAL;
    return -1;
  }
  ssize_t n = mark.length > 0 ? ::read(fd, buffer, static_cast<size_t>(mark.length)) : 0;
  if (n != mark.length) {
    int error = errno;
    msg_print(1025, tio_mod, varn_common_jobid, tio_null, static_cast<int>(n));
    msg_print_syserr(error, tio_mod, varn_common_jobid);
    errno = error;
    return -1;
  }
  // Consumed so that the next read starts at the following item; its contents are not compared
  // with the header.
  Mark trailer;
  if (readMark(fd, trailer) != 1) return -1;
  return mark.length;
}

int tio_sim_fsf(int fd, int count) {
  for (int i = 0; i < count; ++i) {
    for (;;) {
      Mark mark;
      if (readMark(fd, mark) != 1) return -1;
      if (mark.kind == 1) break;
      // The header is already read, so the data plus the trailer remain to be skipped.
      if (mark.length < 0 || !seekBy(fd, static_cast<off_t>(mark.length) + static_cast<off_t>(sizeof mark))) return -1;
    }
  }
  return 0;
}

int tio_sim_bsf(int fd, int count) {
  // Count 0 moves to the end of the current file: past the next file mark, then back to just
  // before it.
  if (count == 0) {
    if (tio_sim_fsf(fd, 1) != 0) return -1;
    return seekBy(fd, -static_cast<off_t>(sizeof(Mark))) ? 0 : -1;
  }
  for (int i = 0; i < count; ++i) {
    int kind;
    // Records are crossed until a file mark is met, and the position ends before that mark, so a
    // following read answers 0.
    do kind = stepBack(fd);
    while (kind == 0);
    if (kind < 0) return -1;
  }
  return 0;
}

int tio_sim_fsr(int fd, int count) {
  for (int i = 0; i < count; ++i) {
    Mark mark;
    if (readMark(fd, mark) != 1) return -1;
    // A file mark uses up one step of the count, as a record does, and spacing goes on beyond it.
    // tio_sim_bsr counts the same way backwards.
    if (mark.kind == 1) continue;
    if (mark.length < 0 || !seekBy(fd, static_cast<off_t>(mark.length) + static_cast<off_t>(sizeof mark))) return -1;
  }
  return 0;
}

int tio_sim_bsr(int fd, int count) {
  for (int i = 0; i < count; ++i)
    if (stepBack(fd) < 0) return -1;
  return 0;
}

int tio_sim_rewind(int fd) { return ::lseek(fd, 0, SEEK_SET) == static_cast<off_t>(-1) ? -1 : 0; }

int tio_sim_unload(int fd) {
  tio_sim_rewind(fd);
  // Closes the caller's descriptor, whatever the rewind gave.
  return tio_closedev(fd);
}

int tio_sim_status(int, tio_status_rec*) { return 0; }
int tio_sim_is_tape(...) { return 1; }
int tio_sim_lock(...) { return 0; }
int tio_sim_unlock(...) { return 0; }
void tio_sim_dumpstatus(int) {}
