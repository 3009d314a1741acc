// Browsing statements of function modules: their connections and their results.
#include "common/DatabaseIo/FunctionBrowsingSqlStatements.h"

#include "common/Generic/Utilities/InternalError.h"

namespace {
// Guards the start and the end of three browsing statements and passes their results on. The
// constructors check their pointers before they set the connection, takeResults moves the
// descriptions to the caller through handOver, and the destructors check that nothing is left. A
// caller must therefore call takeResults before it deletes a statement that has found something.
const char kFindSource[] = "HalvornEngine/implementation/DatabaseIo/FindFunctionsSqlStatement";
const char kListSource[] =
    "HalvornEngine/implementation/DatabaseIo/FunctionListForObjectSqlStatement";
const char kTreeSource[] = "HalvornEngine/implementation/DatabaseIo/ObjectTreeSqlStatement";

// Only pointers are copied, and clear does not delete what they point to, so the caller owns the
// descriptions afterwards. With three held, the caller's vector ends up with exactly those three
// and the statement with none, which is what its destructor checks. A second call without new
// results empties the caller's vector.
template <typename Description>
void handOver(std::vector<Description*>& held, std::vector<Description*>& results) {
  results = held;
  held.clear();
}
}  // namespace

FindFunctionsSqlStatement::FindFunctionsSqlStatement(DatabaseConnection* connection) {
  if (connection == nullptr) reportInternalError(kFindSource, 35);
  setConnection(connection, false);
}

FindFunctionsSqlStatement::~FindFunctionsSqlStatement() {
  if (!m_results.empty()) reportInternalError(kFindSource, 52);
}

void FindFunctionsSqlStatement::takeResults(std::vector<FunctionDescription*>& results) {
  handOver(m_results, results);
}

FunctionListForObjectSqlStatement::FunctionListForObjectSqlStatement(
    DatabaseConnection* connection, ObjectDescription* object)
    : m_object(object) {
  if (connection == nullptr) reportInternalError(kListSource, 41);
  // The object is checked here because getObject hands it out later without a check.
  if (object == nullptr) reportInternalError(kListSource, 42);
  setConnection(connection, false);
}

FunctionListForObjectSqlStatement::~FunctionListForObjectSqlStatement() {
  if (!m_results.empty()) reportInternalError(kListSource, 60);
}

void FunctionListForObjectSqlStatement::takeResults(std::vector<FunctionDescription*>& results) {
  handOver(m_results, results);
}

ObjectTreeSqlStatement::ObjectTreeSqlStatement(DatabaseConnection* connection) {
  if (connection == nullptr) reportInternalError(kTreeSource, 35);
  setConnection(connection, false);
}

ObjectTreeSqlStatement::~ObjectTreeSqlStatement() {
  if (!m_results.empty()) reportInternalError(kTreeSource, 52);
}

void ObjectTreeSqlStatement::takeResults(std::vector<ObjectDescription*>& results) {
  handOver(m_results, results);
}
