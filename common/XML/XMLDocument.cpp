// XML documents: reading through the extraction engine, writing through the record writer.
#include "common/XML/XMLDocument.h"

#include <algorithm>
#include <list>
#include <memory>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/DTDNode.h"
#include "common/XML/Element.h"
#include "common/XML/ExtractRecordBuffer.h"
#include "common/XML/ExtractScriptBuilder.h"
#include "common/XML/Extractor.h"
#include "common/XML/XMLAPIWrapper.h"
#include "common/XML/XMLDocumentLayout.h"
#include "common/XML/XMLExecutionEnvironment.h"
#include "common/XML/XMLSchemaWriter.h"

namespace {
// Connects one document object to two engines: an Extractor made by openForReading and an
// XmlRecordWriter made by openForWriting. Most of the work is preparing them, by walks that
// flatten the layout's field tree into arrays of converters, values and indicator flags. These
// arrays are matched by position, with a leaf's null indicator just before its value, so a change
// of order in one walk has to be made in its partners too. The wrapper and encoding chosen in
// setEncoding are kept for both record and metadata writing.
constexpr const char* kXMLDocumentModule = "Corvanel/XML/implementation/XMLDocumentImp";
constexpr int kMsgEncoding = 2624;  // XMLTIVEN
constexpr int kMsgNotWellFormed = 2440;  // XMLNWF
constexpr int kMsgByteOrderMark = 2534;  // XMLBOM

// The null-indicator count walk of reading: one bit per included leaf, true when the leaf has
// a null-indicator value id; answers how many do.
uint32_t countIndicators(const XMLDocumentFieldImp* field, std::vector<bool>* bits) {
  // An excluded group drops its whole subtree. collectReadingConverters has to skip by the same
  // rule, or the count check in prepareExtraction fails.
  if (!field->isIncluded()) return 0;
  if (field->hasChildren()) {
    uint32_t count = 0;
    for (int i = 0; i < field->getChildCount(); ++i) {
      count += countIndicators(field->getChildImp(i), bits);
    }
    return count;
  }
  // With leaves A (nullable), B and C the bits are true, false, false and the count is 1, while
  // collectReadingConverters yields four entries: null, then those of A, B and C.
  const bool indicator = field->getNullIndicatorValueId() != nullptr;
  bits->push_back(indicator);
  return indicator ? 1 : 0;
}

// The reading-converter walk: per included leaf a null entry for its indicator first, then its
// reading converter (null when its text needs none).
void collectReadingConverters(const XMLDocumentFieldImp* field,
                              std::vector<ValueFormatConverter*>* converters) {
  if (!field->isIncluded()) return;
  if (field->hasChildren()) {
    for (int i = 0; i < field->getChildCount(); ++i) {
      collectReadingConverters(field->getChildImp(i), converters);
    }
    return;
  }
  // The null entry holds the indicator's place, so that the converters after it keep the same
  // index as their values.
  if (field->getNullIndicatorValueId() != nullptr) converters->push_back(nullptr);
  converters->push_back(field->createReadingConverter());
}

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
  // Unlike the reading walks, this one does not test isIncluded. Both vectors grow in step, so
  // converter i belongs to value i: a nullable A followed by B gives three entries in each.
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
  // The value id is what finds the leaf's value in the record descriptor, so a leaf without one
  // cannot be written.
  if (id == nullptr) reportInternalError(kXMLDocumentModule, 60);
  values->push_back(descriptor->getFieldValue(*id));
}
}  // namespace

std::string XMLDocument::getMetadataFileExtension(int metadataKind) {
  if (metadataKind == 1) return ".dtd";
  if (metadataKind == 2) return ".xsd";
  reportInternalError(kXMLDocumentModule, 70);
}

XMLDocumentImp::XMLDocumentImp(XMLExecutionEnvironment* environment)
    : environment_(environment) {}

XMLDocumentImp::~XMLDocumentImp() {
  delete extractor_;
  delete layout_;
  delete writer_;
}

bool XMLDocumentImp::openForReading(ReadCallback callback, void* context,
                                    const std::string& name, ExceptionNotifier* reporter,
                                    bool twoPass) {
  XMLAPIWrapper* wrapper = environment_->getXMLAPIWrapper(reporter);
  // Returns before the old extractor is touched, so a failure to get the wrapper leaves an earlier
  // open as it was.
  if (wrapper == nullptr) return false;
  wrapper_ = wrapper;
  delete extractor_;
  extractor_ = new Extractor(environment_);
  extractor_->open(callback, context, wrapper, name, twoPass);
  // Kept because prepareExtraction hands the name to the extractor again.
  name_ = name;
  // When the reader is not ok, one message carries all the findings: the reader's own errors, and
  // a chained byte-order-mark message if the mark disagrees with the encoding. extractor_ stays
  // set after the failure, so requireExtractor still passes.
  if (extractor_->isReaderOk()) return true;
  BasicExceptionMessage* message = BasicExceptionMessage::create(kMsgNotWellFormed, name, 2);
  extractor_->attachReaderErrors(message);
  if (!extractor_->isBomConsistent()) {
    message->addChainedMessage(
        BasicExceptionMessage::create(kMsgByteOrderMark, extractor_->getEncodingName(), 2));
  }
  const std::unique_ptr<BasicExceptionMessage> owned(message);  // deleted also when notify raises
  reporter->notify(message);
  return false;
}

// Guards the reading operations against a call before openForReading, when there is no extractor
// to pass them to.
Extractor* XMLDocumentImp::requireExtractor() const {
  if (extractor_ == nullptr) reportInternalError(kXMLDocumentModule, 230);
  return extractor_;
}

void XMLDocumentImp::prepareExtraction(SetOfValuesRecordDescriptor* recordTarget,
                                       XMLDocumentLayout* layout, bool cutVaryingTexts) {
  Extractor* extractor = requireExtractor();
  extractor->reopen();
  // The walks below need the field tree of the implementation class, so another kind of layout, or
  // null, is an internal error.
  auto* source = dynamic_cast<XMLDocumentLayoutImp*>(layout);
  if (source == nullptr) reportInternalError(kXMLDocumentModule, 251);
  ExtractScriptBuilder* program = source->createExtractionProgram(extractor->isRootElement());
  const uint32_t n = source->getValueCount();
  std::vector<bool> hasIndicator;
  const uint32_t c = countIndicators(source, &hasIndicator);
  std::vector<ValueFormatConverter*> readers;
  collectReadingConverters(source, &readers);
  // The arrays below have n + c places, one per value and one per indicator. The copy writes
  // readers.size() entries, so a larger count would run past the end and a smaller one would leave
  // converters unset.
  if (readers.size() != n + c) reportInternalError(kXMLDocumentModule, 262);
  // The parentheses zero the values; the converter array needs no such start, as the copy fills
  // each place.
  auto* values = new NewFieldValue[n + c]();
  auto* converters = new ValueFormatConverter*[n + c];
  std::copy(readers.begin(), readers.end(), converters);
  // Two bytes per place plus a fixed 65537: ten values with two indicators give 24 + 65537 =
  // 65561. The count is widened to 64 bits before it is doubled.
  const uint64_t spillSize = 2 * static_cast<uint64_t>(n + c) + 65537;
  auto* spill = new ExtractOutputBuffer{new unsigned char[spillSize], spillSize, 0};
  auto* buffer =
      new ExtractRecordBuffer(n, c, hasIndicator, recordTarget, values, converters, spill);
  if (cutVaryingTexts) buffer->cutVaryingTexts();
  extractor->setUp(program, buffer, name_.data(), static_cast<int32_t>(name_.size()),
                   source->getMetadataKind());
  // The program is deleted once setUp has returned. The record buffer, which was given the arrays
  // and the spill area, is not deleted here and stays with the extractor.
  delete program;
}

void XMLDocumentImp::closeReader() { requireExtractor()->close(); }

void XMLDocumentImp::setReadAhead(bool on) { requireExtractor()->setReadAhead(on); }

bool XMLDocumentImp::hasExternalMetadata() { return requireExtractor()->hasMetadata(); }

std::vector<XMLDocumentLayout*> XMLDocumentImp::getLayouts(ExceptionNotifier* reporter) {
  std::list<XMLDocumentLayout*>* made = requireExtractor()->getLayouts(reporter);
  std::vector<XMLDocumentLayout*> layouts(made->begin(), made->end());
  // The list alone is deleted; the layouts it pointed to go to the caller.
  delete made;
  return layouts;
}

int XMLDocumentImp::extractRecord(ExtractOutputBuffer* request, ExceptionNotifier* reporter) {
  return static_cast<int>(requireExtractor()->extractRecords(request, reporter));
}

int XMLDocumentImp::detectEncoding(const char* bytes, int count) {
  return requireExtractor()->detectEncoding(reinterpret_cast<const unsigned char*>(bytes), count);
}

std::string XMLDocumentImp::getDeclaredEncoding() { return requireExtractor()->getEncodingName(); }

// Translates the parser's encodings to the ids used by setEncoding, where 2 and 3 are big-endian
// and little-endian UTF-16. ASCII shares 8 with ISO-8859-1, which contains it. The 10 for EBCDIC
// lies outside the range setEncoding accepts, so it cannot be passed on as a target encoding.
int XMLDocumentImp::getDetectedEncodingId() {
  switch (requireExtractor()->getDetectedEncoding()) {
    case kXmlEncodingNone: return 7;
    case kXmlEncodingUtf8: return 0;
    case kXmlEncodingUtf16LE: return 3;
    case kXmlEncodingUtf16BE: return 2;
    case kXmlEncodingEbcdic: return 10;
    case kXmlEncodingIso8859_1:
    case kXmlEncodingAscii: return 8;
    default: reportInternalError(kXMLDocumentModule, 300);
  }
}

bool XMLDocumentImp::reconcileEncoding(int* encodingId, ExceptionNotifier* reporter) {
  return requireExtractor()->checkSourceEncoding(*encodingId, reporter);
}

std::string XMLDocumentImp::getSchemaLocation() {
  return requireExtractor()->getSchemaDocumentName();
}

// Works on a copy, so that setting the environment does not touch the caller's layout. A null
// argument keeps the layout adopted earlier, which lets openForWriting follow setLayout without
// naming it again; with neither, it is an internal error.
void XMLDocumentImp::adoptClone(XMLDocumentLayout* layout) {
  if (layout != nullptr) {
    auto* clone = dynamic_cast<XMLDocumentLayoutImp*>(layout->clone());
    if (clone != nullptr && clone != layout_) {
      delete layout_;
      layout_ = clone;
    }
  }
  if (layout_ == nullptr) reportInternalError(kXMLDocumentModule, 120);
  // Done for a kept layout as well as for a new clone, before openForWriting compiles the write
  // program from it.
  layout_->setExecutionEnvironment(environment_);
}

void XMLDocumentImp::setLayout(XMLDocumentLayout* layout) { adoptClone(layout); }

bool XMLDocumentImp::setEncoding(int encodingId, ExceptionNotifier* reporter) {
  // Fetched here for openForWriting and writeMetadata, which pass it on without asking the
  // environment again.
  wrapper_ = environment_ != nullptr ? environment_->getXMLAPIWrapper(reporter) : nullptr;
  if (encodingId < 0 || encodingId > 8) reportInternalError(kXMLDocumentModule, 135);
  // Ids 4 to 6 index the names from zero, so 5 reports UTF-32BE. A refusal leaves encodingId_
  // unchanged.
  if (encodingId >= 4 && encodingId <= 6) {
    static constexpr const char* kNames[] = {"UTF-32", "UTF-32BE", "UTF-32LE"};
    BasicExceptionMessage* message =
        BasicExceptionMessage::create(kMsgEncoding, kNames[encodingId - 4], 2);
    const std::unique_ptr<BasicExceptionMessage> owned(message);  // deleted also when notify raises
    reporter->notify(message);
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
  // Kind 1 is the DTD, which does not use the XML Schema instance namespace; other kinds turn it
  // on.
  writer->setWriteSchemaInstance(layout_->getMetadataKind() != 1 ? 1 : 0);
  writer->setSchemaLocation(metadataLocation);
  checkGroups(layout_);
  std::vector<bool> flags;
  // The slots and flags come from the element tree, but the converters and values from the field
  // tree, so both have to list the leaves in the same order.
  const uint32_t slots = layout_->getElementTree()->appendValueSlots(&flags);
  std::vector<ValueFormatConverter*> converters;
  std::vector<ValueDescriptor*> values;
  collectWriting(layout_, descriptor, &converters, &values);
  // The vectors are moved into the writer and are not to be used afterwards. An encoding still
  // unset (9) is passed as 0, the id for UTF-8.
  writer->init(callback, program, std::move(values), std::move(converters), slots, descriptor,
               encodingId_ == 9 ? 0 : encodingId_, environment_, wrapper_, flags);
  // The old writer is dropped after init has returned, so if init raises, writer_ still points to
  // the earlier one.
  if (writer != writer_) delete writer_;
  writer_ = writer;
}

// Guards the writing operations against a call before openForWriting.
XmlRecordWriter* XMLDocumentImp::requireWriter() const {
  if (writer_ == nullptr) reportInternalError(kXMLDocumentModule, 180);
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
  if (layout_ == nullptr) reportInternalError(kXMLDocumentModule, 200);
  // After setLayout alone no write program has been compiled, so the element tree is made sure of
  // here before it is passed on.
  layout_->ensureElementTree();
  XmlMetadataWriter metadata;
  metadata.writeMetadata(outputContext, callback, environment_, wrapper_,
                         layout_->getElementTree(), layout_->getMetadataKind(),
                         encodingId_ == 9 ? 0 : encodingId_);
}
