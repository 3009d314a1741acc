// The outputs of a final pass written at their places; see vhmrgplc.h.
#include "engine/sort/vhmrgplc.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhsrtcore.h"

namespace {

constexpr int kMsgWriteFailed = 75;  // unable to write to file "%.*s"

// The run's outputs a road may write: the sink's placed targets, or the run's own descriptors;
// answers how many (0: none).
int32_t targetsOf(const SortRunState* run, int* fds, int32_t room) {
  if (run->sink != nullptr) {
    if (run->placedTargets == nullptr || run->placedWritten == nullptr ||
        run->placedFailed == nullptr ||
        (run->mappedLines != 0 && run->placedLinesWritten == nullptr))
      return 0;
    return run->placedTargets(run->sinkContext, fds, room);
  }
  // The run's own descriptors take records as they are stored: lines go through a sink.
  if (run->mappedLines != 0) return 0;
  if (run->outputCount < 1 || run->outputCount > room || run->outputFds == nullptr) return 0;
  std::copy(run->outputFds, run->outputFds + run->outputCount, fds);
  return run->outputCount;
}

}  // namespace

int32_t vh_placed_targets(const SortRunState* run, int* fds, int64_t* places, int32_t room) {
  room = std::min(room, kMostPlacedTargets);
  const int32_t count = targetsOf(run, fds, room);
  if (count <= 0 || count > room) return 0;
  struct stat seen[kMostPlacedTargets];
  for (int32_t i = 0; i < count; ++i) {
    struct stat st {};
    const int flags = fcntl(fds[i], F_GETFL);
    // Writes at a place need a regular file that does not append.
    if (fstat(fds[i], &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || (flags & O_APPEND) != 0)
      return 0;
    for (int32_t j = 0; j < i; ++j) {
      if (seen[j].st_dev == st.st_dev && seen[j].st_ino == st.st_ino) return 0;
    }
    seen[i] = st;
    const off_t at = lseek(fds[i], 0, SEEK_CUR);
    if (at < 0) return 0;
    places[i] = at;
  }
  return count;
}

bool vh_write_at_places(const int* fds, const int64_t* places, int32_t count, int64_t offset,
                        const unsigned char* data, int64_t bytes, int32_t* failed, int32_t* error) {
  for (int32_t t = 0; t < count; ++t) {
    const unsigned char* from = data;
    int64_t left = bytes;
    int64_t at = places[t] + offset;
    while (left > 0) {
      const ssize_t n = pwrite(fds[t], from, static_cast<size_t>(left), static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        *failed = t;
        *error = n < 0 ? errno : ENOSPC;
        return false;
      }
      from += n;
      left -= n;
      at += n;
    }
  }
  return true;
}

void vh_reserve_places(const int* fds, const int64_t* places, int32_t count, int64_t bytes) {
  if (bytes <= 0) return;
  for (int32_t t = 0; t < count; ++t) {
    if (fallocate(fds[t], 0, static_cast<off_t>(places[t]), static_cast<off_t>(bytes)) != 0) {
      errno = 0;
    }
  }
}

bool vh_settle_places(const int* fds, const int64_t* places, int32_t count, int64_t bytes,
                      bool failed, int32_t* target, int32_t* error) {
  for (int32_t t = 0; t < count && !failed; ++t) {
    if (lseek(fds[t], static_cast<off_t>(places[t] + bytes), SEEK_SET) < 0) {
      *target = t;
      *error = errno;
      failed = true;
    }
  }
  if (!failed) return true;
  for (int32_t t = 0; t < count; ++t) {
    if (ftruncate(fds[t], static_cast<off_t>(places[t])) != 0) errno = 0;
  }
  return false;
}

void vh_placed_written(SortRunState* run, int64_t records) {
  run->recordsOut += records;
  if (run->sink != nullptr) run->placedWritten(run->sinkContext, records);
}

void vh_placed_lines_written(SortRunState* run, int64_t lines, int64_t bytes) {
  run->recordsOut += lines;
  if (run->sink != nullptr) run->placedLinesWritten(run->sinkContext, lines, bytes);
}

void vh_placed_failed(SortRunState* run, int32_t target, int error) {
  if (run->sink != nullptr) run->placedFailed(run->sinkContext, target, error);
  vhperr_raise(kMsgWriteFailed, 1024, 2, kInsertText, "output", 6, kInsertSystemError, &error, 4);
}
