// Browsing an SAP system: the search for function modules by name (RFC_FUNCTION_SEARCH), the
// tree of the business object repository (RPY_BOR_TREE_INIT), the API methods of a business
// object with the modules that implement them (SWO_QUERY_API_METHODS) and the parameters of
// such a method (SWO_QUERY_PARAMETERS). Each statement calls its module through a
// SapReadSqlStatementHelper and turns the rows into the DBMS-neutral results.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/FunctionBrowsingSqlStatements.h"
#include "common/DatabaseIo/SAP/SapReadSqlStatement.h"
#include "common/DatabaseIo/SAP/SapSqlStatement.h"
#include "common/DatabaseIo/SapBrowsingTypes.h"

class SapFindFunctionsSqlStatement : public virtual SapSqlStatement,
                                     public FindFunctionsSqlStatement {
 public:
  explicit SapFindFunctionsSqlStatement(DatabaseConnection* connection)
      : SqlStatement(), SapSqlStatement(connection), FindFunctionsSqlStatement(connection) {
    setConnection(connection, true);  // the further connection is the statement's
  }

 protected:
  // A failing search (one that finds nothing too) leaves the list empty, without an error.
  void doExecute(MessageWriterInterface& writer) override;
};

class SapFunctionListForObjectSqlStatement : public virtual SapSqlStatement,
                                             public FunctionListForObjectSqlStatement {
 public:
  // object: a SapObjectDescription (not owned).
  SapFunctionListForObjectSqlStatement(DatabaseConnection* connection, ObjectDescription* object)
      : SqlStatement(), SapSqlStatement(connection),
        FunctionListForObjectSqlStatement(connection, object) {
    setConnection(connection, true);
  }

 protected:
  void doExecute(MessageWriterInterface& writer) override;
};

class SapObjectTreeSqlStatement : public virtual SapSqlStatement, public ObjectTreeSqlStatement {
 public:
  explicit SapObjectTreeSqlStatement(DatabaseConnection* connection)
      : SqlStatement(), SapSqlStatement(connection), ObjectTreeSqlStatement(connection) {
    setConnection(connection, true);
  }

 protected:
  void doExecute(MessageWriterInterface& writer) override;
};

// A node of the business object repository with the SAP internal name of its object type.
class SapObjectDescription : public ObjectDescription {
 public:
  SapObjectDescription(const std::string& key, const std::string& parentKey, int32_t objectType,
                       const std::string& name, const std::string& shortText,
                       const std::string& internalId)
      : ObjectDescription(key, parentKey, objectType, name, shortText), internalId_(internalId) {}
  const std::string& getInternalId() const { return internalId_; }

 private:
  std::string internalId_;
};

// One parameter of a business object method: name, direction ("I" 1, "E" 2, else 3) and
// position (0 when the text is no number).
class SapObjectMethodParameterInfo {
 public:
  SapObjectMethodParameterInfo(const std::string& name, const std::string& direction,
                               const std::string& position);
  virtual ~SapObjectMethodParameterInfo() = default;
  const std::string& getName() const { return name_; }
  int32_t getDirection() const { return direction_; }
  int64_t getPosition() const { return position_; }

 private:
  std::string name_;
  int32_t direction_;
  int64_t position_;
};

class SapGetParametersOfObjectMethodSqlStatement : public SapReadSqlStatement {
 public:
  explicit SapGetParametersOfObjectMethodSqlStatement(DatabaseConnection* connection)
      : SqlStatement(), IOSqlStatement(), SapSqlStatement(connection),
        SapReadSqlStatement(connection) {}
  ~SapGetParametersOfObjectMethodSqlStatement() override;

  // A new call of SWO_QUERY_PARAMETERS for the object type's method.
  void setObjectMethod(const std::string& objectType, const std::string& methodName);
  // Reads every row into the list and answers it.
  const std::vector<SapObjectMethodParameterInfo*>& readParameterInfo(
      MessageWriterInterface& writer);
  // The first entry of exactly this name, or none.
  const SapObjectMethodParameterInfo* findParameter(const std::string& name) const;
  int64_t getParameterPosition(const std::string& name) const;

 protected:
  void doExecute(MessageWriterInterface& writer) override;

 private:
  std::vector<SapObjectMethodParameterInfo*> parameters_;  // owned
  std::unique_ptr<SapReadSqlStatementHelper> call_;
};
