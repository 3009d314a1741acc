// Opening and closing an XML source and keeping its reader's errors. An open reads the first
// significant item and recognises the document (ExtractorMetadata.cpp); a document that did
// not fail by then has its encoding decided (ExtractorEncoding.cpp). Reader errors are copied
// when the callback runs, since the reader reuses its error record, and ride along with the
// next terminating message as chained 2436 messages.
#include "common/XML/Extractor.h"

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/DTDNode.h"
#include "common/XML/XMLEncodingHelper.h"

namespace {

constexpr int kMsgReaderError = 2436;  // ""%.*s" at or before line "%.*s""

// The text without its trailing carriage returns and line feeds.
std::string trimLineEnds(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  return text.substr(0, end);
}

}  // namespace

Extractor::Extractor(XMLExecutionEnvironment* environment) : environment_(environment) {
  readerErrors_.reserve(10);
}

Extractor::~Extractor() {
  if (wrapper_ != nullptr) {
    wrapper_->closeReader(reader_);
    wrapper_->freeDtd(externalDtd_);
    wrapper_->closeReader(schemaReader_);
    wrapper_->freeDocument(schemaDocumentHandle_);
  }
  for (auto& entry : elementMap_) delete entry.second;
  // Messages of a document whose failure nobody reported go with it.
  for (BasicExceptionMessage* message : pendingMessages_) delete message;
  delete jobLogMessage_;
}

void Extractor::fail(int line) const { reportInternalError("XML/implementation/Extractor", line); }

void* Extractor::openDocumentReader() {
  void* reader = wrapper_->openReader(inputCallback_, nullptr, inputContext_, nullptr, nullptr,
                                      kXmlReaderOptions);
  if (reader != nullptr) wrapper_->setErrorHandler(reader, readerErrorCallback, this);
  return reader;
}

void Extractor::open(XMLAPIWrapper::ReadCallback inputCallback, void* inputContext,
                     XMLAPIWrapper* wrapper, const std::string& documentName, bool reopenable) {
  if (wrapper == nullptr) fail(219);
  if (inputCallback == nullptr) fail(220);
  inputCallback_ = inputCallback;
  inputContext_ = inputContext;
  wrapper_ = wrapper;
  documentName_ = documentName;
  reopenable_ = reopenable;
  reader_ = openDocumentReader();
  if (reader_ == nullptr) return;
  readFirstNode();
  if (!failed_) {
    decideEncoding();
    noteRepeatedChildren();
  }
}

void Extractor::close() {
  if (!reopenable_) return;
  wrapper_->closeReader(reader_);
  reader_ = nullptr;
  wrapper_->freeDtd(externalDtd_);
  externalDtd_ = nullptr;
  // The internal subset belonged to the closed reader's document.
  internalDtd_ = nullptr;
  wrapper_->closeReader(schemaReader_);
  schemaReader_ = nullptr;
  wrapper_->freeDocument(schemaDocumentHandle_);
  schemaDocumentHandle_ = nullptr;
}

void Extractor::reopen() {
  if (!reopenable_) return;
  if (reader_ != nullptr) fail(271);
  if (inputContext_ == nullptr) fail(272);
  if (inputCallback_ == nullptr) fail(273);
  // The errors of the recognition's reading were reported with its open; the new reading
  // starts without them, so that they are not chained again onto its own messages.
  readerErrors_.clear();
  reader_ = openDocumentReader();
  if (reader_ != nullptr) skipToFirstItem();
}

DTDNode* Extractor::findElement(const std::string& name) const {
  auto found = elementMap_.find(name);
  return found == elementMap_.end() ? nullptr : found->second;
}

int Extractor::readerErrorCallback(void* extractor, const XMLReaderError* error) {
  return static_cast<Extractor*>(extractor)->onReaderError(error);
}

int Extractor::onReaderError(const XMLReaderError* error) {
  readerErrors_.push_back({error->message != nullptr ? error->message : "", error->level,
                           error->line});
  if (error->level == 2 || error->level == 3) failed_ = true;
  return error->level - 2;
}

void Extractor::attachReaderErrors(BasicExceptionMessage* message) {
  for (const ReaderError& error : readerErrors_) {
    std::string text;
    XMLEncodingHelper::convertToLocal(trimLineEnds(error.message), &text);
    message->addChainedMessage(
        BasicExceptionMessage::create(kMsgReaderError, text, std::to_string(error.line), 2));
  }
  for (BasicExceptionMessage* pending : pendingMessages_) message->addChainedMessage(pending);
  pendingMessages_.clear();
}

void Extractor::reportNow(BasicExceptionMessage* message, ExceptionNotifier* notifier) {
  notifier->notify(message);
  delete message;
}
