// What the SAP browsing statements find: function modules found by a search, the nodes of an
// object search, and the parameter tree of a function module. Plain records, deleted through
// their virtual destructors by whoever holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ValueFormat;

// One function module found by a search.
class FunctionDescription {
 public:
  FunctionDescription(const std::string& name, const std::string& shortText)
      : name_(name), shortText_(shortText) {}
  // A method of a business object: the object's internal id and the method's name.
  FunctionDescription(const std::string& name, const std::string& shortText,
                      const std::string& objectId, const std::string& methodName)
      : name_(name), shortText_(shortText), objectId_(objectId), methodName_(methodName) {}
  virtual ~FunctionDescription() = default;
  const std::string& getName() const { return name_; }
  const std::string& getShortText() const { return shortText_; }
  const std::string& getObjectId() const { return objectId_; }
  const std::string& getMethodName() const { return methodName_; }

 private:
  std::string name_;
  std::string shortText_;
  std::string objectId_;    // empty for a function found by a search
  std::string methodName_;  // empty for a function found by a search
};

// One node of an object search: its id, its parent's id, its type (0 or 1), its display name
// and short text.
class ObjectDescription {
 public:
  ObjectDescription(const std::string& id, const std::string& parentId, int32_t objectType,
                    const std::string& name, const std::string& shortText)
      : id_(id), parentId_(parentId), objectType_(objectType), name_(name),
        shortText_(shortText) {}
  virtual ~ObjectDescription() = default;
  const std::string& getId() const { return id_; }
  const std::string& getParentId() const { return parentId_; }
  int32_t getObjectType() const { return objectType_; }
  const std::string& getName() const { return name_; }
  const std::string& getShortText() const { return shortText_; }

 private:
  std::string id_;
  std::string parentId_;
  int32_t objectType_;
  std::string name_;
  std::string shortText_;
};

// One node of a function module's parameter tree. The links are not owned: whoever takes the
// tree deletes it node by node (each description adapter of the tree owns one node).
class FunctionModuleParameterProperties {
 public:
  FunctionModuleParameterProperties() = default;
  FunctionModuleParameterProperties(const FunctionModuleParameterProperties&) = delete;
  FunctionModuleParameterProperties& operator=(const FunctionModuleParameterProperties&) = delete;
  virtual ~FunctionModuleParameterProperties();

  FunctionModuleParameterProperties* firstChild = nullptr;   // not owned
  FunctionModuleParameterProperties* nextSibling = nullptr;  // not owned
  std::string name;
  std::vector<std::string> texts;
  std::string secondText;
  int32_t direction = 1;  // 1 import, 2 export, 3 table
  bool nullable = false;
  std::string typeName;
  int32_t valueType = 0;
  std::unique_ptr<ValueFormat> valueFormat;  // owned
  std::optional<int32_t> length;
  std::optional<int32_t> precision;
  std::optional<int32_t> scale;
  int32_t dateTimePartsMask = 0;
  int32_t columnEncoding = 0;
  bool table = false;
  // The type is "BAPIRETURN", "BAPIRETURN1" or "BAPIRET2".
  bool returnStructure = false;
  bool optional = false;

  // Links the entries as children after last (or as the first child when last is null), in
  // order; last becomes the last one linked.
  void appendChildren(const std::vector<FunctionModuleParameterProperties*>& children,
                      FunctionModuleParameterProperties*& last);
  // A new direction is handed down to every descendant; the same direction changes nothing.
  void setDirection(int32_t code);
};
