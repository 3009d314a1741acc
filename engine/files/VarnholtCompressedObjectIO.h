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
  bool close() override { return true; }
  BasicExceptionMessage* getErrorMessage() override;

 private:
  EngineFile raw_;
  double position_ = 1.0;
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
  bool close() override { return true; }
  BasicExceptionMessage* getErrorMessage() override;
  ~TalvaneRandomAccessOutputByteStream() override;
  // The raw file is appended to at its end: a new member follows the old ones.
  bool openForAppend() override { return true; }
  bool getTailBlock(const unsigned char*& data, int& length) override;
  // Readies an append at the start position on a boundary of the transfer unit: the bytes of
  // the unit that holds the start position (the file's last, partial unit) are read into a block
  // the stream keeps, given out with their count, and the writes start again at that unit's
  // first byte, so that the caller writes them once more before its new data. False when the
  // file holds a whole unit beyond the start position (status 364) or the read failed.
  bool prepareAppend(const unsigned char*& block, int& count);
  // The transfer unit an append is aligned on: the invocation's I/O block unit.
  int transferUnit() const;
  // The status of the last failure (42 when none).
  int status() const { return streamStatus_; }

 private:
  EngineFile raw_;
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
  MessageRecord* createErrorMessage() override;
  int openInput() override;
  int isReady() override;
  int read(void* destination, int wanted, int* received) override;
  int openOutput() override;
  int outputMode() override;
  int write(const void* source, int count, int* written) override;
  int writeRecordSet(VarnholtRecordSet* set) override;
  int close() override;
  bool isInput() const { return input_ != nullptr; }
  // The buffer memory of a source (its block size) and of a target of the kind (1 gzip,
  // 2 bzip2: the compressing stream's own estimate).
  static int64_t inputMemory(int64_t blockSize) { return blockSize; }
  static int64_t outputMemory(int kind, int level, int64_t blockSize);

 protected:
  VarnholtCompressedObjectIO() = default;
  // Sets the object up for the engine file (output when it is opened for writing), registers it
  // with the invocation's collector and opens it; a failed open is reported at once.
  void build(int kind, int level, int32_t& blockSize, EngineFile* file, double startPosition);

 private:
  CompressedInputByteStream* input_ = nullptr;    // owned
  CompressedOutputByteStream* output_ = nullptr;  // owned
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
// owned by the caller; the descriptor stays the caller's.
InputByteStreamInterface* vhcompressed_input_over_descriptor(int kind, int descriptor,
                                                            const char* name);
// The same over a byte object open for input (a file on a server), which stays the caller's and
// must outlive the reader.
InputByteStreamInterface* vhcompressed_input_over_object(int kind, VarnholtObjectIO* object,
                                                        const char* name);
// Reads up to size bytes: 1 more may follow, 4 the end (bytes may have come with it). A failure
// (a damaged or truncated member, a read error) reports the stream's message, which ends the run.
int vhcompressed_read(InputByteStreamInterface* stream, void* buffer, int size, int* count);
