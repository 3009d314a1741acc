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
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/DerivedLayoutHelper.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ReformatRecords.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/TLVExecutionEnvironment.h"
#include "engine/execution/XMLExecutionEnvironmentImp.h"
#include "engine/fields/FieldResolution.h"
#include "engine/files/FileNameToMetadataGeneratorMap.h"
#include "engine/files/RecordLayoutXMLGenerator.h"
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

// The metadata file of an XML target, opened by the caller; a failed write or close is kept.
class MetadataFileWriter : public SimpleWriter {
 public:
  explicit MetadataFileWriter(FILE* stream) : stream_(stream) {}
  ~MetadataFileWriter() override {
    if (stream_ != nullptr) std::fclose(stream_);
  }
  void open() override {}
  void close() override {
    if (stream_ != nullptr && std::fclose(stream_) != 0) failed_ = true;
    stream_ = nullptr;
  }
  void write(const char* bytes, int32_t length) override {
    const size_t size = static_cast<size_t>(length);
    if (stream_ != nullptr && std::fwrite(bytes, 1, size, stream_) != size) {
      failed_ = true;
    }
  }
  void writeLine(const std::string& text) override {
    write(text.data(), static_cast<int32_t>(text.size()));
    write("\n", 1);
  }
  bool failed() const { return failed_; }

 private:
  FILE* stream_;
  bool failed_ = false;
};


// A full buffer of XML text goes to the file through its own write operation.
int writeThrough(void* context, const char* bytes, int length) {
  auto* state = static_cast<XmlTargetState*>(context);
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
  if (FileNameToMetadataGeneratorMap::get()->find(path) != nullptr) return path;
  auto document = std::make_unique<XMLDocumentImp>(xmlTargetEnvironment());
  TValidationExceptionReporter reporter;
  if (!document->setEncoding(vhxmloutput_target_encoding(file), &reporter)) return std::string();
  document->setLayout(layout->getXMLDocumentLayout());
  FILE* stream = std::fopen(path.c_str(), "wb");
  if (stream == nullptr) {
    issueForTarget(kMsgMetadataNotWritten, path);
    return std::string();
  }
  auto* writer = new MetadataFileWriter(stream);
  RecordLayoutMetadataGenerator* generator = vhorfmi_register_description(
      path, [&] { return new RecordLayoutXMLGenerator(writer, document.release()); });
  generator->writeAll();
  if (writer->failed()) issueForTarget(kMsgMetadataNotWritten, path);
  return path;
}

namespace {
// The reformat of the target (its own, else its first selection's); null when none.
void* reformatOf(OutputEntry* entry) {
  if (entry->reformatItemCount > 0) return entry->reformat;
  if (entry->selections != nullptr && entry->selections->reformatItemCount > 0) {
    return entry->selections->reformatItems;
  }
  return nullptr;
}

bool isFieldList(const void* reformat) {
  const auto* first = static_cast<const LayoutItem*>(reformat);
  return first->itemNameLength == 0 && first->itemName == nullptr && first->itemValue != nullptr;
}
}  // namespace

bool vhxmloutput_setup_target(OutputEntry* entry, FieldResolutionContext* context) {
  TargetFilePart* file = vhopf_get_file(entry);
  if (!vhxmloutput_is_xml_file(file)) return true;
  // The metadata location of a target on a server ("ftp://" or "sftp://", the host, the path)
  // and the metadata file written there are not built.
  if (file->serverConnection != nullptr) vh_raise_not_built("not built: XML targets on servers");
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

void vhxmloutput_install_io(void* stateAddress, EngineFile* file) {
  auto* state = static_cast<XmlTargetState*>(stateAddress);
  int32_t size = kDefaultBuffer;
  if (const char* given = std::getenv("VARNHOLT_OBUFF_SIZE"); given != nullptr && *given != 0) {
    const long kilobytes = std::strtol(given, nullptr, 10);
    if (kilobytes > 0 && kilobytes < 1048576) size = static_cast<int32_t>(kilobytes * 1024);
  }
  state->buffer = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
  if (state->buffer == nullptr) reportInternalError(kModule, 300);
  state->size = size;
  state->document->setOutputBuffer(state->buffer, size);
  state->write = file->write;
  state->close = file->close;
  state->file = file;
  file->xmlWriter = state;
  file->read = neverRead;
  file->write = writeRecords;
  file->close = closeDocument;
}
