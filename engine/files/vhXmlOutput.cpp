// XML targets.
#include "engine/files/vhXmlOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/XML/XMLDocument.h"
#include "common/XML/XMLDocumentLayout.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "common/RemoteFileAccess/RemoteServerConnectionInterface.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/DerivedLayoutHelper.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ReformatRecords.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/TLVExecutionEnvironment.h"
#include "engine/execution/XMLExecutionEnvironmentImp.h"
#include "engine/fields/FieldResolution.h"
#include "engine/files/FileNameToMetadataGeneratorMap.h"
#include "engine/files/RecordLayoutXMLGenerator.h"
#include "engine/execution/VarnholtRecordSet.h"
#include "engine/files/VarnholtRemoteFile.h"
#include "engine/functions/SimpleWriter.h"
#include "engine/layouts/DynamicLayout.h"
#include "engine/layouts/OutputLayoutBinding.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhods.h"
#include "engine/records/vhopf.h"

namespace {
constexpr const char* kModule = "vhXmlOutput";
constexpr int kMsgNoReformat = 2589;        // XMLNORFM
constexpr int kMsgFieldReformat = 2595;     // XMLSTRFM
constexpr int kMsgNoXmlLayout = 2594;       // XMLTRRFM
constexpr int kMsgXmlLayoutNotXml = 2593;   // XMLRFMRF
constexpr int kMsgSeveralReformats = 2600;  // XMLMRFMT
constexpr int kMsgNoMetadataName = 2626;    // XMLMTNRG
constexpr int kMsgMetadataNotWritten = 3084;  // UNEXPRLF
constexpr int32_t kDefaultBuffer = 2097152;
constexpr int32_t kStatusOk = 42;
constexpr int32_t kStatusWriteFailed = 184;
constexpr int32_t kStatusDeviceFull = 11;

// What a target's file definition carries from the set-up to the open file.
struct XmlTargetState {
  XMLDocument* document;     // the invocation's object collector owns it
  char* buffer;              // the output buffer, made when the file opens
  int32_t size;
  FileTransferOp write;      // the file's own operations, saved when replaced
  FileCloseOp close;
  EngineFile* file;
  FileRequest* current;      // the request being written
  uint32_t recordLength;     // the layout's fixed record length, or its longest
  bool variable;             // records of varying length, each led by its length word
  char* partial;             // a record the last block cut: its first bytes
  uint32_t partialLength;
  VarnholtObjectIO* object;  // a server's file the text goes to instead of the file
  bool objectFailed;         // a write to it failed
};

// The length of a record of varying length (its 16-bit length word, most significant byte
// first, tells the bytes after the word), or 0 while fewer than the word's two bytes are there.
uint64_t variableLength(const char* bytes, uint64_t have) {
  if (have < 2) return 0;
  const auto* word = reinterpret_cast<const unsigned char*>(bytes);
  return 2 + (static_cast<uint64_t>(word[0]) << 8 | word[1]);
}

std::string fileName(const TargetFilePart* file) {
  if (file == nullptr || file->name == nullptr || file->nameLength <= 0) return std::string();
  return std::string(file->name, static_cast<size_t>(file->nameLength));
}

void issueForTarget(int number, const std::string& text) {
  vhperr(number, 32, nullptr, 1, kInsertText, text.data(), static_cast<int>(text.size()));
}

XMLExecutionEnvironment* xmlTargetEnvironment() {
  TLVExecutionEnvironment* run = runcontext_get_execution_environment();
  return run != nullptr ? run->getXMLExecutionEnvironment() : nullptr;
}

// The metadata file of an XML target, opened by the caller: a local file or a file on the
// target's server (the invocation's object collector owns that object). A failed write or
// close is kept.
class MetadataFileWriter : public SimpleWriter {
 public:
  explicit MetadataFileWriter(FILE* stream) : stream_(stream) {}
  explicit MetadataFileWriter(VarnholtObjectIO* remote) : remote_(remote) {}
  ~MetadataFileWriter() override { close(); }
  void open() override {}
  void close() override {
    if (stream_ != nullptr && std::fclose(stream_) != 0) failed_ = true;
    stream_ = nullptr;
    if (remote_ != nullptr && remote_->close() == 0) failed_ = true;
    remote_ = nullptr;
  }
  void write(const char* bytes, int32_t length) override {
    const size_t size = static_cast<size_t>(length);
    if (stream_ != nullptr && std::fwrite(bytes, 1, size, stream_) != size) {
      failed_ = true;
    }
    int written = 0;
    if (remote_ != nullptr && (remote_->write(bytes, length, &written) == 0 || written != length)) {
      failed_ = true;
    }
  }
  void writeLine(const std::string& text) override {
    write(text.data(), static_cast<int32_t>(text.size()));
    write("\n", 1);
  }
  bool failed() const { return failed_; }

 private:
  FILE* stream_ = nullptr;
  VarnholtObjectIO* remote_ = nullptr;
  bool failed_ = false;
};

// Where a document on a server finds its metadata file: "ftp://" or "sftp://", the server's
// host, "/" and the path as the task gives it.
std::string remoteLocation(const ServerConnectionReference* reference, const std::string& path) {
  const auto* definition =
      reference != nullptr && reference->resolutionState == 1
          ? static_cast<const ServerConnectionDefinition*>(reference->definition)
          : nullptr;
  if (definition == nullptr || (definition->protocol != 0 && definition->protocol != 1)) {
    reportInternalError(kModule, 110);
  }
  const std::string host =
      definition->host.length > 0
          ? std::string(definition->host.data, static_cast<size_t>(definition->host.length))
          : std::string();
  return (definition->protocol == 0 ? "ftp://" : "sftp://") + host + "/" + path;
}


// A full buffer of XML text goes to the file through its own write operation.
int writeThrough(void* context, const char* bytes, int length) {
  auto* state = static_cast<XmlTargetState*>(context);
  if (state->object != nullptr) {
    int written = 0;
    if (state->object->write(bytes, length, &written) == 0 || written != length) {
      state->objectFailed = true;
      return -1;
    }
    return written;
  }
  FileRequest copy = *state->current;
  copy.data = const_cast<char*>(bytes);
  copy.length = static_cast<uint64_t>(length);
  copy.bytesDone = 0;
  copy.status = 0;
  copy.systemError = 0;
  copy.position = state->file->currentPosition;
  state->write(&copy);
  int result = static_cast<int>(copy.bytesDone);
  if (copy.status == kStatusDeviceFull) {
    copy.status = kStatusWriteFailed;
    copy.systemError = 28;
  }
  if (copy.systemError != 0) {
    copy.status = kStatusWriteFailed;
    result = -1;
  }
  state->current->status = copy.status;
  state->current->systemError = copy.systemError;
  return result;
}

// Hands records to the document. The engine's blocks need not end on a record boundary: the
// bytes of a record cut by a block's end wait for the rest in the next block.
int32_t writeBytes(XmlTargetState* state, const char* bytes, uint64_t length,
                   ExceptionNotifier* reporter) {
  if (length == 0) return 0;
  XmlRecordWriter::RecordReference records{reinterpret_cast<const unsigned char*>(bytes), 0,
                                            length};
  return state->document->writeRecord(state, records, reporter);
}

// The same for records of varying length: a record cut by the block's end (its length word
// too) waits in the partial record for the rest.
int32_t writeVariableRecords(XmlTargetState* state, const char* data, uint64_t left,
                             ExceptionNotifier* reporter) {
  int32_t result = 0;
  while (state->partialLength > 0 && left > 0) {
    const uint64_t known = variableLength(state->partial, state->partialLength);
    const uint64_t wanted = known == 0 ? 2 : known;
    if (wanted > state->recordLength) reportInternalError(kModule, 130);
    const auto take = static_cast<uint32_t>(std::min<uint64_t>(left, wanted - state->partialLength));
    std::memcpy(state->partial + state->partialLength, data, take);
    state->partialLength += take;
    data += take;
    left -= take;
    if (known != 0 && state->partialLength == known) {
      result = writeBytes(state, state->partial, known, reporter);
      state->partialLength = 0;
    }
  }
  uint64_t whole = 0;
  for (uint64_t next = variableLength(data, left); next != 0 && next <= left - whole;
       next = variableLength(data + whole, left - whole)) {
    whole += next;
  }
  if (result >= 0) result = writeBytes(state, data, whole, reporter);
  if (left > whole) {
    if (left - whole > state->recordLength) reportInternalError(kModule, 131);
    std::memcpy(state->partial, data + whole, static_cast<size_t>(left - whole));
    state->partialLength = static_cast<uint32_t>(left - whole);
  }
  return result;
}

void writeRecords(FileRequest* request) {
  auto* state = static_cast<XmlTargetState*>(request->file->xmlWriter);
  request->status = kStatusOk;
  request->systemError = 0;
  state->current = request;
  TRuntimeExceptionReporter reporter;
  const char* data = request->data;
  uint64_t left = request->length;
  int32_t result = 0;
  const uint32_t length = state->recordLength;
  if (state->variable) {
    result = writeVariableRecords(state, data, left, &reporter);
    left = 0;
  } else if (state->partialLength > 0) {
    const uint32_t take =
        static_cast<uint32_t>(std::min<uint64_t>(left, length - state->partialLength));
    std::memcpy(state->partial + state->partialLength, data, take);
    state->partialLength += take;
    data += take;
    left -= take;
    if (state->partialLength == length) {
      result = writeBytes(state, state->partial, length, &reporter);
      state->partialLength = 0;
    }
  }
  const uint64_t whole = length > 0 ? left - left % length : left;
  if (result >= 0) result = writeBytes(state, data, whole, &reporter);
  if (left > whole) {
    std::memcpy(state->partial, data + whole, static_cast<size_t>(left - whole));
    state->partialLength = static_cast<uint32_t>(left - whole);
  }
  if (result < 0) {
    if (request->status == kStatusOk) request->status = kStatusWriteFailed;
    request->bytesDone = 0;
  } else {
    request->bytesDone = request->length;
  }
}

// Finishes the document, then closes the file and frees the buffer whatever the finish gave: a
// failed finish must not leave the file open or the buffer held. -1 when either failed.
int closeDocument(EngineFile* file) {
  auto* state = static_cast<XmlTargetState*>(file->xmlWriter);
  FileRequest request{};
  request.kind = kRequestWrite;
  request.file = file;
  state->current = &request;
  const bool finished = state->document->endDocument(state) >= 0 && request.systemError == 0;
  const int result = state->close(file);
  if (state->buffer != nullptr) {
    std::free(state->buffer);
    state->buffer = nullptr;
  }
  if (!finished) {
    errno = request.systemError != 0 ? request.systemError : EIO;
    return -1;
  }
  return result;
}

[[noreturn]] void neverRead(FileRequest*) { reportInternalError(kModule, 140); }
}  // namespace

bool vhxmloutput_is_xml_file(const TargetFilePart* file) {
  return file != nullptr && file->xmlFlag != 0;
}

int32_t vhxmloutput_target_encoding(const TargetFilePart* file) {
  if (file == nullptr || file->encoding == 9) return 0;
  return file->encoding;
}

std::string vhxmloutput_bind_layout(OutputEntry* entry, ReformattedLayout* layout) {
  const TargetFilePart* file = vhopf_get_file(entry);
  if (!vhxmloutput_is_xml_file(file)) {
    issueForTarget(kMsgXmlLayoutNotXml, fileName(file));
    return std::string();
  }
  auto* dynamic = dynamic_cast<DynamicLayout*>(layout);
  if (dynamic == nullptr || !dynamic->exported() || layout->getXMLDocumentLayout() == nullptr) {
    return std::string();
  }
  const std::string name = fileName(file);
  if (name.empty()) {
    issueForTarget(kMsgNoMetadataName, name);
    return std::string();
  }
  const int32_t kind = layout->getXMLMetadataKind();
  const std::string path = name + XMLDocument::getMetadataFileExtension(kind);
  // One metadata file per name and invocation: a second target naming it refers to the first
  // target's file.
  auto* server = static_cast<ServerConnectionReference*>(file->serverConnection);
  if (FileNameToMetadataGeneratorMap::get()->find(path) != nullptr) {
    return server != nullptr ? remoteLocation(server, path) : path;
  }
  auto document = std::make_unique<XMLDocumentImp>(xmlTargetEnvironment());
  TValidationExceptionReporter reporter;
  if (!document->setEncoding(vhxmloutput_target_encoding(file), &reporter)) return std::string();
  document->setLayout(layout->getXMLDocumentLayout());
  MetadataFileWriter* writer = nullptr;
  if (server != nullptr) {
    // The metadata file lies beside the document on its server.
    VarnholtRemoteFile* remote = VarnholtRemoteFile::create(server, path, kRemoteModeStream);
    if (remote->openOutput() == 0) {
      MessageRecord* reason = remote->reportError();
      vhmsg_push_pending(&reason);
      vhperr_report_pending();
      issueForTarget(kMsgMetadataNotWritten, path);
      return std::string();
    }
    writer = new MetadataFileWriter(remote);
  } else {
    FILE* stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr) {
      issueForTarget(kMsgMetadataNotWritten, path);
      return std::string();
    }
    writer = new MetadataFileWriter(stream);
  }
  RecordLayoutMetadataGenerator* generator = vhorfmi_register_description(
      path, [&] { return new RecordLayoutXMLGenerator(writer, document.release()); });
  generator->writeAll();
  if (writer->failed()) issueForTarget(kMsgMetadataNotWritten, path);
  return server != nullptr ? remoteLocation(server, path) : path;
}

namespace {
// The reformat of the target (its own, else its first selection's); null when none.
void* reformatOf(OutputEntry* entry) {
  if (entry->reformatItemCount > 0) return entry->reformat;
  if (entry->selections != nullptr && entry->selections->reformatItemCount > 0) {
    return entry->selections->reformatItems;
  }
  // The copy that writes a join's XML target keeps its layout's reference without items: its
  // records arrive laid out by that layout.
  return entry->reformat;
}

bool isFieldList(const void* reformat) {
  const auto* first = static_cast<const LayoutItem*>(reformat);
  return first->itemNameLength == 0 && first->itemName == nullptr && first->itemValue != nullptr;
}
}  // namespace

bool vhxmloutput_setup_target(OutputEntry* entry, FieldResolutionContext* context) {
  TargetFilePart* file = vhopf_get_file(entry);
  if (!vhxmloutput_is_xml_file(file)) return true;
  const std::string name = fileName(file);
  int reformats = entry->reformatItemCount > 0 ? 1 : 0;
  for (const SelectionItem* g = entry->selections; g != nullptr; g = g->nextSelection) {
    if (g->reformatItemCount > 0) ++reformats;
  }
  if (reformats > 1) {
    issueForTarget(kMsgSeveralReformats, name);
    return false;
  }
  void* reformat = reformatOf(entry);
  if (reformat == nullptr) {
    issueForTarget(kMsgNoReformat, name);
    return false;
  }
  if (isFieldList(reformat)) {
    issueForTarget(kMsgFieldReformat, name);
    return false;
  }
  ReformattedLayout* layout = output_layout_bind(context->task, entry,
                                                 static_cast<ReformatSpec*>(reformat), context);
  if (layout == nullptr || !layout->isValid()) return false;
  if (layout->getKind() != kLayoutXml) {
    issueForTarget(kMsgNoXmlLayout, name);
    return false;
  }
  XMLDocumentLayout* xml = layout->getXMLDocumentLayout();
  if (xml == nullptr || layout->getRecordDescriptor() == nullptr) reportInternalError(kModule, 250);
  TValidationExceptionReporter reporter;
  XMLDocumentImp document(xmlTargetEnvironment());
  if (!document.setEncoding(vhxmloutput_target_encoding(file), &reporter)) return false;
  if (!xml->validateAsTarget(&reporter)) return false;
  // The document is handed the layout's records as they are, without terminators: fixed, or
  // one after another in their own lengths when the layout has values of varying length.
  if (TargetSpecification* spec = vhods_get_target(entry)) {
    if (layout->writesThroughDescriptor()) {
      static ByteText noTerminator{0, "", 1, nullptr, 0};
      spec->recordFormat = kFormatStreamTerminated;
      spec->recordTerminator = &noTerminator;
    } else {
      spec->recordFormat = kFormatFixed;
    }
  }
  return true;
}

void vhxmloutput_attach(OutputEntry* entry, FileDefinition* definition) {
  TargetFilePart* file = vhopf_get_file(entry);
  if (!vhxmloutput_is_xml_file(file) || definition->xmlPresent != 0) return;
  void* reformat = reformatOf(entry);
  if (reformat == nullptr || isFieldList(reformat)) reportInternalError(kModule, 300);
  const auto* options =
      static_cast<const ReformatLayoutOptions*>(static_cast<ReformatSpec*>(reformat)->options);
  auto* layout = options != nullptr ? static_cast<ReformattedLayout*>(options->boundLayout)
                                    : nullptr;
  if (layout == nullptr || layout->getKind() != kLayoutXml) reportInternalError(kModule, 305);
  TRuntimeExceptionReporter reporter;
  auto* document = new XMLDocumentImp(xmlTargetEnvironment());
  runcontext_get_first_object_collector()->add(document);
  if (!document->setEncoding(vhxmloutput_target_encoding(file), &reporter)) {
    reportInternalError(kModule, 312);  // refused at the set-up
  }
  const std::string location = vhxmloutput_bind_layout(entry, layout);
  // The metadata file is named here in the locale's encoding; the document writes it in UTF-8.
  document->openForWriting(layout->getXMLDocumentLayout(), layout->getRecordDescriptor(),
                           location, writeThrough);
  auto* state = static_cast<XmlTargetState*>(vhgtmps(sizeof(XmlTargetState)));
  *state = XmlTargetState{};
  state->document = document;
  state->recordLength = layout->getRecordDescriptor()->getMaximumLength();
  state->variable = layout->writesThroughDescriptor();
  state->partial = static_cast<char*>(vhgtmps(static_cast<int64_t>(state->recordLength) + 1));
  definition->xmlWriter = state;
  definition->xmlPresent = 1;
}

RecordDescriptor* vhxmloutput_record_builder(OutputEntry* entry) {
  if (!vhxmloutput_is_xml_file(vhopf_get_file(entry))) return nullptr;
  void* reformat = reformatOf(entry);
  if (reformat == nullptr || isFieldList(reformat)) return nullptr;
  const auto* options =
      static_cast<const ReformatLayoutOptions*>(static_cast<ReformatSpec*>(reformat)->options);
  const auto* layout = options != nullptr ? static_cast<ReformattedLayout*>(options->boundLayout)
                                          : nullptr;
  if (layout == nullptr || layout->getKind() != kLayoutXml || !layout->writesThroughDescriptor()) {
    return nullptr;
  }
  return layout->getRecordDescriptor();
}

namespace {
// Gives the document its output buffer: VARNHOLT_OBUFF_SIZE kilobytes, else 2 MiB.
void makeOutputBuffer(XmlTargetState* state) {
  int32_t size = kDefaultBuffer;
  if (const char* given = std::getenv("VARNHOLT_OBUFF_SIZE"); given != nullptr && *given != 0) {
    const long kilobytes = std::strtol(given, nullptr, 10);
    if (kilobytes > 0 && kilobytes < 1048576) size = static_cast<int32_t>(kilobytes * 1024);
  }
  state->buffer = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
  if (state->buffer == nullptr) reportInternalError(kModule, 300);
  state->size = size;
  state->document->setOutputBuffer(state->buffer, size);
}

// An XML target on a server. The output layer hands it record sets of whole records, which go
// to the document a staging buffer at a time; the document's text goes to the remote file.
class XmlServerTargetIO : public VarnholtObjectIO {
 public:
  XmlServerTargetIO(XmlTargetState* state, VarnholtObjectIO* remote)
      : state_(state), remote_(remote) {}
  XmlServerTargetIO(const XmlServerTargetIO&) = delete;
  XmlServerTargetIO& operator=(const XmlServerTargetIO&) = delete;
  // The state lives in the invocation's area, which may be gone by now: only what the object
  // holds itself is freed here.
  ~XmlServerTargetIO() override {
    std::free(staging_);
    std::free(buffer_);
  }

  void setupFileBlock(FileDefinition* definition) override { remote_->setupFileBlock(definition); }
  MessageRecord* reportError() override { return remote_->reportError(); }
  int openInput() override { return 0; }
  int isReady() override { return 1; }
  int read(void*, int, int*) override { return 0; }
  int openOutput() override {
    if (remote_->openOutput() == 0) return 0;
    makeOutputBuffer(state_);
    buffer_ = state_->buffer;
    state_->object = remote_;
    return 1;
  }
  int outputMode() override { return 2; }
  int write(const void* source, int count, int* written) override {
    *written = 0;
    if (!hand(static_cast<const char*>(source), count)) return 0;
    *written = count;
    return 1;
  }
  int writeRecordSet(VarnholtRecordSet* set) override {
    for (;;) {
      int64_t copied = 0;
      const bool exhausted = set->copyOut(staging_, stagingSize_, &copied);
      if (copied == 0 && !exhausted) {
        // A record larger than the staging buffer: the buffer grows.
        stagingSize_ = stagingSize_ > 0 ? stagingSize_ * 2 : kStagingSize;
        std::free(staging_);
        staging_ = static_cast<char*>(std::malloc(static_cast<size_t>(stagingSize_)));
        if (staging_ == nullptr) reportInternalError(kModule, 320);
        continue;
      }
      if (!hand(staging_, copied)) return 0;
      if (exhausted) return 4;
    }
  }
  // Finishes the document, then closes the remote file whatever the finish gave.
  int close() override {
    const bool finished = state_->document->endDocument(state_) >= 0 && !state_->objectFailed;
    releaseBuffer();
    const int closed = remote_->close();
    return finished && closed != 0 ? 1 : 0;
  }

 private:
  static constexpr int64_t kStagingSize = 256 * 1024;

  bool hand(const char* bytes, int64_t length) {
    TRuntimeExceptionReporter reporter;
    return writeBytes(state_, bytes, static_cast<uint64_t>(length), &reporter) >= 0 &&
           !state_->objectFailed;
  }
  void releaseBuffer() {
    std::free(buffer_);
    buffer_ = nullptr;
    state_->buffer = nullptr;
  }

  XmlTargetState* state_;    // the invocation's
  VarnholtObjectIO* remote_;  // the collector owns it
  char* buffer_ = nullptr;    // the document's output buffer while the target is open
  char* staging_ = nullptr;
  int64_t stagingSize_ = 0;
};
}  // namespace

VarnholtObjectIO* vhxmloutput_server_io(void* stateAddress, VarnholtObjectIO* remote) {
  auto* io = new XmlServerTargetIO(static_cast<XmlTargetState*>(stateAddress), remote);
  runcontext_get_first_object_collector()->add(io);
  return io;
}

void vhxmloutput_install_io(void* stateAddress, EngineFile* file) {
  auto* state = static_cast<XmlTargetState*>(stateAddress);
  makeOutputBuffer(state);
  state->write = file->write;
  state->close = file->close;
  state->file = file;
  file->xmlWriter = state;
  file->read = neverRead;
  file->write = writeRecords;
  file->close = closeDocument;
}
