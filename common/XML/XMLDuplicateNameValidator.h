// Checks a target layout built from fields and written with a DTD: a DTD declares each element
// name once, so one name must not stand for two different structures. Each element that has
// the name of an earlier one with another definition is reported with 2631.
#pragma once

#include <map>
#include <string>

#include "common/XML/XMLMetadataNodeVisitor.h"

class ExceptionNotifier;

class XMLDuplicateNameValidator : public XMLMetadataNodeVisitor {
 public:
  XMLDuplicateNameValidator(ExceptionNotifier* notifier, const std::string& layoutName)
      : notifier_(notifier), layoutName_(layoutName) {}

  void visitElement(Element& element) override;
  void visitElementChildren(ElementChildren& group) override;
  void visitElementAttribute(ElementAttribute& attribute) override;
  bool isValid() const { return valid_; }

  // Whether two elements have the same definition: name, type code and content.
  static bool sameDefinition(const Element& first, const Element& second);
  static bool sameContent(const ElementChildren& first, const ElementChildren& second);

 private:
  ExceptionNotifier* notifier_;             // not owned
  std::map<std::string, Element*> first_;   // not owning
  bool valid_ = true;
  std::string layoutName_;
};
