// The objects of the outside Teradata wrapper library ("ROZiziruvaZodazi_64", entry point
// getTeradataCLIEnvironment): the call-level environment, one session per connection, requests,
// the export object that delivers result rows and the load objects of FastLoad, MultiLoad and
// TPump. They stand for the Teradata CLI and the load utilities; nothing in the Teradata access
// reaches the database another way.
//
// An operation that can fail answers a new StatusMessage (owned by the caller) or null; severity
// 2 is an error. Every object is owned by its creator's caller and destroyed through its virtual
// destructor (the export and load objects through release). The order of the virtual operations
// is the objects' binary interface: do not reorder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StatusMessage;

// One result column of a described request, or one target column handed to a load object.
struct TeradataColumnDescription {
  std::string name;
  int32_t typeCode = 0;  // the codes of TeradataDataType
  std::string typeName;
  // Readers use the 32-bit value in the low half; the write statement stores whole 64-bit values.
  int64_t length = 0;  // bytes
  int64_t characterLength = 0;
  int64_t precision = 0;
  int64_t scale = 0;
  int32_t characterSetId = 0;
  unsigned char nullable = 0;  // non-zero when the column accepts nulls
};

class TeradataCLIRequest {
 public:
  virtual ~TeradataCLIRequest() = default;
  // One description per result column, in column order, appended to columns.
  virtual StatusMessage* describe(std::vector<TeradataColumnDescription>& columns) = 0;
  virtual StatusMessage* setSqlText(const std::string& text) = 0;
  // Runs the text to its end.
  virtual StatusMessage* execute() = 0;
};

// What the export object and the load objects share: the table, the start and the session.
class TeradataTableTransfer {
 public:
  virtual ~TeradataTableTransfer() = default;
  // qualified: the user's name carried its database part.
  virtual StatusMessage* beginTable(const std::string& database, const std::string& table,
                                    uint32_t qualified) = 0;
  // Starts for the client encoding (0 UTF-8, 9 Default ASCII); appends the start's messages,
  // at least one.
  virtual StatusMessage* startLoad(uint32_t encoding, std::vector<StatusMessage>& messages) = 0;
  // true for an export, false for a load.
  virtual StatusMessage* prepareSession(bool exporting) = 0;
};

// Delivers the rows of one SELECT text, whole rows at a time, in the bind-buffer row layout of
// TeradataBindBuffer (null-indicator bits, then the columns; a 2-byte little-endian length
// before each variable one).
class TeradataCLIExport : public virtual TeradataTableTransfer {
 public:
  // Five operations the access does not call.
  virtual void reserved0() {}
  virtual void reserved1() {}
  virtual void reserved2() {}
  virtual void reserved3() {}
  virtual void reserved4() {}
  // Destroys the object.
  virtual void release() = 0;
  virtual StatusMessage* setSqlText(const std::string& text) = 0;
  // Places as many whole rows as fit into size bytes at area; rows is 0 once the data are
  // exhausted.
  virtual StatusMessage* fetchRows(unsigned char* area, uint32_t size, uint32_t& rows) = 0;

 protected:
  ~TeradataCLIExport() override = default;
};

// One run of a load utility on one table. Rows arrive in the load row format of
// TeradataWriteSqlStatement.
class TeradataLoadObject : public virtual TeradataTableTransfer {
 public:
  virtual void reserved0() {}
  virtual void reserved1() {}
  virtual void release() = 0;
  // The utility text as the user gave it (may be empty).
  virtual StatusMessage* setUtilityText(const std::string& text) = 0;
  virtual StatusMessage* setColumns(const std::vector<TeradataColumnDescription>& columns) = 0;
  virtual StatusMessage* setColumnLists(const std::vector<std::string>& keyColumns,
                                        const std::vector<std::string>& updateColumns,
                                        const std::vector<std::string>& thirdColumns) = 0;
  // Every row begins with the 8-byte sequence column.
  virtual StatusMessage* enableSequenceColumn() = 0;
  // Answers null; anything else is a fault of the object.
  virtual void* setEndOfTaskCommit(bool flag) = 0;
  virtual StatusMessage* sendRows(const unsigned char* rows, uint32_t bytes) = 0;
  // Ends the run. The messages (either may be null) belong to the caller.
  virtual StatusMessage* endLoad(bool failed, bool& succeeded, bool& nothingApplied,
                                 uint64_t& errorRows, StatusMessage*& error,
                                 StatusMessage*& information) = 0;

 protected:
  ~TeradataLoadObject() override = default;
};

class TeradataCLISession {
 public:
  virtual ~TeradataCLISession() = default;
  virtual StatusMessage* initialize() = 0;
  virtual StatusMessage* logon(const std::string& database, const std::string& user,
                               const std::string& password) = 0;
  virtual TeradataCLIRequest* createRequest() = 0;
  virtual TeradataLoadObject* createFastLoad() = 0;
  virtual TeradataLoadObject* createMultiLoad() = 0;
  virtual TeradataLoadObject* createTPump() = 0;
  virtual TeradataCLIExport* createExport() = 0;
  // One text per result row of a one-column query, appended to rows; flag is always true.
  virtual StatusMessage* executeQuery(const std::string& text, std::vector<std::string>& rows,
                                      bool flag) = 0;
  virtual StatusMessage* getServerVersion(int32_t& version) = 0;
  // The text that encloses identifiers.
  virtual void getIdentifierQuote(std::string& quote) = 0;
};

class TeradataCLIEnvironment {
 public:
  virtual ~TeradataCLIEnvironment() = default;
  // Not called by the access.
  virtual StatusMessage* configure(const void* argument) = 0;
  // A new session, not logged on.
  virtual TeradataCLISession* createSession() = 0;
};
