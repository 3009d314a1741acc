// Engine files whose bytes an object I/O produces or consumes (gzip and bzip2 files, and any
// other source or target the code base serves as an object): the file's read, write and close
// operations carry out its requests through the object, keep the file's positions and limits
// and turn the object's answers into request statuses with the object's message chain.
//
// An object is positionless when it ignores byte positions (it says so when a transfer starts);
// for such an object the file keeps no read end or write limit. A positioned object's file
// remembers where its input ended (readEndPosition) and where a write failed (writeLimitPosition
// with status 184), so later requests beyond them fail the same way without asking the object.
#pragma once

#include <cstdint>

class VarnholtObjectIO;
struct EngineFile;
struct FileRequest;

// Write forms of a request (its second word).
constexpr int32_t kWriteFormBytes = 0;
constexpr int32_t kWriteFormVariableSet = 1;   // records of any length; the argument points to
                                               // their offsets (the last is the data's length)
constexpr int32_t kWriteFormFixedSet = 2;      // any other value but 3; argument: record length
constexpr int32_t kWriteFormCallerSet = 3;     // the argument is the caller's VarnholtRecordSet

// Makes the object the file's transfer partner: reads, writes and the close go through the
// routines below. The object belongs to the invocation's collector.
void vhobjfile_install(EngineFile* file, VarnholtObjectIO* object);

// Reads the request's bytes from the object: status 42 when all came, 80 when its end came
// first (bytes done says how many did), 184 with the object's chain when it failed.
void vhobjfile_read(FileRequest* request);
// Writes by the request's write form: status 42, 173 when the target wants no more, 2133 when
// the object has warnings (in the chain), 184 with the chain when it failed.
void vhobjfile_write(FileRequest* request);
void vhobjfile_write_bytes(FileRequest* request);
void vhobjfile_write_set(FileRequest* request);
void vhobjfile_write_caller_set(FileRequest* request);
// What a successful write of bytes leaves: bit 4 of flags ends the output (173), bit 2 fetches
// the object's messages into the request; a positioned file's current position moves on.
void vhobjfile_after_write(int flags, int64_t written, int positionless, FileRequest* request);
// Closes the file's object: 0 when it closed, -1 when not (*error 0 either way; the object
// keeps its failure for vhobjfile_report).
int vhobjfile_close(EngineFile* file, int* error);

// Issues the object's pending messages now, in front of any others; raises when the first of
// them is terminating (severity 1024). An object with nothing to say issues nothing.
void vhobjfile_report(VarnholtObjectIO* object);
