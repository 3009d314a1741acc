// Byte I/O objects: sources and targets that are not plain files (the caller's buffers, readers
// and writers, record-set pipes, compressed and remote files). The file layer reaches an object
// only through the vhoio_* entry points, which forward to its virtual operations.
#pragma once

#include <cstdint>

#include "engine/execution/VarnholtRecordSet.h"

struct FileDefinition;
struct MessageRecord;
struct EngineFile;

// A region of a caller's buffer that the engine fills with records (output mode 3).
struct BufferRegion {
  char* start;
  int64_t size;
  char* current;  // the start again; the engine leaves it unchanged while it fills the region
  int64_t used;   // set by the engine before the commit
};

class VarnholtObjectIO {
 public:
  virtual ~VarnholtObjectIO() = default;

  // Resets the definition to the object-backed defaults, links it to this object and sets its
  // direction (1 source, 2 target).
  virtual void setupFileBlock(FileDefinition* definition) = 0;
  // The last failure as a new message record that the caller owns.
  virtual MessageRecord* reportError() = 0;
  virtual int openInput() = 0;
  virtual int isReady() = 0;
  // Status 1 data (more may follow), 4 end of data (bytes may have come with it), 2 added: a
  // warning waits in reportError; 0 failure.
  virtual int read(void* destination, int wanted, int* received) = 0;
  virtual int openOutput() = 0;
  // 2 bytes or record sets, 3 regions of one caller buffer, 4 record-set objects.
  virtual int outputMode() = 0;
  // 1 accepted, 4 added: the target wants no more, 2 added: warning waiting, 0 failure.
  virtual int write(const void* source, int count, int* written) = 0;
  // 4 done with the set (2 added: a warning waits), 1 not finished yet, 0 failure.
  virtual int writeRecordSet(VarnholtRecordSet* set) = 0;
  // 1 accepted, 4 the consumer wants no more, 0 failure.
  virtual int passRecordSet(VarnholtRecordSet* set, void* word1, void* word2, void* word3,
                            void* word4);
  virtual int close() = 0;
  // Mode 3 only: the region operations over the caller's buffer.
  virtual int getBufferRegion(BufferRegion* region);
  virtual int canUseBuffer(int* notFull);
  virtual void commitBufferRegion(BufferRegion* region, int didNotFit);
  virtual int reportBufferFull();
  // A printable description for error details; asked only of remote objects.
  virtual const char* describe(char* buffer, int size);
  // Hands the object the engine's transfer request before a transfer; *keepsPositions 1 when
  // the object keeps byte positions itself (the engine file then skips its own position and
  // end tests), 0 to leave them in force.
  virtual void takeTransferRequest(void* request, int* keepsPositions);
  // True when the object's last failure carries an error text of a server.
  virtual bool hasRemoteErrorText();
  // 1 when the object stands for a remote file.
  virtual int isRemote(void* word1, void* word2, void* word3);
};

void vhoio_setup_file_block(FileDefinition* definition, VarnholtObjectIO* object);
MessageRecord* vhoio_error_message(VarnholtObjectIO* object);
int vhoio_open_input(VarnholtObjectIO* object);
int vhoio_read(VarnholtObjectIO* object, void* destination, int wanted, int* received);
int vhoio_open_output(VarnholtObjectIO* object);
int vhoio_write(VarnholtObjectIO* object, const void* source, int count, int* written);
int vhoio_write_record_set(VarnholtObjectIO* object, VarnholtRecordSet* set);
int vhoio_pass_record_set(VarnholtObjectIO* object, VarnholtRecordSet* set, void* word1,
                          void* word2, void* word3, void* word4);
int vhoio_close(VarnholtObjectIO* object, void* word1, void* word2);
int vhoio_get_buffer_region(VarnholtObjectIO* object, BufferRegion* region);
int vhoio_can_use_buffer(VarnholtObjectIO* object, int* notFull);
// Commits with the did-not-fit flag set.
void vhoio_commit_buffer_region(VarnholtObjectIO* object, BufferRegion* region);
int vhoio_report_buffer_full(VarnholtObjectIO* object);
void vhoio_take_transfer_request(VarnholtObjectIO* object, void* request, int* keepsPositions);
// A null object answers false.
bool vhoio_has_remote_error_text(VarnholtObjectIO* object);
// A null object answers 0.
int vhoio_is_remote(VarnholtObjectIO* object, void* word1, void* word2, void* word3);
// Deletes the object; null is ignored.
void vhoio_delete(VarnholtObjectIO* object);

// The compressed object of a definition of compression kind 1 (gzip) or 2 (bzip2), opened for
// the definition's direction (bit 1 of its access: output); a failed open is reported at
// once.
VarnholtObjectIO* vhoio_new_compressed(FileDefinition* definition, EngineFile* file);
// The object of a file on a server (remote-file object I/O) for the server-connection reference
// and path, its defaults set in definition. Null when the connection or the server's file
// object could not be had (the connection's messages are reported); the object made then
// still belongs to the invocation's object collector.
VarnholtObjectIO* vhoio_new_remote(FileDefinition* definition, void* reference, const char* path,
                                   int32_t length, int mode);
// The buffer memory a compressed object needs: a source's size unchanged, a target's by the
// compressor of the kind for the level and block size.
int64_t vhoio_compressed_memory(int direction, int kind, int level, int64_t size);
