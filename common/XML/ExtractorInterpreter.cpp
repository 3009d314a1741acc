// The extraction program's interpreter: set-up of the program and record buffer, and the
// extraction calls that run the program over the reader's items until the caller's output
// buffer is full, the input ends or a terminating message was reported. The opcodes' effects
// are those documented in ExtractInstruction.h; XMLExtractInstructionGenerator relies on each.
#include <cstring>
#include <memory>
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

// The lookup in isNil() goes by this namespace and the local name, so whatever prefix the document
// binds to it makes no difference.
constexpr const char* kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";

// After a message of this severity the program runs on; each report with kTerminating is followed
// by the end of the run.
constexpr int kError = 2;
constexpr int kTerminating = 3;

constexpr int kMsgMissingEndTag = 2431;     // METB
constexpr int kMsgMissingItem = 2432;       // MXIN
constexpr int kMsgMissingLayout = 2433;     // MSTL
constexpr int kMsgMissingStartTag = 2435;   // MSTB
constexpr int kMsgMissingContent = 2441;
// Takes four inserts, the attribute before its element; the other messages that name an item give
// that name, the line and the document.
constexpr int kMsgMissingAttribute = 2442;
constexpr int kMsgRecordTruncated = 2443;   // XRTM
constexpr int kMsgFixedValue = 2551;        // CVBL
constexpr int kMsgNilWithContent = 2562;    // NEBL
constexpr int kMsgValuesCut = 2833;         // RECTRNEG

// Used just as an insert of 2443; the cut itself is decided in emitRecord(), which answers
// kTruncated.
constexpr int kMaximumRecord = 65535;

// Items the program never sees. Whitespace is among them, so a text value made of blanks alone
// needs advanceKeepingBlanks() to survive.
bool skipped(int nodeType) {
  return nodeType == kXmlNodeProcessingInstruction || nodeType == kXmlNodeComment ||
         nodeType == kXmlNodeWhitespace || nodeType == kXmlNodeSignificantWhitespace;
}

// Null counts as length 0, so a missing text and its length can be passed on together.
uint32_t byteLength(const char* text) {
  return text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0;
}

// Whether the item's name is the instruction's: equal bytes up to the closing NUL of both.
// Names of one level mostly differ in their first bytes, so most answers take one or two.
inline bool sameName(const char* name, const std::string& wanted) {
  const char* w = wanted.c_str();
  // The first difference ends the loop, so neither text is read past its end: "ab" against "abc"
  // stops at index 2, where NUL meets 'c'.
  for (size_t i = 0; name[i] == w[i]; ++i) {
    if (name[i] == '\0') return true;
  }
  return false;
}

}  // namespace

// Call it after the encoding is decided, since openValueConverter() chooses the converter from the
// detected encoding. An empty program is an internal error, because run() fetches an instruction
// before it tests anything.
void Extractor::setUp(ExtractScriptBuilder* builder, ExtractRecordBuffer* buffer,
                      const char* name, int32_t length, int32_t kind) {
  // Resetting the pointer to the buffer it already holds would delete that buffer and keep a
  // dangling address.
  if (buffer != recordBuffer.get()) recordBuffer.reset(buffer);
  recordBuffer->setConverter(wrapper, openValueConverter());
  if (builder->getInstructions().empty()) fail(703);
  program.clear();
  // Ownership passes here: each pointer gets its own unique_ptr, so none may occur twice in the
  // builder's list or be deleted elsewhere.
  for (ExtractInstruction* instruction : builder->getInstructions()) {
    program.emplace_back(instruction);
  }
  // One entry per instruction, so an index into program is valid here too; addresses remembered
  // for an earlier program are dropped.
  namesSeen.assign(program.size(), NameSeen{});
  // The name is taken by its length, which must not be negative, and needs no closing NUL.
  documentName.assign(name, static_cast<size_t>(length));
  wrapper->setSchemaMetadataFlag(kind == 2);
}

// For message inserts. A null name or one that cannot be converted gives an empty text, never a
// half-converted one.
std::string Extractor::localName(const char* utf8) const {
  std::string local;
  if (utf8 != nullptr && !XMLEncodingHelper::convertToLocal(utf8, &local)) local.clear();
  return local;
}

std::string Extractor::lineText() const {
  return std::to_string(reader != nullptr ? wrapper->getLineNumber(reader) : 0);
}

// Takes one to four inserts; the count selects the overload of create(), and an empty list would
// be indexed out of range.
void Extractor::report(ExceptionNotifier* notifier, int number, int severity,
                       const std::vector<std::string>& inserts) {
  BasicExceptionMessage* message = nullptr;
  switch (inserts.size()) {
    case 1:
      message = BasicExceptionMessage::create(number, inserts[0], severity);
      break;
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
  // Malformed XML shows up in the program as a missing tag or item, so the reader's own errors are
  // chained on to give the cause.
  if (severity == kTerminating) attachReaderErrors(message);
  const std::unique_ptr<BasicExceptionMessage> owned(message);  // deleted also when notify raises
  notifier->notify(message);
}

// Must be asked while the reader stands on the start tag. The text from getAttributeNs() is
// released here, after the comparison; results of getAttribute() and getValue() are not released
// by their callers.
bool Extractor::isNil() const {
  char* value = wrapper->getAttributeNs(reader, "nil", kSchemaInstance);
  const bool nil = value != nullptr && std::strcmp(value, "true") == 0;
  if (value != nullptr) wrapper->freeText(value);
  return nil;
}

// Starts with the current item and does not move if that one counts. This suits callers whose
// reader has already moved, as after skipSubtree(). The end of input or a read error also stops
// it.
void Extractor::filterFrom() {
  while (readResult == 1 && skipped(nodeType)) {
    readResult = wrapper->readNext(reader);
    nodeType = wrapper->getNodeType(reader);
  }
}

// Leaves currentName as it was: a caller whose next step compares names has to call
// setCurrentName() afterwards.
void Extractor::advance() {
  readResult = wrapper->readNext(reader);
  nodeType = wrapper->getNodeType(reader);
  filterFrom();
}

// Advances as advance() does, keeping the text of the whitespace items it passes in blanks:
// between a text value's start and end tags they are its value, as the document has it.
void Extractor::advanceKeepingBlanks() {
  blanks.clear();
  readResult = wrapper->readNext(reader);
  nodeType = wrapper->getNodeType(reader);
  while (readResult == 1 && skipped(nodeType)) {
    // Comments and processing instructions are passed without a trace, so a blank, a comment and
    // another blank give a value of two blanks.
    if (nodeType == kXmlNodeWhitespace || nodeType == kXmlNodeSignificantWhitespace) {
      const char* text = wrapper->getValue(reader);
      if (text != nullptr) blanks += text;
    }
    readResult = wrapper->readNext(reader);
    nodeType = wrapper->getNodeType(reader);
  }
}

// A null name becomes "", so comparisons need no null test and a fresh NameSeen, whose pointers
// are null, cannot match by accident.
void Extractor::setCurrentName() {
  const char* name = wrapper->getItemName(reader);
  currentName = name != nullptr ? name : "";
}

// Compares addresses first and bytes only for a text not remembered. For the name "b" and the
// items a, b, a, the first two are compared by bytes and the third is known from its address. A
// further differing name replaces the remembered one.
bool Extractor::currentNameIs(uint32_t at, const std::string& name) {
  NameSeen& seen = namesSeen[at];
  if (currentName == seen.same) return true;
  if (currentName == seen.other) return false;
  const bool same = sameName(currentName, name);
  (same ? seen.same : seen.other) = currentName;
  return same;
}

uint64_t Extractor::extractRecords(ExtractOutputBuffer* out, ExceptionNotifier* notifier) {
  // A source whose reader could not be made has no records.
  if (reader == nullptr || program.empty()) return out->used;
  // The reader and pc stand where the last call left them, so the item's state is read afresh
  // before the program goes on.
  nodeType = wrapper->getNodeType(reader);
  readResult = 1;
  running = true;
  released = false;
  // A pointer kept from an earlier call could belong to a reader closed since then.
  setCurrentName();
  run(out, notifier);
  return out->used;
}

// The simple-content procedure of the pushes 18-21 when nil is not true: an empty element or
// a start tag followed by its end tag gives the absent value (the default, or empty for a fixed
// value); one text or CDATA item gives its text, compared with a fixed value. A text value
// whose content is whitespace alone keeps it (a string keeps its whitespace; the other types
// collapse it, which leaves them absent).
bool Extractor::pushSimpleContent(ExceptionNotifier* notifier, const ExtractInstruction& push,
                                  const ExtractInstruction& value, bool fixed) {
  const bool convert = push.convert != 0;
  // A fixed value is not filled in when the content is absent, nor is 2551 reported; a default
  // comes with its length in the value instruction's operand.
  const char* absent = fixed ? "" : value.text.c_str();
  const uint32_t absentLength = fixed ? 0 : static_cast<uint32_t>(value.operand);
  // An empty element has no end tag item, so this must be asked before moving on. On success the
  // reader stands on the element's last item, here its start tag and otherwise its end tag, and
  // one XE_NEXT_ITEM leaves the element in both cases.
  if (wrapper->isEmptyElement(reader) != 0) {
    recordBuffer->appendValue(absent, absentLength, convert);
    return true;
  }
  advanceKeepingBlanks();
  if (readResult == 1 && nodeType == kXmlNodeEndElement) {
    // With a default of "x" and content of two blanks, the value is the two blanks if convert is
    // set and "x" if not.
    if (convert && !blanks.empty()) {
      recordBuffer->appendValue(blanks.data(), static_cast<uint32_t>(blanks.size()), true);
      if (fixed && value.text != blanks) {
        report(notifier, kMsgFixedValue, kError,
               {localName(push.text.c_str()), lineText(), documentName, value.text});
      }
    } else {
      recordBuffer->appendValue(absent, absentLength, convert);
    }
    return true;
  }
  if (readResult == 1 && (nodeType == kXmlNodeText || nodeType == kXmlNodeCData)) {
    const char* text = wrapper->getValue(reader);
    // The document's own text goes into the record before the check, so a value differing from the
    // fixed one is still delivered, along with the message.
    recordBuffer->appendValue(text, byteLength(text), convert);
    if (fixed && value.text != (text != nullptr ? text : "")) {
      report(notifier, kMsgFixedValue, kError,
             {localName(push.text.c_str()), lineText(), documentName, value.text});
    }
    advance();
    if (fixed) setCurrentName();
    if (readResult == 1 && nodeType == kXmlNodeEndElement) return true;
    report(notifier, kMsgMissingEndTag, kTerminating,
           {localName(push.text.c_str()), lineText(), documentName});
    return false;
  }
  // Reached when a child element comes first or reading ended; content that goes wrong after a
  // text gives 2431 instead.
  report(notifier, kMsgMissingContent, kTerminating,
         {localName(push.text.c_str()), lineText(), documentName});
  return false;
}

// The nil branch of the pushes 20 and 21: null for an empty element or an end tag straight
// after the start tag; text draws a warning and is taken as the value.
bool Extractor::pushNilContent(ExceptionNotifier* notifier, const ExtractInstruction& push,
                               const ExtractInstruction& value, bool fixed) {
  if (wrapper->isEmptyElement(reader) != 0) {
    recordBuffer->appendNull();
    return true;
  }
  // Blanks are not kept here: a nil element holding whitespace or comments alone is null.
  advance();
  if (readResult == 1 && nodeType == kXmlNodeEndElement) {
    recordBuffer->appendNull();
    return true;
  }
  if (readResult == 1 && (nodeType == kXmlNodeText || nodeType == kXmlNodeCData)) {
    const std::string name = localName(push.text.c_str());
    report(notifier, kMsgNilWithContent, kError, {name, lineText(), documentName});
    const char* text = wrapper->getValue(reader);
    recordBuffer->appendValue(text, byteLength(text), push.convert != 0);
    if (fixed && value.text != (text != nullptr ? text : "")) {
      report(notifier, kMsgFixedValue, kError, {name, lineText(), documentName, value.text});
    }
    advance();
    if (fixed) setCurrentName();
    if (readResult == 1 && nodeType == kXmlNodeEndElement) return true;
  }
  // Shared by two cases: something other than text or the end tag came first, or the text was not
  // followed by the end tag.
  report(notifier, kMsgMissingEndTag, kTerminating,
         {localName(push.text.c_str()), lineText(), documentName});
  return false;
}

void Extractor::run(ExtractOutputBuffer* out, ExceptionNotifier* notifier) {
  while (running) {
    const ExtractInstruction& instruction = *program[pc];
    // Moving on before the switch makes skip operands count from the following instruction: a skip
    // at index 5 with operand 2 continues at 8. It also means that --pc in a case repeats that
    // instruction on the next call, and that pc - 1 is the current index.
    ++pc;
    const char* text = instruction.text.c_str();
    switch (instruction.opcode) {
      case XE_ERROR_LOCATE_LAYOUT_START:
        report(notifier, kMsgMissingLayout, kTerminating, {localName(text), documentName});
        // Staying on this instruction makes a further call report the same error instead of
        // running into what follows.
        --pc;
        running = false;
        break;
      case XE_ERROR_END_TAG:
        report(notifier, kMsgMissingEndTag, kTerminating,
               {localName(text), lineText(), documentName});
        --pc;
        running = false;
        break;
      case XE_LOCATE_LAYOUT_START:
        // Tests the current item before reading, so a reader already on the layout's element does
        // not move. A match skips operand instructions; without one the input is read to its end
        // and the next instruction runs.
        for (;;) {
          nodeType = wrapper->getNodeType(reader);
          if (readResult != 1) break;
          const char* name = wrapper->getItemName(reader);
          if (nodeType == kXmlNodeElement && name != nullptr && instruction.text == name) {
            pc += static_cast<uint32_t>(instruction.operand);
            setCurrentName();
            break;
          }
          readResult = wrapper->readNext(reader);
        }
        break;
      case XE_END_OF_INPUT:
        // The program stays here, so later calls return at once and add nothing.
        --pc;
        running = false;
        break;
      case XE_NEXT_ITEM:
        advance();
        setCurrentName();
        break;
      case XE_SKIP_IF_OPEN_TAG:
        if (nodeType == kXmlNodeElement) pc += static_cast<uint32_t>(instruction.operand);
        break;
      case XE_SKIP_IF_CLOSE_TAG:
        if (nodeType == kXmlNodeEndElement) pc += static_cast<uint32_t>(instruction.operand);
        break;
      case XE_SKIP_IF_NOT_NAME_MATCH:
        if (!currentNameIs(pc - 1, instruction.text)) {
          pc += static_cast<uint32_t>(instruction.operand);
        }
        break;
      case XE_SKIP_IF_NAME_MATCH:
        if (currentNameIs(pc - 1, instruction.text)) {
          pc += static_cast<uint32_t>(instruction.operand);
        }
        break;
      case XE_EXPECT_OPEN_TAG:
        if (nodeType != kXmlNodeElement) {
          report(notifier, kMsgMissingStartTag, kTerminating,
                 {localName(text), lineText(), documentName});
          running = false;
        }
        break;
      case XE_EXPECT_NAME:
        if (!currentNameIs(pc - 1, instruction.text)) {
          report(notifier, kMsgMissingItem, kTerminating,
                 {localName(text), lineText(), documentName});
          running = false;
        }
        break;
      case XE_PUSH_ATTRIBUTE:
      case XE_PUSH_ATTRIBUTE_FIXED: {
        const bool fixed = instruction.opcode == XE_PUSH_ATTRIBUTE_FIXED;
        // The fixed form occupies two instructions. The second is data and must be stepped over
        // before any exit from the case, or run() would execute it as an opcode.
        const ExtractInstruction* value = fixed ? program[pc++].get() : nullptr;
        const char* v = wrapper->getAttribute(reader, text);
        if (v == nullptr) {
          report(notifier, kMsgMissingAttribute, kTerminating,
                 {localName(text), localName(currentName), lineText(), documentName});
          running = false;
          break;
        }
        recordBuffer->appendValue(v, byteLength(v), instruction.convert != 0);
        if (fixed && value->text != v) {
          report(notifier, kMsgFixedValue, kError,
                 {localName(text), lineText(), documentName, value->text});
        }
        break;
      }
      case XE_PUSH_ATTRIBUTE_OPTIONAL_DEFAULT: {
        const ExtractInstruction& value = *program[pc++];
        const char* v = wrapper->getAttribute(reader, text);
        if (v != nullptr) {
          recordBuffer->appendValue(v, byteLength(v), instruction.convert != 0);
        } else {
          recordBuffer->appendValue(value.text.c_str(), static_cast<uint32_t>(value.operand),
                                    instruction.convert != 0);
        }
        break;
      }
      case XE_PUSH_ATTRIBUTE_OPTIONAL_FIXED: {
        const ExtractInstruction& value = *program[pc++];
        const char* v = wrapper->getAttribute(reader, text);
        if (v == nullptr) {
          // An absent attribute gives an empty value and is not compared with the fixed one.
          recordBuffer->appendValue("", 0, instruction.convert != 0);
          break;
        }
        recordBuffer->appendValue(v, byteLength(v), instruction.convert != 0);
        if (value.text != v) {
          report(notifier, kMsgFixedValue, kError,
                 {localName(text), lineText(), documentName, value.text});
        }
        break;
      }
      case XE_PUSH_EMPTY_CONTENT:
        if (wrapper->isEmptyElement(reader) != 0) {
          recordBuffer->appendValue("", 0, instruction.convert != 0);
          break;
        }
        // Whitespace and comments are passed over, so an element holding nothing else counts as
        // empty; text or a child element gives 2431.
        advance();
        if (readResult == 1 && nodeType == kXmlNodeEndElement) {
          recordBuffer->appendValue("", 0, instruction.convert != 0);
          break;
        }
        report(notifier, kMsgMissingEndTag, kTerminating,
               {localName(text), lineText(), documentName});
        running = false;
        break;
      case XE_PUSH_SIMPLE_CONTENT_DEFAULT:
      case XE_PUSH_SIMPLE_CONTENT_FIXED: {
        const ExtractInstruction& value = *program[pc++];
        if (!pushSimpleContent(notifier, instruction, value,
                               instruction.opcode == XE_PUSH_SIMPLE_CONTENT_FIXED)) {
          running = false;
        }
        break;
      }
      case XE_PUSH_NILLABLE_SIMPLE_CONTENT_DEFAULT:
      case XE_PUSH_NILLABLE_SIMPLE_CONTENT_FIXED: {
        const ExtractInstruction& value = *program[pc++];
        const bool fixed = instruction.opcode == XE_PUSH_NILLABLE_SIMPLE_CONTENT_FIXED;
        // isNil() reads an attribute of the start tag, so it has to run before either procedure
        // advances.
        const bool done = isNil() ? pushNilContent(notifier, instruction, value, fixed)
                                  : pushSimpleContent(notifier, instruction, value, fixed);
        if (!done) running = false;
        break;
      }
      case XE_PUSH_NULL:
        recordBuffer->appendNull();
        break;
      case XE_PUSH_EMPTY_STRINGS:
        for (int32_t i = 0; i < instruction.operand; ++i) {
          recordBuffer->appendAbsent(instruction.convert != 0);
        }
        break;
      case XE_SKIP_ELEMENT:
        readResult = wrapper->skipSubtree(reader);
        nodeType = wrapper->getNodeType(reader);
        // The reader is already past the subtree; advance() would lose the item it stands on.
        filterFrom();
        setCurrentName();
        // An error inside the skipped subtree reaches the program through the flag set by
        // onReaderError().
        if (failed) {
          report(notifier, kMsgMissingEndTag, kTerminating,
                 {localName(text), lineText(), documentName});
          --pc;
          running = false;
        }
        break;
      case XE_JUMP_TO:
        // An absolute index, unlike the skips, whose operands are added to pc.
        pc = static_cast<uint32_t>(instruction.operand);
        break;
      case XE_RESET_LEVEL:
        recordBuffer->resetToField(static_cast<uint32_t>(instruction.operand));
        break;
      case XE_COMPLETE_RECORD:
        // With 3 of 5 slots filled, two absent values follow. An untouched buffer stays empty, so
        // that releasing it writes nothing.
        if (recordBuffer->getSlotCount() > 0) {
          while (recordBuffer->getSlotCount() < recordBuffer->getTotalSlots()) {
            recordBuffer->appendAbsent(true);
          }
        }
        break;
      case XE_RELEASE_RECORD: {
        // Only a record that was composed counts: an emit of an empty buffer writes nothing.
        const bool composing = recordBuffer->holdsRecord();
        const uint32_t result = recordBuffer->emitRecord(out);
        if ((result & ExtractRecordBuffer::kNotDelivered) != 0) {
          running = false;
          // The same release is tried again on the next call with the caller's next output buffer.
          // The record is not counted yet: one delivered at the third attempt raises
          // recordsReleased once.
          --pc;
          released = true;
          break;
        }
        if (composing) ++recordsReleased;
        if ((result & ExtractRecordBuffer::kTruncated) != 0) {
          // Comes after the count was raised, so the first record is reported as number 1.
          report(notifier, kMsgRecordTruncated, kError,
                 {std::to_string(recordsReleased), std::to_string(kMaximumRecord), lineText(),
                  documentName});
        }
        if ((result & ExtractRecordBuffer::kValueCut) != 0) {
          report(notifier, kMsgValuesCut, kError, {documentName});
        }
        released = true;
        break;
      }
      // The flag covers one call at most, since extractRecords() clears it at the start.
      case XE_SKIP_IF_HAS_BEEN_RELEASED:
        if (released) pc += static_cast<uint32_t>(instruction.operand);
        break;
      case XE_RESET_RECORD_RELEASED_FLAG:
        released = false;
        break;
      case XE_SKIP_IF_NOT_NIL:
        if (!isNil()) pc += static_cast<uint32_t>(instruction.operand);
        break;
      case XE_EXPECT_NIL_END_TAG:
        // The program has to rule out an empty element first, as that has no end tag to move to.
        advance();
        setCurrentName();
        if (nodeType != kXmlNodeEndElement) {
          report(notifier, kMsgNilWithContent, kError,
                 {localName(text), lineText(), documentName});
          // Content in a nil element does not end the run: the skip leads to the instructions for
          // that case, with the reader already on the content's first item.
          pc += static_cast<uint32_t>(instruction.operand);
        }
        break;
      case XE_SKIP_IF_NOT_EMPTY_ELEMENT:
        if (wrapper->isEmptyElement(reader) == 0) pc += static_cast<uint32_t>(instruction.operand);
        break;
      default:
        // An unknown opcode stops through an internal error; fail() does not return.
        fail(1754);
    }
  }
}
