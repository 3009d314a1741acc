// The one layer between the Teradata access and the outside objects of the wrapper library:
// each operation calls one outside operation on the object its holder owns and turns a returned
// error status (severity 2) into an ExceptionWithStatus carrying a copy of it; warnings and
// informational statuses are dropped. No other Teradata class looks at a status.
//
// A holder is a small heap cell owning one outside object; it is made by the operation that
// makes the object and deleted by whoever keeps it (driver, connection, statement), which
// destroys the object first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/Teradata/TeradataCLIInterfaces.h"

// Owns one outside object; release() of the export and load objects, delete for the others.
template <typename T>
class TeradataHolder {
 public:
  explicit TeradataHolder(T* object) : object_(object) {}
  TeradataHolder(const TeradataHolder&) = delete;
  TeradataHolder& operator=(const TeradataHolder&) = delete;
  ~TeradataHolder() { destroy(object_); }
  T* get() const { return object_; }
  // Hands the object over: the holder no longer owns it.
  T* release() {
    T* object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  static void destroy(TeradataCLIExport* object) {
    if (object != nullptr) object->release();
  }
  static void destroy(TeradataLoadObject* object) {
    if (object != nullptr) object->release();
  }
  template <typename U>
  static void destroy(U* object) {
    delete object;
  }

  T* object_;
};

using TeradataEnvironmentHolder = TeradataHolder<TeradataCLIEnvironment>;
using TeradataSessionHolder = TeradataHolder<TeradataCLISession>;
using TeradataRequestHolder = TeradataHolder<TeradataCLIRequest>;
using TeradataExportHolder = TeradataHolder<TeradataCLIExport>;
using TeradataLoadHolder = TeradataHolder<TeradataLoadObject>;

class TeradataCLIEnvironmentWithExceptions {
 public:
  // A new session of the environment, not logged on.
  static TeradataSessionHolder* createSession(TeradataEnvironmentHolder* environment);
  static void deleteSession(TeradataSessionHolder* session) { delete session; }
  static void initializeSession(TeradataSessionHolder* session);
  static void logon(TeradataSessionHolder* session, const std::string& database,
                    const std::string& user, const std::string& password);
  static TeradataRequestHolder* createRequest(TeradataSessionHolder* session);
  static TeradataLoadHolder* createFastLoad(TeradataSessionHolder* session);
  static TeradataLoadHolder* createMultiLoad(TeradataSessionHolder* session);
  static TeradataLoadHolder* createTPump(TeradataSessionHolder* session);
  static TeradataExportHolder* createExport(TeradataSessionHolder* session);
  // The values of the query's one column, one per row, appended to rows; answers the status
  // that passed the check (owned by the caller, usually null).
  static StatusMessage* executeQuery(TeradataSessionHolder* session, const std::string& text,
                                     std::vector<std::string>& rows, bool flag);
  // 0 when the object does not set it.
  static int32_t getServerVersion(TeradataSessionHolder* session);
  static std::string getIdentifierQuote(TeradataSessionHolder* session);

  static void deleteRequest(TeradataRequestHolder* request) { delete request; }
  static void describe(TeradataRequestHolder* request,
                       std::vector<TeradataColumnDescription>& columns);
  static void setSqlText(TeradataRequestHolder* request, const std::string& text);
  static StatusMessage* execute(TeradataRequestHolder* request);

  static void deleteExport(TeradataExportHolder* exporter) { delete exporter; }
  static void setExportSqlText(TeradataExportHolder* exporter, const std::string& text);
  static StatusMessage* beginExportTable(TeradataExportHolder* exporter,
                                         const std::string& database, const std::string& table,
                                         bool qualified);
  static StatusMessage* startExport(TeradataExportHolder* exporter, uint32_t encoding,
                                    std::vector<StatusMessage>& messages);
  static StatusMessage* prepareExportSession(TeradataExportHolder* exporter);
  // The rows placed at area.
  static uint32_t fetchRows(TeradataExportHolder* exporter, unsigned char* area, uint32_t size);

  // The status itself unless its severity is 2: then a copy is thrown as ExceptionWithStatus
  // and the status is deleted.
  static StatusMessage* checkStatus(StatusMessage* status);
};
