// Opening and closing an XML source and keeping its reader's errors. An open reads the first
// significant item and recognises the document (ExtractorMetadata.cpp); a document that did
// not fail by then has its encoding decided (ExtractorEncoding.cpp). Reader errors are copied
// when the callback runs, since the reader reuses its error record, and ride along with the
// next terminating message as chained 2436 messages.
#include "common/XML/Extractor.h"

#include <memory>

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

Extractor::Extractor(XMLExecutionEnvironment* environment) : environment(environment) {
  readerErrors.reserve(10);
}

Extractor::~Extractor() {
  if (wrapper != nullptr) {
    wrapper->closeReader(reader);
    wrapper->freeDtd(externalDtd);
    wrapper->closeReader(schemaReader);
    wrapper->freeDocument(schemaDocumentHandle);
  }
  for (auto& entry : elementMap) delete entry.second;
  // Messages of a document whose failure nobody reported go with it.
  for (BasicExceptionMessage* message : pendingMessages) delete message;
  delete jobLogMessage;
}

void Extractor::fail(int line) const { reportInternalError("XML/implementation/Extractor", line); }

void* Extractor::openDocumentReader(bool ahead) {
  void* reader = wrapper->openReader(inputCallback, nullptr, inputContext, nullptr, nullptr,
                                      kXmlReaderOptions | (ahead ? kXmlReaderReadAhead : 0));
  if (reader != nullptr) wrapper->setErrorHandler(reader, readerErrorCallback, this);
  // The texts the last reader handed out may be at the same addresses in the new one.
  namesSeen.assign(namesSeen.size(), NameSeen{});
  return reader;
}

void Extractor::open(XMLAPIWrapper::ReadCallback callback, void* context,
                     XMLAPIWrapper* readerWrapper, const std::string& name, bool canReopen) {
  if (readerWrapper == nullptr) fail(219);
  if (callback == nullptr) fail(220);
  inputCallback = callback;
  inputContext = context;
  wrapper = readerWrapper;
  documentName = name;
  reopenable = canReopen;
  reader = openDocumentReader(false);
  if (reader == nullptr) return;
  readFirstNode();
  if (!failed) {
    decideEncoding();
    noteRepeatedChildren();
  }
}

void Extractor::close() {
  if (!reopenable) return;
  wrapper->closeReader(reader);
  reader = nullptr;
  currentName = "";
  wrapper->freeDtd(externalDtd);
  externalDtd = nullptr;
  // The internal subset belonged to the closed reader's document.
  internalDtd = nullptr;
  wrapper->closeReader(schemaReader);
  schemaReader = nullptr;
  wrapper->freeDocument(schemaDocumentHandle);
  schemaDocumentHandle = nullptr;
}

void Extractor::reopen() {
  if (!reopenable) return;
  if (reader != nullptr) fail(271);
  if (inputContext == nullptr) fail(272);
  if (inputCallback == nullptr) fail(273);
  // The errors of the recognition's reading were reported with its open; the new reading
  // starts without them, so that they are not chained again onto its own messages.
  readerErrors.clear();
  reader = openDocumentReader(readAhead && !declaresAttributes);
  if (reader != nullptr) skipToFirstItem();
}

DTDNode* Extractor::findElement(const std::string& name) const {
  auto found = elementMap.find(name);
  return found == elementMap.end() ? nullptr : found->second;
}

int Extractor::readerErrorCallback(void* extractor, const XMLReaderError* error) {
  return static_cast<Extractor*>(extractor)->onReaderError(error);
}

int Extractor::onReaderError(const XMLReaderError* error) {
  // A document without any content is no error: it yields no records and ends normally. The
  // reader calls it empty, or (reading through a callback) says its end came too early.
  if (blankDocument &&
      (error->code == kXmlErrorDocumentEmpty || error->code == kXmlErrorDocumentEnd)) {
    return 0;
  }
  readerErrors.push_back({error->message != nullptr ? error->message : "", error->level,
                           error->line});
  if (error->level == 2 || error->level == 3) failed = true;
  return error->level - 2;
}

void Extractor::attachReaderErrors(BasicExceptionMessage* message) {
  for (const ReaderError& error : readerErrors) {
    std::string text;
    XMLEncodingHelper::convertToLocal(trimLineEnds(error.message), &text);
    message->addChainedMessage(
        BasicExceptionMessage::create(kMsgReaderError, text, std::to_string(error.line), 2));
  }
  for (BasicExceptionMessage* pending : pendingMessages) message->addChainedMessage(pending);
  pendingMessages.clear();
}

void Extractor::reportNow(BasicExceptionMessage* message, ExceptionNotifier* notifier) {
  const std::unique_ptr<BasicExceptionMessage> owned(message);  // deleted also when notify raises
  notifier->notify(message);
}
