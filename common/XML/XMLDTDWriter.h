// Writes the metadata of an XML layout as a DTD: an XML document whose internal subset declares
// every element of the layout's element tree, built in memory through the XML driver and
// serialised by it into the caller's write callback. The writer is constructed, the root element
// accepts it, and its destruction writes the document (with the byte-order mark of a UTF-16
// output first). It describes the trees built from a layout's fields: text elements and
// element-only elements whose content models are sequences and zero-or-more groups.
#pragma once

#include <string>

#include "common/XML/XMLMetadataNodeVisitor.h"

class DTDNode;
class XMLAPIWrapper;

class XMLDTDWriter : public XMLMetadataNodeVisitor {
 public:
  using WriteCallback = int (*)(void* context, const char* bytes, int length);

  XMLDTDWriter(int encoding, XMLAPIWrapper* wrapper, void* writeContext,
               WriteCallback writeCallback, DTDNode* root);
  ~XMLDTDWriter() override;
  XMLDTDWriter(const XMLDTDWriter&) = delete;
  XMLDTDWriter& operator=(const XMLDTDWriter&) = delete;

  // Builds the document for the root element.
  void visitElement(Element& element) override;
  void visitElementChildren(ElementChildren& group) override;
  void visitElementAttribute(ElementAttribute& attribute) override;

 private:
  // The content record that stands for the element in its parent's model, after declaring it.
  void* declare(Element& element);
  void* contentOf(ElementChildren& group);
  void addDeclaration(const std::string& name, void* content);

  XMLAPIWrapper* wrapper_;      // not owned
  int encoding_;
  void* document_ = nullptr;    // the wrapper's
  void* subset_ = nullptr;
  void* writeContext_;
  WriteCallback writeCallback_;
};
