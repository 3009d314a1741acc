// Byte I/O objects over what the caller hands in: one buffer as a source or a target, a reader
// structure, a writer structure, and the record-set pipe to a following stage.
#pragma once

#include <cstdint>

#include "engine/api/VarnholtObjectIO.h"
#include "engine/execution/PipedItem.h"

class SourceReader;
struct varn_target_writer;
struct CallerSourceSpecification;
struct CallerTargetSpecification;

// The common base: the last failure's severity and message number.
class VHBufferApiIoImp : public VarnholtObjectIO {
 public:
  MessageRecord* reportError() override;
  int openInput() override { return 0; }
  int isReady() override { return 1; }
  int read(void*, int, int*) override { return 0; }
  int openOutput() override { return 0; }
  int outputMode() override { return 2; }
  int write(const void*, int, int*) override { return 0; }
  int writeRecordSet(VarnholtRecordSet*) override { return 0; }
  int close() override { return 0; }

  void setError(int severity, int number) {
    severity_ = severity;
    number_ = number;
  }

 protected:
  // The object-backed defaults of a file definition, linked to this object.
  void setupDefaults(FileDefinition* definition, int direction);

 private:
  int severity_ = 0;
  int number_ = 0;
};

// The whole input of a source from one caller buffer.
class VHSingleSourceBufferApiImp final : public VHBufferApiIoImp {
 public:
  VHSingleSourceBufferApiImp(const void* buffer, uint32_t length)
      : next_(static_cast<const char*>(buffer)), left_(length) {}
  void setupFileBlock(FileDefinition* definition) override { setupDefaults(definition, 1); }
  int openInput() override { return 1; }
  int read(void* destination, int wanted, int* received) override;
  int close() override { return 1; }

 private:
  const char* next_;
  uint32_t left_;
};

// The four words of a target buffer's state.
struct TargetBufferState {
  char* start;
  int64_t capacity;
  char* base;
  int64_t committed;
};

// The whole output of a target into one caller buffer, filled region by region.
class VHSingleTargetBufferApiImp final : public VHBufferApiIoImp {
 public:
  // Stores 0 into the caller's length variable at once.
  VHSingleTargetBufferApiImp(void* buffer, int64_t capacity, int32_t* lengthVariable,
                             int64_t largestRegion);
  void setupFileBlock(FileDefinition* definition) override { setupDefaults(definition, 2); }
  int openOutput() override { return 1; }
  int outputMode() override { return 3; }
  // Stores the committed byte count into the caller's length variable.
  int close() override;
  int getBufferRegion(BufferRegion* region) override;
  int canUseBuffer(int* notFull) override;
  void commitBufferRegion(BufferRegion* region, int didNotFit) override;
  int reportBufferFull() override;

 private:
  int32_t* lengthVariable_;
  TargetBufferState* state_;
  bool full_ = false;
  bool regionOutstanding_ = false;
  int64_t largestRegion_;
};

// A source fed chunk by chunk through a SourceReader.
class VHSourceReaderIoImp final : public VHBufferApiIoImp {
 public:
  explicit VHSourceReaderIoImp(SourceReader* reader) : reader_(reader) {}
  void setupFileBlock(FileDefinition* definition) override { setupDefaults(definition, 1); }
  int openInput() override { return 1; }
  int read(void* destination, int wanted, int* received) override;
  int close() override;

 private:
  SourceReader* reader_;
  const char* rest_ = nullptr;
  int32_t left_ = 0;
  int32_t readerStatus_ = 1;
};

// A target whose output goes buffer by buffer to the caller's writer structure.
class VHTargetWriterIoImp : public VHBufferApiIoImp {
 public:
  explicit VHTargetWriterIoImp(varn_target_writer* writer) : writer_(writer) {}
  void setupFileBlock(FileDefinition* definition) override { setupDefaults(definition, 2); }
  int openOutput() override { return 1; }
  int writeRecordSet(VarnholtRecordSet* set) override;
  // One final call of the routine with 0 bytes and the last flag.
  int close() override;

 private:
  varn_target_writer* writer_;
};

// A target that hands its record sets to the next stage of a planned run.
class vhRecSetWriterImp final : public VHTargetWriterIoImp {
 public:
  explicit vhRecSetWriterImp(PipedItemOutputInterface<record_set>* consumer)
      : VHTargetWriterIoImp(nullptr), consumer_(consumer) {}
  int outputMode() override { return 4; }
  int passRecordSet(VarnholtRecordSet* set, void*, void*, void*, void*) override;
  int close() override;

 private:
  PipedItemOutputInterface<record_set>* consumer_;
};

// Factories of the input and output set-up: each object belongs to the invocation's main object
// collector. Kind 1 of a source is a single buffer, kind 2 a reader; kind 1 of a target a single
// buffer, 2 a writer, 3 a record-set consumer; any other kind is an internal error.
VarnholtObjectIO* vh_new_caller_source_io(const CallerSourceSpecification* spec);
// The I/O object of a source the caller feeds through a reader (kind 2 above).
VarnholtObjectIO* vhsourcereader_new_io(SourceReader* reader);
VarnholtObjectIO* vh_new_caller_target_io(const CallerTargetSpecification* spec);
// The I/O object of a target whose record sets go to a consumer (kind 3 above).
VarnholtObjectIO* vhrecsetwriter_new(PipedItemOutputInterface<record_set>* consumer);
