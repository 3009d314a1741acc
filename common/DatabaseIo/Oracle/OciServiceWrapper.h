// The object of an outside Oracle wrapper library ("VHOracle111xDriver_64" and the older
// client versions' names): one virtual operation per function of the published Oracle Call
// Interface that the Oracle access uses, taking and answering what that function does. The
// library's entry point getOciServiceWrapperObject makes the object and
// deleteOciServiceWrapperObject destroys it; the Oracle driver keeps one for all its
// connections, so the object must take concurrent calls on different handles.
//
// Handles and descriptors are opaque pointers; every operation answers an OCI status
// (0 success, 1 success with information, 99 need data, 100 no data, -1 error, -2 invalid
// handle). The order of the operations is the object's binary interface: do not reorder.
#pragma once

#include <cstddef>
#include <cstdint>

// OCI numbers the Oracle access passes.
namespace oci {
constexpr uint32_t kHandleEnvironment = 1;
constexpr uint32_t kHandleError = 2;
constexpr uint32_t kHandleServiceContext = 3;
constexpr uint32_t kHandleStatement = 4;
constexpr uint32_t kHandleDefine = 6;
constexpr uint32_t kHandleDescribe = 7;
constexpr uint32_t kHandleServer = 8;
constexpr uint32_t kHandleSession = 9;
// Descriptor types go through OCIDescriptorAlloc and OCIDescriptorFree. The handle types above go
// through OCIHandleAlloc and OCIHandleFree, and the two pairs are not interchangeable.
constexpr uint32_t kDescriptorLob = 50;
constexpr uint32_t kDescriptorParameter = 53;
constexpr uint32_t kDescriptorFile = 56;
constexpr uint32_t kAttrDataSize = 1;
constexpr uint32_t kAttrDataType = 2;
constexpr uint32_t kAttrName = 4;
constexpr uint32_t kAttrPrecision = 5;
constexpr uint32_t kAttrScale = 6;
// An attribute number has meaning only together with the handle type passed beside it: 6 is the
// scale of a column parameter but the server of a service context, and 7 is likewise shared by
// kAttrIsNull and kAttrSession.
constexpr uint32_t kAttrServer = 6;
constexpr uint32_t kAttrIsNull = 7;
constexpr uint32_t kAttrSession = 7;
constexpr uint32_t kAttrRowCount = 9;
constexpr uint32_t kAttrFractionalPrecision = 16;
constexpr uint32_t kAttrParameterCount = 18;
constexpr uint32_t kAttrUserName = 22;
constexpr uint32_t kAttrPassword = 23;
constexpr uint32_t kAttrCharsetId = 31;
constexpr uint32_t kAttrCharsetForm = 32;
constexpr uint32_t kAttrLobEmpty = 45;
constexpr uint32_t kAttrServerStatus = 143;
// Tells whether a column's length was declared in characters. For VARCHAR2(10 CHAR) kAttrCharSize
// gives 10, while kAttrDataSize gives bytes and can be larger in a multibyte character set.
constexpr uint32_t kAttrCharUsed = 285;
constexpr uint32_t kAttrCharSize = 286;
constexpr uint32_t kCredentialsDatabase = 1;
constexpr uint32_t kCredentialsExternal = 2;
// Threaded (1) combined with object (2).
constexpr uint32_t kModeThreadedObject = 3;
constexpr uint32_t kExecuteDescribeOnly = 16;
constexpr uint16_t kFetchNext = 2;
constexpr uint16_t kNlsCharacterSetName = 55;
constexpr int32_t kSuccess = 0;
// Not equal to kSuccess, so a test for 0 alone treats a call that worked with a warning as a
// failure.
constexpr int32_t kSuccessWithInfo = 1;
constexpr int32_t kNeedData = 99;
// On a fetch this can still come with rows: asking for 100 when 30 are left answers this status
// and delivers the 30, so the count must be taken from kAttrRowCount.
constexpr int32_t kNoData = 100;
constexpr int32_t kError = -1;
constexpr int32_t kInvalidHandle = -2;
}  // namespace oci

// Calls are dispatched by position in the virtual table, so a parameter type changed here without
// the same change in the library still compiles and links, and fails only at run time.
class OciServiceWrapper {
 public:
  // The library's delete entry point destroys the object; the system never deletes it.
  virtual ~OciServiceWrapper() = default;

  // Sets the process-wide mode and has to run before OCIEnvInit.
  virtual int32_t OCIInitialize(uint32_t mode) = 0;
  virtual int32_t OCIEnvInit(void** environment, uint32_t mode, size_t extraMemory,
                             void** userMemory) = 0;
  virtual int32_t OCIHandleAlloc(const void* parent, void** handle, uint32_t type,
                                 size_t extraMemory, void** userMemory) = 0;
  // Freeing a handle also frees its children: define and bind handles go with their statement, so
  // they need no call of their own.
  virtual int32_t OCIHandleFree(void* handle, uint32_t type) = 0;
  // Records count from 1, and a caller walks upward until kNoData. The type comes last here and
  // must match the handle, 1 for an environment or 2 for an error handle.
  virtual int32_t OCIErrorGet(void* handle, uint32_t record, char* sqlState, int32_t* code,
                              char* buffer, uint32_t size, uint32_t type) = 0;
  // The server must already be attached and set in the service context, and the user name and
  // password set on the session. Afterwards the session is set in the service context through
  // kAttrSession.
  virtual int32_t OCISessionBegin(void* service, void* error, void* session,
                                  uint32_t credentials, uint32_t mode) = 0;
  virtual int32_t OCISessionEnd(void* service, void* error, void* session, uint32_t mode) = 0;
  virtual int32_t OCIServerAttach(void* server, void* error, const char* connectString,
                                  int32_t length, uint32_t mode) = 0;
  virtual int32_t OCIServerDetach(void* server, void* error, uint32_t mode) = 0;
  virtual int32_t OCIServerVersion(void* handle, void* error, char* buffer, uint32_t size,
                                   uint8_t handleType) = 0;
  // The attribute decides what value points to, so the variable must have exactly that attribute's
  // width. For a text it receives a pointer into memory owned by the handle, with the length in
  // size and no terminating zero promised.
  virtual int32_t OCIAttrGet(const void* handle, uint32_t handleType, void* value,
                             uint32_t* size, uint32_t attribute, void* error) = 0;
  virtual int32_t OCIAttrSet(void* handle, uint32_t handleType, void* value, uint32_t size,
                             uint32_t attribute, void* error) = 0;
  virtual int32_t OCIParamGet(const void* handle, uint32_t handleType, void* error,
                              void** parameter, uint32_t position) = 0;
  virtual int32_t OCITransCommit(void* service, void* error, uint32_t flags) = 0;
  virtual int32_t OCITransRollback(void* service, void* error, uint32_t flags) = 0;
  // The text is not copied by OCI, so it must stay alive while the statement is executed and
  // fetched from.
  virtual int32_t OCIStmtPrepare(void* statement, void* error, const char* text,
                                 uint32_t length, uint32_t language, uint32_t mode) = 0;
  // For a query, 0 iterations execute without fetching. For array DML, rows rowOffset to
  // iterations - 1 are processed: 100 and 20 give 80 rows. OciServiceContext::stmtExecute takes
  // mode before rowOffset, the reverse of here, and a swap would compile.
  virtual int32_t OCIStmtExecute(void* service, void* statement, void* error,
                                 uint32_t iterations, uint32_t rowOffset, const void* snapIn,
                                 void* snapOut, uint32_t mode) = 0;
  // Only the addresses are recorded here; each later fetch writes through them, so the value,
  // indicator and length buffers must outlive the fetches. Positions count from 1.
  virtual int32_t OCIDefineByPos(void* statement, void** define, void* error, uint32_t position,
                                 void* value, int32_t valueSize, uint16_t dataType,
                                 void* indicator, uint16_t* length, uint16_t* returnCode,
                                 uint32_t mode) = 0;
  // Skips are byte distances between consecutive rows: with a valueSkip of 40, the third row's
  // value lands 80 bytes after the first.
  virtual int32_t OCIDefineArrayOfStruct(void* define, void* error, uint32_t valueSkip,
                                         uint32_t indicatorSkip, uint32_t lengthSkip,
                                         uint32_t returnCodeSkip) = 0;
  virtual int32_t OCIStmtFetch(void* statement, void* error, uint32_t rows,
                               uint16_t orientation, uint32_t mode) = 0;
  // The buffers are read at execution, not here, so they must still be valid then. The maximum
  // length and current element serve PL/SQL arrays and are 0 and null otherwise.
  virtual int32_t OCIBindByPos(void* statement, void** bind, void* error, uint32_t position,
                               void* value, int32_t valueSize, uint16_t dataType,
                               void* indicator, uint16_t* length, uint16_t* returnCode,
                               uint32_t maximumArrayLength, uint32_t* currentElement,
                               uint32_t mode) = 0;
  // The callbacks travel as untyped pointers, so the compiler cannot check their signatures
  // against what OCI calls.
  virtual int32_t OCIBindDynamic(void* bind, void* error, void* inContext, void* inCallback,
                                 void* outContext, void* outCallback) = 0;
  virtual int32_t OCIBindArrayOfStruct(void* bind, void* error, uint32_t valueSkip,
                                       uint32_t indicatorSkip, uint32_t lengthSkip,
                                       uint32_t returnCodeSkip) = 0;
  virtual int32_t OCIDescribeAny(void* service, void* error, void* object, uint32_t length,
                                 uint8_t objectPointerType, uint8_t level, uint8_t objectType,
                                 void* describe) = 0;
  virtual int32_t OCIDirPathPrepare(void* context, void* service, void* error) = 0;
  virtual int32_t OCIDirPathAbort(void* context, void* error) = 0;
  virtual int32_t OCIDirPathColArrayReset(void* columnArray, void* error) = 0;
  // The stream can fill before all rows are converted; it is then loaded and reset, and conversion
  // resumes at a later rowOffset.
  virtual int32_t OCIDirPathColArrayToStream(void* columnArray, void* context, void* stream,
                                             void* error, uint32_t rows, uint32_t rowOffset) = 0;
  // Answers pointers to the column array's own storage, which the caller fills in place and must
  // not free.
  virtual int32_t OCIDirPathColArrayRowGet(void* columnArray, void* error, uint32_t row,
                                           uint8_t*** values, uint32_t** lengths,
                                           uint8_t** flags) = 0;
  virtual int32_t OCIDirPathStreamReset(void* stream, void* error) = 0;
  virtual int32_t OCIDirPathLoadStream(void* context, void* stream, void* error) = 0;
  // Commits the loaded data and ends the load, whereas OCIDirPathAbort ends it without saving what
  // is pending.
  virtual int32_t OCIDirPathFinish(void* context, void* error) = 0;
  virtual int32_t OCIDirPathDataSave(void* context, void* error, uint32_t action) = 0;
  virtual int32_t OCIDescriptorFree(void* descriptor, uint32_t type) = 0;
  virtual int32_t OCIDescriptorAlloc(const void* environment, void** descriptor, uint32_t type,
                                     size_t extraMemory, void** userMemory) = 0;
  virtual int32_t OCINlsGetInfo(void* environment, void* error, char* buffer, uint32_t size,
                                uint16_t item) = 0;
  // Two environment-level operations that the system does not call.
  virtual int32_t environmentOperation1(void* environment, void* error, void* a, void* b) = 0;
  // Both operations hold their place in the table: without them OCILobClose and everything after
  // it would reach the wrong function.
  virtual int32_t environmentOperation2(void* environment, void* error, void* a, void* b) = 0;
  virtual int32_t OCILobClose(void* service, void* error, void* locator) = 0;
  virtual int32_t OCILobGetChunkSize(void* service, void* error, void* locator,
                                     uint32_t* chunkSize) = 0;
  // Two service-level operations that the system does not call.
  virtual int32_t serviceOperation1(void* service, void* error, void* a, void* b) = 0;
  virtual int32_t serviceOperation2(void* service, void* error, void* a, void* b) = 0;
  virtual int32_t OCILobOpen(void* service, void* error, void* locator, uint8_t mode) = 0;
  // Offsets count from 1. The amount goes in as the length wanted, 0 meaning up to the end, and
  // comes back as the length read. With no callback, kNeedData means another piece is waiting and
  // the call is to be repeated.
  virtual int32_t OCILobRead(void* service, void* error, void* locator, uint32_t* amount,
                             uint32_t offset, void* buffer, uint32_t bufferLength,
                             void* context, void* callback, uint16_t characterSetId,
                             uint8_t characterSetForm) = 0;
  virtual int32_t OCILobWrite(void* service, void* error, void* locator, uint32_t* amount,
                              uint32_t offset, void* buffer, uint32_t bufferLength,
                              uint16_t characterSetId, uint8_t characterSetForm) = 0;
  // Fills in the locator on the client only, so a missing directory or file shows up when the
  // locator is opened.
  virtual int32_t OCILobFileSetName(void* environment, void* error, void** locator,
                                    const char* directory, uint16_t directoryLength,
                                    const char* fileName, uint16_t fileNameLength) = 0;
};

// The wrapper library's entry points.
extern "C" {
typedef OciServiceWrapper* (*GetOciServiceWrapperObjectFunction)();
// The object must go back through this function while the library is still loaded, since its code
// and memory belong to the library.
typedef void (*DeleteOciServiceWrapperObjectFunction)(OciServiceWrapper*);
}
