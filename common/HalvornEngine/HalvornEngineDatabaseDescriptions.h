// Read-only descriptions that cross from the database layer into the engine: data-source
// names, table and query columns, the column types a DBMS offers, SAP function modules, the
// SAP object tree and a function module's parameter tree. The engine sees the interfaces; the
// adapters forward each question to the database layer's record they wrap. The engine owns
// what it receives and deletes it through the interface; deleting an array deletes its
// elements, deleting a tree's root deletes the tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/ColumnTypeDescription.h"

class ColumnList;
class FunctionDescription;
class FunctionModuleParameterProperties;
class LOBObject;
class ObjectDescription;
class ValueFormat;

class HalvornEngineDatabaseDescription {
 public:
  virtual ~HalvornEngineDatabaseDescription() = default;
  virtual std::string getName() const = 0;
};

class HalvornEngineDatabaseDescriptionArray {
 public:
  virtual ~HalvornEngineDatabaseDescriptionArray() = default;
  virtual int32_t getCount() const = 0;
  // No range check: 0 <= index < getCount().
  virtual HalvornEngineDatabaseDescription* getDescription(int32_t index) const = 0;
};

class HalvornEngineDatabaseFunctionDescription {
 public:
  virtual ~HalvornEngineDatabaseFunctionDescription() = default;
  virtual void getName(std::string& text) const = 0;
  virtual void getShortText(std::string& text) const = 0;
};

class HalvornEngineDatabaseObjectDescription {
 public:
  virtual ~HalvornEngineDatabaseObjectDescription() = default;
  virtual int32_t getObjectType() const = 0;
  virtual void getName(std::string& text) const = 0;
  virtual void getShortText(std::string& text) const = 0;
  virtual HalvornEngineDatabaseObjectDescription* getFirstChild() const = 0;
  virtual HalvornEngineDatabaseObjectDescription* getNextSibling() const = 0;
};

// What a column and a function-module parameter have in common. Optional values answer
// whether they are set and put the value in place.
class HalvornEngineDatabaseDataMemberDescription {
 public:
  virtual ~HalvornEngineDatabaseDataMemberDescription() = default;
  virtual std::string getName() const = 0;
  virtual std::vector<std::string> getNameList() const = 0;
  virtual bool isNullable() const = 0;
  virtual int32_t getValueType() const = 0;
  virtual std::string getTypeName() const = 0;
  virtual const ValueFormat* getValueFormat() const = 0;
  virtual bool getLength(int32_t* value) const = 0;
  virtual bool getPrecision(int32_t* value) const = 0;
  virtual bool getScale(int32_t* value) const = 0;
  virtual int32_t getDateTimePartsMask() const = 0;
  virtual int32_t getColumnEncoding() const = 0;
};

class HalvornEngineDatabaseColumnDescription : public HalvornEngineDatabaseDataMemberDescription {
 public:
  virtual std::string getTableText() const = 0;
  virtual int32_t getIntegerAttribute() const = 0;
  virtual bool getFlagAttribute() const = 0;
  virtual bool isLoadable() const = 0;
  virtual LOBObject* getLobObject() const = 0;
  virtual bool isPrecisionSet() const = 0;
  virtual bool isScaleSet() const = 0;
  virtual bool isLengthSet() const = 0;
  virtual bool isPaddedToCharacterLength() const = 0;
};

class HalvornEngineDatabaseColumnDescriptionArray {
 public:
  virtual ~HalvornEngineDatabaseColumnDescriptionArray() = default;
  virtual int32_t getCount() const = 0;
  // No range check: 0 <= index < getCount().
  virtual HalvornEngineDatabaseColumnDescription* getColumnDescription(int32_t index) const = 0;
};

class HalvornEngineDatabaseColumnTypeDescription {
 public:
  virtual ~HalvornEngineDatabaseColumnTypeDescription() = default;
  virtual std::string getTypeName() const = 0;
  virtual bool getDefaultLength(int32_t* value) const = 0;
  virtual bool getDefaultPrecision(int32_t* value) const = 0;
  virtual bool getDefaultScale(int32_t* value) const = 0;
  virtual bool takesLength() const = 0;
  virtual bool takesPrecision() const = 0;
  virtual bool takesScale() const = 0;
};

class HalvornEngineDatabaseFunctionParamDescription
    : public HalvornEngineDatabaseDataMemberDescription {
 public:
  virtual void getSecondText(std::string& text) const = 0;
  // 1, 2 or 3.
  virtual int32_t getDirection() const = 0;
  virtual bool isTable() const = 0;
  virtual bool isReturnStructure() const = 0;
  virtual bool isOptional() const = 0;
  // Reserved: an internal error whenever called.
  virtual void reserved() const = 0;
  virtual HalvornEngineDatabaseFunctionParamDescription* getFirstChild() const = 0;
  virtual HalvornEngineDatabaseFunctionParamDescription* getNextSibling() const = 0;
};

// ---------------------------------------------------------------------------------------------

class HalvornEngineDatabaseDescriptionAdapter : public HalvornEngineDatabaseDescription {
 public:
  explicit HalvornEngineDatabaseDescriptionAdapter(const std::string& name = std::string())
      : name_(name) {}
  std::string getName() const override { return name_; }

 private:
  std::string name_;
};

class HalvornEngineDatabaseDescriptionArrayAdapter : public HalvornEngineDatabaseDescriptionArray {
 public:
  // One description per text, in order.
  explicit HalvornEngineDatabaseDescriptionArrayAdapter(const std::vector<std::string>& names);
  ~HalvornEngineDatabaseDescriptionArrayAdapter() override;
  HalvornEngineDatabaseDescriptionArrayAdapter(
      const HalvornEngineDatabaseDescriptionArrayAdapter&) = delete;
  HalvornEngineDatabaseDescriptionArrayAdapter& operator=(
      const HalvornEngineDatabaseDescriptionArrayAdapter&) = delete;
  int32_t getCount() const override { return count_; }
  HalvornEngineDatabaseDescription* getDescription(int32_t index) const override {
    return &descriptions_[index];
  }

 private:
  HalvornEngineDatabaseDescriptionAdapter* descriptions_;  // owned array
  int32_t count_;
};

class HalvornEngineDatabaseFunctionDescriptionAdapter
    : public HalvornEngineDatabaseFunctionDescription {
 public:
  // Takes ownership; null is an internal error.
  explicit HalvornEngineDatabaseFunctionDescriptionAdapter(FunctionDescription* description);
  ~HalvornEngineDatabaseFunctionDescriptionAdapter() override;
  HalvornEngineDatabaseFunctionDescriptionAdapter(
      const HalvornEngineDatabaseFunctionDescriptionAdapter&) = delete;
  HalvornEngineDatabaseFunctionDescriptionAdapter& operator=(
      const HalvornEngineDatabaseFunctionDescriptionAdapter&) = delete;
  void getName(std::string& text) const override;
  void getShortText(std::string& text) const override;
  FunctionDescription* getFunctionDescription() const;

 private:
  FunctionDescription* description_;  // owned
};

class HalvornEngineDatabaseObjectDescriptionAdapter
    : public HalvornEngineDatabaseObjectDescription {
 public:
  // Takes ownership of the object.
  explicit HalvornEngineDatabaseObjectDescriptionAdapter(ObjectDescription* object);
  // Deletes the object, the first child and the next sibling (so the root deletes the tree).
  ~HalvornEngineDatabaseObjectDescriptionAdapter() override;
  HalvornEngineDatabaseObjectDescriptionAdapter(
      const HalvornEngineDatabaseObjectDescriptionAdapter&) = delete;
  HalvornEngineDatabaseObjectDescriptionAdapter& operator=(
      const HalvornEngineDatabaseObjectDescriptionAdapter&) = delete;
  int32_t getObjectType() const override;
  void getName(std::string& text) const override;
  void getShortText(std::string& text) const override;
  HalvornEngineDatabaseObjectDescription* getFirstChild() const override { return firstChild_; }
  HalvornEngineDatabaseObjectDescription* getNextSibling() const override { return nextSibling_; }
  ObjectDescription* getObjectDescription() const { return object_; }

  // Turns an object search's flat result (the root first, every object after its parent) into
  // a tree of new adapters, which take the objects over; an object whose parent has not come
  // before it is an internal error.
  static void buildObjectDescriptionTree(const std::vector<ObjectDescription*>& objects,
                                         HalvornEngineDatabaseObjectDescriptionAdapter** root);

 private:
  void appendChild(HalvornEngineDatabaseObjectDescriptionAdapter* child);

  HalvornEngineDatabaseObjectDescriptionAdapter* firstChild_ = nullptr;   // owned
  HalvornEngineDatabaseObjectDescriptionAdapter* nextSibling_ = nullptr;  // owned
  ObjectDescription* object_;                                             // owned
};

class HalvornEngineDatabaseColumnDescriptionAdapter
    : public HalvornEngineDatabaseColumnDescription {
 public:
  HalvornEngineDatabaseColumnDescriptionAdapter() : column_("") {}
  // Keeps its own copy.
  explicit HalvornEngineDatabaseColumnDescriptionAdapter(const ColumnInformation& column)
      : column_(column) {}
  void assign(const ColumnInformation& column) { column_ = column; }

  std::string getName() const override { return column_.getName(); }
  std::vector<std::string> getNameList() const override { return column_.getTexts(); }
  bool isNullable() const override { return column_.isNullable(); }
  int32_t getValueType() const override;
  std::string getTypeName() const override;
  // Made on first use; none when the column's format gives none.
  const ValueFormat* getValueFormat() const override;
  bool getLength(int32_t* value) const override;
  bool getPrecision(int32_t* value) const override;
  bool getScale(int32_t* value) const override;
  int32_t getDateTimePartsMask() const override;
  int32_t getColumnEncoding() const override;
  std::string getTableText() const override { return column_.getTableText(); }
  int32_t getIntegerAttribute() const override { return column_.getKind(); }
  bool getFlagAttribute() const override { return column_.getAttributeFlag(); }
  bool isLoadable() const override;
  LOBObject* getLobObject() const override;
  bool isPrecisionSet() const override;
  bool isScaleSet() const override;
  bool isLengthSet() const override;
  bool isPaddedToCharacterLength() const override;

 private:
  ColumnInformation column_;
};

class HalvornEngineDatabaseColumnDescriptionArrayAdapter
    : public HalvornEngineDatabaseColumnDescriptionArray {
 public:
  // One column adapter per column, each with its own copy.
  explicit HalvornEngineDatabaseColumnDescriptionArrayAdapter(const ColumnList& columns);
  explicit HalvornEngineDatabaseColumnDescriptionArrayAdapter(
      const std::vector<ColumnInformation>& columns);
  ~HalvornEngineDatabaseColumnDescriptionArrayAdapter() override;
  HalvornEngineDatabaseColumnDescriptionArrayAdapter(
      const HalvornEngineDatabaseColumnDescriptionArrayAdapter&) = delete;
  HalvornEngineDatabaseColumnDescriptionArrayAdapter& operator=(
      const HalvornEngineDatabaseColumnDescriptionArrayAdapter&) = delete;
  int32_t getCount() const override { return count_; }
  HalvornEngineDatabaseColumnDescription* getColumnDescription(int32_t index) const override {
    return &columns_[index];
  }

 private:
  HalvornEngineDatabaseColumnDescriptionAdapter* columns_;  // owned array
  int32_t count_;
};

class HalvornEngineDatabaseColumnTypeDescriptionAdapter
    : public HalvornEngineDatabaseColumnTypeDescription {
 public:
  explicit HalvornEngineDatabaseColumnTypeDescriptionAdapter(
      const ColumnTypeDescription& description)
      : description_(description) {}
  std::string getTypeName() const override { return description_.getTypeName(); }
  bool getDefaultLength(int32_t* value) const override;
  bool getDefaultPrecision(int32_t* value) const override;
  bool getDefaultScale(int32_t* value) const override;
  bool takesLength() const override { return !description_.omitsLength(); }
  bool takesPrecision() const override { return !description_.omitsPrecision(); }
  bool takesScale() const override { return !description_.omitsScale(); }

 private:
  ColumnTypeDescription description_;
};

class HalvornEngineDatabaseFunctionParamDescriptionAdapter
    : public HalvornEngineDatabaseFunctionParamDescription {
 public:
  // Takes the node over; a parent given receives the adapter as its first child (a parent that
  // has one already is an internal error).
  explicit HalvornEngineDatabaseFunctionParamDescriptionAdapter(
      FunctionModuleParameterProperties* node,
      HalvornEngineDatabaseFunctionParamDescriptionAdapter* parent = nullptr);
  // Takes the node over and follows the left sibling (null is an internal error).
  HalvornEngineDatabaseFunctionParamDescriptionAdapter(
      HalvornEngineDatabaseFunctionParamDescriptionAdapter* leftSibling,
      FunctionModuleParameterProperties* node);
  // Deletes the children, one after another, then the node; not the next sibling.
  ~HalvornEngineDatabaseFunctionParamDescriptionAdapter() override;
  HalvornEngineDatabaseFunctionParamDescriptionAdapter(
      const HalvornEngineDatabaseFunctionParamDescriptionAdapter&) = delete;
  HalvornEngineDatabaseFunctionParamDescriptionAdapter& operator=(
      const HalvornEngineDatabaseFunctionParamDescriptionAdapter&) = delete;

  std::string getName() const override;
  std::vector<std::string> getNameList() const override;
  bool isNullable() const override;
  int32_t getValueType() const override;
  std::string getTypeName() const override;
  const ValueFormat* getValueFormat() const override;
  bool getLength(int32_t* value) const override;
  bool getPrecision(int32_t* value) const override;
  bool getScale(int32_t* value) const override;
  int32_t getDateTimePartsMask() const override;
  int32_t getColumnEncoding() const override;
  void getSecondText(std::string& text) const override;
  int32_t getDirection() const override;
  bool isTable() const override;
  bool isReturnStructure() const override;
  bool isOptional() const override;
  void reserved() const override;
  HalvornEngineDatabaseFunctionParamDescription* getFirstChild() const override {
    return firstChild_;
  }
  HalvornEngineDatabaseFunctionParamDescription* getNextSibling() const override {
    return nextSibling_;
  }

 private:
  HalvornEngineDatabaseFunctionParamDescriptionAdapter* firstChild_ = nullptr;   // owned
  HalvornEngineDatabaseFunctionParamDescriptionAdapter* nextSibling_ = nullptr;  // its parent's
  FunctionModuleParameterProperties* node_;                                      // owned
};
