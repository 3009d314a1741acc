// The checked OCI calls of the Oracle access.
#include "common/DatabaseIo/Oracle/OciServiceContext.h"

#include <cstring>

#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Wraps the client library's OCI functions so that a failed call surfaces as an exception carrying
// Oracle's own error text. One class owns the environment handle and reads error records. The
// other builds that environment on first use, opens a session through logon and passes its service
// context handle to the statement, transaction and large-object calls, so logon has to come before
// them. Most calls hand their status and the caller's error handle to check, which throws on
// anything but success. Fetch, execute, large-object reads and several direct path calls also
// return a status, because some of their non-success results are normal progress.
const char kOciServiceContextSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/OciServiceContext";
constexpr int kMsgServiceContextOracleError = 1224;  // ORACLE_ERROR
// The client's code for a fetched value cut to fit its buffer; stmtFetch returns this error to the
// caller instead of throwing it.
constexpr int32_t kTruncatedValue = 1406;
// Bytes of the buffers for error texts and server banners. The last byte is forced to a
// terminator, so at most 511 bytes of text survive.
constexpr uint32_t kTextSize = 512;

// Reports a wrong handle type as an internal error, not as an Oracle error. The closing bracket
// comes with the caller's text: type 3 in handleFree gives "<invalid handle type
// 3>OCIEnvironment::handleFree()".
[[noreturn]] void invalidHandle(const std::string& prefix, uint32_t type,
                                const std::string& where) {
  const std::string location = prefix + std::to_string(type) + where;
  throwRuntimeExceptionWithStatus("false", kOciServiceContextSource, location.c_str());
}

bool isTrailingSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

// A null handle means initialize never got an environment, so there is nothing to free. Handles
// allocated from this environment must be gone by now, which the destructor of OciServiceContext
// sees to.
OCIEnvironment::~OCIEnvironment() {
  if (handle_ != nullptr) wrapper_->OCIHandleFree(handle_, oci::kHandleEnvironment);
}

void OCIEnvironment::initialize() {
  wrapper_->OCIInitialize(oci::kModeThreadedObject);  // its status tells nothing the next does not
  // On failure the error is read from the environment handle itself, since no error handle can
  // exist before the environment does.
  if (wrapper_->OCIEnvInit(&handle_, 0, 0, nullptr) != oci::kSuccess) {
    throwOciError(handle_, oci::kHandleEnvironment);
  }
}

// Allocates with the environment as the parent, which is what error, server, session and service
// context handles need.
int32_t OCIEnvironment::handleAlloc(void** handle, uint32_t type) {
  return handleAlloc(handle_, handle, type);
}

// Throws only for an invalid handle, which points to a wrong type or parent in the calling code;
// every other status goes back to the caller, who must test it.
int32_t OCIEnvironment::handleAlloc(const void* parent, void** handle, uint32_t type) {
  const int32_t status = wrapper_->OCIHandleAlloc(parent, handle, type, 0, nullptr);
  if (status == oci::kInvalidHandle) {
    invalidHandle("<invalid handle type: ", type, ">OCIEnvironment::handleAlloc()");
  }
  return status;
}

int32_t OCIEnvironment::handleFree(void* handle, uint32_t type) {
  const int32_t status = wrapper_->OCIHandleFree(handle, type);
  if (status == oci::kInvalidHandle) {
    invalidHandle("<invalid handle type ", type, ">OCIEnvironment::handleFree()");
  }
  return status;
}

// Reads one error record, numbered from 1, and answers an empty text when that record does not
// exist. The code is written only when a record was found, so callers should preset it; a null
// code pointer is allowed.
std::string OCIEnvironment::errorGet(void* handle, uint32_t type, int32_t* code,
                                     uint32_t record) {
  char buffer[kTextSize];
  std::memset(buffer, 0, sizeof buffer);
  if (type == oci::kHandleEnvironment) {
    // For the environment type the handle argument is ignored, which lets callers pass null.
    handle = handle_;
  } else if (type != oci::kHandleError) {
    throwRuntimeExceptionWithStatus("false", kOciServiceContextSource, "errorGet_1");
  }
  int32_t read = 0;
  const int32_t status =
      wrapper_->OCIErrorGet(handle, record, nullptr, &read, buffer, kTextSize, type);
  // Guards the string construction below against a text that fills the whole buffer.
  buffer[kTextSize - 1] = '\0';
  std::string text(buffer);
  // Trailing white space, such as the line feed that ends Oracle's messages, is cut so that the
  // text can be embedded in a status message.
  if (status != oci::kNoData) {
    if (code != nullptr) *code = read;
    while (!text.empty() && isTrailingSpace(text.back())) text.pop_back();
  }
  return text;
}

// Appends to both vectors without clearing them, keeping a text and its code at the same index.
// The loop ends at the first record whose text is empty, which is what errorGet answers past the
// last one.
void OCIEnvironment::errorGetAll(void* handle, uint32_t type, std::vector<std::string>& texts,
                                 std::vector<int32_t>& codes) {
  for (uint32_t record = 1;; ++record) {
    int32_t code = 0;
    const std::string text = errorGet(handle, type, &code, record);
    if (text.empty()) return;
    texts.push_back(text);
    codes.push_back(code);
  }
}

// Reports the first record only; use errorGetAll where further records matter.
void OCIEnvironment::throwOciError(void* handle, uint32_t type) {
  throwOciErrorText(errorGet(handle, type, nullptr, 1));
}

void OCIEnvironment::throwOciErrorText(const std::string& text) {
  throw ExceptionWithStatus(StatusMessage(kMsgServiceContextOracleError, text, 2));
}

// The session handles are freed through the environment, so they have to go before it is deleted.
// Without an environment no handle was ever allocated, and deleting the null pointer does nothing.
OciServiceContext::~OciServiceContext() {
  if (environment_ != nullptr) freeSessionHandles();
  delete environment_;
}

// Creates the environment on first use and keeps ownership; callers must not delete the pointer or
// use it after this object is gone.
OCIEnvironment* OciServiceContext::getEnvironment() {
  if (environment_ == nullptr) {
    environment_ = new OCIEnvironment(wrapper_);
    environment_->initialize();
  }
  return environment_;
}

// Copies the error text into the exception but leaves the error handle allocated, so its owner
// still has to free it.
void OciServiceContext::raise(void* error) {
  getEnvironment()->throwOciError(error, oci::kHandleError);
}

// Any status other than plain success throws, including success with information and no data.
// Calls for which such a status is normal must test it themselves.
void OciServiceContext::check(int32_t status, void* error) {
  if (status != oci::kSuccess) raise(error);
}

void* OciServiceContext::allocateErrorHandle() {
  void* error = nullptr;
  // With no error handle to ask, the failure is read from the environment; the null argument is
  // replaced inside errorGet.
  if (getEnvironment()->handleAlloc(&error, oci::kHandleError) != oci::kSuccess) {
    getEnvironment()->throwOciError(nullptr, oci::kHandleEnvironment);
  }
  return error;
}

// Accepts null, so cleanup code may call it even when the allocation itself threw.
void OciServiceContext::freeErrorHandle(void* error) {
  if (error != nullptr) getEnvironment()->handleFree(error, oci::kHandleError);
}

// Uses environment_ directly, so the environment must exist if any handle does. Each pointer is
// set to null after the free, which makes a repeated call harmless and lets logoff and isConnected
// detect that there is no session. It frees memory only: ending the session and detaching from the
// server are separate steps.
void OciServiceContext::freeSessionHandles() {
  if (sessionHandle_ != nullptr) environment_->handleFree(sessionHandle_, oci::kHandleSession);
  sessionHandle_ = nullptr;
  if (serverHandle_ != nullptr) environment_->handleFree(serverHandle_, oci::kHandleServer);
  serverHandle_ = nullptr;
  if (m_ptrServiceContextHandle != nullptr) {
    environment_->handleFree(m_ptrServiceContextHandle, oci::kHandleServiceContext);
  }
  m_ptrServiceContextHandle = nullptr;
}

void OciServiceContext::logon(const std::string& user, const std::string& password,
                              const std::string& connectString) {
  logon(oci::kCredentialsDatabase, user, password, connectString);
}

// Logs on with external credentials; the empty user and password are never set on the session
// handle.
void OciServiceContext::logon(const std::string& connectString) {
  logon(oci::kCredentialsExternal, std::string(), std::string(), connectString);
}

void OciServiceContext::logon(uint32_t credentials, const std::string& user,
                              const std::string& password, const std::string& connectString) {
  // Handles of an attempt that failed are freed before the exception leaves: a second attempt
  // (the auto-detected authentication) would otherwise overwrite them and leak a server session.
  OCIEnvironment* environment = getEnvironment();
  freeSessionHandles();
  void* error = nullptr;
  try {
    error = allocateErrorHandle();
    check(environment->handleAlloc(&m_ptrServiceContextHandle, oci::kHandleServiceContext),
          error);
    // The server handle must be attached before the service context can refer to it, and the
    // session can begin only once the service context knows its server.
    check(environment->handleAlloc(&serverHandle_, oci::kHandleServer), error);
    check(wrapper_->OCIServerAttach(serverHandle_, error, connectString.data(),
                                    static_cast<int32_t>(connectString.size()), 0),
          error);
    bool attached = true;
    // This inner block starts only after the attach succeeded, so a failed attach is never
    // followed by a detach.
    try {
      check(wrapper_->OCIAttrSet(m_ptrServiceContextHandle, oci::kHandleServiceContext,
                                 serverHandle_, 0, oci::kAttrServer, error),
            error);
      check(environment->handleAlloc(&sessionHandle_, oci::kHandleSession), error);
      // Only database credentials carry a name and password; in the external case the client takes
      // the identity from outside the call.
      if (credentials == oci::kCredentialsDatabase) {
        attrSet(sessionHandle_, oci::kHandleSession, user, oci::kAttrUserName, error);
        attrSet(sessionHandle_, oci::kHandleSession, password, oci::kAttrPassword, error);
      }
      check(wrapper_->OCISessionBegin(m_ptrServiceContextHandle, error, sessionHandle_,
                                      credentials, 0),
            error);
      check(wrapper_->OCIAttrSet(m_ptrServiceContextHandle, oci::kHandleServiceContext,
                                 sessionHandle_, 0, oci::kAttrSession, error),
            error);
    } catch (...) {
      // The detach needs the server handle and the error handle, so it runs before the outer
      // handler frees both. Its status is ignored so that the original exception is the one that
      // leaves.
      if (attached) wrapper_->OCIServerDetach(serverHandle_, error, 0);
      throw;
    }
  } catch (...) {
    // The exception already holds a copy of the error text, so the handle it was read from can go.
    freeErrorHandle(error);
    freeSessionHandles();
    throw;
  }
  freeErrorHandle(error);
}

// Requires an earlier logon that has not been logged off; otherwise it throws an internal error.
void OciServiceContext::logoff() {
  if (m_ptrServiceContextHandle == nullptr) {
    throwRuntimeExceptionWithStatus("m_ptrServiceContextHandle != 0", kOciServiceContextSource,
                                    "logoff_1");
  }
  void* error = allocateErrorHandle();
  try {
    // The session ends while the server is still attached, since ending it needs the connection.
    check(wrapper_->OCISessionEnd(m_ptrServiceContextHandle, error, sessionHandle_, 0), error);
    check(wrapper_->OCIServerDetach(serverHandle_, error, 0), error);
  } catch (...) {
    // The session handles stay in place after a failure and are freed by the next logon or by the
    // destructor.
    freeErrorHandle(error);
    throw;
  }
  freeSessionHandles();
  freeErrorHandle(error);
}

// Asking before logon or after logoff is an internal error, not an answer of false, because the
// server handle is null then.
bool OciServiceContext::isConnected() {
  if (serverHandle_ == nullptr || wrapper_ == nullptr)
    reportInternalError(kOciServiceContextSource, 330);
  void* error = allocateErrorHandle();
  uint32_t status = 0;
  const int32_t result = wrapper_->OCIAttrGet(serverHandle_, oci::kHandleServer, &status,
                                              nullptr, oci::kAttrServerStatus, error);
  freeErrorHandle(error);
  // A status that could not be read counts as not connected.
  return result == oci::kSuccess && status != 0;
}

// Answers the version number from the server's banner, or an empty string when the banner could
// not be read. A banner that was read but has no recognisable version throws from
// parseServerVersion.
std::string OciServiceContext::getServerVersion() {
  char buffer[kTextSize];
  std::memset(buffer, 0, sizeof buffer);
  void* error = allocateErrorHandle();
  const int32_t status = wrapper_->OCIServerVersion(m_ptrServiceContextHandle, error, buffer,
                                                    kTextSize, oci::kHandleServiceContext);
  if (status != oci::kSuccess) {
    // A banner that did not come is no version: the server counts as unknown.
    freeErrorHandle(error);
    return std::string();
  }
  freeErrorHandle(error);
  buffer[kTextSize - 1] = '\0';
  return parseServerVersion(buffer);
}

// Cuts the version out of a banner by trying three forms in turn. "Enterprise Edition Release
// 11.2.0.4.0 - Production" gives "11.2.0.4.0": the text between the release word and the next "
// -".
std::string OciServiceContext::parseServerVersion(const std::string& banner) {
  size_t start = std::string::npos;
  size_t end = std::string::npos;
  const std::string edition = "Edition Release ";
  const std::string release = "Release ";
  // The longer delimiter is tried first, so that an earlier "Release " elsewhere in the banner
  // cannot win over the one that follows the edition.
  if ((start = banner.find(edition)) != std::string::npos) {
    start += edition.size();
    end = banner.find(" -", start);
  } else if ((start = banner.find(release)) != std::string::npos) {
    start += release.size();
    end = banner.find(" -", start);
  } else {
    end = banner.find(" -");
    if (end != std::string::npos) {
      // Without a release word, the version is the last word before " -". In "Oracle9i 9.2.0 -
      // Production" the delimiter is at 14 and the blank before the version at 8, so characters 9
      // to 13 give "9.2.0". A delimiter at position 0 has no word before it and is rejected.
      const size_t blank = end == 0 ? std::string::npos : banner.rfind(' ', end - 1);
      if (blank == std::string::npos) {
        throwRuntimeExceptionWithStatus("startIndexOfStartDelimiter != string::npos",
                                        kOciServiceContextSource,
                                        "\"OciServiceContext::getServerVersion_1\"");
      }
      start = blank + 1;
    }
  }
  if (end == std::string::npos) {
    throwRuntimeExceptionWithStatus("endIndexOfVersionString != string::npos",
                                    kOciServiceContextSource,
                                    "\"OciServiceContext::getServerVersion_2\"");
  }
  // Catches an empty version, for instance when two blanks stand before the hyphen in the form
  // without a release word.
  if (end <= start) {
    throwRuntimeExceptionWithStatus("versionString.length() > 0", kOciServiceContextSource,
                                    "\"OciServiceContext::getServerVersion_3\"");
  }
  return banner.substr(start, end - start);
}

// Splits the version at its first two dots: "11.2.0.4.0" gives 11 and 2. A part that does not
// parse as a number from 0 to INT32_MAX throws, and major is already stored when the minor part
// fails.
void OciServiceContext::getServerMajorAndMinorVersionNumbers(int32_t* major, int32_t* minor) {
  const std::string version = getServerVersion();
  const size_t dot = version.find('.');
  const std::string majorText = version.substr(0, dot);
  std::string minorText;
  if (dot != std::string::npos) {
    const size_t next = version.find('.', dot + 1);
    // Without a second dot the rest of the text is the minor part, so "19.3" gives "3".
    minorText = version.substr(dot + 1, next == std::string::npos ? next : next - dot - 1);
  }
  long value = 0;
  if (!StringHelper::parseLong(majorText, value, 0, INT32_MAX)) {
    throwRuntimeExceptionWithStatus("isValidMajorServerVersion", kOciServiceContextSource,
                                    "\"OciServiceContext::getServerMajorAndMinorVersionNumbers_1\"");
  }
  *major = static_cast<int32_t>(value);
  if (!StringHelper::parseLong(minorText, value, 0, INT32_MAX)) {
    throwRuntimeExceptionWithStatus("isValidMinorServerVersion", kOciServiceContextSource,
                                    "\"OciServiceContext::getServerMajorAndMinorVersionNumbers_2\"");
  }
  *minor = static_cast<int32_t>(value);
}

std::string OciServiceContext::getServerMajorVersion() {
  // An unknown server (no banner) has no major version.
  if (getServerVersion().empty()) return std::string();
  int32_t major = 0;
  int32_t minor = 0;
  getServerMajorAndMinorVersionNumbers(&major, &minor);
  return std::to_string(major);
}

std::string OciServiceContext::getNlsCharacterSet() {
  char buffer[100];
  std::memset(buffer, 0, sizeof buffer);
  void* error = allocateErrorHandle();
  const int32_t status = wrapper_->OCINlsGetInfo(getEnvironment()->getHandle(), error, buffer,
                                                 sizeof buffer, oci::kNlsCharacterSetName);
  if (status != oci::kSuccess) {
    // The text is copied out before the error handle is freed, because it cannot be read
    // afterwards.
    std::string text = getEnvironment()->errorGet(error, oci::kHandleError, nullptr, 1);
    freeErrorHandle(error);
    OCIEnvironment::throwOciErrorText(text);
  }
  freeErrorHandle(error);
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

// The caller's variable must have the exact type OCI defines for the attribute, as no size is
// passed or checked.
void OciServiceContext::attrGet(const void* handle, uint32_t type, void* value,
                                uint32_t attribute, void* error) {
  const int32_t status = wrapper_->OCIAttrGet(handle, type, value, nullptr, attribute, error);
  if (status == oci::kInvalidHandle) {
    invalidHandle("<invalid handle type ", type, "> OciServiceContext::attrGet(ub4)");
  }
  check(status, error);
}

// OCI answers a pointer into its own memory and a length, not a terminated string. The bytes are
// copied by that length, so the result no longer depends on the handle; a null pointer gives an
// empty text.
void OciServiceContext::attrGet(const void* handle, uint32_t type, std::string& text,
                                uint32_t attribute, void* error) {
  char* value = nullptr;
  uint32_t size = 0;
  const int32_t status = wrapper_->OCIAttrGet(handle, type, &value, &size, attribute, error);
  if (status == oci::kInvalidHandle) {
    invalidHandle("<invalid handle type ", type, "> OciServiceContext::attrGet(string)");
  }
  check(status, error);
  text.assign(value == nullptr ? "" : value, value == nullptr ? 0 : size);
}

void OciServiceContext::attrSet(void* handle, uint32_t type, const std::string& text,
                                uint32_t attribute, void* error) {
  check(wrapper_->OCIAttrSet(handle, type, const_cast<char*>(text.data()),
                             static_cast<uint32_t>(text.size()), attribute, error),
        error);
}

// Passes a size of 0, which suits attributes whose size OCI knows from the attribute, such as
// handles. Use the overload with a size for the others.
void OciServiceContext::attrSet(void* handle, uint32_t type, void* value, uint32_t attribute,
                                void* error) {
  check(wrapper_->OCIAttrSet(handle, type, value, 0, attribute, error), error);
}

void OciServiceContext::attrSet(void* handle, uint32_t type, void* value, uint32_t size,
                                uint32_t attribute, void* error) {
  check(wrapper_->OCIAttrSet(handle, type, value, size, attribute, error), error);
}

void OciServiceContext::paramGet(const void* handle, uint32_t type, void** parameter,
                                 uint32_t position, void* error) {
  const int32_t status = wrapper_->OCIParamGet(handle, type, error, parameter, position);
  if (status == oci::kInvalidHandle) {
    invalidHandle("<invalid handle type ", type, "> OciServiceContext::paramGet()");
  }
  check(status, error);
}

// OCI keeps a pointer to the statement text instead of a copy, so the string passed here must stay
// alive and unchanged until the statement has been executed and its rows fetched.
void OciServiceContext::stmtPrepare(void* statement, const std::string& text, void* error,
                                    uint32_t language, uint32_t mode) {
  check(wrapper_->OCIStmtPrepare(statement, error, text.data(),
                                 static_cast<uint32_t>(text.size()), language, mode),
        error);
}

// With check set, success and no data are returned and everything else throws. Without it each
// status comes back, so that a caller can examine the error handle and decide how to go on.
int32_t OciServiceContext::stmtExecute(void* statement, void* error, uint32_t iterations,
                                       uint32_t mode, uint32_t rowOffset, bool check) {
  const int32_t status = wrapper_->OCIStmtExecute(m_ptrServiceContextHandle, statement, error,
                                                  iterations, rowOffset, nullptr, nullptr, mode);
  // The parameter hides the method of the same name, which is why raise is called directly here
  // and in stmtFetch.
  if (check && status != oci::kSuccess && status != oci::kNoData) raise(error);
  return status;
}

// With check set, the result is success, no data or the error status of a truncated value; the
// caller has to look for the last one, since no exception announces it.
int32_t OciServiceContext::stmtFetch(void* statement, void* error, uint32_t rows, bool check) {
  const int32_t status = wrapper_->OCIStmtFetch(statement, error, rows, oci::kFetchNext, 0);
  if (!check || status == oci::kSuccess || status == oci::kNoData) return status;
  if (status == oci::kError) {
    int32_t code = 0;
    const std::string text = getEnvironment()->errorGet(error, oci::kHandleError, &code, 1);
    if (code == kTruncatedValue) return status;
    OCIEnvironment::throwOciErrorText(text);
  }
  // Reached by statuses such as success with information, which are refused here although they are
  // not errors to OCI.
  raise(error);
}

void OciServiceContext::defineByPos(void* statement, void** define, void* error,
                                    uint32_t position, void* value, int32_t valueSize,
                                    uint16_t dataType, void* indicator, uint16_t* length) {
  check(wrapper_->OCIDefineByPos(statement, define, error, position, value, valueSize, dataType,
                                 indicator, length, nullptr, 0),
        error);
}

// Turns a define into one over an array of rows. The skips are the bytes from one row's value or
// indicator to the next, so the define must already have been made by defineByPos.
void OciServiceContext::defineArrayOfStruct(void* define, void* error, uint32_t valueSkip,
                                            uint32_t indicatorSkip) {
  check(wrapper_->OCIDefineArrayOfStruct(define, error, valueSkip, indicatorSkip, 0, 0), error);
}

// Positions count from 1. OCI stores the addresses, not the contents, of the value, indicator and
// length, so these buffers must stay in place until the statement has been executed.
void OciServiceContext::bindByPos(void* statement, void** bind, void* error, uint32_t position,
                                  void* value, int32_t valueSize, uint16_t dataType,
                                  void* indicator, uint16_t* length, uint32_t mode) {
  check(wrapper_->OCIBindByPos(statement, bind, error, position, value, valueSize, dataType,
                               indicator, length, nullptr, 0, nullptr, mode),
        error);
}

// Registers callbacks that supply input and name output buffers during execution. The bind must
// come from bindByPos in data-at-execute mode, and both contexts must outlive the execute.
void OciServiceContext::bindDynamic(void* bind, void* error, void* inContext, void* inCallback,
                                    void* outContext, void* outCallback) {
  check(wrapper_->OCIBindDynamic(bind, error, inContext, inCallback, outContext, outCallback),
        error);
}

// Lets one bind step through rows that hold several columns: with a value skip of 40 bytes, the
// value of the row at index 3 lies 120 bytes after the first. Indicators and lengths have skips of
// their own, so they may live in separate arrays.
void OciServiceContext::bindArrayOfStruct(void* bind, void* error, uint32_t valueSkip,
                                          uint32_t indicatorSkip, uint32_t lengthSkip) {
  check(wrapper_->OCIBindArrayOfStruct(bind, error, valueSkip, indicatorSkip, lengthSkip, 0),
        error);
}

void OciServiceContext::describeAny(const std::string& objectName, uint8_t objectType,
                                    void* describe, void* error) {
  check(wrapper_->OCIDescribeAny(m_ptrServiceContextHandle, error,
                                 const_cast<char*>(objectName.data()),
                                 static_cast<uint32_t>(objectName.size()), 1, 0, objectType,
                                 describe),
        error);
}

// Ends the transaction of this service context, and so covers the work of every statement executed
// through it, not just one.
void OciServiceContext::transCommit(void* error) {
  check(wrapper_->OCITransCommit(m_ptrServiceContextHandle, error, 0), error);
}

void OciServiceContext::transRollback(void* error) {
  check(wrapper_->OCITransRollback(m_ptrServiceContextHandle, error, 0), error);
}

// This call, the abort, the stream conversion and the stream load return the raw status; the
// caller must test it, since nothing is thrown.
int32_t OciServiceContext::dirPathPrepare(void* context, void* error) {
  return wrapper_->OCIDirPathPrepare(context, m_ptrServiceContextHandle, error);
}

int32_t OciServiceContext::dirPathAbort(void* context, void* error) {
  return wrapper_->OCIDirPathAbort(context, error);
}

// A full stream ends the conversion early with a status that asks to continue. The caller then
// loads and resets the stream and calls again with the offset of the first unconverted row.
int32_t OciServiceContext::dirPathColArrayToStream(void* columnArray, void* context,
                                                   void* stream, void* error, uint32_t rows,
                                                   uint32_t rowOffset) {
  return wrapper_->OCIDirPathColArrayToStream(columnArray, context, stream, error, rows,
                                              rowOffset);
}

int32_t OciServiceContext::dirPathLoadStream(void* context, void* stream, void* error) {
  return wrapper_->OCIDirPathLoadStream(context, stream, error);
}

void OciServiceContext::dirPathColArrayReset(void* columnArray, void* error) {
  check(wrapper_->OCIDirPathColArrayReset(columnArray, error), error);
}

// Hands out pointers into the column array's own storage; they belong to that array and must not
// be freed.
void OciServiceContext::dirPathColArrayRowGet(void* columnArray, void* error, uint32_t row,
                                              uint8_t*** values, uint32_t** lengths,
                                              uint8_t** flags) {
  check(wrapper_->OCIDirPathColArrayRowGet(columnArray, error, row, values, lengths, flags),
        error);
}

void OciServiceContext::dirPathStreamReset(void* stream, void* error) {
  check(wrapper_->OCIDirPathStreamReset(stream, error), error);
}

// Completes the load, so it belongs after the last stream has been loaded; an abandoned load ends
// with dirPathAbort instead.
void OciServiceContext::dirPathFinish(void* context, void* error) {
  check(wrapper_->OCIDirPathFinish(context, error), error);
}

void OciServiceContext::dirPathDataSave(void* context, void* error, uint32_t action) {
  check(wrapper_->OCIDirPathDataSave(context, error, action), error);
}

// This call takes no error handle, so a failure carries a fixed text in place of Oracle's own.
void OciServiceContext::descriptorAlloc(void** descriptor, uint32_t type) {
  if (wrapper_->OCIDescriptorAlloc(getEnvironment()->getHandle(), descriptor, type, 0,
                                   nullptr) != oci::kSuccess) {
    OCIEnvironment::throwOciErrorText("descriptorAlloc failed.");
  }
}

void OciServiceContext::descriptorFree(void* descriptor, uint32_t type) {
  if (wrapper_->OCIDescriptorFree(descriptor, type) != oci::kSuccess) {
    OCIEnvironment::throwOciErrorText("descriptorFree failed.");
  }
}

void OciServiceContext::descriptorFree(void* descriptor, uint32_t type, void* error) {
  check(wrapper_->OCIDescriptorFree(descriptor, type), error);
}

// Allocates a locator that the caller must free with the same descriptor type. With empty set it
// is marked as an empty large object, ready to be bound as an inserted value.
void* OciServiceContext::allocateLocator(uint32_t type, bool empty) {
  void* locator = nullptr;
  descriptorAlloc(&locator, type);
  if (empty) {
    void* error = allocateErrorHandle();
    const int32_t status =
        wrapper_->OCIAttrSet(locator, type, nullptr, 0, oci::kAttrLobEmpty, error);
    freeErrorHandle(error);
    if (status != oci::kSuccess) {
      // The locator is released by the raw call because descriptorFree could throw a different
      // error before the one below.
      wrapper_->OCIDescriptorFree(locator, type);
      OCIEnvironment::throwOciErrorText("attrSet failed.");
    }
  }
  return locator;
}

void* OciServiceContext::allocateLobLocator(bool empty) {
  return allocateLocator(oci::kDescriptorLob, empty);
}

void* OciServiceContext::allocateFileLocator(bool empty) {
  return allocateLocator(oci::kDescriptorFile, empty);
}

void OciServiceContext::lobOpen(void* error, void* locator, uint8_t mode) {
  check(wrapper_->OCILobOpen(m_ptrServiceContextHandle, error, locator, mode), error);
}

void OciServiceContext::lobClose(void* error, void* locator) {
  check(wrapper_->OCILobClose(m_ptrServiceContextHandle, error, locator), error);
}

void OciServiceContext::lobGetChunkSize(void* error, void* locator, uint32_t* chunkSize) {
  check(wrapper_->OCILobGetChunkSize(m_ptrServiceContextHandle, error, locator, chunkSize),
        error);
}

// Starts with an amount of 0, which asks OCI to read to the end of the object in pieces. Need-data
// means that the buffer was filled and more follows, so it is returned and the caller reads on;
// afterwards amount holds the length of the piece just read.
int32_t OciServiceContext::lobRead(void* error, void* locator, uint32_t* amount,
                                   uint32_t offset, void* buffer, uint32_t bufferLength,
                                   uint16_t characterSetId, uint8_t characterSetForm) {
  *amount = 0;
  const int32_t status =
      wrapper_->OCILobRead(m_ptrServiceContextHandle, error, locator, amount, offset, buffer,
                           bufferLength, nullptr, nullptr, characterSetId, characterSetForm);
  if (status != oci::kSuccess && status != oci::kNeedData) raise(error);
  return status;
}

// The amount is both input and output: the client stores there what it actually wrote. Offsets in
// large objects count from 1.
void OciServiceContext::lobWrite(void* error, void* locator, uint32_t* amount, uint32_t offset,
                                 void* buffer, uint32_t bufferLength, uint16_t characterSetId,
                                 uint8_t characterSetForm) {
  check(wrapper_->OCILobWrite(m_ptrServiceContextHandle, error, locator, amount, offset, buffer,
                              bufferLength, characterSetId, characterSetForm),
        error);
}

// Works on the environment and the locator alone, so unlike the other large-object calls it does
// not use the service context.
void OciServiceContext::lobFileSetName(void* error, void** locator, const char* directory,
                                       uint16_t directoryLength, const char* fileName,
                                       uint16_t fileNameLength) {
  check(wrapper_->OCILobFileSetName(getEnvironment()->getHandle(), error, locator, directory,
                                    directoryLength, fileName, fileNameLength),
        error);
}
