// Stand-ins of the engine-facing database interfaces for tests that drive the engine without a
// DBMS: a connection that answers every question with "no" and nothing, and a driver that
// makes such connections. Tests derive from them and script the operations they look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/HalvornEngine/HalvornEngineInterfaces.h"

namespace scripted {

// Gives tests a database layer whose operations fail quietly: the boolean operations return false
// and send nothing to the notifier. A test derives from the connection, overrides the operations
// it needs and names its class as the template argument of the driver, which then creates one on
// each request. Making a connection therefore succeeds, while connecting it fails until a test
// overrides that step. Neither class holds any state of its own, so whatever a test wants to
// record belongs in its derived class.
class Connection : public HalvornEngineDatabaseConnection {
 public:
  bool connect(const HalvornEngineDatabaseConnectionParams* params,
               ExceptionNotifier* notifier) override {
    // Receives the kind that the longer overload may write; callers of this overload do not get to
    // see it.
    int32_t kind = 0;
    // The call is virtual, so a test that overrides only the three-argument connect also serves
    // callers of the two-argument one. Such an override hides this overload when called through
    // the derived type, but not through the base interface.
    return connect(params, &kind, notifier);
  }
  bool connect(const HalvornEngineDatabaseConnectionParams*, int32_t*,
               ExceptionNotifier*) override {
    return false;
  }
  // The out pointer is cleared as well as false returned, so a caller that keeps it in an owning
  // pointer holds null, not an indeterminate value. The pointer to it must not be null. The output
  // variant below does the same.
  bool createDatabaseInput(const HalvornEngineDatabaseAccessParams*, ExceptionNotifier*,
                           HalvornEngineDatabaseInput** out) override {
    *out = nullptr;
    return false;
  }
  bool createDatabaseOutput(const HalvornEngineDatabaseAccessParams*, ExceptionNotifier*,
                            HalvornEngineDatabaseOutput** out) override {
    *out = nullptr;
    return false;
  }
  // The text is left as it was, so a caller must go by the result and not by the string.
  bool getCreateTableSqlText(const HalvornEngineDatabaseTableDescription&, ExceptionNotifier*,
                             std::string*) override {
    return false;
  }
  bool createTable(const HalvornEngineDatabaseSqlSource&, ExceptionNotifier*) override {
    return false;
  }
  // Neither the array pointer nor the count is written; callers have to initialize both before
  // they look at them.
  bool getColumnTypeNames(ExceptionNotifier*, std::string**, int32_t*) override { return false; }
  bool getColumnTypeDescription(const std::string&, ExceptionNotifier*,
                                HalvornEngineDatabaseColumnTypeDescription**) override {
    return false;
  }
  bool getColumnDescription(const std::string&, const ValueFormat&, int32_t,
                            HalvornEngineDatabaseColumnDescription**) override {
    return false;
  }
  bool getDbmsId(int32_t*, ExceptionNotifier*) override { return false; }
  bool getSchemaNames(ExceptionNotifier*, std::vector<std::string>**) override { return false; }
  // Writes the text even though it answers false, unlike the other look-ups that leave their
  // results alone, so text must not be null.
  bool getCurrentSchema(ExceptionNotifier*, std::string* text) override {
    *text = "";
    return false;
  }
  bool getTableNames(ExceptionNotifier*, const std::string&, int32_t,
                     std::vector<std::string>**) override {
    return false;
  }
  bool isFastLoadSupported(const void*) override { return false; }
  bool isAbortIfErrorSupported(const void*) override { return false; }
  bool isAbortIfErrorMandatory(const void*) override { return false; }
  bool isCommitModeSupported(int32_t) override { return false; }
  // Adds no kinds and leaves the second argument untouched, so its value is whatever the caller
  // put there.
  void getSupportedAuthenticationKinds(std::vector<int32_t>*, int32_t*) override {}
  int32_t getAuthenticationKind() override { return 0; }
  std::string getAuthenticationKindName() override { return "Undefined"; }
  std::string getCurrentUser(ExceptionNotifier*) override { return ""; }
  bool isUpdateSupported(bool, bool) override { return false; }
  bool isTruncateSupported() override { return false; }
  void getDbmsName(std::string* text) override { *text = "UNKNOWN"; }
  int32_t getEncoding() override { return 7; }
  bool getFunctionDescriptions(ExceptionNotifier*, const std::string&,
                               std::vector<HalvornEngineDatabaseFunctionDescription*>*) override {
    return false;
  }
  // The out pointer stays unwritten here, in contrast to createDatabaseInput and
  // createDatabaseOutput.
  bool getObjectDescriptions(ExceptionNotifier*,
                             HalvornEngineDatabaseObjectDescription**) override {
    return false;
  }
  bool getSubFunctionDescriptions(
      ExceptionNotifier*, const HalvornEngineDatabaseObjectDescription*,
      std::vector<HalvornEngineDatabaseFunctionDescription*>*) override {
    return false;
  }
  bool getFunctionParameterDescriptions(ExceptionNotifier*,
                                        const HalvornEngineDatabaseFunctionDescription*,
                                        HalvornEngineDatabaseFunctionParamDescription**) override {
    return false;
  }
};

// Makes the connections of a factory.
template <typename MadeConnection>
class Driver : public HalvornEngineDatabaseDriver {
 public:
  // Each call makes a new object and the driver keeps no pointer to it, so the caller has to take
  // ownership. MadeConnection needs a default constructor and must not be abstract.
  bool getDatabaseConnection(HalvornEngineDatabaseConnection** out,
                             ExceptionNotifier*) override {
    *out = new MadeConnection();
    return true;
  }
  bool getDataSourceNames(const std::string&, ExceptionNotifier*,
                          HalvornEngineDatabaseDescriptionArray**) override {
    return false;
  }
};

}  // namespace scripted
