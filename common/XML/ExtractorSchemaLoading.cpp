// Loading the XML Schema a document names (or is): the schema document is read once whole, so
// that its reader errors fail the document's open like the document's own, then read again and
// compiled from the tree of its root element. Every global element declaration of the main
// schema document becomes a candidate layout root with its element tree
// (ExtractorSchemaTree.cpp); the compiler's texts are kept and shown only when no layout can be
// made (ExtractorLayouts.cpp).
#include "common/XML/Extractor.h"

#include <libxml/schemasInternals.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/XML/XMLSchemaComponentAccess.h"

namespace {

constexpr int kMsgSchemaText = 2542;  // XMLSCHER

}  // namespace

void Extractor::loadSchemaDocument(const std::string& path) {
  schemaDocument = path;
  schemaReader = wrapper->openFileReader(path.c_str(), nullptr, kXmlReaderOptions);
  if (schemaReader == nullptr) return;
  schemaOpened = true;
  wrapper->setErrorHandler(schemaReader, readerErrorCallback, this);
  int result = 0;
  while ((result = wrapper->readNext(schemaReader)) == 1) {
  }
  wrapper->closeReader(schemaReader);
  schemaReader = nullptr;
  if (result == -1) return;
  schemaReader = wrapper->openFileReader(path.c_str(), nullptr, kXmlReaderOptions);
  if (schemaReader == nullptr) return;
  while (wrapper->readNext(schemaReader) == 1) {
    if (wrapper->getNodeType(schemaReader) == kXmlNodeElement) {
      compileSchema(schemaReader);
      return;
    }
  }
}

void Extractor::compileSchema(void* schemaSource) {
  if (wrapper->getNodeType(schemaSource) != kXmlNodeElement) fail(1540);
  if (wrapper->expandCurrentNode(schemaSource) == nullptr) return;
  schemaDocumentHandle = wrapper->getCurrentDocument(schemaSource);
  XMLSchemaParser* parser = wrapper->newSchemaParser(schemaDocumentHandle);
  if (parser == nullptr) return;
  wrapper->setSchemaErrorHandlers(parser, schemaErrorCallback, schemaErrorCallback, this);
  void* schema = wrapper->parseSchema(parser);
  if (schema != nullptr) {
    schemaCompiled = true;
    const xmlChar* targetNamespace = static_cast<xmlSchemaPtr>(schema)->targetNamespace;
    if (targetNamespace != nullptr) {
      schemaTargetNamespace = reinterpret_cast<const char*>(targetNamespace);
    }
    const int count = getGlobalComponentCount(parser);
    for (int i = 0; i < count; ++i) {
      void* component = getGlobalComponent(parser, i);
      if (getComponentKind(component) != kSchemaElement) continue;
      DTDNode* node = elementNodeFor(component);
      const std::string key = getElementNamespace(component) + ":" + getElementName(component);
      rootCandidates.push_back(key);
      candidateNodes[key] = node;
    }
    // The declarations go with the compiled schema; the nodes stay.
    schemaNodes.clear();
    wrapper->freeSchema(schema);
  }
  wrapper->freeSchemaParser(parser);
}

void Extractor::schemaErrorCallback(void* extractor, const char* format, ...) {
  auto* self = static_cast<Extractor*>(extractor);
  if (format == nullptr || format[0] == '\0') self->fail(1602);
  va_list arguments;
  va_start(arguments, format);
  const char* f = format;
  for (; f[0] == '%' && f[1] == 's'; f += 2) {
    const char* text = va_arg(arguments, const char*);
    std::string kept = text != nullptr ? text : "";
    while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r')) kept.pop_back();
    self->schemaErrorTexts.push_back(kept);
  }
  va_end(arguments);
  // A format of another shape is kept as it is rather than read with arguments it may not have.
  if (f == format) self->schemaErrorTexts.push_back(format);
}

void Extractor::reportSchemaErrors(BasicExceptionMessage* parent) {
  for (const std::string& text : schemaErrorTexts) {
    parent->addChainedMessage(BasicExceptionMessage::create(kMsgSchemaText, text, 2));
  }
}
