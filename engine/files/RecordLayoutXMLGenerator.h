// The metadata (XML Schema or DTD) of an XML layout written through a line writer: the document
// made for the layout writes it, each piece passed to the writer unchanged.
#pragma once

#include "engine/files/RecordLayoutTLVOptionsGenerator.h"

class XMLDocument;

class RecordLayoutXMLGenerator : public RecordLayoutMetadataGenerator {
 public:
  // Takes ownership of both; the document has its encoding and layout set.
  RecordLayoutXMLGenerator(SimpleWriter* writer, XMLDocument* document);
  ~RecordLayoutXMLGenerator() override;
  RecordLayoutXMLGenerator(const RecordLayoutXMLGenerator&) = delete;
  RecordLayoutXMLGenerator& operator=(const RecordLayoutXMLGenerator&) = delete;

  // The document describes the layout already: asking for it again is an internal error.
  void generate(const FieldDefinition* layout) override;
  // Opens the writer, writes the document's metadata and closes the writer.
  void writeAll() override;

 private:
  SimpleWriter* writer_;    // owned
  XMLDocument* document_;   // owned
};
