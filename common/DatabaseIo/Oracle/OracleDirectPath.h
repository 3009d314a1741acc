// The two halves of a direct-path load's work: the column array takes the rows of one bind
// buffer, points its values into the buffer row by row (nothing is copied) and converts each
// full array into streams; a stream loads its rows into the table. A row the client cannot
// convert or the server cannot load is reported through the hand-over's reporter (2046 with
// 1224) and skipped; with abort on error the statement is finished at the first one.
//
// Both run as activities: the column array on the run's scheduler while the write stage fills
// the next bind buffer, the streams one after another through the statement's sequencer while
// the column array converts on. Each object has an error handle and a rejected-record reporter
// of its own, so that the text read after a failed call is that call's and no count is shared
// between threads; the statement adds the counts up once every activity has ended.
#pragma once

#include <cstdint>
#include <vector>

#include "common/DatabaseIo/RejectedRecordReporter.h"
#include "common/StageController/HalvornActivity.h"

class AbortRequestHandler;
class MessageWriterInterface;
class Oci8DirectPathWriteSqlStatement;
class OciServiceContext;

// The rows of one hand-over: the bind buffer's rows, their null indicators (one 16-bit
// indicator per bound column and row, -1 for null) and where each value lies in a row.
struct OracleDirectPathInput {
  const unsigned char* rows = nullptr;
  const int16_t* indicators = nullptr;
  uint32_t rowCount = 0;
  uint64_t rowLength = 0;
  // Per bound column: the value's offset in a row (after any padding), its bytes and its
  // Oracle bind type (6: a length byte first; 9 and 15: a two-byte length first).
  const std::vector<int32_t>* offsets = nullptr;
  const std::vector<uint32_t>* lengths = nullptr;
  const std::vector<int32_t>* types = nullptr;
  // The caller's records of the rows (row n is record n) and where rejected ones are reported.
  const unsigned char* records = nullptr;
  uint32_t recordBytes = 0;
  MessageWriterInterface* writer = nullptr;
};

class OracleDirectPathStream : public HalvornActivity {
 public:
  OracleDirectPathStream(OciServiceContext* context, void* directPathContext,
                         Oci8DirectPathWriteSqlStatement* statement, bool abortIfError,
                         AbortRequestHandler* handler);
  ~OracleDirectPathStream() override;
  OracleDirectPathStream(const OracleDirectPathStream&) = delete;
  OracleDirectPathStream& operator=(const OracleDirectPathStream&) = delete;

  void* getHandle() const { return stream_; }
  void* getErrorHandle() const { return error_; }
  // Empties the stream and makes record `first` of the input's records its first row.
  void start(const OracleDirectPathInput& input, uint32_t first);
  void setRowCount(uint32_t rows) { rows_ = rows; }
  // Loads the stream's rows; a refused row is reported and the load goes on after it.
  void loadStream();
  void reset();
  // Adds the rows and bytes rejected since the last call.
  void takeRejected(uint64_t& rows, uint64_t& bytes) { reporter_.takeCounts(rows, bytes); }

 protected:
  void execute() override { loadStream(); }
  MessageWriterInterface* getActivityMessageWriter() override {
    return reporter_.getMessageWriter();
  }

 private:
  OciServiceContext* context_;
  void* directPathContext_;
  void* stream_ = nullptr;
  void* error_ = nullptr;
  Oci8DirectPathWriteSqlStatement* statement_;
  RejectedRecordReporter reporter_;
  uint32_t first_ = 0;  // the record number of the stream's first row
  uint32_t rows_ = 0;
  bool abortIfError_;
};

class OracleDirectPathColumnArray : public HalvornActivity {
 public:
  OracleDirectPathColumnArray(OciServiceContext* context, void* directPathContext,
                              Oci8DirectPathWriteSqlStatement* statement, bool abortIfError,
                              AbortRequestHandler* handler);
  ~OracleDirectPathColumnArray() override;
  OracleDirectPathColumnArray(const OracleDirectPathColumnArray&) = delete;
  OracleDirectPathColumnArray& operator=(const OracleDirectPathColumnArray&) = delete;

  // Called only while the activity does not run.
  void setInput(const OracleDirectPathInput& input);
  // Fills the column array from the input's rows and converts every full array, and the last
  // partial one, into streams the statement loads in order.
  void loadInput();
  void reset();
  void takeRejected(uint64_t& rows, uint64_t& bytes) { reporter_.takeCounts(rows, bytes); }

 protected:
  void execute() override { loadInput(); }
  MessageWriterInterface* getActivityMessageWriter() override {
    return reporter_.getMessageWriter();
  }

 private:
  void fillRow(const unsigned char* row, const int16_t* indicators);
  void loadColumnArray(uint32_t base);

  OciServiceContext* context_;
  void* directPathContext_;
  void* columnArray_ = nullptr;
  void* error_ = nullptr;
  Oci8DirectPathWriteSqlStatement* statement_;
  uint32_t rowsPerArray_ = 0;
  uint16_t columns_ = 0;
  uint32_t rowsFilled_ = 0;
  OracleDirectPathInput input_;
  RejectedRecordReporter reporter_;
  bool abortIfError_;
};
