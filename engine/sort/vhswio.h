// Sortwork writing and reading: a sorted string leaves memory as extents (runs of whole blocks
// in sortwork files) and is read back extent by extent, each extent's blocks given back to its
// file as soon as it has been read.
//
// On disk an extent is nothing but the string's bytes from the first byte of its first block
// on; the tail of its last block (the padding) is never read as data. There is no header,
// trailer or length in a sortwork file; the descriptors live only in memory.
//
// Transfers run on the I/O worker of the file's device when the run has I/O workers, else on the
// calling thread; all transfers of one file go the same way, so a file's position and limit
// fields are only ever written by one thread. vhswrt and vhsw_read_chunk wait for their transfer;
// vhswrt_start starts a write that vhsw_wait_transfer completes before vhsw_check_write books it.
#pragma once

#include <cstdint>

struct SortworkDirectorySet;
struct SortworkFile;
struct SortworkSet;
struct IoRequest;

// One transfer of a sortwork file.
struct SortworkRequest {
  SortworkFile* file;
  unsigned char* buffer;
  int64_t length;      // bytes asked for
  int64_t done;        // bytes transferred
  double position;     // 1-based file position of the buffer's first byte
  int32_t status;      // 42, 80 end of file, 11 device full, 520 size limit, 75/81/184 failures
  int32_t err;         // errno of a failure
  int64_t ticks;       // elapsed microseconds of the transfer
  IoRequest* io;       // the worker request while the transfer is in flight
};

struct SortworkExtent {
  SortworkFile* file;
  SortworkRequest* request;  // the write's request until it is booked
  uint64_t firstBlock;
  uint64_t blocks;
  uint64_t nextBlock;        // where the next transfer starts
  uint64_t writtenBlocks;    // 0 until the write is booked; the reader counts it down
  int32_t padding;           // bytes of the last block that are not data
  SortworkExtent* next;
};

struct SortworkString {
  int32_t extentCount;
  SortworkExtent* first;
  SortworkExtent* last;
};

// Makes the string when *string is null, takes blocks from a free run and appends a new extent.
// 1, or 0 when no free run fits (nothing changes).
int vhsw_add_extent(uint64_t blocks, SortworkDirectorySet* directories, SortworkString** string);

// As vhsw_add_extent, but extends files and makes new ones until the extent is had; raises 209
// or 345 when no space can be found.
void vhsw_get_extent(uint64_t blocks, SortworkDirectorySet* directories, SortworkString** string);

// Starts (and here performs) the write of bytes from data into the extent. The buffer must hold
// the extent's blocks in whole.
void vhswrt(unsigned char* data, int64_t bytes, SortworkExtent* extent, SortworkRequest* request,
            SortworkDirectorySet* directories);

// As vhswrt, without waiting: the transfer is in flight until vhsw_wait_transfer. The buffer must
// stay untouched until then.
void vhswrt_start(unsigned char* data, int64_t bytes, SortworkExtent* extent,
                  SortworkRequest* request, SortworkDirectorySet* directories);

// Starts the request's transfer (kIoRead or kIoWrite of vhioreq.h) on its file's I/O worker, or
// performs it at once when the file has none.
void vhsw_start_transfer(SortworkRequest* request, int32_t operation);

// Waits until a started transfer is complete; nothing for one performed at once.
void vhsw_wait_transfer(SortworkRequest* request);

// Books one write completion and answers its status.
int vhsw_write_done(SortworkDirectorySet* directories, SortworkString* string,
                    SortworkRequest* request);

// Books a completed string write; returns only when the data is safely written (written again
// elsewhere when a device filled up or a file reached its size limit); raises otherwise.
void vhsw_check_write(SortworkDirectorySet* directories, SortworkString* string,
                      SortworkRequest* request);

// Redoes a write that failed with status 11 or 520.
void vhswrcuw(SortworkDirectorySet* directories, SortworkString* string, int status,
              SortworkRequest* request);

// Merges the extent with its written neighbours that lie back to back in the same file.
void vhsw_merge_extents(SortworkDirectorySet* directories, SortworkString* string,
                        SortworkExtent** extent);

// The largest written-blocks count among a string's extents.
uint64_t vhsw_largest_extent(const SortworkString* string);

// Reserves ceil(bytes / block size) blocks for the string (made when *string is null) as its new
// last extent and writes the bytes there with vhswrt; the caller books the write
// (vhsw_check_write).
void vh_sortwork_write_reserved(unsigned char* data, int64_t bytes, SortworkRequest* request,
                                SortworkString** string, SortworkDirectorySet* directories);

// Writes one string from a buffer: whole blocks, the last padded (convenience of the writers).
void vhsw_write_string_bytes(unsigned char* data, int64_t bytes, SortworkDirectorySet* directories,
                             SortworkString** string);

// Writes the request's remaining bytes to its sortwork file (the sortwork layer's own transfer
// on the file's descriptor).
void vhsw_write_transfer(SortworkRequest* request);

// One write call; answers 42, or 75 with the errno.
int vh_write_chunk(int fd, const unsigned char* data, int64_t length, double position,
                   int64_t* written, int32_t* err);

// Starts (and performs) the read of the next part of the string's first extent into the buffer
// (at most room bytes); *bytes receives the data bytes the read delivers (padding left out).
void vhsw_read_chunk(unsigned char* buffer, int64_t room, SortworkString* string, int64_t* bytes,
                     SortworkRequest* request);

// As vhsw_read_chunk, without waiting: the buffer belongs to the transfer until
// vhsw_wait_transfer; vhswrdp books it after that. The extent's position has moved on already,
// so one read of a string is in flight at a time.
void vhsw_read_chunk_start(unsigned char* buffer, int64_t room, SortworkString* string,
                           int64_t* bytes, SortworkRequest* request);

// Books a finished string read: 42 for data, 80 at the end of the extent's data. Without keep, an
// extent read to its end gives its blocks back; the string is freed (and *string cleared) when
// no extent is left.
int vhswrdp(SortworkDirectorySet* directories, SortworkString** string, SortworkRequest* request,
            int keep);

void vhsw_release_read_extent(SortworkExtent** extent, SortworkDirectorySet* directories);

// Reads the request's remaining bytes from its sortwork file.
void vhsw_read_transfer(SortworkRequest* request);

// One read(2) at a position: 1, or 0 with status 81 and the errno.
int vh_read_fd(int fd, unsigned char* buffer, int64_t length, double position, int64_t* bytes,
               int32_t* status, int32_t* err);

// Raises the failure of a read of the sortwork file outside its transfers (status 81, errno):
// message 369 for the file after the failure's own message.
[[noreturn]] void vhsw_raise_read_failure(SortworkFile* file, int32_t err);

// Frees the extents of a string that will not be read, giving their blocks back.
void vhsw_discard_string(SortworkDirectorySet* directories, SortworkString** string);
