// The access parameters of a SAP source that reads a function module's result: the module's
// name, one field spec per import parameter value (constants written in the task, values of
// the parameter file, and one per column of a table of constants), the import record
// descriptor that holds the constants and places the parameter-file values, the parameters to
// extract, and, when the module is called once per parameter-file record ("call repeatedly"),
// the parameter-file reader. The SAP read statement of the database layer reads them through
// HalvornEngineDatabaseFunctionAccessParams.
//
// The import record is what the parameter-file reader hands out: the file's records, where
// every value is a field at a fixed place or a delimited field of a delimited file, else a
// set-of-values record of the values in their import formats, which the reader's copy builds
// (fixed values at fixed places, values of varying length behind them through their offsets);
// with constants only, the file's records, of which no byte is read. The constants are values of
// the descriptor without a place, a table column the composite of its rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/RecordDescriptor.h"
#include "engine/definitions/vhdatabaseaccessparams.h"
#include "engine/definitions/vhdatabasefieldspec.h"

class ParameterFileReader;
struct FieldDefinition;
struct LayoutItem;
struct ValueSpec;
struct FunctionModuleSpec;
struct ImportParameterSpec;
struct TaskDefinition;
struct ValueAttributes;
class ValueFormat;
class ValueId;

class TDatabaseFunctionAccessParams : public TDatabaseAccessParams,
                                      public HalvornEngineDatabaseFunctionAccessParams {
 public:
  // The task whose fields the import values name.
  explicit TDatabaseFunctionAccessParams(TaskDefinition* task) : task_(task) {}
  ~TDatabaseFunctionAccessParams() override;

  int32_t getAccessType() const override { return 2; }
  // Connects, builds the import parameters and, called repeatedly, the parameter-file reader.
  // False when the module cannot be called (reported: 2734, the connection's messages, 2826,
  // 2818, the import values' checks, 2931, 2767, 2873). 2819 (a
  // field given to a module called once) is a warning of the set-up, which still succeeds.
  bool setUp(DatabaseSourceSpec& spec, int32_t forTarget) override;

  std::string getFunctionName() const override { return functionName_; }
  ExceptionSubjectId* getFunctionNameSubjectID() const override { return nullptr; }
  bool getImportParameters(std::vector<std::vector<std::string>>& parameterPaths,
                           std::vector<HalvornEngineField*>& fields, bool& given) override;
  RecordDescriptor* getImportRecordDescriptor() const override { return descriptor_.get(); }
  // The reader as the database layer's ImportParameterReader, or none.
  void* getParameterFileReader() const override;
  const std::vector<std::vector<std::string>>* getExtractParameterNames() const override {
    return &extractNames_;
  }

  // The parameter-file fields, in the order the import record takes them.
  const std::vector<FieldDefinition*>& getParameterFileFields() const { return fileFields_; }

 private:
  bool addImportParameter(ImportParameterSpec* parameter, FieldResolutionContext* context);
  // A table of values: one field spec per column, whose value is the column's row values one
  // after the other, constants in the column's format, fields as the parameter file gives
  // them. False with 2816 (a text of a date column that is no date), 2873 (rows of different
  // types) or a row value's check reported.
  bool addImportTable(ImportParameterSpec* parameter, FieldResolutionContext* context);
  // A reference to a new value field of the task over the value, with the attributes' type and
  // length.
  ValueSpec* convertedTo(ValueSpec* value, const ValueAttributes& attributes);
  bool bindParameterFile(FunctionModuleSpec* function);
  // Places the parameter-file values in the import record: where each lies in the file's
  // records when every one is a field at a fixed place or a delimited field of a delimited
  // file (read by the file's separators and enclosing pairs), else as values of the set-of-values
  // record the reader's reformat builds.
  void placeFileValues();
  // Whether a parameter file is read as delimited records.
  bool delimitedParameterFile() const;
  // A constant of the import record, in both forms the record may take until the parameter-file
  // values are placed.
  void addConstant(const ValueId& id, const ValueFormat* format, const unsigned char* bytes,
                   uint32_t length);

  struct FileValue {
    TDatabaseFieldSpec* spec;  // the import field's
    ValueSpec* value;          // as the task wrote it
    FieldDefinition* field;    // the field at a fixed place it names, or null
  };

  TaskDefinition* task_;
  std::string functionName_;
  std::vector<std::vector<std::string>> importPaths_;
  std::vector<std::unique_ptr<TDatabaseFieldSpec>> importFields_;
  std::vector<FieldDefinition*> fileFields_;
  std::vector<FileValue> fileValues_;
  std::vector<std::unique_ptr<TDatabaseFieldSpec>> rowFields_;  // table rows from the file
  LayoutItem* reformat_ = nullptr;  // the reader's, in the permanent area; null when not needed
  int32_t reformatCount_ = 0;
  uint32_t recordLength_ = 0;  // the longest import record
  ParameterFileReader* reader_ = nullptr;  // the invocation's object collector owns it
  std::unique_ptr<RecordDescriptor> descriptor_;
  // The set-of-values form of the import record, kept beside the other while the import values
  // are added; the record's form once the parameter-file values are placed.
  std::unique_ptr<RecordDescriptor> valueSet_;
  std::vector<std::vector<std::string>> extractNames_;
  FunctionModuleSpec* function_ = nullptr;
};

// A name path of the task text ("A.B", or a qualified name whose parts come innermost first)
// as its parts in the order written.
struct NameReference;
std::vector<std::string> vhsapfunction_name_path(const NameReference* name);
