// The records of a task's own source file, named by its alias, for the FILE kind of the advanced
// comparison functions: the reader settles the file's character encoding, builds a copy task of
// that one source into records fetched by the caller, runs it in an internal invocation and hands
// the records back one by one. It lives only while one function argument is analysed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/execution/InternalInvocationProcess.h"

struct InputEntry;
struct TaskDefinition;

class AdvancedComparisonAuxiliaryFileReader : public InternalInvocationOutputReader {
 public:
  // Takes the current invocation as the calling one.
  AdvancedComparisonAuxiliaryFileReader();
  AdvancedComparisonAuxiliaryFileReader(const AdvancedComparisonAuxiliaryFileReader&) = delete;
  AdvancedComparisonAuxiliaryFileReader& operator=(const AdvancedComparisonAuxiliaryFileReader&) =
      delete;
  // Ends an internal invocation still live: a terminating message of the calling invocation may
  // unwind past the reader's user before it calls finish.
  ~AdvancedComparisonAuxiliaryFileReader() override;

  // Finds the current task's source of the alias, settles its encoding and builds the copy task;
  // false, with the failure issued (3058, 3090, 3077, 3107, or the unknown alias), otherwise.
  bool prepare(const char* alias, int32_t aliasLength, const char* function,
               int32_t functionLength);
  // The encoding id of the file's values: 8 (ASCII) unless a byte-order mark settled another.
  int32_t getEncoding() const { return encoding_; }

  bool startInvocation() override;
  bool endInvocation() override;
  // A record is in the reader's buffer until the next read. A read that the internal
  // invocation answered with a warning issues 3120; a failed read issues 3057.
  bool readRecord(bool* end, const char** data, int32_t* length) override;

  // The size of the record buffer start made.
  int32_t getBufferCapacity() const { return static_cast<int32_t>(buffer_.size()); }

 private:
  // The encoding of the source (and of every file its wildcard pattern matches); 9 for none.
  bool settleEncoding(InputEntry* entry, int32_t* encoding);
  // The encoding of one named file from its byte-order mark; 9 for none.
  bool fileEncoding(InputEntry* entry, int32_t* encoding);

  std::string function_;             // the calling function's name, for messages
  TaskDefinition* copyTask_ = nullptr;  // in the calling invocation's general area
  int caller_ = 0;                    // the invocation that made the reader
  int handle_ = 0;                    // the internal invocation, 0 when none
  std::vector<char> buffer_;          // one record
  int32_t encoding_ = 8;
};
