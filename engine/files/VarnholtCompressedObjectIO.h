// Compressed sources and targets: the byte I/O object of a gzip or bzip2 file stacks a
// decompressing or compressing stream of the code base on an engine byte stream, which moves
// the raw bytes through the file's own transfer routines. Records are cut and built on the
// uncompressed bytes as for any other file.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/Utilities/InputByteStreamInterface.h"
#include "common/Generic/Utilities/PerformanceFeaturesControlInterface.h"
#include "common/Generic/Utilities/RandomAccessOutputByteStreamInterface.h"
#include "engine/api/VarnholtObjectIO.h"
#include "engine/records/EngineFile.h"

class CompressedInputByteStream;
class CompressedOutputByteStream;
struct PeekDataBuffer;

// What the engine byte streams share: a private copy of the engine file as it was when the
// stream was made (its transfer routines and the object I/O underneath it, a file on a server
// for example, or none), the last transfer's status and detail, and the message chain of a
// failure of the object underneath, kept for the stream's exception message.
class EngineStreamTransfer {
 public:
  EngineStreamTransfer(const EngineFile* file, double position);
  ~EngineStreamTransfer();
  EngineStreamTransfer(const EngineStreamTransfer&) = delete;
  EngineStreamTransfer& operator=(const EngineStreamTransfer&) = delete;

  EngineFile& file() { return raw_; }
  void name(std::string& name) const;
  // The object I/O the engine file had when the stream was made; null for a plain file.
  VarnholtObjectIO* underlying() const { return static_cast<VarnholtObjectIO*>(raw_.objectIo); }
  // Runs one read or write request of the copied routines; its status and detail become the
  // transfer's, a message chain it brings is kept when it failed and dropped when it did not.
  void run(FileRequest& request);
  // Copies the engine's transfer request into the stream's own.
  void takeTransferRequest(const FileRequest& request);
  bool hasRemoteErrorText() const;
  // Closes the object underneath (a plain file is the engine file's to close): true when it
  // closed, else status 7 with the object's failure kept.
  bool closeUnderlying();
  // The underlying object's failure (the kept chain, else a fresh one of the object) as an
  // exception message that carries the chain; null without an object underneath.
  BasicExceptionMessage* underlyingMessage();
  int status() const { return status_; }
  int detail() const { return detail_; }

 private:
  void keep(MessageRecord* chain);

  EngineFile raw_;
  FileRequest request_{};          // the engine's last transfer request handed over
  MessageRecord* kept_ = nullptr;  // owned until handed out with an exception message
  int status_ = kRequestDone;
  int detail_ = 0;
};

// Reads the raw bytes of an engine file through the read routine the file had when the stream
// was made, on a private copy of the file so that the engine's own positions stay those of the
// uncompressed data.
class TalvaneInputByteStream : public InputByteStreamInterface {
 public:
  explicit TalvaneInputByteStream(const EngineFile* file);
  bool getName(std::string& name) override;
  bool open() override { return true; }
  int getAlignment() override { return 1; }
  int getTransferUnit() override { return 1; }
  int read(void* buffer, int size, int& count) override;
  // True: the file, and an object I/O underneath it, stay open for whoever opened them.
  bool close() override { return true; }
  BasicExceptionMessage* getErrorMessage() override;
  void takeTransferRequest(const FileRequest& request) { transfer_.takeTransferRequest(request); }
  // Whether the object I/O underneath has a server's error text; false when there is none.
  bool hasRemoteErrorText() const { return transfer_.hasRemoteErrorText(); }

 private:
  EngineStreamTransfer transfer_;
  double position_;
  int error_ = 0;  // errno of the last failed transfer
};

// Writes raw bytes to an engine file through its own write routine, one after the other.
class TalvaneRandomAccessOutputByteStream : public RandomAccessOutputByteStreamInterface {
 public:
  // Writing starts at startPosition (1-based). A stream that starts at the first byte of a
  // regular file replaces what the file holds: the file is emptied just before the first write,
  // not when it opens, so that a sort written in place over its own input has read it whole.
  TalvaneRandomAccessOutputByteStream(const EngineFile* file, double startPosition);
  bool getName(std::string& name) override;
  bool open() override { return true; }
  int getAlignment() override { return 1; }
  int getTransferUnit() override { return 1; }
  int write(const void* data, int size, int& count) override;
  // True: the file stays open for its engine file, an object I/O underneath for closeUnderlying.
  bool close() override { return true; }
  // Closes the object I/O underneath, if any: false when it failed (its failure is kept for
  // the exception message).
  bool closeUnderlying() { return transfer_.closeUnderlying(); }
  BasicExceptionMessage* getErrorMessage() override;
  ~TalvaneRandomAccessOutputByteStream() override;
  void takeTransferRequest(const FileRequest& request) { transfer_.takeTransferRequest(request); }
  bool hasRemoteErrorText() const { return transfer_.hasRemoteErrorText(); }
  // The raw file is appended to at its end: a new member follows the old ones.
  bool openForAppend() override { return true; }
  bool getTailBlock(const unsigned char*& data, int& length) override;
  // Readies an append at the start position on a boundary of the transfer unit: the bytes of
  // the unit that holds the start position (the file's last, partial unit) are read into a block
  // the stream keeps, given out with their count, and the file is repositioned to that unit's
  // first byte (vhfile_reposition_to_block), so that the caller writes them once more before its
  // new data. False when the file holds a whole unit beyond the start position (status 364) or
  // the read failed.
  bool prepareAppend(const unsigned char*& block, int& count);
  // The transfer unit an append is aligned on: the invocation's I/O block unit.
  int transferUnit() const;
  // The status of the last failure (42 when none).
  int status() const { return streamStatus_; }

 private:
  EngineStreamTransfer transfer_;
  double position_;
  bool emptyFirst_;  // the file is emptied before the first write (a fresh write from byte 1)
  int error_ = 0;
  int status_ = kRequestDone;
  int streamStatus_ = 42;
  void* pending_ = nullptr;  // the block prepareAppend read, from the large-block area
};

// The engine's answer to the compressing streams: parallel compression from
// TLV_COMPRESSION_CONCURRENCY_LEVEL or the engine's CPU process count.
class CompressionConcurrencyOfVarnholt : public PerformanceFeaturesControlInterface {
 public:
  bool getCompressionConcurrency(int& count) override;
};

// True when compression is to run in parallel, with the number of activities in *count (0 when
// not): the variable's whole number 0 gives false, 1 the CPU process count, more that number;
// unset or anything else, the CPU process count when it is above 1.
bool compression_concurrency_level(int* count);

// The byte I/O object of one compressed file: input (decompressing) or output (compressing).
class VarnholtCompressedObjectIO : public VarnholtObjectIO {
 public:
  ~VarnholtCompressedObjectIO() override;
  void setupFileBlock(FileDefinition* definition) override;
  MessageRecord* reportError() override;
  int openInput() override;
  int isReady() override;
  int read(void* destination, int wanted, int* received) override;
  int openOutput() override;
  int outputMode() override;
  int write(const void* source, int count, int* written) override;
  int writeRecordSet(VarnholtRecordSet* set) override;
  int close() override;
  // Hands the request to the engine byte stream of its direction. The engine file keeps its own
  // positions and end tests (*keepsPositions 0): its statuses stay the engine's.
  void takeTransferRequest(void* request, int* keepsPositions) override;
  // Asks the engine byte stream, which asks the object I/O underneath.
  bool hasRemoteErrorText() override;
  bool isInput() const { return input_ != nullptr; }
  // The buffer memory of a source (its block size) and of a target of the kind (1 gzip,
  // 2 bzip2: the compressing stream's own estimate).
  static int64_t inputMemory(int64_t blockSize) { return blockSize; }
  static int64_t outputMemory(int kind, int level, int64_t blockSize);
  // The target object of the kind (1 gzip, 2 bzip2) over an object I/O of its own that writes
  // the compressed bytes (a file on a server), which it opens first, writes and closes; the
  // object hands record sets (output mode 2) and is registered with the invocation's collector.
  // A failed open is reported at once.
  static VarnholtCompressedObjectIO* overObject(int kind, int level, VarnholtObjectIO* object,
                                                const char* name, int32_t nameLength);

 protected:
  VarnholtCompressedObjectIO() = default;
  // Sets the object up for the engine file (output when it is opened for writing), registers it
  // with the invocation's collector and opens it, and an object I/O underneath the file first;
  // a failed open is reported at once.
  void build(int kind, int level, int32_t& blockSize, EngineFile* file, double startPosition);

 private:
  CompressedInputByteStream* input_ = nullptr;    // owned
  CompressedOutputByteStream* output_ = nullptr;  // owned
  TalvaneInputByteStream* rawInput_ = nullptr;    // owned by input_
  TalvaneRandomAccessOutputByteStream* rawOutput_ = nullptr;  // owned by output_
  VarnholtObjectIO* underlying_ = nullptr;  // the object under the engine file, or null
  bool opened_ = false;
  bool underlyingOpen_ = false;
  char* staging_ = nullptr;  // record sets copied out for the compressing stream (large area)
  int64_t stagingSize_ = 0;
  CompressionConcurrencyOfVarnholt concurrency_;
};

class VarnholtGzipObjectIO : public VarnholtCompressedObjectIO {
 public:
  static VarnholtGzipObjectIO* create(int level, int32_t& blockSize, EngineFile* file,
                                      double startPosition);
};

class VarnholtBzip2ObjectIO : public VarnholtCompressedObjectIO {
 public:
  static VarnholtBzip2ObjectIO* create(int level, int32_t& blockSize, EngineFile* file,
                                       double startPosition);
};

// A decompressing reader (kind 1 gzip, 2 bzip2) over an open descriptor of a source named name,
// owned by the caller; the descriptor stays the caller's. The bytes a look at the start of a pipe
// took (none for other files) are read before the descriptor's.
InputByteStreamInterface* vhcompressed_input_over_descriptor(int kind, int descriptor,
                                                            const char* name,
                                                            PeekDataBuffer* peeked = nullptr);
// The same over a byte object open for input (a file on a server), which stays the caller's and
// must outlive the reader.
InputByteStreamInterface* vhcompressed_input_over_object(int kind, VarnholtObjectIO* object,
                                                        const char* name);
// Reads up to size bytes: 1 more may follow, 4 the end (bytes may have come with it). A failure
// (a damaged or truncated member, a read error) reports the stream's message, which ends the run.
int vhcompressed_read(InputByteStreamInterface* stream, void* buffer, int size, int* count);
