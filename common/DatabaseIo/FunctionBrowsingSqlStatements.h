// The DBMS-neutral side of browsing a system's function modules: a search by name pattern, the
// tree of business objects and the methods (function modules) of one object. Each statement
// holds its results until the caller takes them with takeResults; a statement deleted while it
// still holds results is an internal error (the statements never delete descriptions). The SAP
// layer implements doExecute.
#pragma once

#include <string>
#include <vector>

#include "common/DatabaseIo/SapBrowsingTypes.h"
#include "common/DatabaseIo/SqlStatement.h"

class FindFunctionsSqlStatement : public virtual SqlStatement {
 public:
  // The statement runs on the connection (a null one is an internal error).
  explicit FindFunctionsSqlStatement(DatabaseConnection* connection);
  ~FindFunctionsSqlStatement() override;
  void setPattern(const std::string& pattern) { m_pattern = pattern; }
  const std::string& getPattern() const { return m_pattern; }
  // Hands the results over (the caller's former entries are dropped, not deleted).
  void takeResults(std::vector<FunctionDescription*>& results);

 protected:
  std::string m_pattern;
  std::vector<FunctionDescription*> m_results;  // owned until taken
};

class FunctionListForObjectSqlStatement : public virtual SqlStatement {
 public:
  // The connection and the object (not owned) must be present.
  FunctionListForObjectSqlStatement(DatabaseConnection* connection, ObjectDescription* object);
  ~FunctionListForObjectSqlStatement() override;
  ObjectDescription* getObject() const { return m_object; }
  void takeResults(std::vector<FunctionDescription*>& results);

 protected:
  ObjectDescription* m_object;                  // not owned
  std::vector<FunctionDescription*> m_results;  // owned until taken
};

class ObjectTreeSqlStatement : public virtual SqlStatement {
 public:
  explicit ObjectTreeSqlStatement(DatabaseConnection* connection);
  ~ObjectTreeSqlStatement() override;
  void takeResults(std::vector<ObjectDescription*>& results);

 protected:
  std::vector<ObjectDescription*> m_results;  // owned until taken
};
