// The OCI handles of one Oracle session and every OCI call of the Oracle access, each one call
// of the wrapper object followed by a fixed status check. A failed call becomes
// ExceptionWithStatus 1224 ("oracle error. <text>.") with the text of the first error record of
// the error handle the call was given; an invalid handle where none can be is an internal error.
//
// OCIEnvironment owns the environment handle; OciServiceContext owns its OCIEnvironment and the
// service-context, server and session handles between logon and logoff. Neither has a lock:
// a context is used by the thread that owns its connection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class OciServiceWrapper;

class OCIEnvironment {
 public:
  explicit OCIEnvironment(OciServiceWrapper* wrapper) : wrapper_(wrapper) {}
  OCIEnvironment(const OCIEnvironment&) = delete;
  OCIEnvironment& operator=(const OCIEnvironment&) = delete;
  // Frees the environment handle.
  ~OCIEnvironment();

  // Threaded and object mode, then the environment handle; a failure raises from it.
  void initialize();
  void* getHandle() const { return handle_; }
  // Status -2 is an internal error; every other status is answered unchecked.
  int32_t handleAlloc(void** handle, uint32_t type);
  int32_t handleAlloc(const void* parent, void** handle, uint32_t type);
  int32_t handleFree(void* handle, uint32_t type);
  // The text of error record `record` (from 1) of the handle (type 1: the environment's);
  // empty when the record does not exist, and then the code is left as it was.
  std::string errorGet(void* handle, uint32_t type, int32_t* code, uint32_t record);
  // Appends the text and code of records 1, 2, ... while the text read is not empty.
  void errorGetAll(void* handle, uint32_t type, std::vector<std::string>& texts,
                   std::vector<int32_t>& codes);
  [[noreturn]] void throwOciError(void* handle, uint32_t type);
  [[noreturn]] static void throwOciErrorText(const std::string& text);
  OciServiceWrapper* getWrapper() const { return wrapper_; }

 private:
  OciServiceWrapper* wrapper_;  // not owned
  void* handle_ = nullptr;      // owned
};

class OciServiceContext {
 public:
  explicit OciServiceContext(OciServiceWrapper* wrapper) : wrapper_(wrapper) {}
  OciServiceContext(const OciServiceContext&) = delete;
  OciServiceContext& operator=(const OciServiceContext&) = delete;
  // Frees the session's handles left by a logon that did not complete, then the environment;
  // it does not log off.
  ~OciServiceContext();

  OciServiceWrapper* getWrapper() const { return wrapper_; }
  // Made and initialised on first use.
  OCIEnvironment* getEnvironment();

  // Database credentials; a failure frees what the attempt allocated and raises.
  void logon(const std::string& user, const std::string& password,
             const std::string& connectString);
  // External (operating-system) credentials.
  void logon(const std::string& connectString);
  void logoff();
  bool isConnected();
  // The version in the server's banner ("11.2.0.1.0"); a failed version call raises.
  std::string getServerVersion();
  void getServerMajorAndMinorVersionNumbers(int32_t* major, int32_t* minor);
  std::string getServerMajorVersion();
  // The version text of a banner (the rule of getServerVersion).
  static std::string parseServerVersion(const std::string& banner);
  std::string getNlsCharacterSet();

  // A value of fixed size; no size is asked.
  void attrGet(const void* handle, uint32_t type, void* value, uint32_t attribute, void* error);
  // A text: its pointer and size are asked and that many bytes copied.
  void attrGet(const void* handle, uint32_t type, std::string& text, uint32_t attribute,
               void* error);
  void attrSet(void* handle, uint32_t type, const std::string& text, uint32_t attribute,
               void* error);
  void attrSet(void* handle, uint32_t type, void* value, uint32_t attribute, void* error);
  // The value with its size (a 1- or 2-byte attribute).
  void attrSet(void* handle, uint32_t type, void* value, uint32_t size, uint32_t attribute,
               void* error);
  void paramGet(const void* handle, uint32_t type, void** parameter, uint32_t position,
                void* error);

  void stmtPrepare(void* statement, const std::string& text, void* error, uint32_t language,
                   uint32_t mode);
  // Raises only when check is set and the status is neither 0 nor 100.
  int32_t stmtExecute(void* statement, void* error, uint32_t iterations, uint32_t mode,
                      uint32_t rowOffset, bool check);
  // With check: 0 and 100 are answered; -1 with error 1406 (a truncated value) is answered
  // without raising; anything else raises.
  int32_t stmtFetch(void* statement, void* error, uint32_t rows, bool check);
  void defineByPos(void* statement, void** define, void* error, uint32_t position, void* value,
                   int32_t valueSize, uint16_t dataType, void* indicator, uint16_t* length);
  void defineArrayOfStruct(void* define, void* error, uint32_t valueSkip,
                           uint32_t indicatorSkip);
  void bindByPos(void* statement, void** bind, void* error, uint32_t position, void* value,
                 int32_t valueSize, uint16_t dataType, void* indicator, uint16_t* length,
                 uint32_t mode);
  void bindDynamic(void* bind, void* error, void* inContext, void* inCallback, void* outContext,
                   void* outCallback);
  void bindArrayOfStruct(void* bind, void* error, uint32_t valueSkip, uint32_t indicatorSkip,
                         uint32_t lengthSkip);
  void describeAny(const std::string& objectName, uint8_t objectType, void* describe,
                   void* error);
  void transCommit(void* error);
  void transRollback(void* error);

  int32_t dirPathPrepare(void* context, void* error);
  int32_t dirPathAbort(void* context, void* error);
  int32_t dirPathColArrayToStream(void* columnArray, void* context, void* stream, void* error,
                                  uint32_t rows, uint32_t rowOffset);
  int32_t dirPathLoadStream(void* context, void* stream, void* error);
  void dirPathColArrayReset(void* columnArray, void* error);
  void dirPathColArrayRowGet(void* columnArray, void* error, uint32_t row, uint8_t*** values,
                             uint32_t** lengths, uint8_t** flags);
  void dirPathStreamReset(void* stream, void* error);
  void dirPathFinish(void* context, void* error);
  void dirPathDataSave(void* context, void* error, uint32_t action);

  void descriptorAlloc(void** descriptor, uint32_t type);
  void descriptorFree(void* descriptor, uint32_t type);
  void descriptorFree(void* descriptor, uint32_t type, void* error);
  void* allocateLobLocator(bool empty);
  void* allocateFileLocator(bool empty);
  void lobOpen(void* error, void* locator, uint8_t mode);
  void lobClose(void* error, void* locator);
  void lobGetChunkSize(void* error, void* locator, uint32_t* chunkSize);
  // Reads to the end piece by piece (the amount asked is 0); answers 0 or 99.
  int32_t lobRead(void* error, void* locator, uint32_t* amount, uint32_t offset, void* buffer,
                  uint32_t bufferLength, uint16_t characterSetId, uint8_t characterSetForm);
  void lobWrite(void* error, void* locator, uint32_t* amount, uint32_t offset, void* buffer,
                uint32_t bufferLength, uint16_t characterSetId, uint8_t characterSetForm);
  void lobFileSetName(void* error, void** locator, const char* directory,
                      uint16_t directoryLength, const char* fileName, uint16_t fileNameLength);

  void* getServiceContextHandle() const { return m_ptrServiceContextHandle; }
  void* getServerHandle() const { return serverHandle_; }
  void* getSessionHandle() const { return sessionHandle_; }

 private:
  void logon(uint32_t credentials, const std::string& user, const std::string& password,
             const std::string& connectString);
  // Frees the session, server and service-context handles that are set, in that order.
  void freeSessionHandles();
  // Raises when the status is not 0.
  void check(int32_t status, void* error);
  [[noreturn]] void raise(void* error);
  void* allocateErrorHandle();
  void freeErrorHandle(void* error);
  void* allocateLocator(uint32_t type, bool empty);

  OciServiceWrapper* wrapper_;             // not owned
  OCIEnvironment* environment_ = nullptr;  // owned
  void* m_ptrServiceContextHandle = nullptr;
  void* serverHandle_ = nullptr;
  void* sessionHandle_ = nullptr;
};
