// The column-array and stream work of direct-path loads; see OracleDirectPath.h.
#include "common/DatabaseIo/Oracle/OracleDirectPath.h"

#include <cstring>

#include "common/DatabaseIo/Oracle/Oci8DirectPathWriteSqlStatement.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"
#include "common/DatabaseIo/RejectedRecordReporter.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
const char kOracleDirectPathSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/OracleDirectPath";
constexpr int kMsgOracleError = 1224;        // ORACLE_ERROR
constexpr int kMsgRecordNotInserted = 2046;  // RECNOTIN
constexpr uint32_t kHandleColumnArray = 15;
constexpr uint32_t kHandleStream = 16;
constexpr uint32_t kAttrRowsPerArray = 81;
constexpr uint32_t kAttrColumnCount = 102;
// Not a failure: the conversion stopped because the stream has no room left, and loadColumnArray
// goes on with the remaining rows in another stream.
constexpr int32_t kStreamFull = -24200;

// Error handles are allocated under the environment, column arrays and streams under the
// direct-path context, so the objects holding the latter must be destroyed before that context is.
void* allocate(OciServiceContext* context, const void* parent, uint32_t type) {
  void* handle = nullptr;
  OCIEnvironment* environment = context->getEnvironment();
  if (environment->handleAlloc(parent, &handle, type) != oci::kSuccess) {
    // The text is read from the environment handle because the handle being allocated may be the
    // error handle itself.
    environment->throwOciError(environment->getHandle(), oci::kHandleEnvironment);
  }
  return handle;
}

// Reports record n as not inserted, with the text of the call that failed on it.
void reject(OciServiceContext* context, RejectedRecordReporter& reporter, void* error,
            const std::string& table, uint32_t n) {
  // The text has to be fetched before the next failing call on the same error handle replaces it.
  const std::string text = context->getEnvironment()->errorGet(error, oci::kHandleError, nullptr, 1);
  reporter.reportRejectedRecord(n, StatusMessage(kMsgRecordNotInserted, table, 2),
                                StatusMessage(kMsgOracleError, text, 2));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Streams.

OracleDirectPathStream::OracleDirectPathStream(OciServiceContext* context,
                                               void* directPathContext,
                                               Oci8DirectPathWriteSqlStatement* statement,
                                               bool abortIfError, AbortRequestHandler* handler)
    : HalvornActivity(handler),
      context_(context),
      directPathContext_(directPathContext),
      statement_(statement),
      reporter_(nullptr, 0, statement, nullptr),
      abortIfError_(abortIfError) {
  error_ = allocate(context, context->getEnvironment()->getHandle(), oci::kHandleError);
  stream_ = allocate(context, directPathContext, kHandleStream);
  // Needs both handles, so it comes after the two allocations.
  reset();
}

OracleDirectPathStream::~OracleDirectPathStream() {
  context_->getEnvironment()->handleFree(stream_, kHandleStream);
  context_->getEnvironment()->handleFree(error_, oci::kHandleError);
}

void OracleDirectPathStream::reset() {
  context_->dirPathStreamReset(stream_, error_);
  rows_ = 0;
}

// The column array calls this before converting into the stream. loadStream later works out every
// rejected record's number from first, so first must be the record of the first row converted.
void OracleDirectPathStream::start(const OracleDirectPathInput& input, uint32_t first) {
  reset();
  reporter_.setRecords(input.records, input.recordBytes, input.writer);
  first_ = first;
}

// Loads the rows in as many calls as there are refused rows, plus one for the rest. With first_
// 100 and rows_ 10, a refusal after 3 loaded rows reports record 103 and leaves record at 104 and
// used at 4; a second refusal after 5 more reports 109, brings used to 10 and ends the loop.
void OracleDirectPathStream::loadStream() {
  bool stopped = false;
  // Once the statement is finished, a stream still waiting is emptied without being loaded, but it
  // is handed back all the same.
  if (!statement_->isFinished()) {
    uint32_t record = first_;
    uint32_t used = 0;
    for (;;) {
      const int32_t status = context_->dirPathLoadStream(directPathContext_, stream_, error_);
      uint32_t loaded = 0;
      // Read after every call, the failed ones too: on a refusal this count is what locates the
      // refused row.
      context_->attrGet(stream_, kHandleStream, &loaded, oci::kAttrRowCount, error_);
      if (status == oci::kSuccess || status == oci::kNeedData || status == oci::kNoData) break;
      if (status != oci::kError) reportInternalError(kOracleDirectPathSource, 93);
      // The row after the ones loaded was refused; the load goes on after it.
      reject(context_, reporter_, error_, statement_->getTableName(), record + loaded);
      record += loaded + 1;
      used += loaded + 1;
      if (abortIfError_) {
        statement_->finish(0);
        stopped = true;
        break;
      }
      // The refused row was the last one, so another call would have nothing to load.
      if (used >= rows_) break;
    }
  }
  if (!stopped) reset();
  // Must stay the last step: once returned, the stream can be handed out by takeStream and started
  // with other rows.
  statement_->returnStream(this);
}

// ---------------------------------------------------------------------------------------------
// Column arrays.

OracleDirectPathColumnArray::OracleDirectPathColumnArray(OciServiceContext* context,
                                                         void* directPathContext,
                                                         Oci8DirectPathWriteSqlStatement* statement,
                                                         bool abortIfError,
                                                         AbortRequestHandler* handler)
    : HalvornActivity(handler),
      context_(context),
      directPathContext_(directPathContext),
      statement_(statement),
      reporter_(nullptr, 0, statement, nullptr),
      abortIfError_(abortIfError) {
  error_ = allocate(context, context->getEnvironment()->getHandle(), oci::kHandleError);
  columnArray_ = allocate(context, directPathContext, kHandleColumnArray);
  // attrGet writes through the pointer, so the field types must keep the widths of the attributes:
  // 32 bits for the rows, 16 bits for the columns.
  context->attrGet(columnArray_, kHandleColumnArray, &rowsPerArray_, kAttrRowsPerArray, error_);
  context->attrGet(columnArray_, kHandleColumnArray, &columns_, kAttrColumnCount, error_);
  // With zero rows per array, the test for a full array in loadInput would never hold and rows
  // would be filled past its end.
  if (rowsPerArray_ == 0) reportInternalError(kOracleDirectPathSource, 120);
  reset();
}

OracleDirectPathColumnArray::~OracleDirectPathColumnArray() {
  context_->getEnvironment()->handleFree(columnArray_, kHandleColumnArray);
  context_->getEnvironment()->handleFree(error_, oci::kHandleError);
}

void OracleDirectPathColumnArray::reset() {
  rowsFilled_ = 0;
  context_->dirPathColArrayReset(columnArray_, error_);
}

// Copies only the pointers of the input. The row buffer and the offset, length and type vectors
// must stay unchanged until loadInput has returned, because the column array points into the
// buffer.
void OracleDirectPathColumnArray::setInput(const OracleDirectPathInput& input) {
  input_ = input;
  reporter_.setRecords(input.records, input.recordBytes, input.writer);
  reset();
}

// Cuts the input into arrays of rowsPerArray_ rows. With 250 rows and 100 per array,
// loadColumnArray runs with base 0, 100 and 200, the last time for 50 rows; base plus a row's
// place in the array is its record number.
void OracleDirectPathColumnArray::loadInput() {
  // fillRow indexes the types, offsets and lengths by column up to columns_, so all three vectors
  // need an entry for each column of the array.
  if (input_.types == nullptr || input_.types->size() != columns_) {
    reportInternalError(kOracleDirectPathSource, 143);
  }
  uint32_t base = 0;
  for (uint32_t row = 0; row < input_.rowCount && !statement_->isFinished(); ++row) {
    fillRow(input_.rows + row * input_.rowLength, input_.indicators + row * columns_);
    if (rowsFilled_ == rowsPerArray_) {
      // This also resets rowsFilled_ to 0, so the next fillRow starts at the array's first row
      // again.
      loadColumnArray(base);
      base += rowsPerArray_;
    }
  }
  // If the statement finished midway, loadColumnArray converts nothing more and just empties the
  // array.
  if (rowsFilled_ != 0) loadColumnArray(base);
}

// Points the array's next row at the values of one bind-buffer row: each value where the
// statement placed it (any alignment padding before it is skipped by its offset), a number
// without its length byte, a text without its two-byte length.
void OracleDirectPathColumnArray::fillRow(const unsigned char* row, const int16_t* indicators) {
  uint8_t** values = nullptr;
  uint32_t* lengths = nullptr;
  uint8_t* flags = nullptr;
  // Hands out the array's own value, length and flag slots for this row; writing to them below is
  // what fills the row.
  context_->dirPathColArrayRowGet(columnArray_, error_, rowsFilled_, &values, &lengths, &flags);
  for (size_t c = 0; c < columns_; ++c) {
    auto* value = const_cast<unsigned char*>(row + (*input_.offsets)[c]);
    uint32_t length = (*input_.lengths)[c];
    bool null = indicators[c] == -1;
    if (!null) {
      switch ((*input_.types)[c]) {
        case 6:
          // The first byte counts the bytes after it: with a 2 there, length becomes 2 and value
          // moves on to the second byte.
          length = value[0];
          value += 1;
          break;
        case 9:
        case 15: {
          uint16_t prefix = 0;
          // Copied bytewise because the prefix may lie at an odd address in the row.
          std::memcpy(&prefix, value, 2);
          length = prefix;
          value += 2;
          // Oracle treats an empty text as null, so a zero length sets the null flag even though
          // the indicator did not.
          null = prefix == 0;
          break;
        }
        default:
          break;
      }
    }
    values[c] = value;
    lengths[c] = null ? 0 : length;
    flags[c] = null ? 1 : 0;
  }
  ++rowsFilled_;
}

// Converts the filled rows into one stream after another; f is the next row to convert. If row 10
// of an array with base 200 is refused, the first stream carries records 200 to 209, record 210 is
// rejected, and the next stream starts at record 211.
void OracleDirectPathColumnArray::loadColumnArray(uint32_t base) {
  uint32_t f = 0;
  while (f < rowsFilled_ && !statement_->isFinished()) {
    OracleDirectPathStream* stream = statement_->takeStream();
    stream->start(input_, base + f);
    const int32_t status = context_->dirPathColArrayToStream(
        columnArray_, directPathContext_, stream->getHandle(), error_, rowsFilled_, f);
    uint32_t converted = 0;
    context_->attrGet(columnArray_, kHandleColumnArray, &converted, oci::kAttrRowCount, error_);
    // Success, a refused row and a full stream are the outcomes the loop can go on from; any other
    // status is an internal error.
    if (status != oci::kSuccess && status != oci::kError && status != kStreamFull) {
      reportInternalError(kOracleDirectPathSource, 206);
    }
    // The rows converted before a refused row still go into the table.
    if (converted > 0 || status == kStreamFull) {
      // The count must be set before scheduling, as loadStream uses it to know when a refused row
      // was the last. The stream may be running or reused afterwards and must not be touched here.
      stream->setRowCount(converted);
      statement_->scheduleStreamLoad(stream);
    } else {
      // Nothing was converted, for instance because the first remaining row was refused, so the
      // stream goes back unused.
      statement_->returnStream(stream);
    }
    f += converted;
    if (status == oci::kError) {
      // f has already moved past the converted rows and now stands on the refused one.
      reject(context_, reporter_, error_, statement_->getTableName(), base + f);
      if (abortIfError_) statement_->finish(0);
      f += 1;
    }
  }
  // Sets rowsFilled_ back to 0 and drops the pointers into the bind buffer, also when the loop
  // ended early.
  reset();
}
