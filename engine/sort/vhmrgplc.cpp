// The outputs of a final pass written at their places; see vhmrgplc.h.
#include "engine/sort/vhmrgplc.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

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

bool vh_reserve_places(const int* fds, const int64_t* places, int32_t count, int64_t bytes) {
  if (bytes <= 0) return false;
  bool reserved = true;
  for (int32_t t = 0; t < count; ++t) {
    if (fallocate(fds[t], 0, static_cast<off_t>(places[t]), static_cast<off_t>(bytes)) != 0) {
      errno = 0;
      reserved = false;
    }
  }
  return reserved;
}

namespace {

// A descriptor of the file fd is open on that reads and writes: fd itself (*opened false), or a
// new one opened through /proc/self/fd (*opened true; the caller closes it); -1 when none.
int readWriteDescriptor(int fd, bool* opened) {
  *opened = false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  if ((flags & O_ACCMODE) == O_RDWR) return fd;
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  const int again = open(path, O_RDWR | O_CLOEXEC);
  if (again < 0) return -1;
  // The link names the open file itself; the new descriptor must still be that file.
  struct stat was {};
  struct stat is {};
  if (fstat(fd, &was) != 0 || fstat(again, &is) != 0 || was.st_dev != is.st_dev ||
      was.st_ino != is.st_ino) {
    close(again);
    return -1;
  }
  *opened = true;
  return again;
}

int64_t placePageBytes() { return sysconf(_SC_PAGESIZE); }

}  // namespace

bool vh_map_places(const int* fds, const int64_t* places, int32_t count, int64_t bytes,
                   MappedPlaces* map) {
  *map = MappedPlaces{};
  if (bytes <= 0 || count <= 0 || count > kMostPlacedTargets) return false;
  const int64_t page = placePageBytes();
  for (int32_t t = 0; t < count; ++t) {
    bool opened = false;
    const int fd = readWriteDescriptor(fds[t], &opened);
    struct stat st {};
    void* mapped = MAP_FAILED;
    const int64_t start = places[t] / page * page;
    const int64_t length = places[t] + bytes - start;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size >= places[t] + bytes) {
      mapped = mmap(nullptr, static_cast<size_t>(length), PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                    static_cast<off_t>(start));
    }
    if (opened) close(fd);
    if (mapped == MAP_FAILED) {
      errno = 0;
      vh_unmap_places(map);
      return false;
    }
    map->mapping[t] = static_cast<unsigned char*>(mapped);
    map->mappedBytes[t] = length;
    map->at[t] = map->mapping[t] + (places[t] - start);
    map->count = t + 1;
  }
  return true;
}

bool vh_populate_places(const MappedPlaces* map, int64_t offset, int64_t bytes) {
  if (bytes <= 0) return true;
  const auto page = static_cast<uintptr_t>(placePageBytes());
  for (int32_t t = 0; t < map->count; ++t) {
    const auto from = reinterpret_cast<uintptr_t>(map->at[t] + offset) / page * page;
    const auto end = reinterpret_cast<uintptr_t>(map->at[t] + offset + bytes);
    int done = -1;
#ifdef MADV_POPULATE_WRITE
    do {
      done = madvise(reinterpret_cast<void*>(from), end - from, MADV_POPULATE_WRITE);
    } while (done != 0 && errno == EINTR);
#endif
    if (done != 0) {
      // Without the advice (an older system) a fault could not be told from a full file.
      errno = 0;
      return false;
    }
  }
  return true;
}

void vh_release_places(const MappedPlaces* map, int64_t offset, int64_t bytes) {
  const auto page = static_cast<uintptr_t>(placePageBytes());
  for (int32_t t = 0; t < map->count; ++t) {
    // Only whole pages: the pages at the ends may hold the neighbours' bytes, still written.
    const auto from = (reinterpret_cast<uintptr_t>(map->at[t] + offset) + page - 1) / page * page;
    const auto end = reinterpret_cast<uintptr_t>(map->at[t] + offset + bytes) / page * page;
    if (end > from && madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED) != 0) {
      errno = 0;
    }
  }
}

void vh_unmap_places(MappedPlaces* map) {
  for (int32_t t = 0; t < map->count; ++t) {
    munmap(map->mapping[t], static_cast<size_t>(map->mappedBytes[t]));
  }
  *map = MappedPlaces{};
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
