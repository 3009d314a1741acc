// What a document says about its own layout, read from its first significant item when it is
// opened: a document type declaration (with the external DTD its identifiers name), an XML
// Schema named by the root element's noNamespaceSchemaLocation or schemaLocation, a root that
// is itself a schema, or a job-log document of ours whose schema lives in the installation's
// metadata directory. Layouts are built from what is recorded here only when they are asked
// for (ExtractorLayouts.cpp).
//
// A document that cannot be recognised (another item first, nothing after the document type
// declaration, an external DTD that does not parse) is failed, with its reason among the
// reader errors or the pending messages that the open's failure message carries.
//
// libxml2's records read here: the document type declaration (xmlDtd: name, ExternalID,
// SystemID), the SAX handler of the external DTD's parse (xmlSAXHandler, allocated whole), and
// in its error callback the parser context (xmlParserCtxt: sax, input) with its current input
// (xmlParserInput: filename, line, col).
#include "common/XML/Extractor.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/Generic/System/FileSystemSystemObject.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/EngineInstallationDirectory.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/XML/Element.h"
#include "common/XML/XMLEncodingHelper.h"

namespace {

constexpr int kMsgSaxErrorAt = 2548;         // XMLSAXER
constexpr int kMsgSaxError = 2549;           // XMLSAXRR
constexpr int kMsgNoInstallation = 2925;     // NINSTDRU
constexpr int kMsgJobLogSchemaMissing = 2928;  // XMLJNOSC

constexpr const char* kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
// The namespace of our job-log documents up to its version number.
constexpr const char* kJobLogNamespacePrefix = "http://talvane.invalid/talvane/metadata/joblog/v";
constexpr const char* kJobLogRoot = "TalvaneJobLog";
constexpr const char* kJobLogPlaceholder = "$TLVJobLogMetadataDirectory";

bool isSkippedItem(int type) {
  return type == kXmlNodeProcessingInstruction || type == kXmlNodeComment ||
         type == kXmlNodeWhitespace || type == kXmlNodeSignificantWhitespace;
}

std::string trimLineEnds(const char* text) {
  std::string result = text != nullptr ? text : "";
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

bool pathExists(const std::string& path) {
  std::unique_ptr<FileSystemSystemObject> fileSystem(FileSystemSystemObject::create());
  return fileSystem->checkAsUser(path, nullptr, true);
}

}  // namespace

void Extractor::readFirstNode() {
  int result = 0;
  int type = 0;
  do {
    result = wrapper->readNext(reader);
    if (result == 1) type = wrapper->getNodeType(reader);
  } while (result == 1 && isSkippedItem(type));
  if (result != 1) return;  // an empty document or a reader error: no metadata
  if (type == kXmlNodeDocumentType) {
    takeDoctype();
  } else if (type == kXmlNodeElement) {
    rootIsElement = true;
    takeRootElement();
  } else {
    // Text before the root element: the reader has already said why when it could.
    failed = true;
    readerErrors.push_back({"the document does not start with an element or a document type "
                             "declaration",
                             3, wrapper->getLineNumber(reader)});
  }
}

void Extractor::takeDoctype() {
  auto* dtd = static_cast<xmlDtdPtr>(wrapper->expandCurrentNode(reader));
  if (dtd == nullptr || dtd->name == nullptr) {
    failed = true;
    return;
  }
  internalDtd = dtd;
  // The reader finds an attribute default the internal subset declares as the element's own
  // (getAttributeNs); a reader reading ahead knows only the element's attributes.
  declaresAttributes = dtd->attributes != nullptr;
  hasMetadata_ = true;
  metadataKind = 1;
  rootName = reinterpret_cast<const char*>(dtd->name);
  rootCandidates.push_back(rootName);

  if (dtd->ExternalID != nullptr || dtd->SystemID != nullptr) {
    // libxml2's handler record, whole: the callbacks, the version's defaults and our pointer.
    auto* handler = static_cast<xmlSAXHandler*>(std::calloc(1, sizeof(xmlSAXHandler)));
    wrapper->initSaxHandler(handler, 2);
    handler->_private = this;
    handler->warning = saxErrorCallback;
    handler->error = saxErrorCallback;
    handler->fatalError = saxErrorCallback;
    const size_t pendingBefore = pendingMessages.size();
    externalDtd = wrapper->parseExternalDtd(
        handler, reinterpret_cast<const char*>(dtd->ExternalID),
        reinterpret_cast<const char*>(dtd->SystemID));
    std::free(handler);
    if (externalDtd == nullptr && pendingMessages.size() == pendingBefore) {
      failed = true;
      const char* system = reinterpret_cast<const char*>(dtd->SystemID);
      pendingMessages.push_back(BasicExceptionMessage::create(
          kMsgSaxError, std::string("cannot load the external DTD \"") +
                            (system != nullptr ? system : "") + "\"",
          2));
    }
  }

  candidateNodes[rootName] = importElement(rootName);

  if (wrapper->readNext(reader) != 1) {
    // The document ends (or fails) right after its document type declaration.
    if (!failed) {
      failed = true;
      readerErrors.push_back({"the document has no root element", 3,
                               wrapper->getLineNumber(reader)});
    }
  }
}

void Extractor::takeRootElement() {
  const char* local = wrapper->getLocalName(reader);
  rootName = local != nullptr ? local : "";
  if (rootName == "schema") {
    hasMetadata_ = true;
    metadataKind = 2;
    schemaDocument = documentName;
    schemaOpened = true;
    compileSchema(reader);
    return;
  }
  char* location =
      wrapper->getAttributeNs(reader, "noNamespaceSchemaLocation", kSchemaInstanceNamespace);
  if (location != nullptr) {
    hasMetadata_ = true;
    metadataKind = 2;
    loadSchemaDocument(location);
    wrapper->freeText(location);
    return;
  }
  location = wrapper->getAttributeNs(reader, "schemaLocation", kSchemaInstanceNamespace);
  if (location != nullptr) {
    hasMetadata_ = true;
    metadataKind = 2;
    std::string value = location;
    for (char& c : value) {
      if (c == ' ' || c == '\n' || c == '\t') c = '\r';
    }
    // Of namespace and location pairs the last location counts; separators after it do not
    // make it empty.
    while (!value.empty() && value.back() == '\r') value.pop_back();
    const size_t last = value.rfind('\r');
    std::string path = last == std::string::npos ? value : value.substr(last + 1);
    isJobLog = isJobLogDocument();
    if (!isJobLog) {
      loadSchemaDocument(path);
    } else {
      std::string installation;
      BasicExceptionMessage* message = nullptr;
      if (findInstallationDirectory(installation)) {
        const std::string directory = installation + "Metadata" + "/" + "JobLog";
        StringHelper::replaceAll(path, kJobLogPlaceholder, directory);
        if (pathExists(path)) {
          loadSchemaDocument(path);
        } else {
          message = BasicExceptionMessage::create(kMsgJobLogSchemaMissing, path, documentName, 2);
        }
      } else {
        message = BasicExceptionMessage::create(kMsgNoInstallation, documentName, 2);
      }
      if (message != nullptr) {
        delete jobLogMessage;
        jobLogMessage = message;
      }
    }
  }
  wrapper->freeText(location);
}

void Extractor::skipToFirstItem() {
  while (wrapper->readNext(reader) == 1) {
    if (!isSkippedItem(wrapper->getNodeType(reader))) return;
  }
}

bool Extractor::isJobLogDocument() {
  if (rootName != kJobLogRoot) return false;
  const char* uri = wrapper->getNamespaceUri(reader);
  if (uri == nullptr) return false;
  const std::string prefix = kJobLogNamespacePrefix;
  return std::string(uri).compare(0, prefix.size(), prefix) == 0 &&
         std::strlen(uri) >= prefix.size();
}

const std::string& Extractor::getSchemaDocumentName() const {
  if (metadataKind != 2) fail(1205);
  return schemaDocument;
}

void Extractor::saxErrorCallback(void* parserContext, const char* format, ...) {
  auto* context = static_cast<xmlParserCtxtPtr>(parserContext);
  auto* extractor = static_cast<Extractor*>(context->sax->_private);
  extractor->failed = true;
  if (format == nullptr || format[0] == '\0') extractor->fail(1312);
  va_list arguments;
  va_start(arguments, format);
  for (const char* f = format; f[0] == '%' && f[1] == 's'; f += 2) {
    std::string text;
    XMLEncodingHelper::convertToLocal(trimLineEnds(va_arg(arguments, const char*)), &text);
    xmlParserInputPtr input = context->input;
    BasicExceptionMessage* message = nullptr;
    if (input != nullptr && input->filename != nullptr) {
      message = BasicExceptionMessage::create(kMsgSaxErrorAt, input->filename, text,
                                              std::to_string(input->line),
                                              std::to_string(input->col), 2);
    } else {
      message = BasicExceptionMessage::create(kMsgSaxError, text, 2);
    }
    extractor->pendingMessages.push_back(message);
  }
  va_end(arguments);
}
