// XML documents: the writing operations. The reading ones belong to the XML extraction engine
// and stop as not built.
#include "common/XML/XMLDocument.h"

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/NotBuilt.h"
#include "common/XML/DTDNode.h"
#include "common/XML/Element.h"
#include "common/XML/XMLDocumentLayout.h"
#include "common/XML/XMLExecutionEnvironment.h"
#include "common/XML/XMLSchemaWriter.h"

namespace {
constexpr const char* kModule = "Corvanel/XML/implementation/XMLDocumentImp";
constexpr int kMsgEncoding = 2624;  // XMLTIVEN

void checkGroups(const XMLDocumentField* field) {
  for (int i = 0; i < field->getChildCount(); ++i) {
    const XMLDocumentField* child = field->getChild(i);
    if (child->hasChildren()) checkGroups(child);
  }
}

// The writing walks: every leaf in child order, a nullable leaf's indicator first.
void collectWriting(XMLDocumentFieldImp* field, RecordDescriptor* descriptor,
                    std::vector<ValueFormatConverter*>* converters,
                    std::vector<ValueDescriptor*>* values) {
  if (field->hasChildren()) {
    for (int i = 0; i < field->getChildCount(); ++i) {
      collectWriting(field->getChildImp(i), descriptor, converters, values);
    }
    return;
  }
  if (const ValueId* indicator = field->getNullIndicatorValueId()) {
    converters->push_back(nullptr);
    values->push_back(descriptor->getFieldValue(*indicator));
  }
  converters->push_back(field->createWritingConverter());
  const ValueId* id = field->getValueId();
  if (id == nullptr) reportInternalError(kModule, 60);
  values->push_back(descriptor->getFieldValue(*id));
}
}  // namespace

std::string XMLDocument::getMetadataFileExtension(int metadataKind) {
  if (metadataKind == 1) return ".dtd";
  if (metadataKind == 2) return ".xsd";
  reportInternalError(kModule, 70);
}

XMLDocumentImp::XMLDocumentImp(XMLExecutionEnvironment* environment)
    : environment_(environment) {}

XMLDocumentImp::~XMLDocumentImp() {
  delete layout_;
  delete writer_;
}

bool XMLDocumentImp::openForReading(ReadCallback, void*, const std::string&,
                                    ExceptionNotifier*, bool) {
  notbuilt_stop("not built: XML sources");
}

void XMLDocumentImp::prepareExtraction(void*, XMLDocumentLayout*) {
  notbuilt_stop("not built: XML sources");
}

void XMLDocumentImp::closeReader() { notbuilt_stop("not built: XML sources"); }
bool XMLDocumentImp::hasExternalMetadata() { notbuilt_stop("not built: XML sources"); }
std::vector<XMLDocumentLayout*> XMLDocumentImp::getLayouts(ExceptionNotifier*) {
  notbuilt_stop("not built: XML sources");
}
int XMLDocumentImp::extractRecord(void*, ExceptionNotifier*) {
  notbuilt_stop("not built: XML sources");
}
int XMLDocumentImp::detectEncoding(const char*, int) { notbuilt_stop("not built: XML sources"); }
std::string XMLDocumentImp::getDeclaredEncoding() { notbuilt_stop("not built: XML sources"); }
int XMLDocumentImp::getDetectedEncodingId() { notbuilt_stop("not built: XML sources"); }
bool XMLDocumentImp::reconcileEncoding(int*, ExceptionNotifier*) {
  notbuilt_stop("not built: XML sources");
}
std::string XMLDocumentImp::getSchemaLocation() { notbuilt_stop("not built: XML sources"); }

void XMLDocumentImp::adoptClone(XMLDocumentLayout* layout) {
  if (layout != nullptr) {
    auto* clone = dynamic_cast<XMLDocumentLayoutImp*>(layout->clone());
    if (clone != nullptr && clone != layout_) {
      delete layout_;
      layout_ = clone;
    }
  }
  if (layout_ == nullptr) reportInternalError(kModule, 120);
  layout_->setExecutionEnvironment(environment_);
}

void XMLDocumentImp::setLayout(XMLDocumentLayout* layout) { adoptClone(layout); }

bool XMLDocumentImp::setEncoding(int encodingId, ExceptionNotifier* reporter) {
  wrapper_ = environment_ != nullptr ? environment_->getXMLAPIWrapper(reporter) : nullptr;
  if (encodingId < 0 || encodingId > 8) reportInternalError(kModule, 135);
  if (encodingId >= 4 && encodingId <= 6) {
    static constexpr const char* kNames[] = {"UTF-32", "UTF-32BE", "UTF-32LE"};
    BasicExceptionMessage* message =
        BasicExceptionMessage::create(kMsgEncoding, kNames[encodingId - 4], 2);
    reporter->notify(message);
    delete message;
    return false;
  }
  // UTF-16 with no byte order settled is written big-endian with its byte-order mark.
  encodingId_ = encodingId == 1 ? 2 : encodingId;
  return true;
}

void XMLDocumentImp::openForWriting(XMLDocumentLayout* layout, RecordDescriptor* descriptor,
                                    const std::string& metadataLocation,
                                    WriteCallback callback) {
  adoptClone(layout);
  ExtractScriptBuilder* program = layout_->createWriteProgram();
  auto* writer = new XmlRecordWriter();
  writer->setWriteSchemaInstance(layout_->getMetadataKind() != 1 ? 1 : 0);
  writer->setSchemaLocation(metadataLocation);
  checkGroups(layout_);
  std::vector<bool> flags;
  const uint32_t slots = layout_->getElementTree()->appendValueSlots(&flags);
  std::vector<ValueFormatConverter*> converters;
  std::vector<ValueDescriptor*> values;
  collectWriting(layout_, descriptor, &converters, &values);
  writer->init(callback, program, std::move(values), std::move(converters), slots, descriptor,
               encodingId_ == 9 ? 0 : encodingId_, environment_, wrapper_, flags);
  if (writer != writer_) delete writer_;
  writer_ = writer;
}

XmlRecordWriter* XMLDocumentImp::requireWriter() const {
  if (writer_ == nullptr) reportInternalError(kModule, 180);
  return writer_;
}

void XMLDocumentImp::setOutputBuffer(char* address, int size) {
  requireWriter()->setOutputBuffer(address, size);
}

int32_t XMLDocumentImp::writeRecord(void* outputContext,
                                    const XmlRecordWriter::RecordReference& records,
                                    ExceptionNotifier* reporter) {
  return requireWriter()->writeRecord(outputContext, records, reporter);
}

int32_t XMLDocumentImp::endDocument(void* outputContext) {
  return requireWriter()->endDocument(outputContext);
}

void XMLDocumentImp::writeMetadata(void* outputContext, WriteCallback callback) {
  if (layout_ == nullptr) reportInternalError(kModule, 200);
  layout_->ensureElementTree();
  XmlMetadataWriter metadata;
  metadata.writeMetadata(outputContext, callback, environment_, wrapper_,
                         layout_->getElementTree(), layout_->getMetadataKind(),
                         encodingId_ == 9 ? 0 : encodingId_);
}
