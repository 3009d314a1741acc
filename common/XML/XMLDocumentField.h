// A node of the field tree of an XML record layout: an element, an attribute, the text of an
// element that has attributes, or a repeated group of elements. Each field is linked both ways
// with one node of the layout's element tree. A field knows whether the task uses it
// (included), whether it repeats and how its repetitions are laid out, the record value it maps
// to (a value id), optionally the record value that holds its null indicator, and the value
// format of its text. The XML document walks the field tree to lay out record values and
// converters; the engine's dynamic layouts build field trees for targets with
// newXMLDocumentField, addChild and the setters.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class DTDNode;
class Element;
class ElementChildren;
class ExceptionNotifier;
class ValueFormat;
class ValueFormatConverter;
class ValueId;
class XMLExecutionEnvironment;

class XMLDocumentField {
 public:
  virtual ~XMLDocumentField() = default;
  // Sets the environment on the field and every descendant.
  virtual void setExecutionEnvironment(XMLExecutionEnvironment* environment) = 0;
  virtual std::string getName() const = 0;
  // Stores the name (in the locale's encoding) and checks it: 2630 for an empty name, 2592 for
  // one that is not an XML name; false after a message.
  virtual bool setName(const std::string& name, ExceptionNotifier* notifier) = 0;
  virtual bool hasChildren() const = 0;
  virtual int getChildCount() const = 0;
  virtual XMLDocumentField* getChild(int index) const = 0;
  virtual XMLDocumentField* getParent() const = 0;
  // Appends the field (an XMLDocumentFieldImp) as the last child.
  virtual void addChild(XMLDocumentField* field) = 0;
  // Marks the field (and its ancestors up to the first included one) included.
  virtual void include(bool expandVertically) = 0;
  virtual bool isIncluded() const = 0;
  virtual bool isRepetitive() const = 0;
  virtual bool isExpandedVertically() const = 0;
  virtual bool repeatsZeroOrMore() const = 0;
  virtual bool repeatsOneOrMore() const = 0;
  virtual void clearNillable() = 0;
  virtual bool isNillable() const = 0;
  // Takes over the id; a different previous one is deleted.
  virtual void setNullIndicatorValueId(ValueId* id) = 0;
  virtual const ValueId* getNullIndicatorValueId() const = 0;
  // The reading format of the field's XML type in the encoding.
  virtual void createValueFormat(int encodingId) = 0;
  // Takes over the format; a date format without an XML Schema type gives 2623 (the format is
  // kept).
  virtual bool setValueFormat(ValueFormat* format, ExceptionNotifier* notifier) = 0;
  virtual const ValueFormat* getValueFormat() const = 0;
  virtual void setValueId(ValueId* id) = 0;
  virtual const ValueId* getValueId() const = 0;
  // The XML Schema name of the field's type ("" when none).
  virtual std::string getXMLTypeName() const = 0;
  // Takes over the format the field's XML type is derived from (fields without metadata).
  virtual void setTypeValueFormat(ValueFormat* format) = 0;
};

class XMLDocumentFieldImp : public virtual XMLDocumentField {
 public:
  explicit XMLDocumentFieldImp(XMLExecutionEnvironment* environment);
  ~XMLDocumentFieldImp() override;
  XMLDocumentFieldImp(const XMLDocumentFieldImp&) = delete;
  XMLDocumentFieldImp& operator=(const XMLDocumentFieldImp&) = delete;

  void setExecutionEnvironment(XMLExecutionEnvironment* environment) override;
  std::string getName() const override { return name_; }
  bool setName(const std::string& name, ExceptionNotifier* notifier) override;
  bool hasChildren() const override { return !children_.empty(); }
  int getChildCount() const override { return static_cast<int>(children_.size()); }
  XMLDocumentField* getChild(int index) const override;
  XMLDocumentField* getParent() const override;
  void addChild(XMLDocumentField* field) override;
  void include(bool expandVertically) override;
  bool isIncluded() const override { return included_; }
  bool isRepetitive() const override { return repeatsZeroOrMore() || repeatsOneOrMore(); }
  bool isExpandedVertically() const override { return expandedVertically_; }
  bool repeatsZeroOrMore() const override;
  bool repeatsOneOrMore() const override;
  void clearNillable() override;
  bool isNillable() const override;
  void setNullIndicatorValueId(ValueId* id) override;
  const ValueId* getNullIndicatorValueId() const override { return nullIndicatorId_; }
  void createValueFormat(int encodingId) override;
  bool setValueFormat(ValueFormat* format, ExceptionNotifier* notifier) override;
  const ValueFormat* getValueFormat() const override;
  void setValueId(ValueId* id) override;
  const ValueId* getValueId() const override { return valueId_; }
  std::string getXMLTypeName() const override;
  void setTypeValueFormat(ValueFormat* format) override;

  DTDNode* getNode() const { return node_; }
  XMLDocumentFieldImp* getParentImp() const { return parent_; }
  XMLDocumentFieldImp* getChildImp(int index) const { return children_[static_cast<size_t>(index)]; }
  void setIncluded(bool included) { included_ = included; }
  XMLExecutionEnvironment* getExecutionEnvironment() const { return environment_; }

  // Building from an element tree.
  void initFromElement(XMLDocumentFieldImp* parent, Element* element, bool simpleContent);
  void addFieldsForContent(ElementChildren* group);
  void makeSiblingNamesUnique();
  void collectNodeNames(std::set<std::string>* names) const;
  void nameUnnamedNodes(std::set<std::string>* names);
  // Sets every field's name from its node (converted to the locale); false when one does not
  // convert.
  bool hasValidNames();
  void addToPathMap(std::map<std::string, XMLDocumentField*>* map, const std::string& prefix,
                    const std::string& separator);
  // The element tree of a field tree built without metadata (kind 1 DTD, 2 XML Schema).
  Element* buildElementTree(int metadataKind);
  void copyFrom(const XMLDocumentFieldImp& source);
  void copyPropertiesFrom(const XMLDocumentFieldImp& source);
  void propagateSelection();
  // 2485 for an included repetitive field not expanded vertically, 2486 for the reverse.
  bool checkExpansion(ExceptionNotifier* notifier) const;
  // 1 text, 2 number, 3 date/time, 4 boolean, 5 encoded bytes.
  int getTypeCategory() const;
  ValueFormatConverter* createReadingConverter() const;
  ValueFormatConverter* createWritingConverter() const;

 protected:
  // Back to a new field's state with the environment.
  void reset(XMLExecutionEnvironment* environment);
  [[noreturn]] void fail(int line) const;

 private:
  XMLDocumentFieldImp* root();
  // The node's XML type code (1 string when the node has none).
  int nodeTypeCode() const;

  DTDNode* node_ = nullptr;                    // not owned
  XMLDocumentFieldImp* parent_ = nullptr;      // not owned
  std::vector<XMLDocumentFieldImp*> children_;  // owned
  bool expandedVertically_ = false;
  bool included_ = false;
  XMLExecutionEnvironment* environment_;       // not owned
  std::string name_;                           // in the locale's encoding
  ValueFormat* valueFormat_ = nullptr;         // owned
  ValueId* valueId_ = nullptr;                 // owned
  ValueFormat* typeValueFormat_ = nullptr;     // owned
  ValueId* nullIndicatorId_ = nullptr;         // owned
};

// A new, unlinked, empty field over the environment, owned by the caller.
XMLDocumentField* newXMLDocumentField(XMLExecutionEnvironment* environment);
