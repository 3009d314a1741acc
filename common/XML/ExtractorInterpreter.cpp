// The extraction program's interpreter: set-up of the program and record buffer, and the
// extraction calls that run the program over the reader's items until the caller's output
// buffer is full, the input ends or a terminating message was reported. The opcodes' effects
// are those documented in ExtractInstruction.h; XMLExtractInstructionGenerator relies on each.
#include <cstring>
#include <string>
#include <vector>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/ExtractRecordBuffer.h"
#include "common/XML/ExtractScriptBuilder.h"
#include "common/XML/Extractor.h"
#include "common/XML/XMLEncodingHelper.h"

namespace {

constexpr const char* kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";

constexpr int kError = 2;
constexpr int kTerminating = 3;

constexpr int kMsgMissingEndTag = 2431;     // METB
constexpr int kMsgMissingItem = 2432;       // MXIN
constexpr int kMsgMissingLayout = 2433;     // MSTL
constexpr int kMsgMissingStartTag = 2435;   // MSTB
constexpr int kMsgMissingContent = 2441;
constexpr int kMsgMissingAttribute = 2442;
constexpr int kMsgRecordTruncated = 2443;   // XRTM
constexpr int kMsgFixedValue = 2551;        // CVBL
constexpr int kMsgNilWithContent = 2562;    // NEBL

constexpr int kMaximumRecord = 65535;

bool skipped(int nodeType_) {
  return nodeType_ == kXmlNodeProcessingInstruction || nodeType_ == kXmlNodeComment ||
         nodeType_ == kXmlNodeWhitespace || nodeType_ == kXmlNodeSignificantWhitespace;
}

uint32_t byteLength(const char* text) {
  return text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0;
}

}  // namespace

void Extractor::setUp(ExtractScriptBuilder* builder, ExtractRecordBuffer* buffer,
                      const char* name, int32_t length, int32_t kind) {
  if (buffer != recordBuffer_.get()) recordBuffer_.reset(buffer);
  recordBuffer_->setConverter(wrapper_, openValueConverter());
  if (builder->getInstructions().empty()) fail(703);
  program_.clear();
  for (ExtractInstruction* instruction : builder->getInstructions()) {
    program_.emplace_back(instruction);
  }
  documentName_.assign(name, static_cast<size_t>(length));
  wrapper_->setSchemaMetadataFlag(kind == 2);
}

std::string Extractor::localName(const char* utf8) const {
  std::string local;
  if (utf8 != nullptr && !XMLEncodingHelper::convertToLocal(utf8, &local)) local.clear();
  return local;
}

std::string Extractor::lineText() const {
  return std::to_string(reader_ != nullptr ? wrapper_->getLineNumber(reader_) : 0);
}

void Extractor::report(ExceptionNotifier* notifier, int number, int severity,
                       const std::vector<std::string>& inserts) {
  BasicExceptionMessage* message = nullptr;
  switch (inserts.size()) {
    case 2:
      message = BasicExceptionMessage::create(number, inserts[0], inserts[1], severity);
      break;
    case 3:
      message = BasicExceptionMessage::create(number, inserts[0], inserts[1], inserts[2], severity);
      break;
    default:
      message = BasicExceptionMessage::create(number, inserts[0], inserts[1], inserts[2],
                                              inserts[3], severity);
      break;
  }
  if (severity == kTerminating) attachReaderErrors(message);
  notifier->notify(message);
  delete message;
}

bool Extractor::isNil() const {
  char* value = wrapper_->getAttributeNs(reader_, "nil", kSchemaInstance);
  const bool nil = value != nullptr && std::strcmp(value, "true") == 0;
  if (value != nullptr) wrapper_->freeText(value);
  return nil;
}

void Extractor::filterFrom() {
  while (readResult_ == 1 && skipped(nodeType_)) {
    readResult_ = wrapper_->readNext(reader_);
    nodeType_ = wrapper_->getNodeType(reader_);
  }
}

void Extractor::advance() {
  readResult_ = wrapper_->readNext(reader_);
  nodeType_ = wrapper_->getNodeType(reader_);
  filterFrom();
}

void Extractor::setCurrentName() {
  const char* name = wrapper_->getItemName(reader_);
  currentName_.assign(name != nullptr ? name : "");
}

uint64_t Extractor::extractRecords(OutputBuffer* out, ExceptionNotifier* notifier) {
  // A source whose reader could not be made has no records.
  if (reader_ == nullptr || program_.empty()) return out->used;
  nodeType_ = wrapper_->getNodeType(reader_);
  readResult_ = 1;
  running_ = true;
  released_ = false;
  setCurrentName();
  run(out, notifier);
  return out->used;
}

// The simple-content procedure of the pushes 18-21 when nil is not true: an empty element or
// a start tag followed by its end tag gives the absent value (the default, or empty for a fixed
// value); one text or CDATA item gives its text, compared with a fixed value.
bool Extractor::pushSimpleContent(ExceptionNotifier* notifier, const ExtractInstruction& push,
                                  const ExtractInstruction& value, bool fixed) {
  const bool convert = push.convert != 0;
  const char* absent = fixed ? "" : value.text.c_str();
  const uint32_t absentLength = fixed ? 0 : static_cast<uint32_t>(value.operand);
  if (wrapper_->isEmptyElement(reader_) != 0) {
    recordBuffer_->appendValue(absent, absentLength, convert);
    return true;
  }
  advance();
  if (readResult_ == 1 && nodeType_ == kXmlNodeEndElement) {
    recordBuffer_->appendValue(absent, absentLength, convert);
    return true;
  }
  if (readResult_ == 1 && (nodeType_ == kXmlNodeText || nodeType_ == kXmlNodeCData)) {
    const char* text = wrapper_->getValue(reader_);
    recordBuffer_->appendValue(text, byteLength(text), convert);
    if (fixed && value.text != (text != nullptr ? text : "")) {
      report(notifier, kMsgFixedValue, kError,
             {localName(push.text.c_str()), lineText(), documentName_, value.text});
    }
    advance();
    if (fixed) setCurrentName();
    if (readResult_ == 1 && nodeType_ == kXmlNodeEndElement) return true;
    report(notifier, kMsgMissingEndTag, kTerminating,
           {localName(push.text.c_str()), lineText(), documentName_});
    return false;
  }
  report(notifier, kMsgMissingContent, kTerminating,
         {localName(push.text.c_str()), lineText(), documentName_});
  return false;
}

// The nil branch of the pushes 20 and 21: null for an empty element or an end tag straight
// after the start tag; text draws a warning and is taken as the value.
bool Extractor::pushNilContent(ExceptionNotifier* notifier, const ExtractInstruction& push,
                               const ExtractInstruction& value, bool fixed) {
  if (wrapper_->isEmptyElement(reader_) != 0) {
    recordBuffer_->appendNull();
    return true;
  }
  advance();
  if (readResult_ == 1 && nodeType_ == kXmlNodeEndElement) {
    recordBuffer_->appendNull();
    return true;
  }
  if (readResult_ == 1 && (nodeType_ == kXmlNodeText || nodeType_ == kXmlNodeCData)) {
    const std::string name = localName(push.text.c_str());
    report(notifier, kMsgNilWithContent, kError, {name, lineText(), documentName_});
    const char* text = wrapper_->getValue(reader_);
    recordBuffer_->appendValue(text, byteLength(text), push.convert != 0);
    if (fixed && value.text != (text != nullptr ? text : "")) {
      report(notifier, kMsgFixedValue, kError, {name, lineText(), documentName_, value.text});
    }
    advance();
    if (fixed) setCurrentName();
    if (readResult_ == 1 && nodeType_ == kXmlNodeEndElement) return true;
  }
  report(notifier, kMsgMissingEndTag, kTerminating,
         {localName(push.text.c_str()), lineText(), documentName_});
  return false;
}

void Extractor::run(OutputBuffer* out, ExceptionNotifier* notifier) {
  while (running_) {
    const ExtractInstruction& instruction = *program_[pc_];
    ++pc_;
    const char* text = instruction.text.c_str();
    switch (instruction.opcode) {
      case XE_ERROR_LOCATE_LAYOUT_START:
        report(notifier, kMsgMissingLayout, kTerminating, {localName(text), documentName_});
        --pc_;
        running_ = false;
        break;
      case XE_ERROR_END_TAG:
        report(notifier, kMsgMissingEndTag, kTerminating,
               {localName(text), lineText(), documentName_});
        --pc_;
        running_ = false;
        break;
      case XE_LOCATE_LAYOUT_START:
        for (;;) {
          nodeType_ = wrapper_->getNodeType(reader_);
          if (readResult_ != 1) break;
          const char* name = wrapper_->getItemName(reader_);
          if (nodeType_ == kXmlNodeElement && name != nullptr && instruction.text == name) {
            pc_ += static_cast<uint32_t>(instruction.operand);
            setCurrentName();
            break;
          }
          readResult_ = wrapper_->readNext(reader_);
        }
        break;
      case XE_END_OF_INPUT:
        --pc_;
        running_ = false;
        break;
      case XE_NEXT_ITEM:
        advance();
        setCurrentName();
        break;
      case XE_SKIP_IF_OPEN_TAG:
        if (nodeType_ == kXmlNodeElement) pc_ += static_cast<uint32_t>(instruction.operand);
        break;
      case XE_SKIP_IF_CLOSE_TAG:
        if (nodeType_ == kXmlNodeEndElement) pc_ += static_cast<uint32_t>(instruction.operand);
        break;
      case XE_SKIP_IF_NOT_NAME_MATCH:
        if (currentName_ != instruction.text) pc_ += static_cast<uint32_t>(instruction.operand);
        break;
      case XE_SKIP_IF_NAME_MATCH:
        if (currentName_ == instruction.text) pc_ += static_cast<uint32_t>(instruction.operand);
        break;
      case XE_EXPECT_OPEN_TAG:
        if (nodeType_ != kXmlNodeElement) {
          report(notifier, kMsgMissingStartTag, kTerminating,
                 {localName(text), lineText(), documentName_});
          running_ = false;
        }
        break;
      case XE_EXPECT_NAME:
        if (currentName_ != instruction.text) {
          report(notifier, kMsgMissingItem, kTerminating,
                 {localName(text), lineText(), documentName_});
          running_ = false;
        }
        break;
      case XE_PUSH_ATTRIBUTE:
      case XE_PUSH_ATTRIBUTE_FIXED: {
        const bool fixed = instruction.opcode == XE_PUSH_ATTRIBUTE_FIXED;
        const ExtractInstruction* value = fixed ? program_[pc_++].get() : nullptr;
        const char* v = wrapper_->getAttribute(reader_, text);
        if (v == nullptr) {
          report(notifier, kMsgMissingAttribute, kTerminating,
                 {localName(text), localName(currentName_.c_str()), lineText(), documentName_});
          running_ = false;
          break;
        }
        recordBuffer_->appendValue(v, byteLength(v), instruction.convert != 0);
        if (fixed && value->text != v) {
          report(notifier, kMsgFixedValue, kError,
                 {localName(text), lineText(), documentName_, value->text});
        }
        break;
      }
      case XE_PUSH_ATTRIBUTE_OPTIONAL_DEFAULT: {
        const ExtractInstruction& value = *program_[pc_++];
        const char* v = wrapper_->getAttribute(reader_, text);
        if (v != nullptr) {
          recordBuffer_->appendValue(v, byteLength(v), instruction.convert != 0);
        } else {
          recordBuffer_->appendValue(value.text.c_str(), static_cast<uint32_t>(value.operand),
                                    instruction.convert != 0);
        }
        break;
      }
      case XE_PUSH_ATTRIBUTE_OPTIONAL_FIXED: {
        const ExtractInstruction& value = *program_[pc_++];
        const char* v = wrapper_->getAttribute(reader_, text);
        if (v == nullptr) {
          recordBuffer_->appendValue("", 0, instruction.convert != 0);
          break;
        }
        recordBuffer_->appendValue(v, byteLength(v), instruction.convert != 0);
        if (value.text != v) {
          report(notifier, kMsgFixedValue, kError,
                 {localName(text), lineText(), documentName_, value.text});
        }
        break;
      }
      case XE_PUSH_EMPTY_CONTENT:
        if (wrapper_->isEmptyElement(reader_) != 0) {
          recordBuffer_->appendValue("", 0, instruction.convert != 0);
          break;
        }
        advance();
        if (readResult_ == 1 && nodeType_ == kXmlNodeEndElement) {
          recordBuffer_->appendValue("", 0, instruction.convert != 0);
          break;
        }
        report(notifier, kMsgMissingEndTag, kTerminating,
               {localName(text), lineText(), documentName_});
        running_ = false;
        break;
      case XE_PUSH_SIMPLE_CONTENT_DEFAULT:
      case XE_PUSH_SIMPLE_CONTENT_FIXED: {
        const ExtractInstruction& value = *program_[pc_++];
        if (!pushSimpleContent(notifier, instruction, value,
                               instruction.opcode == XE_PUSH_SIMPLE_CONTENT_FIXED)) {
          running_ = false;
        }
        break;
      }
      case XE_PUSH_NILLABLE_SIMPLE_CONTENT_DEFAULT:
      case XE_PUSH_NILLABLE_SIMPLE_CONTENT_FIXED: {
        const ExtractInstruction& value = *program_[pc_++];
        const bool fixed = instruction.opcode == XE_PUSH_NILLABLE_SIMPLE_CONTENT_FIXED;
        const bool done = isNil() ? pushNilContent(notifier, instruction, value, fixed)
                                  : pushSimpleContent(notifier, instruction, value, fixed);
        if (!done) running_ = false;
        break;
      }
      case XE_PUSH_NULL:
        recordBuffer_->appendNull();
        break;
      case XE_PUSH_EMPTY_STRINGS:
        for (int32_t i = 0; i < instruction.operand; ++i) {
          recordBuffer_->appendValue("", 0, instruction.convert != 0);
        }
        break;
      case XE_SKIP_ELEMENT:
        readResult_ = wrapper_->skipSubtree(reader_);
        nodeType_ = wrapper_->getNodeType(reader_);
        filterFrom();
        setCurrentName();
        if (failed_) {
          report(notifier, kMsgMissingEndTag, kTerminating,
                 {localName(text), lineText(), documentName_});
          --pc_;
          running_ = false;
        }
        break;
      case XE_JUMP_TO:
        pc_ = static_cast<uint32_t>(instruction.operand);
        break;
      case XE_RESET_LEVEL:
        recordBuffer_->resetToField(static_cast<uint32_t>(instruction.operand));
        break;
      case XE_COMPLETE_RECORD:
        if (recordBuffer_->getSlotCount() > 0) {
          while (recordBuffer_->getSlotCount() < recordBuffer_->getTotalSlots()) {
            recordBuffer_->appendValue("", 0, true);
          }
        }
        break;
      case XE_RELEASE_RECORD: {
        // Only a record that was composed counts: an emit of an empty buffer writes nothing.
        const bool composing = recordBuffer_->holdsRecord();
        const uint32_t result = recordBuffer_->emitRecord(out);
        if ((result & ExtractRecordBuffer::kNotDelivered) != 0) {
          running_ = false;
          --pc_;
          released_ = true;
          break;
        }
        if (composing) ++recordsReleased_;
        if ((result & ExtractRecordBuffer::kTruncated) != 0) {
          report(notifier, kMsgRecordTruncated, kError,
                 {std::to_string(recordsReleased_), std::to_string(kMaximumRecord), lineText(),
                  documentName_});
        }
        released_ = true;
        break;
      }
      case XE_SKIP_IF_HAS_BEEN_RELEASED:
        if (released_) pc_ += static_cast<uint32_t>(instruction.operand);
        break;
      case XE_RESET_RECORD_RELEASED_FLAG:
        released_ = false;
        break;
      case XE_SKIP_IF_NOT_NIL:
        if (!isNil()) pc_ += static_cast<uint32_t>(instruction.operand);
        break;
      case XE_EXPECT_NIL_END_TAG:
        advance();
        setCurrentName();
        if (nodeType_ != kXmlNodeEndElement) {
          report(notifier, kMsgNilWithContent, kError,
                 {localName(text), lineText(), documentName_});
          pc_ += static_cast<uint32_t>(instruction.operand);
        }
        break;
      case XE_SKIP_IF_NOT_EMPTY_ELEMENT:
        if (wrapper_->isEmptyElement(reader_) == 0) pc_ += static_cast<uint32_t>(instruction.operand);
        break;
      default:
        fail(1754);
    }
  }
}
