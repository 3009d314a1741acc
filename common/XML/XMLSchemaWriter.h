// Writes the metadata of an XML layout as an XML Schema, tag by tag, into an XMLWriter: no
// target namespace, the W3C XML Schema namespace bound to "xsd", the root element declared
// globally and every other element locally in its parent's anonymous complex type, text
// elements typed by their built-in type, repetition written on "xsd:sequence". It describes the
// trees built from a layout's fields (text elements, element-only elements, sequences,
// zero-or-more groups); anything else is an internal error. One blank of indentation per level.
//
// XmlMetadataWriter chooses between this writer and the DTD writer by the metadata kind.
#pragma once

#include <cstdint>
#include <string>

#include "common/XML/XMLMetadataNodeVisitor.h"

class DTDNode;
class XMLAPIWrapper;
class XMLExecutionEnvironment;
class XMLWriter;

class XMLSchemaWriter : public XMLMetadataNodeVisitor {
 public:
  explicit XMLSchemaWriter(XMLWriter* writer) : writer_(writer) {}
  ~XMLSchemaWriter() override = default;
  XMLSchemaWriter(const XMLSchemaWriter&) = delete;
  XMLSchemaWriter& operator=(const XMLSchemaWriter&) = delete;

  void visitElement(Element& element) override;
  void visitElementChildren(ElementChildren& group) override;
  void visitElementAttribute(ElementAttribute& attribute) override;
  // Hands what the text writer still holds to its callback. The schema is complete only after
  // this; it is called explicitly (a destructor must not throw the writer's XMLException).
  void finish();

 private:
  void indent();
  void startTag(const char* name, const char* const* attributes, int count);
  void endTag(const char* name);
  void lineEnd() { write("\n"); }
  void write(const char* text);
  void writeSequence(ElementChildren& group, bool repeated);

  XMLWriter* writer_;  // not owned
  int32_t level_ = 0;
};

class XmlMetadataWriter {
 public:
  XmlMetadataWriter() = default;
  virtual ~XmlMetadataWriter() = default;
  XmlMetadataWriter(const XmlMetadataWriter&) = delete;
  XmlMetadataWriter& operator=(const XmlMetadataWriter&) = delete;

  // Writes the whole metadata document of the tree (kind 1 DTD, 2 XML Schema) through the
  // callback. A failing callback ends the output quietly.
  void writeMetadata(void* outputContext, int (*writeCallback)(void*, const char*, int),
                     XMLExecutionEnvironment* environment, XMLAPIWrapper* wrapper, DTDNode* root,
                     int32_t metadataKind, int32_t encodingId);
};
