// Compressed sortwork: a sortwork file whose strings are written raw-deflate compressed and read
// back inflated, without the sort core noticing. The sort core keeps addressing the file in
// uncompressed byte positions (the extents of vhswio.h); a CompressedSortwork maps each written
// range of those positions to the place of its compressed bytes in the real file.
//
// File layout: no header, trailer or framing. The file is the concatenation, in the order the
// write requests arrived, of each request's compressed bytes from byte 0; each request's bytes
// are one raw deflate stream (window bits -15, memory level 8, the set-up level) ending with a
// final block. With the parallel compressor the stream is made of pieces of 128 KiB of input,
// each but the last ended on a byte boundary by an empty stored block. The only map from
// uncompressed ranges to file positions is the in-memory index (ordered by start position): the
// file cannot be read without the object that wrote it.
//
// Writing goes through a 1 MiB staging buffer written in whole I/O blocks at block-aligned file
// positions; a partial last block is written padded and rewritten in place when more data
// follows. Reading fetches the real file in blocks of about 128 KiB (a whole number of I/O
// blocks) taken from the invocation's read buffer pool, cached while any range still needs them;
// decompressors come from the same pool. A range is read front to back: every read must start at
// the range's current read position (a read that asks for anything else is an internal error,
// never another offset's bytes); a read that runs past the end of its range goes on in the range
// written right after it, as extents of a string that lie back to back are read as one. Data
// staged after a read started is flushed before a read needs it, and a cached block the file has
// since grown into is read again, so what is written can be read at any time.
//
// No lock: the routines of one file are called by one thread at a time (the file's I/O worker or
// the driving thread), and the order of the write requests is the order of the file's contents.
// Buffers, decompressors and index entries are recycled: a write or read allocates nothing once
// the pool holds its buffers.
#pragma once

#include <cstdint>

class CompressedSortwork;
class CompressedSortworkReadBufferPool;
struct SortworkFile;
struct SortworkRequest;

// Statuses of the compressed sortwork besides 42 and those of the file transfers.
constexpr int kMsgWorkCompressionFailed = 3104;    // an error %d/%d occurred while compressing ...
constexpr int kMsgWorkDecompressionFailed = 3105;  // ... while decompressing a temporary work file

// Makes the compressed sortwork of an open sortwork file (set up as told in the .cpp; the pool
// comes from runcontext_make_sortwork_read_buffer_pool). Answers 42, or 3104 with the library's
// code and step 1 available from compressedsortwork_get_error; the object exists either way and
// answers the failure to every transfer. Owned by the invocation's main object collector until
// compressedsortwork_close.
CompressedSortwork* compressedsortwork_create(SortworkFile* file,
                                              CompressedSortworkReadBufferPool* pool,
                                              int* status);

// The file's write routine: compresses the request's bytes as one range at its position. Sets
// the request's status (42; 520 when the file-size limit is reached, then for every later
// write; 3104 when compression failed; 11 or 75 when the real file could not be written) and
// bytes done (the length, or 0).
void compressedsortwork_write(SortworkRequest* request);

// The file's read routine: fills the request's buffer with the uncompressed bytes at its
// position. Status 42, 80 when the real file ends before the data (cut by another process),
// 3105 when inflating failed, 81 when the file could not be read, or the stored failure.
void compressedsortwork_read(SortworkRequest* request);

// Ends a read pass: every range being read gives its block and decompressor back (a range left
// half read cannot be read on), and the block cache is emptied.
void compressedsortwork_end_read_pass(CompressedSortwork* sortwork);

// Deletes the object (staging buffer, compressors, index); what it borrowed from the pool is
// given back. The file itself is closed by the caller.
void compressedsortwork_close(CompressedSortwork* sortwork);

// The library code and the failing step (1 set-up, 2 decompression, 6 compression) of the last
// failure: the inserts of messages 3104 and 3105.
void compressedsortwork_get_error(const CompressedSortwork* sortwork, int* code, int* step);

// Whole I/O blocks of the real file that hold final data.
uint64_t compressedsortwork_get_blocks_written(const CompressedSortwork* sortwork);
// Bytes the real file holds or will hold once the staging buffer is written.
double compressedsortwork_bytes_used(const CompressedSortwork* sortwork);

// TLV_SORTWORK_COMPRESSION_LEVEL when it is a decimal integer from 1 to 9, else 1.
int compressedsortwork_compression_level();
// 131072 times the compression concurrency when compression runs in parallel, else 0; the memory
// plan reserves this plus 1 MiB for each compressed sortwork file written at once.
int64_t compressedsortwork_compression_memory();

