// A Sybase stored procedure that a write statement calls ("exec P ..."): its name split into
// database, owner and procedure, the check in the server's catalogue that it exists, and the
// description of its parameters (ASE syscolumns, IQ sysprocparm), each with the record field
// the writer binds to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"

class MessageWriterInterface;
class SybaseDatabaseConnection;
class SybaseIOSqlStatement;

class SybaseStoredProcedure {
 public:
  struct Parameter {
    SybaseDataFormat format;
    bool input = false;
    int32_t fieldNumber = 0;  // 1-based record field; 0 none
  };

  SybaseStoredProcedure(const std::string& procedureText, SybaseIOSqlStatement* statement,
                        SybaseDatabaseConnection* connection);
  SybaseStoredProcedure(const SybaseStoredProcedure&) = delete;
  SybaseStoredProcedure& operator=(const SybaseStoredProcedure&) = delete;

  // Checks that the procedure exists (2667 when not) and reads its parameters; a client
  // failure throws 2163.
  void describeParameters(MessageWriterInterface& writer);
  // Appends copies of the parameter descriptions.
  void getParameterFormats(std::vector<Parameter>& parameters) const;
  int32_t getParameterCount() const { return static_cast<int32_t>(parameters_.size()); }
  bool isInputParameter(int32_t index) const { return parameters_.at(index).input; }
  int32_t getFieldNumber(int32_t index) const { return parameters_.at(index).fieldNumber; }
  void setFieldNumber(int32_t index, int32_t number) { parameters_.at(index).fieldNumber = number; }

  const std::string& getProcedureName() const { return name_; }
  const std::string& getOwner() const { return owner_; }
  const std::string& getDatabase() const { return database_; }
  // The catalogue texts (exposed for their tests).
  std::string existenceQuery() const;
  std::string parameterQuery() const;

 private:
  std::string prefix() const;
  void readParameters(const std::string& query, bool ase);

  std::vector<Parameter> parameters_;
  std::string text_;
  std::string name_;
  std::string owner_;
  std::string database_;
  SybaseIOSqlStatement* statement_;       // not owned
  SybaseDatabaseConnection* connection_;  // not owned
};
