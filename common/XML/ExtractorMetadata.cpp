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
    result = wrapper_->readNext(reader_);
    if (result == 1) type = wrapper_->getNodeType(reader_);
  } while (result == 1 && isSkippedItem(type));
  if (result != 1) return;  // an empty document or a reader error: no metadata
  if (type == kXmlNodeDocumentType) {
    takeDoctype();
  } else if (type == kXmlNodeElement) {
    rootIsElement_ = true;
    takeRootElement();
  } else {
    // Text before the root element: the reader has already said why when it could.
    failed_ = true;
    readerErrors_.push_back({"the document does not start with an element or a document type "
                             "declaration",
                             3, wrapper_->getLineNumber(reader_)});
  }
}

void Extractor::takeDoctype() {
  auto* dtd = static_cast<xmlDtdPtr>(wrapper_->expandCurrentNode(reader_));
  if (dtd == nullptr || dtd->name == nullptr) {
    failed_ = true;
    return;
  }
  internalDtd_ = dtd;
  hasMetadata_ = true;
  metadataKind_ = 1;
  rootName_ = reinterpret_cast<const char*>(dtd->name);
  rootCandidates_.push_back(rootName_);

  if (dtd->ExternalID != nullptr || dtd->SystemID != nullptr) {
    // libxml2's handler record, whole: the callbacks, the version's defaults and our pointer.
    auto* handler = static_cast<xmlSAXHandler*>(std::calloc(1, sizeof(xmlSAXHandler)));
    wrapper_->initSaxHandler(handler, 2);
    handler->_private = this;
    handler->warning = saxErrorCallback;
    handler->error = saxErrorCallback;
    handler->fatalError = saxErrorCallback;
    const size_t pendingBefore = pendingMessages_.size();
    externalDtd_ = wrapper_->parseExternalDtd(
        handler, reinterpret_cast<const char*>(dtd->ExternalID),
        reinterpret_cast<const char*>(dtd->SystemID));
    std::free(handler);
    if (externalDtd_ == nullptr && pendingMessages_.size() == pendingBefore) {
      failed_ = true;
      const char* system = reinterpret_cast<const char*>(dtd->SystemID);
      pendingMessages_.push_back(BasicExceptionMessage::create(
          kMsgSaxError, std::string("cannot load the external DTD \"") +
                            (system != nullptr ? system : "") + "\"",
          2));
    }
  }

  candidateNodes_[rootName_] = importElement(rootName_);

  if (wrapper_->readNext(reader_) != 1) {
    // The document ends (or fails) right after its document type declaration.
    if (!failed_) {
      failed_ = true;
      readerErrors_.push_back({"the document has no root element", 3,
                               wrapper_->getLineNumber(reader_)});
    }
  }
}

void Extractor::takeRootElement() {
  const char* local = wrapper_->getLocalName(reader_);
  rootName_ = local != nullptr ? local : "";
  if (rootName_ == "schema") {
    hasMetadata_ = true;
    metadataKind_ = 2;
    schemaDocument_ = documentName_;
    schemaOpened_ = true;
    compileSchema(reader_);
    return;
  }
  char* location =
      wrapper_->getAttributeNs(reader_, "noNamespaceSchemaLocation", kSchemaInstanceNamespace);
  if (location != nullptr) {
    hasMetadata_ = true;
    metadataKind_ = 2;
    loadSchemaDocument(location);
    wrapper_->freeText(location);
    return;
  }
  location = wrapper_->getAttributeNs(reader_, "schemaLocation", kSchemaInstanceNamespace);
  if (location != nullptr) {
    hasMetadata_ = true;
    metadataKind_ = 2;
    std::string value = location;
    for (char& c : value) {
      if (c == ' ' || c == '\n' || c == '\t') c = '\r';
    }
    // Of namespace and location pairs the last location counts; separators after it do not
    // make it empty.
    while (!value.empty() && value.back() == '\r') value.pop_back();
    const size_t last = value.rfind('\r');
    std::string path = last == std::string::npos ? value : value.substr(last + 1);
    isJobLog_ = isJobLogDocument();
    if (!isJobLog_) {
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
          message = BasicExceptionMessage::create(kMsgJobLogSchemaMissing, path, documentName_, 2);
        }
      } else {
        message = BasicExceptionMessage::create(kMsgNoInstallation, documentName_, 2);
      }
      if (message != nullptr) {
        delete jobLogMessage_;
        jobLogMessage_ = message;
      }
    }
  }
  wrapper_->freeText(location);
}

void Extractor::skipToFirstItem() {
  while (wrapper_->readNext(reader_) == 1) {
    if (!isSkippedItem(wrapper_->getNodeType(reader_))) return;
  }
}

bool Extractor::isJobLogDocument() {
  if (rootName_ != kJobLogRoot) return false;
  const char* uri = wrapper_->getNamespaceUri(reader_);
  if (uri == nullptr) return false;
  const std::string prefix = kJobLogNamespacePrefix;
  return std::string(uri).compare(0, prefix.size(), prefix) == 0 &&
         std::strlen(uri) >= prefix.size();
}

const std::string& Extractor::getSchemaDocumentName() const {
  if (metadataKind_ != 2) fail(1205);
  return schemaDocument_;
}

void Extractor::saxErrorCallback(void* parserContext, const char* format, ...) {
  auto* context = static_cast<xmlParserCtxtPtr>(parserContext);
  auto* extractor = static_cast<Extractor*>(context->sax->_private);
  extractor->failed_ = true;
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
    extractor->pendingMessages_.push_back(message);
  }
  va_end(arguments);
}
