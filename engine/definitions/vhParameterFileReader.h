// The records of a SAP function module's parameter files, for a module called once per record:
// the reader builds a small copy task of the engine over the parameter files, runs it in an
// internal invocation when the module's read starts, and hands the read statement the output
// records one by one: the parameter files' records as the engine reads them (the import record
// descriptor places each parameter-file field where it lies in them), or, when a value has no
// fixed place in them, a record of the values as a reformat of the copy builds it.
//
// Life: prepared while the task's options are validated (in the creating invocation); started,
// read to the end and finished by the read statement on its stage thread, which the reader
// attaches to the creating invocation around every call into the internal one. Destroying a
// reader whose internal invocation is still open ends it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/DatabaseIo/ImportParameterReader.h"
#include "engine/execution/InternalInvocationProcess.h"

class RecordDescriptor;
struct InputEntry;
struct LayoutItem;
struct TaskDefinition;

class ParameterFileReader : public InternalInvocationOutputReader, public ImportParameterReader {
 public:
  // Takes the current invocation as the creating one.
  ParameterFileReader();
  ~ParameterFileReader() override;
  ParameterFileReader(const ParameterFileReader&) = delete;
  ParameterFileReader& operator=(const ParameterFileReader&) = delete;

  // Builds the copy task: a source copied from each parameter-file entry from first to last and
  // a target fetched by the caller, with the reformat when one is given: its items one after
  // the other make the records handed out, or, given the import record descriptor (a
  // set-of-values one, whose values the items give in order), a copy of it builds them.
  // recordLength is the longest import record. A missing first entry is an internal error.
  void prepare(InputEntry* first, InputEntry* last, int32_t recordLength,
               LayoutItem* reformat = nullptr, int32_t reformatCount = 0,
               const RecordDescriptor* importRecord = nullptr);

  // Creates, sets up and runs the internal invocation; false when one of those calls failed
  // (the internal invocation has reported why).
  bool startInvocation() override;
  // Ends an open internal invocation; true when none is open.
  bool endInvocation() override;
  // The next record (valid until the next read); after the end, *end and true without another
  // call into the internal invocation.
  bool readRecord(bool* end, const char** data, int32_t* length) override;

  // The read statement's names for startInvocation and endInvocation.
  bool open() override { return startInvocation(); }
  bool close() override { return endInvocation(); }

  // Whether an internal invocation is open.
  bool isStarted() const { return handle_ != 0; }
  // The internal invocation's handle, 0 when none is open.
  int internalInvocation() const { return handle_; }

 private:
  // The current task's definitions the copy task's reformat resolves against.
  void takeOverDefinitions();

  TaskDefinition* copyTask_ = nullptr;  // in the creating invocation's general area
  std::unique_ptr<RecordDescriptor> builder_;  // the copy of the import record descriptor
  int creator_ = 0;                     // the invocation that made the reader
  int handle_ = 0;                      // the internal invocation, 0 when none
  std::vector<char> buffer_;            // one record
  int32_t recordLength_ = 0;
  bool endReached_ = false;
};
