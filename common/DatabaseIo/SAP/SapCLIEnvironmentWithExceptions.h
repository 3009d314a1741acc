// The checked layer over the SAP wrapper's objects: the environment with the conversion of texts
// between the SAP encoding and the locale and the SAP configuration directory
// (SapCLIEnvironmentWithExceptions), one logon (SapCLIConnectionWithExceptions), one function
// object (SapCLIStatementWithExceptions), and the one place where an SAP error record becomes an
// ExceptionWithStatus, with the diagnosis of failed logons against the SAP connection
// configuration file (SapCLIErrorReporterWithExceptions).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/SAP/SapCLIInterfaces.h"

class HalvornEngineExecutionEnvironment;
class StatusMessage;
class ValueFormatConversionEnvironment;
class ValueFormatConverter;

using SapEnvironmentRelease = void (*)(void*);

class SapCLIConnectionWithExceptions;

class SapCLIEnvironmentWithExceptions {
 public:
  // Keeps the outside environment and the library's release entry point (may be null).
  SapCLIEnvironmentWithExceptions(SapCLIEnvironment* environment, SapEnvironmentRelease release);
  SapCLIEnvironmentWithExceptions(const SapCLIEnvironmentWithExceptions&) = delete;
  SapCLIEnvironmentWithExceptions& operator=(const SapCLIEnvironmentWithExceptions&) = delete;
  // Hands the environment back (release) and deletes the converters.
  ~SapCLIEnvironmentWithExceptions();

  // Makes the two text converters (2749 when either cannot be made) and hands the RFC_INI
  // directory to the library.
  void initialize(HalvornEngineExecutionEnvironment* environment);
  int32_t getSapTextEncoding();
  // True on success; the SAP text ends with two zero bytes. A failure leaves out empty.
  bool convertToSapText(const std::string& local, std::string& sap);
  bool convertFromSapText(const std::string& sap, std::string& local);
  void getConfigurationFileName(std::string& name);
  // A new connection wrapper, owned by the caller.
  SapCLIConnectionWithExceptions* createConnection();

 private:
  bool convert(ValueFormatConverter* converter, int32_t from, int32_t to, const std::string& in,
               std::string& out);

  SapCLIEnvironment* environment_;                  // handed back through release_
  SapEnvironmentRelease release_;
  ValueFormatConverter* fromSap_ = nullptr;           // owned
  ValueFormatConverter* toSap_ = nullptr;             // owned
  ValueFormatConversionEnvironment* conversions_ = nullptr;  // owned
};

class SapCLIStatementWithExceptions;

class SapCLIConnectionWithExceptions {
 public:
  // Takes the connection object.
  SapCLIConnectionWithExceptions(SapCLIEnvironmentWithExceptions* environment,
                                 SapCLIConnection* connection)
      : environment_(environment), connection_(connection) {}
  SapCLIConnectionWithExceptions(const SapCLIConnectionWithExceptions&) = delete;
  SapCLIConnectionWithExceptions& operator=(const SapCLIConnectionWithExceptions&) = delete;
  ~SapCLIConnectionWithExceptions() { delete connection_; }

  void open();
  // Logs on; a failure is diagnosed against the configuration file.
  void connect(const std::string& system, const std::string& client, const std::string& user,
               const std::string& password);
  void disconnect();
  // A new function object wrapper, owned by the caller; flag must be false.
  SapCLIStatementWithExceptions* createStatement(bool flag);
  SapCLIEnvironmentWithExceptions* getEnvironment() const { return environment_; }

 private:
  SapCLIEnvironmentWithExceptions* environment_;  // not owned
  SapCLIConnection* connection_;                  // owned
};

class SapCLIStatementWithExceptions {
 public:
  SapCLIStatementWithExceptions(SapCLIConnectionWithExceptions* connection,
                                SapCLIFunction* function)
      : connection_(connection), function_(function) {}
  SapCLIStatementWithExceptions(const SapCLIStatementWithExceptions&) = delete;
  SapCLIStatementWithExceptions& operator=(const SapCLIStatementWithExceptions&) = delete;
  ~SapCLIStatementWithExceptions() { delete function_; }

  void setFunctionName(const std::string& name);
  void getParameterDescriptions(const std::vector<SapParameterDescription*>*& parameters,
                                int32_t& count);
  void defineRowLayout(const std::vector<const SapFieldDescription*>& records,
                       const SapRowDescription& row);
  SapRowDescription describeRow(uint32_t rowLength, uint32_t indicatorOffset,
                                uint32_t dataOffset) {
    return function_->describeRow(rowLength, indicatorOffset, dataOffset);
  }
  unsigned char getRowCount(int32_t& count);
  void callFunction(const SapMemoryLocation* values, const SapImportValueInformation* counts);
  void endOfRows();
  int32_t fetchRows(unsigned char* row, int32_t freeRows);
  void endCalls();
  SapCLIEnvironmentWithExceptions* getEnvironment() const { return connection_->getEnvironment(); }

 private:
  SapCLIConnectionWithExceptions* connection_;  // not owned
  SapCLIFunction* function_;                    // owned
};

// A diagnosis: the status message of a failed operation (owned by the caller).
using SapErrorDiagnosis = StatusMessage* (*)(const SapCLIErrorInformation& record,
                                              SapCLIEnvironmentWithExceptions& environment,
                                              const std::string* context);

class SapCLIErrorReporterWithExceptions {
 public:
  // No record: nothing. Otherwise the record is deleted and an ExceptionWithStatus with the
  // diagnosis' message (createStatusMessage without one) is thrown.
  static void checkResult(SapCLIErrorInformation* record,
                          SapCLIEnvironmentWithExceptions& environment,
                          SapErrorDiagnosis diagnosis = nullptr,
                          const std::string* context = nullptr);
  // 2735 with the converted text and the location, or 2739 with the text as received.
  static StatusMessage* createStatusMessage(const SapCLIErrorInformation& record,
                                            SapCLIEnvironmentWithExceptions& environment);
  // A logon failure of kind 1: 2846 without RFC_INI, 2844 without the configuration file, 2845
  // when the file defines no such DEST; else (and for other kinds) createStatusMessage.
  static StatusMessage* diagnoseLogonFailure(const SapCLIErrorInformation& record,
                                             SapCLIEnvironmentWithExceptions& environment,
                                             const std::string* systemName);
};

// The path of the SAP connection configuration file: the RFC_INI directory with one "/" and
// the library's file name. False when RFC_INI is not set.
bool sap_configuration_file_path(SapCLIEnvironmentWithExceptions& environment, std::string& path);
