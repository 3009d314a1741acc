// An in-process wrapper object for the Oracle layer's unit tests: it records every call, counts
// the handles and descriptors alive, and answers from a script: the banner and its status, which
// logons succeed, the error records a failing call leaves, the statuses of fetches, and the data
// of one large object that reads piece by piece.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"

namespace oratest {

// Stands in for the OCI client: a test fills the script fields, runs the code under test against
// the object, then reads the observation fields. Handles and descriptors are one-byte heap blocks
// whose addresses stay in a shared set from allocation to release, so a leak shows as a count and
// a second release as an error status. A call scripted to fail stores the scripted records under
// the error handle it was given, and OCIErrorGet reads them back from there. Many of the remaining
// calls just report success without logging anything.
class FakeOciWrapper : public OciServiceWrapper {
 public:
  struct Record {
    int32_t code;
    std::string text;
  };

  // Script.
  std::string banner = "Oracle Database 11g Enterprise Edition Release 11.2.0.1.0 - 64bit Production";
  // Any value but 0 makes OCIServerVersion return it, leave error records and write nothing into
  // the caller's buffer.
  int32_t versionStatus = 0;
  bool databaseLogonAccepted = true;
  bool externalLogonAccepted = true;
  std::vector<int32_t> fetchStatuses;  // answered in turn; then 100
  // Copied at the moment a call fails, so a test may replace the list between two failures without
  // changing the records already left.
  std::vector<Record> failureRecords = {{1017, "ORA-01017: invalid username/password"}};
  std::string lobData;
  // Four of these chunks make the 32768 bytes that the large-object tests expect as transfer size.
  uint32_t chunkSize = 8192;
  bool lobOpenFails = false;

  // Observations.
  std::vector<std::string> calls;
  std::set<void*> alive;          // handles and descriptors
  // Handle types in the order of release. Descriptors are not entered here, only in the call log.
  std::vector<uint32_t> freedTypes;
  std::vector<uint32_t> lobWrites;  // piece sizes
  // Pieces are appended as they arrive and their offsets are ignored, so this equals the source
  // only if they come in order.
  std::string written;

  // Only the address matters, so one byte is enough. Two blocks that are alive at once cannot
  // share an address, which makes it usable as a key.
  void* make() {
    void* p = new char[1];
    alive.insert(p);
    return p;
  }
  // The pointer must come from make() and still be alive. OCIHandleFree and OCIDescriptorFree
  // check that first, because delete[] on anything else is undefined.
  void drop(void* p) {
    alive.erase(p);
    delete[] static_cast<char*>(p);
  }
  void fail(void* error) { records_[error] = failureRecords; }
  void log(const std::string& text) { calls.push_back(text); }

  ~FakeOciWrapper() override {
    // Frees the blocks that were never released. It does not go through drop(), which would erase
    // from the set while the loop walks it.
    for (void* p : alive) delete[] static_cast<char*>(p);
  }

  int32_t OCIInitialize(uint32_t) override {
    log("OCIInitialize");
    return 0;
  }
  int32_t OCIEnvInit(void** environment, uint32_t, size_t, void**) override {
    log("OCIEnvInit");
    *environment = make();
    return 0;
  }
  int32_t OCIHandleAlloc(const void* parent, void** handle, uint32_t type, size_t,
                         void**) override {
    log("OCIHandleAlloc " + std::to_string(type));
    // -2 is OCI's status for an invalid handle. The output pointer is left as it was, and nothing
    // is added to the live set.
    if (parent == nullptr) return -2;
    *handle = make();
    return 0;
  }
  int32_t OCIHandleFree(void* handle, uint32_t type) override {
    log("OCIHandleFree " + std::to_string(type));
    if (alive.count(handle) == 0) return -2;
    freedTypes.push_back(type);
    // The allocator may hand the same address to a later error handle, which would inherit these
    // records if they stayed.
    records_.erase(handle);
    drop(handle);
    return 0;
  }
  int32_t OCIErrorGet(void* handle, uint32_t record, char*, int32_t* code, char* buffer,
                      uint32_t size, uint32_t) override {
    const auto found = records_.find(handle);
    // Records count from 1: with two stored, 1 and 2 are answered and 3 gives 100, no data. In
    // that case neither the code nor the buffer is written.
    if (found == records_.end() || record < 1 || record > found->second.size()) return 100;
    *code = found->second[record - 1].code;
    // The blank and the newline follow the text on purpose: the tests expect messages without
    // them, so the caller has to trim. A text longer than the buffer is cut and still terminated.
    std::snprintf(buffer, size, "%s \n", found->second[record - 1].text.c_str());
    return 0;
  }
  int32_t OCISessionBegin(void*, void* error, void*, uint32_t credentials, uint32_t) override {
    log("OCISessionBegin " + std::to_string(credentials));
    // Credentials 1 is a logon with user name and password; any other value, such as 2 for an
    // external logon, is answered by the second flag.
    const bool accepted = credentials == 1 ? databaseLogonAccepted : externalLogonAccepted;
    if (!accepted) fail(error);
    return accepted ? 0 : -1;
  }
  int32_t OCISessionEnd(void*, void*, void*, uint32_t) override {
    log("OCISessionEnd");
    return 0;
  }
  int32_t OCIServerAttach(void*, void*, const char* text, int32_t length, uint32_t) override {
    // The name is taken by its length, so it need not end in a null.
    log("OCIServerAttach " + std::string(text, static_cast<size_t>(length)));
    return 0;
  }
  int32_t OCIServerDetach(void*, void*, uint32_t) override {
    log("OCIServerDetach");
    return 0;
  }
  int32_t OCIServerVersion(void*, void* error, char* buffer, uint32_t size, uint8_t) override {
    log("OCIServerVersion");
    if (versionStatus != 0) {
      fail(error);
      return versionStatus;
    }
    std::snprintf(buffer, size, "%s", banner.c_str());
    return 0;
  }
  int32_t OCIAttrGet(const void*, uint32_t type, void* value, uint32_t*, uint32_t attribute,
                     void*) override {
    log("OCIAttrGet " + std::to_string(type) + " " + std::to_string(attribute));
    const uint32_t one = 1;
    // Whichever attribute is asked for, the answer is a 32-bit 1. The target has no type here, so
    // it needs room for four bytes.
    std::memcpy(value, &one, sizeof one);
    return 0;
  }
  int32_t OCIAttrSet(void*, uint32_t type, void*, uint32_t size, uint32_t attribute,
                     void*) override {
    // The size comes last in the entry, so a test can look for an exact line such as "OCIAttrSet
    // 50 45 0".
    log("OCIAttrSet " + std::to_string(type) + " " + std::to_string(attribute) + " " +
        std::to_string(size));
    return 0;
  }
  // Fails without leaving a record, so no parameter descriptor can be obtained through this
  // object.
  int32_t OCIParamGet(const void*, uint32_t, void*, void**, uint32_t) override { return -1; }
  int32_t OCITransCommit(void*, void*, uint32_t) override { return 0; }
  int32_t OCITransRollback(void*, void*, uint32_t) override { return 0; }
  int32_t OCIStmtPrepare(void*, void*, const char* text, uint32_t length, uint32_t,
                         uint32_t) override {
    log("OCIStmtPrepare " + std::string(text, length));
    return 0;
  }
  int32_t OCIStmtExecute(void*, void*, void*, uint32_t, uint32_t, const void*, void*,
                         uint32_t mode) override {
    log("OCIStmtExecute " + std::to_string(mode));
    return 0;
  }
  int32_t OCIDefineByPos(void*, void**, void*, uint32_t, void*, int32_t, uint16_t, void*,
                         uint16_t*, uint16_t*, uint32_t) override {
    return 0;
  }
  int32_t OCIDefineArrayOfStruct(void*, void*, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return 0;
  }
  int32_t OCIStmtFetch(void*, void* error, uint32_t, uint16_t, uint32_t) override {
    log("OCIStmtFetch");
    if (fetchStatuses.empty()) return 100;
    const int32_t status = fetchStatuses.front();
    fetchStatuses.erase(fetchStatuses.begin());
    // 0 and 100 are normal ends of a fetch and leave no records; a scripted -1 does, and the
    // caller reads them to tell truncation from a real error.
    if (status != 0 && status != 100) fail(error);
    return status;
  }
  int32_t OCIBindByPos(void*, void**, void*, uint32_t, void*, int32_t, uint16_t, void*,
                       uint16_t*, uint16_t*, uint32_t, uint32_t*, uint32_t) override {
    return 0;
  }
  int32_t OCIBindDynamic(void*, void*, void*, void*, void*, void*) override { return 0; }
  int32_t OCIBindArrayOfStruct(void*, void*, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return 0;
  }
  int32_t OCIDescribeAny(void*, void*, void*, uint32_t, uint8_t, uint8_t, uint8_t,
                         void*) override {
    return 0;
  }
  int32_t OCIDirPathPrepare(void*, void*, void*) override { return 0; }
  int32_t OCIDirPathAbort(void*, void*) override { return 0; }
  int32_t OCIDirPathColArrayReset(void*, void*) override { return 0; }
  int32_t OCIDirPathColArrayToStream(void*, void*, void*, void*, uint32_t, uint32_t) override {
    return 0;
  }
  int32_t OCIDirPathColArrayRowGet(void*, void*, uint32_t, uint8_t***, uint32_t**,
                                   uint8_t**) override {
    return 0;
  }
  int32_t OCIDirPathStreamReset(void*, void*) override { return 0; }
  int32_t OCIDirPathLoadStream(void*, void*, void*) override { return 0; }
  int32_t OCIDirPathFinish(void*, void*) override { return 0; }
  int32_t OCIDirPathDataSave(void*, void*, uint32_t) override { return 0; }
  int32_t OCIDescriptorFree(void* descriptor, uint32_t type) override {
    log("OCIDescriptorFree " + std::to_string(type));
    // A second release finds the address gone and gets -2. No records are stored for it, so the
    // caller has no client text to report.
    if (alive.count(descriptor) == 0) return -2;
    drop(descriptor);
    return 0;
  }
  int32_t OCIDescriptorAlloc(const void*, void** descriptor, uint32_t type, size_t,
                             void**) override {
    log("OCIDescriptorAlloc " + std::to_string(type));
    *descriptor = make();
    return 0;
  }
  int32_t OCINlsGetInfo(void*, void*, char* buffer, uint32_t size, uint16_t) override {
    std::snprintf(buffer, size, "AL32UTF8");
    return 0;
  }
  int32_t environmentOperation1(void*, void*, void*, void*) override { return 0; }
  int32_t environmentOperation2(void*, void*, void*, void*) override { return 0; }
  int32_t OCILobClose(void*, void*, void*) override {
    log("OCILobClose");
    return 0;
  }
  int32_t OCILobGetChunkSize(void*, void*, void*, uint32_t* size) override {
    *size = chunkSize;
    return 0;
  }
  int32_t serviceOperation1(void*, void*, void*, void*) override { return 0; }
  int32_t serviceOperation2(void*, void*, void*, void*) override { return 0; }
  int32_t OCILobOpen(void*, void* error, void*, uint8_t mode) override {
    log("OCILobOpen " + std::to_string(mode));
    if (lobOpenFails) {
      fail(error);
      return -1;
    }
    return 0;
  }
  int32_t OCILobRead(void*, void*, void*, uint32_t* amount, uint32_t offset, void* buffer,
                     uint32_t length, void*, void*, uint16_t, uint8_t) override {
    log("OCILobRead " + std::to_string(offset));
    // OCI counts large-object offsets from 1, so offset 65 starts at index 64.
    const size_t start = offset - 1;
    const size_t n = std::min<size_t>(length, lobData.size() - start);
    std::memcpy(buffer, lobData.data() + start, n);
    *amount = static_cast<uint32_t>(n);
    // 99 asks for another call, 0 marks the last piece. With 100 bytes of data and a 64-byte
    // buffer, offset 1 gives 64 bytes and 99, and offset 65 gives 36 bytes and 0.
    return start + n < lobData.size() ? 99 : 0;
  }
  int32_t OCILobWrite(void*, void*, void*, uint32_t* amount, uint32_t, void* buffer,
                      uint32_t length, uint16_t, uint8_t) override {
    lobWrites.push_back(length);
    written.append(static_cast<const char*>(buffer), length);
    *amount = length;
    return 0;
  }
  int32_t OCILobFileSetName(void*, void*, void**, const char*, uint16_t, const char*,
                            uint16_t) override {
    return 0;
  }

 private:
  // Keyed by error handle. An entry lasts until a later failure on that handle replaces it or the
  // handle is freed; a successful call does not clear it.
  std::map<void*, std::vector<Record>> records_;
};

}  // namespace oratest
