// Sortwork directories, devices, files and the free space inside the files; see vhswdir.h.
#include "engine/sort/vhswdir.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhswitch.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/sort/CompressedSortwork.h"
#include "engine/sort/CompressedSortworkReadBufferPool.h"
#include "engine/sort/vhSwDirActivity.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhrunblk.h"

namespace {

// This size and the transfer size below are in bytes. The segment size is turned into whole blocks
// for each file in vhswnew.
constexpr double kDefaultSegmentSize = 2146435072.0;
constexpr int32_t kDefaultTransfer = 4194304;
constexpr int kWarning = 2;
constexpr int kSwMsgOpenFailed = 12;     // unable to open "%.*s"
constexpr int kSwMsgInternalError = 20;  // the internal-error stop
constexpr int kSwMsgStopped = 77;        // the run is being stopped

// No constructor runs, so T must be a type for which all bytes zero is a valid start. The memory
// comes from vhgtmef and goes back through vhfrmef.
template <class T>
T* newZeroed() {
  auto* p = static_cast<T*>(vhgtmef(static_cast<int64_t>(sizeof(T))));
  std::memset(p, 0, sizeof(T));
  return p;
}

// The source needs no terminator, since only length bytes are read; the copy gets one, so it can
// also serve as a C string.
char* copyText(const char* text, int length) {
  auto* p = static_cast<char*>(vhgtmef(length + 1));
  std::memcpy(p, text, static_cast<size_t>(length));
  p[length] = '\0';
  return p;
}

// Only an absent variable gives the default. One that is set is held to 1 through 1024 MiB: 8
// gives 8388608 bytes, 0 or a negative number gives 1048576, and the upper limit keeps the product
// within 32 bits.
int32_t largestTransferSetting() {
  int32_t mib = 0;
  if (vhgetenv_int("VARNHOLT_MAX_IO_SIZE", &mib) == 0 && getenv("VARNHOLT_MAX_IO_SIZE") == nullptr) {
    return kDefaultTransfer;
  }
  if (mib <= 0) mib = 1;
  if (mib > 1024) mib = 1024;
  return mib * 1048576;
}

bool ignoreContentionZero() { return vh_get_ignore_contention() == 0; }

void warnPath(int number, const char* text, int length) {
  vhperr(number, kWarning, nullptr, 1, kInsertText, text, length);
}

// The set a sortwork set's directories belong to.
SortworkDirectorySet* dirs(SortworkSet* sortwork) { return sortwork->directories; }

// The list holds the active files first and the retired ones from firstRetired to the end. If its
// head is already the retired mark, no active file is left.
bool hasActiveFile(const SortworkDirectorySet* d) {
  return d->files != nullptr && d->files != d->firstRetired;
}

// The frame of vhswcrf takes every error but an internal error (20) and the stop (77).
int takeCreateFailure(ErrorFrame*, int*) {
  MessageRecord* first = vhmsg_first_pending();
  if (first == nullptr || first->number == kSwMsgInternalError || first->number == kSwMsgStopped) {
    return kFrameDecline;
  }
  return kFrameJump;
}

}  // namespace

int vhswcrf(SortworkPlace** place, uint32_t directRequest, char** name, int* made) {
  (void)directRequest;  // sortwork files use buffered I/O: no place is ever allowed direct I/O
  SortworkPlace* at = *place;
  int fd = -1;
  *name = nullptr;
  *made = 1;
  ErrorFrame frame{};
  vherrframe_guard(
      frame, takeCreateFailure, nullptr,
      [&] {
        if (at->kind == 1) {
          fd = vhsw_create_unique_file(at, name);
        } else {
          *name = copyText(at->name, at->nameLength);
          *made = access(*name, F_OK) == 0 ? 0 : 1;
          // Whether the file exists is asked before this call, because O_CREAT would make it and
          // hide the answer. Without O_EXCL an existing file is opened and keeps its contents.
          fd = open(*name, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        }
        // Both ways of opening report failure through this raise, so the recovery below handles
        // them alike and the caller sees only -1.
        if (fd < 0) {
          int err = errno;
          vhperr_raise(kSwMsgOpenFailed, 1024, 2, kInsertText, at->name, at->nameLength,
                       kInsertSystemError, &err, 4);
        }
      },
      [&] {
        // The place cannot be used: warning 350 with the failure's messages, which become
        // warnings too, and the place is dropped.
        MessageRecord* failure = vhmsg_take_pending();
        // The messages are taken off the queue, lowered and put back before 350 is queued, so the
        // whole group is reported as warnings and the run can try another place.
        for (MessageRecord* m = failure; m != nullptr; m = m->next) m->severity = kWarning;
        vhmsg_append_pending(failure);
        vhmsg_queue(kMsgWorkSpaceUnusable, kWarning, 0);
        vhperr_report_pending();
        fd = -1;
        *name = nullptr;
        *place = nullptr;
      });
  return fd;
}

namespace {

// Makes one file in a place; 1 made, 0 not (warning 350 then, and the place is dropped). A
// compressed file writes and reads through its compressed sortwork; a file that does not own
// its place (the second file of a place under DYNAMIC) gives no place back when it is retired.
int vhswnew(SortworkPlace* place, SortworkDevice* device, SortworkSet* sortwork, int compressed,
            int ownsPlace) {
  SortworkDirectorySet* d = dirs(sortwork);
  char* name = nullptr;
  int made = 1;
  SortworkPlace* used = place;
  const int fd = vhswcrf(&used, d->directIoRequest, &name, &made);
  if (fd < 0) return 0;
  SortworkFile* file = newZeroed<SortworkFile>();
  file->name = name;
  file->fd = fd;
  file->made = made;
  file->extensionIncrement = device->extensionIncrement;
  file->blockSize = d->blockSize;
  // The quotient is cut to whole blocks: with a block size of 262144 bytes the default segment
  // holds 8188 blocks.
  file->segmentBlocks = static_cast<uint64_t>(d->segmentSize / d->blockSize);
  // In this code 42 means that the file can be used and can grow; vhsw_take_extent passes over
  // files with another status.
  file->status = 42;
  // A place kept here goes back to its device when vhswrclm finds the file at its size limit. Null
  // prevents that for named files and for a second file in the same directory.
  file->place = place->kind == 1 && ownsPlace != 0 ? place : nullptr;
  file->device = device;
  file->nextPosition = 1;
  file->writeLimit = -1;
  file->largestTransfer = static_cast<int32_t>(place->largestTransfer);
  file->sizeLimit = ~uint64_t{0};
  // A named file that exists already lends its present size at once.
  if (made == 0) {
    struct stat st {};
    if (fstat(fd, &st) == 0) {
      // Only whole blocks are lent; a partial block at the end of the existing file is not
      // counted.
      uint64_t e = static_cast<uint64_t>(st.st_size) / static_cast<uint64_t>(d->blockSize);
      if (e > 0) {
        file->allocated = e;
        // Blocks are numbered from 1, so the existing space is the run from 1 through e.
        vhswcat(1, e, &file->freeExtents);
        d->freeBlocks += static_cast<double>(e);
        double need = sortwork->sortworkNeed - static_cast<double>(e);
        sortwork->sortworkNeed = need > 0 ? need : 0;
      }
    }
  }
  if (compressed != 0) {
    // Set to the good value first; another value after the call means that the compressed sortwork
    // could not be set up.
    int status = 42;
    file->compressed =
        compressedsortwork_create(file, runcontext_make_sortwork_read_buffer_pool(), &status);
    if (status != 42) {
      // The error code and step are fetched before the close, while the compressed sortwork still
      // exists.
      int code = 0;
      int step = 0;
      compressedsortwork_get_error(file->compressed, &code, &step);
      compressedsortwork_close(file->compressed);
      file->compressed = nullptr;
      close(fd);
      vhperr_raise(kMsgWorkCompressionFailed, 1024, 2, kInsertInteger, &code, 4, kInsertInteger,
                   &step, 4);
    }
  }
  ++d->fileCount;
  // A new file goes to the head of the list, ahead of the retired mark, and so counts as active
  // even when every other file is retired.
  file->next = d->files;
  d->files = file;
  file->activity = vh_sw_dir_activity_add(place->name, d);
  // The file asks for its whole segment in one step. With nothing allocated yet, all of it is
  // granted and becomes free space at once.
  vhsw_extend_file(file, sortwork, static_cast<int64_t>(file->segmentBlocks));
  return 1;
}

void appendDevice(SortworkDevice** list, SortworkDevice* device) {
  while (*list != nullptr) list = &(*list)->next;
  *list = device;
}

// Only directories can match. Their names are resolved and end in a slash, so equal bytes mean the
// same directory.
bool samePlace(const SortworkPlace* a, const SortworkPlace* b) {
  return a->kind == 1 && b->kind == 1 && a->nameLength == b->nameLength &&
         std::memcmp(a->name, b->name, static_cast<size_t>(a->nameLength)) == 0;
}

// Unlinks a file from the set's list (keeping the retired mark right).
void unlinkFile(SortworkDirectorySet* d, SortworkFile* file) {
  SortworkFile** at = &d->files;
  while (*at != nullptr && *at != file) at = &(*at)->next;
  // A file that is not in the list leaves both the list and the mark untouched.
  if (*at == nullptr) return;
  // The mark moves on before the file's next pointer is cleared. If the file was the last retired
  // one, the mark becomes null.
  if (d->firstRetired == file) d->firstRetired = file->next;
  *at = file->next;
  file->next = nullptr;
}

void vhswrclm(SortworkDeviceLists* lists, SortworkFile* file) {
  SortworkDevice* device = nullptr;
  // The device is looked for by address in all three lists; a file whose device is in none of them
  // is an internal error.
  for (SortworkDevice* list : lists->lists) {
    for (SortworkDevice* v = list; v != nullptr && device == nullptr; v = v->next) {
      if (v == file->device) device = v;
    }
  }
  if (device == nullptr) vhinterr("VHSWRCLM", 1);
  // Only a file that reached its size limit gives its place back, so that another file can be made
  // in that directory. Clearing the file's pointer ensures the place returns only once.
  if (file->status == kSwSizeLimit && file->place != nullptr) {
    file->place->next = device->places;
    device->places = file->place;
    file->place = nullptr;
  }
  // Lets vhsw_add_files visit the device again, which it stops doing after taking a place from it.
  if (device->places != nullptr) device->hasPlaces = 1;
}

// The result is in microseconds: 2 seconds and 500000 nanoseconds give 2000500. The monotonic
// clock is not moved by changes of the system time, so differences can be used as durations.
int64_t ticksNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

void vhswini(const SortworkSettings* settings, RunInputDescription* inputs,
             RunOutputDescription* outputs, SortworkSet* sortwork) {
  // Compression must be chosen before this call; vhsw_add_files accepts only the values 1 through
  // 3.
  if (settings->compression == 0) vhinterr("VHSWINI", 1);
  sortwork->sortworkNeed = 0;
  SortworkDirectorySet* d = newZeroed<SortworkDirectorySet>();
  sortwork->directories = d;
  d->owner = sortwork;
  d->compression = static_cast<uint32_t>(settings->compression);
  d->alternateDirectory = settings->alternateDirectory != 0 ? 1 : 0;
  d->replaceFile = settings->replaceFile == 1 ? 1 : 0;
  WorkspaceDirectory* paths = settings->paths;
  d->segmentSize = kDefaultSegmentSize;
  d->largestMergedExtent = 2147483647;
  d->inputs = inputs;
  d->outputs = outputs;
  d->blockSize = vh_block_size();
  int32_t transfer = largestTransferSetting();
  // The tail pointer keeps the directories in the order of the settings, which is also the order
  // in which vhsw_build_devices enters them.
  SortworkDirectory** tail = &d->directories;
  for (WorkspaceDirectory* p = paths; p != nullptr; p = p->next) {
    SortworkDirectory* dir = newZeroed<SortworkDirectory>();
    dir->name = copyText(p->path, p->pathLength);
    dir->length = static_cast<uint32_t>(p->pathLength);
    dir->largestTransfer = transfer;
    *tail = dir;
    tail = &dir->next;
  }
}

void vhsw_build_devices(SortworkDirectorySet* d) {
  // The devices are built once, on first need; later calls return here and leave the places
  // already handed out alone.
  if (d->devices != nullptr) return;
  d->devices = newZeroed<SortworkDeviceLists>();
  for (SortworkDirectory* dir = d->directories; dir != nullptr; dir = dir->next) {
    vhswvsp(dir->name, static_cast<int>(dir->length), d);
  }
}

void vhswvsp(const char* path, int length, SortworkDirectorySet* d) {
  if (d->devices == nullptr) d->devices = newZeroed<SortworkDeviceLists>();
  const SortworkDirectory* source = nullptr;
  for (SortworkDirectory* dir = d->directories; dir != nullptr; dir = dir->next) {
    // This compares addresses, not text. Only a name taken from the directory list itself finds
    // its entry; another path, such as the alternate directory, gets the default transfer size.
    if (dir->name == path) source = dir;
  }
  // A directory whose path leaves no room for a file name in the 255-character name buffer
  // cannot be used.
  if (length <= 0 || length > kSwLongestDirectory - 1) {
    warnPath(kMsgInvalidWorkSpace, path, length > 0 ? length : 0);
    return;
  }
  char resolved[PATH_MAX];
  char given[PATH_MAX];
  std::memcpy(given, path, static_cast<size_t>(length));
  given[length] = '\0';
  struct stat st {};
  char directoryText[PATH_MAX] = ".";
  SortworkPlace* place = newZeroed<SortworkPlace>();
  if (stat(given, &st) == 0 && S_ISDIR(st.st_mode)) {
    if (realpath(given, resolved) == nullptr) {
      warnPath(kMsgInvalidWorkSpace, path, length);
      return;
    }
    size_t n = std::strlen(resolved);
    // The slash is needed because vhsw_create_unique_file appends the file name directly: /tmp
    // becomes /tmp/, while the root already ends in one.
    if (n == 0 || resolved[n - 1] != '/') {
      resolved[n++] = '/';
      resolved[n] = '\0';
    }
    // The length is tested again because resolving links can make a path longer than the one
    // given.
    if (static_cast<int>(n) > kSwLongestDirectory) {
      warnPath(kMsgInvalidWorkSpace, path, length);
      return;
    }
    place->kind = 1;
    place->name = copyText(resolved, static_cast<int>(n));
    place->nameLength = static_cast<int32_t>(n);
  } else {
    // A path that names no directory is used as a file; its directory must exist.
    const char* slash = std::strrchr(given, '/');
    // The part up to and including the last slash is kept: /data/sw gives /data/ and /sw gives /.
    // A bare name lies in the current directory.
    std::string_view dirPart = slash == nullptr ? std::string_view(".")
                                                : std::string_view(given, slash - given + 1);
    char dirText[PATH_MAX];
    std::memcpy(dirText, dirPart.data(), dirPart.size());
    dirText[dirPart.size()] = '\0';
    std::memcpy(directoryText, dirText, dirPart.size() + 1);
    struct stat dst {};
    if (stat(dirText, &dst) != 0 || !S_ISDIR(dst.st_mode)) {
      warnPath(kMsgInvalidWorkSpace, path, length);
      return;
    }
    // The directory's data replaces that of the path, so the device search below works even if the
    // file does not exist yet.
    st = dst;
    warnPath(kMsgNotADirectory, given, length);
    // The run goes on with a work file of that name: the second warning names it in full, so the
    // folder that takes the sortwork is plain.
    char folder[PATH_MAX];
    // If the directory cannot be resolved, only this second warning is left out; the place is
    // still used.
    if (realpath(dirText, folder) != nullptr) {
      std::string used = folder;
      if (used.empty() || used.back() != '/') used += '/';
      used += slash == nullptr ? given : slash + 1;
      warnPath(kMsgWorkspaceReplaced, used.data(), static_cast<int>(used.size()));
    }
    place->kind = 0;
    place->name = copyText(given, length);
    place->nameLength = length;
  }
  place->largestTransfer = source != nullptr ? static_cast<uint32_t>(source->largestTransfer)
                                             : static_cast<uint32_t>(kDefaultTransfer);
  SortworkDevice* device = nullptr;
  // With the setting at 0, places on the same file system share one device entry. Otherwise each
  // path gets its own entry, and vhsw_add_files can then make a file in each of them in one call.
  if (ignoreContentionZero()) {
    for (SortworkDevice* list : d->devices->lists) {
      for (SortworkDevice* v = list; v != nullptr && device == nullptr; v = v->next) {
        if (v->device == st.st_dev) device = v;
      }
    }
  }
  if (device == nullptr) {
    device = newZeroed<SortworkDevice>();
    device->device = st.st_dev;
    // All bits set means that the room is unknown; it stays so if statvfs fails.
    device->capacity = ~uint64_t{0};
    // The room left on the device, so that a sort short of it can choose a tag sort.
    struct statvfs room {};
    if (statvfs(place->kind == 1 ? resolved : directoryText, &room) == 0 && d->blockSize > 0) {
      // The room open to ordinary users is turned into sortwork blocks: 1000 units of 4096 bytes
      // make 15 blocks of 262144 bytes, the rest being dropped.
      device->capacity = static_cast<uint64_t>(room.f_bavail) * room.f_frsize /
                         static_cast<uint64_t>(d->blockSize);
    }
    // One extension step is 104857600 bytes expressed in blocks, for example 400 blocks of 262144
    // bytes.
    device->extensionIncrement = 104857600 / d->blockSize;
    // Input and output files are not known to the sortwork layer: every device is free of them.
    appendDevice(&d->devices->lists[0], device);
  }
  // The walk ends at the null link where the place is added, so places are used in the order
  // given. A directory that this device entry already holds is not entered twice.
  SortworkPlace** at = &device->places;
  for (; *at != nullptr; at = &(*at)->next) {
    if (samePlace(*at, place)) return;
  }
  *at = place;
  device->hasPlaces = 1;
}

// The capacity is the room on entry and the length used on return. The text has no terminator, so
// callers must go by the length.
void vhswalt(char* buffer, int* capacity) {
  if (*capacity < 2) vhinterr("VHSWALT", 1);
  buffer[0] = '.';
  buffer[1] = '/';
  *capacity = 2;
}

int vhsw_add_files(SortworkSet* sortwork) {
  SortworkDirectorySet* d = dirs(sortwork);
  if (d->devices == nullptr) vhsw_build_devices(d);
  // ON makes every file compressed; DYNAMIC a compressed and a plain file in each directory (a
  // named file is one file, compressed).
  if (d->compression < 1 || d->compression > 3) vhinterr("VHSWADDF", 1);
  // The value 2 gives plain files only; 1 and 3 start with a compressed file, and 3 adds a plain
  // one further down.
  const int compressed = d->compression != 2 ? 1 : 0;
  int made = 0;
  // The second and third lists are tried only while no file has been made, and there the search
  // ends at the first device that yields one.
  for (int list = 0; list < 3 && made == 0; ++list) {
    int limit = list == 0 ? 2147483647 : 1;
    for (SortworkDevice* device = d->devices->lists[list]; device != nullptr && made < limit;
         device = device->next) {
      if (device->hasPlaces == 0) continue;
      while (device->places != nullptr) {
        SortworkPlace* place = device->places;
        // The place leaves the device before it is used, so it serves one owning file at a time
        // and comes back only through vhswrclm.
        device->places = place->next;
        place->next = nullptr;
        if (vhswnew(place, device, sortwork, compressed, 1) == 1) {
          ++made;
          // The second file is told that it does not own the place; otherwise the same place could
          // be returned to the device twice.
          if (d->compression == 3 && place->kind == 1 && vhswnew(place, device, sortwork, 0, 0) == 1) {
            ++made;
          }
          break;
        }
        // Once a place failed, the device's other places are dropped untried.
        device->places = nullptr;
      }
      // Each device gives at most one place per call. Places still on it wait until vhswrclm sets
      // the flag again.
      device->hasPlaces = 0;
    }
  }
  return made;
}

int vhsw_create_unique_file(const SortworkPlace* place, char** name) {
  int invocation = vhinvocation_current();
  char invocationText[8];
  // The name has four characters for the invocation number; a number that does not fit is shown as
  // asterisks, so the name keeps its length.
  if (invocation >= 0 && invocation <= 9999) {
    std::snprintf(invocationText, sizeof invocationText, "%04d", invocation);
  } else {
    std::snprintf(invocationText, sizeof invocationText, "****");
  }
  char buffer[kSwNameCapacity + 1];
  for (int sequence = 0; sequence < 10000; ++sequence) {
    // For the directory /tmp/, process 4660, invocation 1 and the first try, the name is
    // /tmp/T$00001234_0001_0000.TMP.
    int n = std::snprintf(buffer, sizeof buffer, "%.*sT$%08X_%s_%04d.TMP", place->nameLength,
                          place->name, static_cast<unsigned>(getpid()), invocationText, sequence);
    if (n < 0 || n > kSwNameCapacity) vhinterr("VHSWCUF", 1);
    if (access(buffer, F_OK) == 0) continue;
    // Only a missing file means that the name is free. Other failures, such as a path that may not
    // be searched, would recur with each number, so the search stops.
    if (errno != ENOENT) {
      vhperr_raise(kMsgAttributesUnavailable, 1024, 1, kInsertText, buffer, n);
    }
    int fd = open(buffer, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Another process can take the name between the check and the open. O_EXCL turns that into
    // EEXIST, and the next number is tried.
    if (fd < 0 && errno == EEXIST) continue;
    // Any other open failure returns -1 with no name set, and errno is left for vhswcrf to put
    // into its message.
    if (fd >= 0) {
      *name = copyText(buffer, n);
      // The file is used only through its descriptor: its name goes at once, so a process
      // killed by a signal nothing can catch leaves no sortwork behind. The name stays for the
      // messages that list the files in use.
      unlink(buffer);
    }
    return fd;
  }
  vhperr_raise(kMsgNoUniqueWorkFile, 1024, 1, kInsertText, place->name, place->nameLength);
}

// The list is kept in ascending order without overlaps, and neighbouring runs are merged. The
// caller's run must not touch blocks that are already free.
void vhswcat(uint64_t firstBlock, uint64_t count, FreeExtent** list) {
  FreeExtent* before = nullptr;
  FreeExtent* after = *list;
  while (after != nullptr && after->firstBlock < firstBlock) {
    before = after;
    after = after->next;
  }
  // An overlap with either neighbour means that blocks were given back twice, which stops the run
  // as an internal error.
  if (after != nullptr && firstBlock + count > after->firstBlock) vhinterr("VHSWCAT", 1);
  if (before != nullptr && before->firstBlock + before->count > firstBlock) vhinterr("VHSWCAT", 2);
  // With 1 to 4 and 8 to 10 free, returning 5 to 7 touches both neighbours and leaves a single run
  // of 10 blocks starting at 1.
  bool joinsAfter = after != nullptr && firstBlock + count == after->firstBlock;
  bool joinsBefore = before != nullptr && before->firstBlock + before->count == firstBlock;
  if (joinsBefore) {
    before->count += count;
    if (joinsAfter) {
      before->count += after->count;
      before->next = after->next;
      void* p = after;
      vhfrmef(&p);
    }
    return;
  }
  if (joinsAfter) {
    // The run grows downwards in its own node, so neither the order nor the link pointing to it
    // changes.
    after->firstBlock = firstBlock;
    after->count += count;
    return;
  }
  FreeExtent* run = newZeroed<FreeExtent>();
  run->firstBlock = firstBlock;
  run->count = count;
  run->next = after;
  if (before != nullptr) {
    before->next = run;
  } else {
    *list = run;
  }
}

namespace {

constexpr int kMsgExtensionsOutOfSequence = 371;

// Books a finished extension: the granted blocks become free space, the need drops by them, the
// file takes the extension's status; the entry leaves the file's pending list. Answers 1 when
// the file cannot grow further (nothing granted, or a status other than 42).
int bookExtension(PendingExtension* extension, SortworkSet* sortwork) {
  SortworkFile* file = extension->file;
  SortworkDirectorySet* d = dirs(sortwork);
  const uint64_t granted = extension->granted;
  file->status = extension->status;
  if (granted > 0) {
    // The new run starts behind the blocks the file had before, so this must come before allocated
    // is raised: 100 allocated and 50 granted free the blocks 101 to 150.
    vhswcat(file->allocated + 1, granted, &file->freeExtents);
    file->allocated += granted;
    d->freeBlocks += static_cast<double>(granted);
  }
  // The need stops at zero when more was granted than was asked for, since the loops over it test
  // for a value above zero.
  double need = sortwork->sortworkNeed - static_cast<double>(granted);
  sortwork->sortworkNeed = need > 0 ? need : 0;
  PendingExtension** at = &file->pendingExtensions;
  while (*at != nullptr && *at != extension) at = &(*at)->next;
  // The entry is taken off the list before its memory is freed. The answer below uses only the
  // file and the saved grant.
  if (*at != nullptr) *at = extension->next;
  vhfrmef(reinterpret_cast<void**>(&extension));
  return granted == 0 || file->status != 42 ? 1 : 0;
}

}  // namespace

int vhsw_extend_file(SortworkFile* file, SortworkSet* sortwork, int64_t k) {
  if (k <= 0) return 1;
  // The file grows up to its segment size; what it cannot take is the size limit's status.
  auto* extension = static_cast<PendingExtension*>(vhgtmef(sizeof(PendingExtension)));
  *extension = PendingExtension{};
  extension->file = file;
  extension->asked = k;
  // A named file that already existed can be larger than a segment; the comparison keeps the
  // unsigned subtraction from wrapping round.
  uint64_t room = file->segmentBlocks > file->allocated ? file->segmentBlocks - file->allocated : 0;
  // With 8188 blocks in the segment and 8000 allocated, a request for 400 is granted 188 and
  // carries the size limit's status, so the caller is told to retire the file.
  extension->granted = static_cast<uint64_t>(k) < room ? static_cast<uint64_t>(k) : room;
  extension->status = extension->granted < static_cast<uint64_t>(k) ? kSwSizeLimit : 42;
  PendingExtension** at = &file->pendingExtensions;
  while (*at != nullptr) at = &(*at)->next;
  *at = extension;
  return bookExtension(extension, sortwork);
}

int vhsw_extend_files(int64_t blocks, SortworkSet* sortwork) {
  SortworkDirectorySet* d = dirs(sortwork);
  int result = 42;
  while (sortwork->sortworkNeed > 0 && result == 42) {
    double before = sortwork->sortworkNeed;
    SortworkFile* file = d->files;
    while (file != nullptr && file != d->firstRetired && sortwork->sortworkNeed > 0) {
      // Retiring moves the file to the end of the list, so its successor is read beforehand.
      SortworkFile* next = file->next;
      int64_t k = file->extensionIncrement;
      // The last step asks only for what is still needed, rounded up to a whole block: a need of
      // 2.5 asks for 3, unless the caller's minimum is larger.
      if (sortwork->sortworkNeed <= k) k = static_cast<int64_t>(std::ceil(sortwork->sortworkNeed));
      if (k < blocks) k = blocks;
      // A file with runs held back is not extended; a request of zero sends it straight to
      // retirement.
      if (file->heldBack != nullptr) k = 0;
      if (k <= 0 || vhsw_extend_file(file, sortwork, k) == 1) vhsw_retire_file(file, d);
      file = next;
    }
    // A round that did not lower the need shows that the present files cannot grow. New files
    // lower it through their first extension; with no active file after that, the space is
    // exhausted.
    if (sortwork->sortworkNeed == before) {
      vhsw_add_files(sortwork);
      result = hasActiveFile(d) ? 42 : kMsgWorkSpaceExhausted;
    }
  }
  return result;
}

int vhsw_make_space(int64_t blocks, SortworkSet* sortwork) {
  SortworkDirectorySet* d = dirs(sortwork);
  // vhsw_extend_files answers 42 at once when nothing is needed, so the presence of an active file
  // has to be settled here first.
  if (!hasActiveFile(d)) {
    vhsw_add_files(sortwork);
    if (!hasActiveFile(d)) return kMsgWorkSpaceExhausted;
  }
  return vhsw_extend_files(blocks, sortwork);
}

void vhsw_collect_extensions(SortworkSet* sortwork) {
  SortworkDirectorySet* d = dirs(sortwork);
  if (d == nullptr) return;
  SortworkFile* file = d->files;
  while (file != nullptr) {
    SortworkFile* next = file->next;
    bool retire = false;
    // Booking removes the entry from the head of the list, which ends this loop. The file is
    // retired only after all its entries are booked.
    while (file->pendingExtensions != nullptr) {
      if (bookExtension(file->pendingExtensions, sortwork) == 1) retire = true;
    }
    if (retire) vhsw_retire_file(file, d);
    file = next;
  }
}

void vhsw_extension_done(PendingExtension* request, SortworkSet* sortwork) {
  SortworkFile* file = request->file;
  // Extensions must finish in the order they were requested, because each grant is placed directly
  // behind the blocks allocated so far.
  if (file == nullptr || file->pendingExtensions != request) {
    vhperr_raise(kMsgExtensionsOutOfSequence, 1024, 0);
  }
  if (bookExtension(request, sortwork) == 1) vhsw_retire_file(file, dirs(sortwork));
}

void vhsw_retire_file(SortworkFile* file, SortworkDirectorySet* d) {
  // Taking the file out and adding it at the end keeps the active files ahead of the retired ones;
  // the mark is set only if no file was retired before.
  unlinkFile(d, file);
  SortworkFile** at = &d->files;
  while (*at != nullptr) at = &(*at)->next;
  *at = file;
  if (d->firstRetired == nullptr) d->firstRetired = file;
  if (d->devices != nullptr) vhswrclm(d->devices, file);
}

void vhsw_reactivate_files(SortworkDirectorySet* d) {
  for (SortworkFile* file = d->firstRetired; file != nullptr; file = file->next) {
    file->status = 42;
    file->writeLimit = -1;
    while (file->heldBack != nullptr) {
      FreeExtent* run = file->heldBack;
      // The run is detached before its blocks are merged into the free list. Since vhswcat keeps
      // its own nodes, the old one can then be freed.
      file->heldBack = run->next;
      vhswcat(run->firstBlock, run->count, &file->freeExtents);
      void* p = run;
      vhfrmef(&p);
    }
  }
  // Clearing the mark makes the whole list active again; it comes last because the loop starts
  // from it.
  d->firstRetired = nullptr;
}

void vhsw_out_of_space(SortworkSet* sortwork) {
  SortworkDirectorySet* d = dirs(sortwork);
  if (d->files != nullptr) {
    // The question to the operator is not available: the list of files goes with the error.
    vhmsg_queue(282, 1, 0);
    for (SortworkFile* file = d->files; file != nullptr; file = file->next) {
      vhmsg_queue(41, 1, 1, kInsertText, file->name, static_cast<int>(std::strlen(file->name)));
    }
    vhmsg_queue(191, 1, 0);
    // With files present the list of names precedes this error. The alternate directory is
    // considered only when no file was ever made.
    vhperr_raise(kMsgWorkSpaceExhausted, 1024, 0);
  }
  if (d->alternateDirectory != 0) {
    char alternate[2];
    int capacity = 2;
    vhswalt(alternate, &capacity);
    vhperr(kMsgAlternateDirectory, kWarning, nullptr, 1, kInsertText, alternate, capacity);
    char* path = copyText(alternate, capacity);
    if (d->devices == nullptr) vhsw_build_devices(d);
    vhswvsp(path, capacity, d);
    vhsw_add_files(sortwork);
    // Success is judged by a file having been made, since the alternate directory may turn out to
    // be unusable as well.
    if (d->files != nullptr) return;
  }
  vhperr_raise(kMsgNoWorkSpace, 1024, 0);
}

int vhsw_take_extent(SortworkDirectorySet* d, uint64_t blocks, SortworkFile** file,
                     uint64_t* firstBlock) {
  DirectoryActivity* chosen = nullptr;
  // The first pass looks at directories without a write in flight, the second at busy ones. Within
  // a pass the lowest cost wins, and the first entry wins a tie.
  for (int busy = 0; busy < 2 && chosen == nullptr; ++busy) {
    for (DirectoryActivity* a = d->activity; a != nullptr; a = a->next) {
      if ((a->writesInFlight > 0) != (busy == 1)) continue;
      if (chosen == nullptr || a->cost < chosen->cost) chosen = a;
    }
  }
  if (chosen == nullptr) return 0;
  SortworkFile* bestFile = nullptr;
  FreeExtent* best = nullptr;
  FreeExtent* bestBefore = nullptr;
  for (SortworkFile* f = d->files; f != nullptr; f = f->next) {
    if (f->activity != chosen || f->status != 42) continue;
    FreeExtent* before = nullptr;
    for (FreeExtent* run = f->freeExtents; run != nullptr; before = run, run = run->next) {
      // The largest run that fits is taken, and the later of two equal ones: for 8 blocks from
      // runs of 10, 40 and 40 it is the second 40. The search stays within the chosen directory.
      if (run->count >= blocks && (best == nullptr || run->count >= best->count)) {
        best = run;
        bestBefore = before;
        bestFile = f;
      }
    }
  }
  if (best == nullptr) return 0;
  // The write is counted only once an extent is certain to be handed out. The caller ends it with
  // vhsw_note_write.
  vh_sw_dir_activity_start(chosen);
  *file = bestFile;
  *firstBlock = best->firstBlock;
  uint64_t last = best->firstBlock + blocks - 1;
  // The highest block ever used gives the size of a plain file in vhsw_file_bytes_used; releasing
  // an extent does not lower it.
  if (last > bestFile->highestBlock) bestFile->highestBlock = last;
  d->freeBlocks -= static_cast<double>(blocks);
  if (best->count == blocks) {
    if (bestBefore != nullptr) {
      bestBefore->next = best->next;
    } else {
      bestFile->freeExtents = best->next;
    }
    void* p = best;
    vhfrmef(&p);
  } else {
    // The extent is cut from the front: 8 blocks from a run of 40 starting at 101 leave 32
    // starting at 109. The node keeps its place in the list.
    best->firstBlock += blocks;
    best->count -= blocks;
  }
  return 1;
}

double vhsw_release_extent(SortworkFile* file, uint64_t firstBlock, uint64_t count,
                           SortworkDirectorySet* d) {
  // Blocks that are already free raise an internal error here, before the total is changed.
  vhswcat(firstBlock, count, &file->freeExtents);
  d->freeBlocks += static_cast<double>(count);
  return d->freeBlocks;
}

void vhsw_note_write(SortworkDirectorySet* d, SortworkFile* file, uint32_t status, double ticks,
                     double bytes) {
  vh_sw_dir_activity_done(file->activity, d, ticks, bytes, status);
}

double vhsw_free_space(SortworkDirectorySet* d) {
  if (d->devices == nullptr) vhsw_build_devices(d);
  double total = 0;
  for (SortworkDevice* list : d->devices->lists) {
    for (SortworkDevice* v = list; v != nullptr; v = v->next) {
      // The sum is in blocks, not bytes. A device whose room is unknown adds its all-ones capacity
      // and so makes the result very large.
      total += static_cast<double>(v->capacity - v->claimed);
    }
  }
  return total;
}

void vhsw_set_max_extent(int32_t blocks, SortworkDirectorySet* d) { d->largestMergedExtent = blocks; }

unsigned vhsw_note_direct_io(SortworkDirectorySet* d) {
  int32_t value = 7;
  // A variable that is missing, unreadable or 8 and above counts as 7. Only the bit of value 2
  // matters here: 6 has it and 5 does not.
  if (vhgetenv_int("VARNHOLT_DIRECT", &value) == 0 || value >= 8) value = 7;
  unsigned bit = (static_cast<unsigned>(value) & 2U) != 0 ? 1U : 0U;
  if (bit != 0) d->directIoRequest = 1;
  return bit;
}

double vhswmxu(SortworkDirectorySet* d) {
  double total = 0;
  for (SortworkFile* f = d->files; f != nullptr; f = f->next) total += vhsw_file_bytes_used(f);
  return total;
}

double vhsw_file_bytes_used(const SortworkFile* file) {
  // An open compressed file reports its own size. Once it is closed, the figure saved by
  // vhsw_close_files is used, so the total remains available at the end of the run.
  if (file->compressed != nullptr) return compressedsortwork_bytes_used(file->compressed);
  if (file->compressedBytes > 0) return file->compressedBytes;
  // Blocks are numbered from 1, so the highest one is also the count: 108 blocks of 262144 bytes
  // are 28311552 bytes.
  return static_cast<double>(file->highestBlock) * file->blockSize;
}

void vhsw_begin_read_pass(SortworkDirectorySet* d, int32_t count) {
  if (d == nullptr) return;
  bool compressed = false;
  for (SortworkFile* f = d->files; f != nullptr; f = f->next) {
    if (f->compressed != nullptr) compressed = true;
  }
  CompressedSortworkReadBufferPool* pool = runcontext_get_sortwork_read_buffer_pool();
  // Buffers already in the pool are kept, so a further call does not prepare them again; runs with
  // only plain files need none.
  if (!compressed || pool == nullptr || pool->bufferCount() > 0) return;
  compressedsortworkreadbufferpool_prepare(pool, count);
}

void vhsw_end_read_pass(SortworkDirectorySet* d) {
  if (d == nullptr) return;
  for (SortworkFile* f = d->files; f != nullptr; f = f->next) {
    if (f->compressed != nullptr) compressedsortwork_end_read_pass(f->compressed);
  }
}

void vhsw_close_files(SortworkDirectorySet* d) {
  if (d == nullptr) return;
  bool compressed = false;
  for (SortworkFile* f = d->files; f != nullptr; f = f->next) {
    if (f->compressed != nullptr) {
      compressed = true;
      // The size has to be read before the close, after which the compressed sortwork can no
      // longer be asked.
      f->compressedBytes = compressedsortwork_bytes_used(f->compressed);
      compressedsortwork_close(f->compressed);
      f->compressed = nullptr;
    }
    if (f->fd >= 0) {
      close(f->fd);
      // The -1 makes a second call pass over the file instead of closing a descriptor number that
      // may be in use elsewhere by then.
      f->fd = -1;
      // This removes a named file that the run made itself; one that existed before is kept. Files
      // with generated names lost theirs at creation, and the result of the call is ignored.
      if (f->made != 0) unlink(f->name);
    }
  }
  // The pool's buffers go with the last compressed file of the invocation.
  CompressedSortworkReadBufferPool* pool = runcontext_get_sortwork_read_buffer_pool();
  if (compressed && pool != nullptr && pool->userCount() == 0) {
    compressedsortworkreadbufferpool_release(pool);
  }
}

int64_t vhsw_ticks_now() { return ticksNow(); }
