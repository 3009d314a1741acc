// The object of an outside Sybase wrapper library ("VHSybase15xDriver_64", "VHSybase125xDriver_64"):
// one virtual operation per Open Client call (Client-Library ct_*, CS-Library cs_*, bulk copy
// blk_*) that the Sybase access uses, taking and answering what that call does. The library's
// entry point getSybaseServiceWrapperObject makes the object; the Sybase driver deletes it through
// its virtual destructor. Every connection has a context of its own, so the object must take
// concurrent calls on different contexts.
//
// Handles are opaque pointers; every operation answers a client status (1 success, -1 memory
// error, -204 no more rows, -205 no more results, anything else failure). The order of the
// operations is the object's binary interface: do not reorder.
#pragma once

#include <cstdint>

namespace sybase {
constexpr int32_t kSucceed = 1;
constexpr int32_t kFail = 0;
constexpr int32_t kMemoryError = -1;
constexpr int32_t kEndData = -204;
constexpr int32_t kEndResults = -205;
constexpr int32_t kUnused = -99999;
constexpr int32_t kVersion125 = 12500;
constexpr int32_t kGet = 33;
constexpr int32_t kSet = 34;
constexpr int32_t kClear = 35;
constexpr int32_t kInit = 36;
constexpr int32_t kStatus = 37;
constexpr int32_t kClientMessage = 4700;
constexpr int32_t kServerMessage = 4701;
constexpr int32_t kForceExit = 300;
constexpr int32_t kForceClose = 301;
constexpr int32_t kPropertyUserName = 9100;
constexpr int32_t kPropertyPassword = 9101;
constexpr int32_t kPropertyBulkLogin = 9124;
constexpr int32_t kPropertyLocale = 9125;
constexpr int32_t kPropertyNoInterruptNote = 9148;
constexpr int32_t kOptionFormatOnly = 5024;
constexpr int32_t kLanguageCommand = 148;
constexpr int32_t kRpcCommand = 149;
constexpr int32_t kRecompile = 189;  // CS_NO_RECOMPILE
constexpr int32_t kCancelCurrent = 6000;
constexpr int32_t kCancelAll = 6001;
constexpr int32_t kRowCount = 800;
constexpr int32_t kColumnCount = 803;
constexpr int32_t kRowResult = 4040;
constexpr int32_t kParameterResult = 4042;
constexpr int32_t kStatusResult = 4043;
constexpr int32_t kCommandDone = 4046;
constexpr int32_t kCommandSucceed = 4047;
constexpr int32_t kCommandFail = 4048;
constexpr int32_t kDescribeResult = 4051;
constexpr int32_t kDynamicDeallocate = 711;
constexpr int32_t kDynamicPrepare = 717;
constexpr int32_t kDynamicExecute = 718;
constexpr int32_t kDynamicDescribeInput = 720;
constexpr int32_t kDateTimeFormat = 7345;
constexpr int32_t kInputValue = 256;
constexpr int32_t kNullTerminated = 1;
constexpr int32_t kCanBeNull = 0x20;
constexpr int32_t kBulkIn = 1;
constexpr int32_t kBulkBatch = 1;
constexpr int32_t kBulkAll = 2;
constexpr int32_t kBulkCancel = 3;
constexpr int32_t kMaxMessage = 1024;
constexpr int32_t kMaxName = 132;
}  // namespace sybase

// The client's data-format record (176 bytes).
struct SybaseDataFormat {
  char name[sybase::kMaxName];
  int32_t nameLength;
  int32_t dataType;
  int32_t format;
  int32_t maximumLength;
  int32_t scale;
  int32_t precision;
  int32_t status;
  int32_t count;
  int32_t userType;
  void* locale;
};
static_assert(sizeof(SybaseDataFormat) == 176, "the client's data-format record");

// A Client-Library or CS-Library message: severity and number, then the text (8 bytes in).
struct SybaseClientMessage {
  int32_t severity;
  int32_t number;
  char text[sybase::kMaxMessage];
  int32_t textLength;
};

// A server message: its number first, the text 12 bytes in.
struct SybaseServerMessage {
  int32_t number;
  int32_t state;
  int32_t severity;
  char text[sybase::kMaxMessage];
  int32_t textLength;
};

class SybaseServiceWrapper {
 public:
  virtual ~SybaseServiceWrapper() = default;

  virtual int32_t allocateContext(int32_t version, void** context) = 0;
  virtual int32_t initializeClientLibrary(void* context, int32_t version) = 0;
  virtual int32_t exitClientLibrary(void* context, int32_t option) = 0;
  virtual int32_t dropContext(void* context) = 0;
  virtual int32_t allocateConnection(void* context, void** connection) = 0;
  virtual int32_t connect(void* connection, const char* server, int32_t length) = 0;
  virtual int32_t closeConnection(void* connection, int32_t option) = 0;
  virtual int32_t dropConnection(void* connection) = 0;
  virtual int32_t connectionProperties(void* connection, int32_t action, int32_t property,
                                       void* buffer, int32_t length, int32_t* outLength) = 0;
  virtual int32_t connectionOptions(void* connection, int32_t action, int32_t option,
                                    void* buffer, int32_t length, int32_t* outLength) = 0;
  virtual int32_t allocateCommand(void* connection, void** command) = 0;
  virtual int32_t initiateCommand(void* command, int32_t kind, const char* text, int32_t length,
                                  int32_t option) = 0;
  virtual int32_t dynamicCommand(void* command, int32_t kind, const char* id, int32_t idLength,
                                 const char* text, int32_t length) = 0;
  virtual int32_t send(void* command) = 0;
  virtual int32_t cancel(void* connection, void* command, int32_t kind) = 0;
  virtual int32_t dropCommand(void* command) = 0;
  virtual int32_t describe(void* command, int32_t item, SybaseDataFormat* format) = 0;
  virtual int32_t resultInformation(void* command, int32_t kind, void* buffer, int32_t length,
                                    int32_t* outLength) = 0;
  virtual int32_t bind(void* command, int32_t item, SybaseDataFormat* format, void* buffer,
                       int32_t* lengths, int16_t* indicators) = 0;
  // Unused slot between bind and setParameter.
  virtual int32_t reserved() { return sybase::kFail; }
  virtual int32_t setParameter(void* command, SybaseDataFormat* format, void* data,
                               int32_t* lengths, int16_t* indicators) = 0;
  virtual int32_t results(void* command, int32_t* resultType) = 0;
  virtual int32_t fetch(void* command, int32_t type, int32_t offset, int32_t option,
                        int32_t* rowsRead) = 0;
  virtual int32_t connectionDiagnostics(void* connection, int32_t action, int32_t kind,
                                        int32_t index, void* buffer) = 0;
  virtual int32_t contextDiagnostics(void* context, int32_t action, int32_t kind, int32_t index,
                                     void* buffer) = 0;
  virtual int32_t contextConfiguration(void* context, int32_t action, int32_t property,
                                       void* buffer, int32_t length, int32_t* outLength) = 0;
  virtual int32_t allocateLocale(void* context, void** locale) = 0;
  virtual int32_t dropLocale(void* context, void* locale) = 0;
  virtual int32_t dateTimeInformation(void* context, int32_t action, void* locale, int32_t kind,
                                      int32_t item, void* buffer, int32_t length,
                                      int32_t* outLength) = 0;
  virtual int32_t convert(void* context, SybaseDataFormat* sourceFormat, const void* source,
                          SybaseDataFormat* targetFormat, void* target, int32_t* outLength) = 0;
  virtual int32_t allocateBulkCopy(void* connection, int32_t version, void** descriptor) = 0;
  virtual int32_t bulkCopyProperties(void* descriptor, int32_t action, int32_t property,
                                     void* buffer, int32_t length, int32_t* outLength) = 0;
  virtual int32_t initializeBulkCopy(void* descriptor, int32_t direction, const char* table,
                                     int32_t length) = 0;
  virtual int32_t bindBulkCopyColumn(void* descriptor, int32_t column, SybaseDataFormat* format,
                                     void* data, int32_t* lengths, int16_t* indicators) = 0;
  virtual int32_t transferBulkCopyRows(void* descriptor, int32_t* rows) = 0;
  virtual int32_t finishBulkCopy(void* descriptor, int32_t kind, int32_t* rows) = 0;
  virtual int32_t dropBulkCopy(void* descriptor) = 0;
};

// The entry point of a wrapper library.
extern "C" typedef SybaseServiceWrapper* (*GetSybaseServiceWrapperObject)();
