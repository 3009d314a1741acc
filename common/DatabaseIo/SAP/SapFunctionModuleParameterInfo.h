// The parameter tree of an SAP function module, built from the parameter records the function
// object describes: the root stands for the module, its children are the parameters in the
// library's order, and below a structure or table lie its fields, recursively. Each node has a
// column (its SAP column format, the names of its ancestors below the root as the column's
// texts) so that leaves become result columns and import values find their parameter. The
// records stay the function object's, which must outlive the tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/FunctionModuleParameterInfo.h"
#include "common/DatabaseIo/SAP/SapCLIInterfaces.h"

class SapCLIEnvironmentWithExceptions;

class SapFunctionModuleParameterInfo : public FunctionModuleParameterInfo {
 public:
  // The root: node 0, no record, no column, optional.
  explicit SapFunctionModuleParameterInfo(const std::string& functionName);
  // A parameter or field node of the record.
  SapFunctionModuleParameterInfo(const SapFieldDescription* record,
                                 const std::string& functionName,
                                 const std::vector<std::string>& pathNames, int32_t direction,
                                 bool optional, bool returnStructure,
                                 SapCLIEnvironmentWithExceptions& environment);
  ~SapFunctionModuleParameterInfo() override;

  int32_t getParameterIndex() const override { return nodeNumber_; }
  int32_t getNodeNumber() const { return nodeNumber_; }
  std::string getName() const override { return name_; }
  // The root has none: an internal error.
  const ColumnInformation& getColumnInformation() const override;
  bool hasName(const std::string& name) const override;
  int32_t getDirection() const override { return direction_; }
  bool isOptional() const override { return optional_; }
  bool isReturnStructure() const override { return returnStructure_; }
  bool isTable() const override;
  std::string getDescription() const override { return secondText_; }
  std::string getSecondText() const { return secondText_; }
  bool getDefaultValue(const ValueFormat*&, const unsigned char*&, uint32_t&) const override {
    return false;
  }
  const SapFieldDescription* getDescriptionRecord() const { return record_; }

 private:
  int32_t nodeNumber_ = 0;
  int32_t direction_ = 1;
  bool optional_ = true;
  bool returnStructure_ = false;
  std::string name_;
  std::string secondText_;
  ColumnInformation* column_ = nullptr;        // owned; none for the root
  const SapFieldDescription* record_ = nullptr;  // the function object's
};

class SapFunctionModuleParameterInfoTree : public FunctionModuleParameterInfoTree {
 public:
  // Builds the tree of the top-level records; count is the highest node number.
  SapFunctionModuleParameterInfoTree(const std::string& functionName,
                                     const std::vector<SapParameterDescription*>& parameters,
                                     int32_t count, SapCLIEnvironmentWithExceptions& environment);
  const std::string& getFunctionName() const { return functionName_; }

 private:
  std::string functionName_;
};
