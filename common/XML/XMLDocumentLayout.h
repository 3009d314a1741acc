// The record layout of an XML source or target: which elements and attributes of a document
// make up one record and how they map to record values. It is the root of a tree of document
// fields and owns an element tree that describes the same structure as XML declarations.
// Layouts come from metadata (the extraction engine builds the fields from an element tree) or
// from fields (the engine's dynamic layouts add and name fields; the element tree is derived
// when it is first needed).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/Generic/Utilities/Cloneable.h"
#include "common/XML/XMLDocumentField.h"

class Element;
class ExtractScriptBuilder;

class XMLDocumentLayout : public virtual XMLDocumentField, public virtual Cloneable {
 public:
  ~XMLDocumentLayout() override = default;
  // A new XMLDocumentLayoutImp copied from this one.
  Cloneable* clone() const override = 0;
  // Selection and expansion checks of a source layout.
  virtual bool validate(ExceptionNotifier* notifier) = 0;
  // Selects every field that can be selected without making the layout unextractable.
  virtual bool selectAllExcept(ExceptionNotifier* notifier,
                               const std::set<XMLDocumentField*>* excluded) = 0;
  // The prefix, "^" when the prefix is not empty, and the name.
  virtual std::string makePath(const std::string& name, const std::string& prefix) const = 0;
  virtual XMLDocumentField* findFieldByNames(const std::vector<std::string>& names) const = 0;
  virtual XMLDocumentField* findFieldByPath(const std::string& path) const = 0;
  // 0 unset, 1 DTD, 2 XML Schema.
  virtual int32_t getMetadataKind() const = 0;
  virtual void setMetadataKind(int32_t kind) = 0;
  // Whether the layout can be written: 2598 (and the duplicate-name messages of DTD layouts)
  // when it cannot.
  virtual bool validateAsTarget(ExceptionNotifier* notifier) = 0;
};

class XMLDocumentLayoutImp : public XMLDocumentFieldImp, public XMLDocumentLayout {
 public:
  XMLDocumentLayoutImp(XMLExecutionEnvironment* environment, bool builtFromFields);
  XMLDocumentLayoutImp(const XMLDocumentLayoutImp& other);
  XMLDocumentLayoutImp& operator=(const XMLDocumentLayoutImp&) = delete;
  ~XMLDocumentLayoutImp() override;

  Cloneable* clone() const override { return new XMLDocumentLayoutImp(*this); }
  bool validate(ExceptionNotifier* notifier) override;
  bool selectAllExcept(ExceptionNotifier* notifier,
                       const std::set<XMLDocumentField*>* excluded) override;
  std::string makePath(const std::string& name, const std::string& prefix) const override;
  XMLDocumentField* findFieldByNames(const std::vector<std::string>& names) const override;
  XMLDocumentField* findFieldByPath(const std::string& path) const override;
  int32_t getMetadataKind() const override { return metadataKind_; }
  void setMetadataKind(int32_t kind) override { metadataKind_ = kind; }
  bool validateAsTarget(ExceptionNotifier* notifier) override;

  // Takes over the element and builds the field tree from it (layouts from metadata).
  void buildFromElementTree(Element* element);
  // The extraction program, owned by the caller.
  ExtractScriptBuilder* createExtractionProgram(bool rootElementFlag);
  // The write program, owned by the caller.
  ExtractScriptBuilder* createWriteProgram();
  uint32_t getValueCount() const;
  Element* getElementTree() const { return elementTree_; }
  void ensureElementTree();
  bool isBuiltFromFields() const { return builtFromFields_; }

 private:
  bool selectStep(XMLDocumentFieldImp* field, ExceptionNotifier* notifier,
                  const std::set<XMLDocumentField*>* excluded);
  bool stillExtractable();
  void deleteElementTree();

  Element* elementTree_ = nullptr;                   // owned
  std::map<std::string, XMLDocumentField*> paths_;   // not owning
  int32_t metadataKind_ = 0;
  bool builtFromFields_;
};

// A new layout built from fields, owned by the caller.
XMLDocumentLayout* newXMLDocumentLayout(XMLExecutionEnvironment* environment);
