// Reads the result of one SAP function module: the statement's "table name" is the module's
// name. It describes the module's parameter tree, makes the leaves of the parameters to extract
// the result columns (all parameters when no path is given), calls the module once (or once per
// record of an import-parameter file) with the import values converted into the SAP formats,
// and lets the function object write the rows straight into the row-wise bind buffers.
//
// SapReadSqlStatementHelper runs a module with a few import values and answers the extracted
// rows as texts (the browsing statements use it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/SAP/SapCLIInterfaces.h"
#include "common/DatabaseIo/SAP/SapSqlStatement.h"

class ProcessedRecordInformation;

class ImportParameterReader;
class SapSystemConnection;
class ValueFormat;
class WorkBuffer;

class SapReadSqlStatement : public virtual ReadSqlStatement, public SapIOSqlStatement {
 public:
  // Owns the (further) connection; 32767 rows per binding buffer.
  explicit SapReadSqlStatement(DatabaseConnection* connection);
  // Frees the import arrays and the parameter tree.
  ~SapReadSqlStatement() override;

  // The count getRowCount of the function object answers; false without a function object.
  bool getEstimatedRowCount(int64_t& rows, MessageWriterInterface& writer) override;
  const ColumnList& completeColumnDescriptions(MessageWriterInterface&) override {
    return m_columnDescriptions;
  }
  void closeHandle() override;
  // The paths of the parameters and fields to extract (none: every leaf of the tree).
  void setExtractionPaths(const std::vector<std::vector<std::string>>& paths) {
    extractionPaths_ = paths;
  }
  // The reader of the import-parameter file (not owned), or none.
  void setImportParameterReader(ImportParameterReader* reader) { reader_ = reader; }
  // Calls of the module so far.
  int32_t getCallCount() const { return callCount_; }

 protected:
  void doExecute(MessageWriterInterface& writer) override;
  void doDescribeColumns(MessageWriterInterface& writer) override;
  void createFunctionModuleParameterInfoTree() override;
  bool fetchIntoBindBuffer(BindBuffer* buffer, MessageWriterInterface& writer) override;

 private:
  struct ImportError {
    int32_t node;
    int32_t value;
    int32_t status;
  };

  void ensureFunctionObject();
  void addColumnsBelow(const FunctionModuleParameterInfo* node,
                       std::vector<std::string>& compositeNames);
  void allocateImportArrays();
  void freeImportArrays();
  // The next import set: false when there is none (the no-more-sets flag then set).
  bool nextImportSet(const unsigned char*& record, uint32_t& length);
  bool convertImportValues(const unsigned char* record, uint32_t length,
                           std::vector<ImportError>& errors);
  void reportRejectedImportSet(const std::vector<ImportError>& errors,
                               MessageWriterInterface& writer, const unsigned char* record,
                               uint32_t length);
  // The value of the node's import field in the record (into the node's extraction buffer).
  bool extractImportValue(int32_t node, const unsigned char* record, uint32_t length,
                          const unsigned char*& value, uint32_t& valueLength);
  void failImportFile();

  std::vector<const SapFieldDescription*> extracted_;
  std::vector<std::vector<std::string>> extractionPaths_;
  bool firstSet_ = true;
  bool noMoreSets_ = false;
  bool callOpen_ = false;
  bool readerOpen_ = false;
  ImportParameterReader* reader_ = nullptr;  // not owned
  int32_t callCount_ = 0;
  std::vector<SapImportValueInformation> values_;
  std::vector<SapMemoryLocation> locations_;
  std::vector<std::vector<unsigned char>> workAreas_;
  std::vector<WorkBuffer*> extractions_;  // owned, one per node
  // Per node with several values of varying length: each value's start in the work area (the
  // value array points at it); and the start positions of the values in the extracted text.
  std::vector<std::vector<uint32_t>> startOffsets_;
  std::vector<uint32_t> positions_;
  // The import record's fields found by separators, made once; the current set's record is
  // processed into it before its values are taken (none without a parameter-file record).
  std::unique_ptr<ProcessedRecordInformation> importRecord_;
  const ProcessedRecordInformation* importInformation_ = nullptr;
};

class SapReadSqlStatementHelper {
 public:
  // A read statement of the connection (on a further connection); rows per binding buffer.
  SapReadSqlStatementHelper(const std::string& functionName, SapSystemConnection* connection,
                            int32_t rows, bool trim);
  SapReadSqlStatementHelper(const SapReadSqlStatementHelper&) = delete;
  SapReadSqlStatementHelper& operator=(const SapReadSqlStatementHelper&) = delete;
  // Closes and deletes the statement.
  ~SapReadSqlStatementHelper();

  // "STRUCTURE.FIELD" or "PARAMETER" := value in the format (a locale text format).
  void addImportParameter(const std::string& path, const ValueFormat& format,
                          const std::string& value);
  // "TABLE.FIELD": one text per row.
  void addOutputField(const std::string& path);
  void execute(MessageWriterInterface& writer);
  // Every row: one text per output field, in the order the fields were added.
  void readAllRows(MessageWriterInterface& writer, std::vector<std::vector<std::string>>& rows);

 private:
  std::string functionName_;
  SapReadSqlStatement* statement_;  // owned
  int32_t rows_;
  bool trim_;
  std::vector<std::vector<std::string>> importPaths_;
  std::vector<FieldInformation> importFields_;
  std::vector<std::vector<std::string>> extractionPaths_;
  RecordDescriptor* descriptor_ = nullptr;  // owned
};
