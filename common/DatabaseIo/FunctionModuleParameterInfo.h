// The parameter tree of a function module: one node per parameter (and, under structured
// parameters and tables, per field), linked by first child and next sibling with a parent link
// back. The SAP layer implements the nodes; the statement base binds a call's values by the
// nodes' parameter indexes and marks the import parameters it has mapped a value to.
//
// A node owns its first child and its next sibling, so deleting the root deletes the whole tree;
// the tree (a TreeSupportingNodeSearch) owns the root.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/Utilities/PreOrderTreeIterator.h"

class ColumnInformation;
class FunctionModuleParameterProperties;
class ValueFormat;

class FunctionModuleParameterInfo {
 public:
  FunctionModuleParameterInfo() = default;
  FunctionModuleParameterInfo(const FunctionModuleParameterInfo&) = delete;
  FunctionModuleParameterInfo& operator=(const FunctionModuleParameterInfo&) = delete;
  // Deletes the first child and the next sibling.
  virtual ~FunctionModuleParameterInfo();

  // The index under which the statement binds the parameter.
  virtual int32_t getParameterIndex() const = 0;
  virtual std::string getName() const = 0;
  // The parameter as a column: its format, its type text and in its texts the names that lead
  // from the function module to it.
  virtual const ColumnInformation& getColumnInformation() const = 0;
  virtual bool hasName(const std::string& name) const = 0;
  // 1 import, 2 export, 3 changing or tables.
  virtual int32_t getDirection() const = 0;
  virtual bool isOptional() const = 0;
  virtual bool isReturnStructure() const = 0;
  virtual bool isTable() const = 0;
  virtual std::string getDescription() const = 0;
  // False when the parameter has no default value.
  virtual bool getDefaultValue(const ValueFormat*& format, const unsigned char*& bytes,
                               uint32_t& length) const = 0;

  // An odd direction (import, changing and tables) takes a value from the call.
  bool isImportParameter() const { return (getDirection() & 1) != 0; }
  // The parent names and the node's own name, joined with dots.
  std::string getDottedPath() const;

  void setFirstChild(FunctionModuleParameterInfo* child) { firstChild_ = child; }
  FunctionModuleParameterInfo* getFirstChild() const { return firstChild_; }
  void setNextSibling(FunctionModuleParameterInfo* sibling) { nextSibling_ = sibling; }
  FunctionModuleParameterInfo* getNextSibling() const { return nextSibling_; }
  void setParent(FunctionModuleParameterInfo* parent) { parent_ = parent; }
  FunctionModuleParameterInfo* getParent() const { return parent_; }
  void setMapped(int32_t mapped) { mapped_ = mapped; }
  int32_t getMapped() const { return mapped_; }

 private:
  FunctionModuleParameterInfo* firstChild_ = nullptr;   // owned
  FunctionModuleParameterInfo* nextSibling_ = nullptr;  // owned
  FunctionModuleParameterInfo* parent_ = nullptr;       // not owned
  int32_t mapped_ = 0;  // 1 once a value of the call is mapped to the parameter
};

class FunctionModuleParameterInfoTree : public TreeSupportingNodeSearch<FunctionModuleParameterInfo> {
 public:
  // Parameter indexes run from 0 to indexCount.
  explicit FunctionModuleParameterInfoTree(int32_t indexCount) : indexCount_(indexCount) {}
  ~FunctionModuleParameterInfoTree() override = default;

  int32_t getIndexCount() const { return indexCount_; }
  // Takes the root node.
  void setRootNode(FunctionModuleParameterInfo* root) { setRoot(root); }

 private:
  int32_t indexCount_;
};

// A copy of the tree's properties for the engine: the root is an empty properties node; each
// parameter node's copy is linked under its parent's copy, children in their order. The caller
// owns every node of the copy.
FunctionModuleParameterProperties* functionparameters_copy_properties(
    const FunctionModuleParameterInfoTree& tree);
