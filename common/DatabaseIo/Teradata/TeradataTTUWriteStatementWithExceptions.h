// Owns one load object of the Teradata wrapper (one FastLoad, MultiLoad or TPump run on one
// table) and checks each of its operations: a returned error status (severity 2) is thrown as
// ExceptionWithStatus with a copy of it, any other status is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/Teradata/TeradataCLIInterfaces.h"

class TeradataTTUWriteStatementWithExceptions {
 public:
  // Takes the load object over.
  explicit TeradataTTUWriteStatementWithExceptions(TeradataLoadObject* load) : load_(load) {}
  TeradataTTUWriteStatementWithExceptions(const TeradataTTUWriteStatementWithExceptions&) = delete;
  TeradataTTUWriteStatementWithExceptions& operator=(
      const TeradataTTUWriteStatementWithExceptions&) = delete;
  // Releases the load object.
  ~TeradataTTUWriteStatementWithExceptions();

  void beginTable(const std::string& database, const std::string& table, bool qualified);
  void startLoad(uint32_t encoding, std::vector<StatusMessage>& messages);
  void prepareSession(bool exporting);
  void setUtilityText(const std::string& text);
  void setColumns(const std::vector<TeradataColumnDescription>& columns);
  void setColumnLists(const std::vector<std::string>& keyColumns,
                      const std::vector<std::string>& updateColumns,
                      const std::vector<std::string>& thirdColumns);
  void enableSequenceColumn();
  // A result other than null is an internal error.
  void setEndOfTaskCommit(bool flag);
  void sendRows(const unsigned char* rows, uint32_t bytes);
  // The run's outcome; the messages (either may be null) belong to the caller.
  void endLoad(bool failed, bool& succeeded, bool& nothingApplied, uint64_t& errorRows,
               StatusMessage*& error, StatusMessage*& information);

 private:
  TeradataLoadObject* object(int line) const;

  TeradataLoadObject* load_;  // owned
};
