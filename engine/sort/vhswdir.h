// Sortwork directories and files: the disk space in which a sort keeps sorted strings between
// phase 1 and the merge.
//
// Space is counted in blocks of the invocation's I/O block size; block numbers inside a file
// start at 1. A sortwork file is a logical space: extending it only books more blocks (up to its
// segment size); disk space is used when extents are written, and a full device shows up as a
// failed write (vhswio.h), which retires the file. All of this runs on the thread that controls
// phase 1 or the merge; no lock guards it.
#pragma once

#include <sys/types.h>

#include <cstdint>

struct WorkerRecord;

struct WorkspaceDirectory;
struct RunInputDescription;
struct RunOutputDescription;
struct SortworkSet;

// Messages of the sortwork space.
constexpr int kMsgInvalidWorkSpace = 136;        // warning: a path that cannot be used
constexpr int kMsgAttributesUnavailable = 139;   // an access check failed
constexpr int kMsgWorkSpaceExhausted = 209;      // all available work space is exhausted
constexpr int kMsgAlternateDirectory = 221;      // alternate work directory %.*s will be used
constexpr int kMsgNoWorkSpace = 345;             // the application cannot be completed without
constexpr int kMsgWorkSpaceUnusable = 350;       // a supplied work space could not be used
constexpr int kMsgNoUniqueWorkFile = 352;        // unable to create a uniquely named work file
constexpr int kMsgWorkFileAccess = 369;          // unable to access work file "%.*s"
constexpr int kMsgNotADirectory = 770;           // WORKSPACE argument %.*s is not a directory
constexpr int kMsgWorkspaceReplaced = 771;       // WORKSPACE argument is replaced by %.*s

// Status codes of a sortwork file or transfer besides 42.
constexpr uint32_t kSwDeviceFull = 11;
constexpr uint32_t kSwSizeLimit = 520;

// The name buffer of a made sortwork file holds 255 characters; the file name takes 24 of them,
// so a directory path may have at most 231.
constexpr int kSwNameCapacity = 255;
constexpr int kSwFileNameLength = 24;
constexpr int kSwLongestDirectory = kSwNameCapacity - kSwFileNameLength;

struct FreeExtent {
  uint64_t firstBlock;
  uint64_t count;
  FreeExtent* next;
};

struct SortworkDirectory {
  char* name;                // NUL-terminated copy
  uint32_t length;
  uint32_t directIo;         // always 0: nothing grants direct I/O to sortwork
  int32_t largestTransfer;   // bytes
  SortworkDirectory* next;
};

// One sortwork path resolved: a directory (kind 1, name ends in "/") or a named file (kind 0).
struct SortworkPlace {
  int16_t kind;
  char* name;
  int32_t nameLength;
  SortworkPlace* next;
  uint32_t directIo;
  uint32_t largestTransfer;
};

struct SortworkDevice {
  dev_t device;
  int32_t hasPlaces;
  uint64_t capacity;           // all bits set: not measured
  uint64_t claimed;
  int32_t extensionIncrement;  // blocks
  SortworkPlace* places;
  SortworkDevice* next;
  WorkerRecord* ioWorker;      // the I/O worker of the device's transfers, once chosen
  int32_t ioWorkerAsked;       // 1 once a worker was asked for (none may have been had)
};

// Write activity of one directory, the cost the extent choice balances on.
struct DirectoryActivity {
  const char* directory;  // the place's name text: the identity of the directory
  int32_t writesInFlight;
  double totalTicks;
  double totalBytes;
  double cost;            // ticks per MiB
  DirectoryActivity* next;
};

// One sortwork file. The file's descriptor and position stand in for its engine file.
struct SortworkFile;
class CompressedSortwork;

// An extension of a sortwork file asked for and not yet booked: the blocks asked, what was
// granted and the extension's status. A file's pending extensions are listed oldest first.
struct PendingExtension {
  PendingExtension* next;
  SortworkFile* file;
  int64_t asked;
  uint64_t granted;
  uint32_t status;
};

struct SortworkFile {
  char* name;                  // NUL-terminated path
  int fd;
  int32_t made;                // 1: this run created the file and removes it at the end
  int32_t extensionIncrement;  // blocks
  uint64_t sizeLimit;          // blocks
  uint64_t allocated;          // blocks booked
  uint64_t highestBlock;       // highest block handed out
  uint64_t segmentBlocks;      // largest size in blocks
  int32_t blockSize;
  uint32_t status;             // 42 while usable, else 11 or 520 or the failing code
  SortworkPlace* place;        // the place it was made in; null for a named file
  SortworkDevice* device;
  DirectoryActivity* activity;
  FreeExtent* freeExtents;     // ascending, never overlapping, adjacent runs merged
  FreeExtent* heldBack;        // space behind a failed write
  double nextPosition;         // 1-based position of the next byte to transfer
  double writeLimit;           // 1-based position past which writes fail; -1 none
  uint32_t writeLimitReason;   // 11 or 520
  int32_t largestTransfer;     // bytes of one read or write call
  SortworkFile* next;
  WorkerRecord* ioWorker;      // the I/O worker of its transfers (its device's), none inline
  int32_t ioWorkerAsked;
  PendingExtension* pendingExtensions;  // oldest first
  // The compressed sortwork of a compressed file (its transfers go through it), or none; owned.
  CompressedSortwork* compressed;
  double compressedBytes;      // bytes of the real file when the compressed file was closed
  // A compressed file's reads: the I/O workers they inflate on, several strings at once (the
  // first is ioWorker), taken in turn; chosen at the first read.
  WorkerRecord* inflationWorkers[8];
  int32_t inflationWorkerCount;
  int32_t nextInflationWorker;
};

// Device lists: 0 devices no input or output file uses, 1 shared with an input, 2 with an output.
struct SortworkDeviceLists {
  SortworkDevice* lists[3];
};

struct SortworkDirectorySet {
  uint32_t compression;          // 1 compressed files, 2 plain, 3 a plain and a compressed one per place
  int32_t fileCount;
  double freeBlocks;
  double blocksBeingAdded;
  int32_t largestMergedExtent;   // blocks
  SortworkFile* files;           // active first, retired after them
  SortworkFile* firstRetired;
  DirectoryActivity* activity;
  SortworkDirectory* directories;
  uint32_t alternateDirectory;
  uint32_t replaceFile;
  RunInputDescription* inputs;
  RunOutputDescription* outputs;
  SortworkDeviceLists* devices;
  uint32_t directIoRequest;
  double segmentSize;            // bytes
  int32_t blockSize;             // bytes of one block
  SortworkSet* owner;            // the sortwork set whose need the files serve
};

// The task's sortwork settings, read once at set-up.
struct SortworkSettings {
  int32_t alternateDirectory;  // non-zero: "./" is tried when no sortwork file can be made at all
  WorkspaceDirectory* paths;   // the sortwork paths in task order (directories or files); none
  int32_t replaceFile;         // 1: a path naming a file is replaced by that file's directory
  int32_t compression;         // 1 compressed files, 2 plain, 3 one of each per place; 0 refused
};

// Builds the SortworkDirectorySet of a sort from its settings; a compression setting of 0 is
// internal error "VHSWINI" 1 (the definitions turn an unset one into 2).
void vhswini(const SortworkSettings* settings, RunInputDescription* inputs,
             RunOutputDescription* outputs, SortworkSet* sortwork);

// Builds the three device lists from the directories, on first need.
void vhsw_build_devices(SortworkDirectorySet* directories);

// Turns one sortwork path into a place under a device (warning 136 and nothing when the path
// cannot be used).
void vhswvsp(const char* path, int length, SortworkDirectorySet* directories);

// Writes "./" into the buffer; *capacity must be at least 2 and becomes 2.
void vhswalt(char* buffer, int* capacity);

// Makes new sortwork files; returns how many were made.
int vhsw_add_files(SortworkSet* sortwork);

// Creates or opens the file of a place: a directory place gets a new uniquely named file, a file
// place is its named file (created when missing; *made 0 when it existed). Any failure but an
// internal error or the stop becomes warning 350 followed by the failure's own messages as
// warnings; the place is then dropped (*place cleared) and -1 answered. Otherwise the
// descriptor, with the name (general area) in *name. Sortwork files use buffered I/O whatever
// the direct-I/O request.
int vhswcrf(SortworkPlace** place, uint32_t directRequest, char** name, int* made);

// Names and creates a new file in a directory place and removes the name from the directory at
// once (the file lives on through its descriptor); returns the descriptor and the name in *name
// (from the general area).
int vhsw_create_unique_file(const SortworkPlace* place, char** name);

// Inserts a run of free blocks into an ascending list, merging it with touching runs.
void vhswcat(uint64_t firstBlock, uint64_t count, FreeExtent** list);

// Books k more blocks for a file; 1 when the file cannot grow further.
int vhsw_extend_file(SortworkFile* file, SortworkSet* sortwork, int64_t k);

// Extends files toward the sortwork need: 42, or 209 when no file is left.
int vhsw_extend_files(int64_t blocks, SortworkSet* sortwork);
int vhsw_make_space(int64_t blocks, SortworkSet* sortwork);

// Books every file's pending extensions, oldest first, retiring a file when one granted nothing
// or ended with a status other than 42.
void vhsw_collect_extensions(SortworkSet* sortwork);
// Books one finished extension the same way. It must be its file's oldest pending one, else
// message 371 at severity 1024.
void vhsw_extension_done(PendingExtension* request, SortworkSet* sortwork);

void vhsw_retire_file(SortworkFile* file, SortworkDirectorySet* directories);
void vhsw_reactivate_files(SortworkDirectorySet* directories);

// Returns only when space may have become available; raises 209 or 345 otherwise.
void vhsw_out_of_space(SortworkSet* sortwork);

// Hands out blocks from a free run: 1 taken, 0 none fits.
int vhsw_take_extent(SortworkDirectorySet* directories, uint64_t blocks, SortworkFile** file,
                     uint64_t* firstBlock);

// Gives blocks back to a file's free runs; returns the new free total.
double vhsw_release_extent(SortworkFile* file, uint64_t firstBlock, uint64_t count,
                           SortworkDirectorySet* directories);

// Tells a directory's activity record how a write ended.
void vhsw_note_write(SortworkDirectorySet* directories, SortworkFile* file, uint32_t status,
                     double ticks, double bytes);

// Elapsed microseconds of a monotonic clock, the ticks of the write activity.
int64_t vhsw_ticks_now();

// Free-space estimate of all sortwork directories, in blocks.
double vhsw_free_space(SortworkDirectorySet* directories);

void vhsw_set_max_extent(int32_t blocks, SortworkDirectorySet* directories);

// Asks the directories whether direct I/O is usable; returns the bit found.
unsigned vhsw_note_direct_io(SortworkDirectorySet* directories);

// Sortwork bytes used.
double vhswmxu(SortworkDirectorySet* directories);
// Bytes one sortwork file takes on its device: the highest block handed out, or for a compressed
// file the compressed bytes of its real file.
double vhsw_file_bytes_used(const SortworkFile* file);

// Around a read pass over sortwork strings (a merge pass): the first readies the compressed
// sortwork's read buffer pool with a buffer and a decompressor for each of count readers when it
// has none; the second ends the pass of every compressed file, which gives back what its ranges
// and block cache held. Nothing without compressed files.
void vhsw_begin_read_pass(SortworkDirectorySet* directories, int32_t count);
void vhsw_end_read_pass(SortworkDirectorySet* directories);

// Closes every sortwork file and removes the files this run made. Safe to call more than once,
// and from a failed run.
void vhsw_close_files(SortworkDirectorySet* directories);
