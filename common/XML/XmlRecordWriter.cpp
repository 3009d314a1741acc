// XML record writer.
#include "common/XML/XmlRecordWriter.h"

#include <memory>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/RecordIterator.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/UserRecordInformation.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/XML/XMLAPIWrapper.h"
#include "common/XML/XMLEncodingHelper.h"
#include "common/XML/XMLWriter.h"

namespace {
constexpr const char* kXmlRecordWriterModule = "Corvanel/XML/implementation/XmlRecordWriter";
constexpr int kMsgInvalidCharacters = 2639;  // XMLINVDT
constexpr int kMsgInvalidNumber = 2642;      // XMLINNDT
constexpr int kMsgChoiceConflict = 2671;     // XMLMULCH
constexpr const char kSchemaInstance[] = "http://www.w3.org/2001/XMLSchema-instance";

// Whether the code point may stand in XML character data (XML 1.0's Char production).
bool isXmlChar(uint32_t c) {
  // Of the control characters below 0x20 only tab, line feed and carriage return are allowed; the
  // later tests leave out the surrogates and the code points FFFE and FFFF.
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  if (c <= 0xD7FF) return true;
  if (c < 0xE000) return false;
  if (c <= 0xFFFD) return true;
  return c >= 0x10000 && c <= 0x10FFFF;
}
}  // namespace

// Checks in one pass that the bytes are well-formed UTF-8 and that each character is allowed in
// XML. An empty text passes.
bool xml_is_character_data(const char* text, uint32_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  uint32_t i = 0;
  while (i < length) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      if (lead < 0x20 && lead != 0x9 && lead != 0xA && lead != 0xD) return false;
      ++i;
      continue;
    }
    uint32_t count;
    uint32_t c;
    // Leads C0 and C1 could only start overlong forms and leads from F5 up lie beyond U+10FFFF, so
    // they are refused along with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) { count = 1; c = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { count = 2; c = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { count = 3; c = lead & 0x07; }
    else return false;
    // The last continuation byte is at i + count and must lie inside the text, so a character cut
    // off at the end is refused before anything past the end is read.
    if (i + count >= length) return false;
    for (uint32_t k = 1; k <= count; ++k) {
      const unsigned char next = bytes[i + k];
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are not UTF-8.
    if ((count == 2 && c < 0x800) || (count == 3 && c < 0x10000)) return false;
    // Also catches what the byte patterns let through: ED A0 80 decodes to the surrogate D800, and
    // F4 90 80 80 to 0x110000.
    if (!isXmlChar(c)) return false;
    i += count + 1;
  }
  return true;
}

XmlRecordWriter::XmlRecordWriter() = default;

// The instructions and converters were taken over in init and are released here; the slot value
// descriptors are not.
XmlRecordWriter::~XmlRecordWriter() {
  for (ExtractInstruction* instruction : program_) delete instruction;
  for (ValueFormatConverter* converter : converters_) delete converter;
}

// The XMLWriter is given this object as its context once, in init. Going through here lets each
// writeRecord or endDocument call supply its own output context.
int XmlRecordWriter::trampoline(void* context, const char* bytes, int length) {
  auto* writer = static_cast<XmlRecordWriter*>(context);
  return writer->callback_(writer->outputContext_, bytes, length);
}

// Takes over the program builder, its instructions and the converters, and releases those of an
// earlier call. The slot vectors run in parallel: index i in values, converters, null indicators,
// slots_ and work_ means the same slot, so all must have slotCount entries.
void XmlRecordWriter::init(OutputCallback callback, ExtractScriptBuilder* program,
                           std::vector<ValueDescriptor*> slotValues,
                           std::vector<ValueFormatConverter*> converters, uint32_t slotCount,
                           RecordDescriptor* descriptor, int encodingId,
                           XMLExecutionEnvironment* environment, XMLAPIWrapper* wrapper,
                           const std::vector<bool>& nullIndicatorFlags) {
  callback_ = callback;
  slotValues_ = std::move(slotValues);
  if (slotCount == 0) reportInternalError(kXmlRecordWriterModule, 120);
  if (slotValues_.size() != slotCount || converters.size() != slotCount) {
    reportInternalError(kXmlRecordWriterModule, 122);
  }
  descriptor_ = descriptor;
  slotCount_ = slotCount;
  iterator_.reset(descriptor->newRecordIterator());
  for (ExtractInstruction* instruction : program_) delete instruction;
  program_ = program->getInstructions();
  delete program;
  if (program_.empty()) reportInternalError(kXmlRecordWriterModule, 130);
  for (ValueFormatConverter* converter : converters_) delete converter;
  converters_ = std::move(converters);
  writer_.reset(new XMLWriter(trampoline, this));
  // Source encoding 0 means the writer escapes texts without converting them, so values must be
  // UTF-8 by the time they reach writeEscaped.
  writer_->open(encodingId, environment, wrapper, 0);
  wrapper_ = wrapper;
  if (nullIndicatorFlags.size() != slotCount) reportInternalError(kXmlRecordWriterModule, 140);
  nullIndicators_ = nullIndicatorFlags;
  slots_.assign(slotCount, Slot{nullptr, 0});
  work_.assign(slotCount, std::vector<unsigned char>());
  // One conversion buffer serves all slots and is allocated only if some slot has a converter.
  // Converted text is therefore valid only until the next conversion and is written out at once.
  for (ValueFormatConverter* converter : converters_) {
    if (converter != nullptr) {
      conversion_.reset(new unsigned char[kConversionCapacity]);
      break;
    }
  }
}

// Needs init to have run, which creates the writer.
void XmlRecordWriter::setOutputBuffer(char* address, int size) {
  writer_->setBuffer(address, size);
}

// A wrapper, when given, decides what counts as character data; the built-in UTF-8 check applies
// only without one.
bool XmlRecordWriter::isCharacterData(const char* bytes, uint32_t length) const {
  if (wrapper_ != nullptr) return wrapper_->isXMLCharacterData(bytes, static_cast<int>(length));
  return xml_is_character_data(bytes, length);
}

// The dump shows the bytes of the slot as they were extracted, not the converted text, so it can
// be compared with the source record.
void XmlRecordWriter::warn(int number, const Slot& slot, const std::string& field,
                           ExceptionNotifier* reporter) const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex("X'");
  for (uint32_t i = 0; i < slot.length; ++i) {
    hex += kDigits[slot.address[i] >> 4];
    hex += kDigits[slot.address[i] & 15];
  }
  hex += '\'';
  BasicExceptionMessage* message = BasicExceptionMessage::create(number, hex, field, 2);
  const std::unique_ptr<BasicExceptionMessage> owned(message);  // deleted also when notify raises
  reporter->notify(message);
}

// Extracts all slots of the current record in advance, so the program can test values ahead of the
// cursor. slots_ holds addresses and lengths, not copies, and is overwritten for each record.
void XmlRecordWriter::locateValues() {
  for (uint32_t i = 0; i < slotCount_; ++i) {
    ValueExtractionInformation extraction{};
    std::vector<unsigned char>& work = work_[i];
    ValueSlice value{nullptr, 0};
    for (;;) {
      // Built anew in each round, since resizing work may move its storage. If the descriptor
      // names no larger length, the size still grows, from 0 to 64 and then to 192, so the loop
      // makes progress.
      ValueSlice slice{work.data(), static_cast<uint32_t>(work.size())};
      const int found = slotValues_[i]->extractValue(record_, recordLength_, information_.get(),
                                                     slice, value, extraction);
      if (found == ValueDescriptor::kWorkTooSmall) {
        // Grows once to what the value needs; kept for the following records.
        work.resize(slice.length > work.size() ? slice.length : work.size() * 2 + 64);
        continue;
      }
      // Anything but a found value becomes a null address with length 0, which the rest of the
      // class reads as empty or null.
      if (found != ValueDescriptor::kFound) value = ValueSlice{nullptr, 0};
      break;
    }
    slots_[i] = Slot{value.data, value.data != nullptr ? value.length : 0};
  }
}

// Looks at the next count slots without moving the cursor. With the cursor at 3 and a count of 3,
// where slot 4 is an indicator, it tests slots 4 and 5 as a pair and then slot 6 alone.
bool XmlRecordWriter::anyValue(int32_t count) const {
  int32_t at = cursor_ + 1;
  const int32_t end = at + count;
  while (at < end) {
    if (nullIndicators_[static_cast<size_t>(at)]) {
      const Slot& indicator = slots_[static_cast<size_t>(at)];
      const bool isNull = indicator.length == 0 || indicator.address[0] == 0;
      // A value that is not null but empty does not count as present.
      if (!isNull && slots_[static_cast<size_t>(at) + 1].length != 0) return true;
      at += 2;
    } else {
      if (slots_[static_cast<size_t>(at)].length != 0) return true;
      ++at;
    }
  }
  return false;
}

// Writes only the value; the tags or attribute quotes around it come from other instructions. A
// refused value thus leaves an empty element or attribute and a warning, and the program goes on.
void XmlRecordWriter::writeCharacterValue(const ExtractInstruction& instruction,
                                          ExceptionNotifier* reporter) {
  const Slot& slot = slots_[static_cast<size_t>(cursor_)];
  if (slot.length == 0) return;
  const char* text = reinterpret_cast<const char*>(slot.address);
  uint32_t length = slot.length;
  bool failed = false;
  if (ValueFormatConverter* converter = converters_[static_cast<size_t>(cursor_)]) {
    uint32_t sourceLength = slot.length;
    uint32_t targetLength = kConversionCapacity;
    const ConversionStatus status =
        converter->convert(slot.address, sourceLength, conversion_.get(), targetLength);
    // A value the conversion had to cut is refused like an invalid one: half a value is not
    // written as if it were the whole.
    failed = status == ConversionInvalid || status == ConversionOverflow;
    text = reinterpret_cast<const char*>(conversion_.get());
    length = targetLength;
  }
  // Checked after the conversion, because it is the converted text that goes into the document.
  if (!failed) failed = !isCharacterData(text, length);
  if (failed) {
    warn(kMsgInvalidCharacters, slot, instruction.text, reporter);
    return;
  }
  writer_->writeEscaped(text, static_cast<int>(length));
}

// Tests only that the bytes are character data, not that they form a number. Bytes that fail are
// replaced by 0 after the warning, so the element or attribute does not stay empty.
void XmlRecordWriter::writeNumberValue(const ExtractInstruction& instruction,
                                       ExceptionNotifier* reporter) {
  const Slot& slot = slots_[static_cast<size_t>(cursor_)];
  const char* text = reinterpret_cast<const char*>(slot.address);
  if (!isCharacterData(text, slot.length)) {
    warn(kMsgInvalidNumber, slot, instruction.text, reporter);
    writer_->writeEscaped("0", 1);
    return;
  }
  writer_->writeEscaped(text, static_cast<int>(slot.length));
}

void XmlRecordWriter::writeDateValue(const ExtractInstruction& instruction,
                                     ExceptionNotifier* reporter) {
  const Slot& slot = slots_[static_cast<size_t>(cursor_)];
  if (slot.length == 0) return;
  ValueFormatConverter* converter = converters_[static_cast<size_t>(cursor_)];
  // Without a converter the slot already holds the text to write, and it goes out without the
  // character check.
  if (converter == nullptr) {
    writer_->writeEscaped(reinterpret_cast<const char*>(slot.address),
                          static_cast<int>(slot.length));
    return;
  }
  uint32_t sourceLength = slot.length;
  uint32_t targetLength = kConversionCapacity;
  const ConversionStatus status =
      converter->convert(slot.address, sourceLength, conversion_.get(), targetLength);
  // Fraction digits the XML date forms do not carry are dropped by design (257); any other
  // status means the text would not be the value.
  if (status != ConversionOk && status != ConversionInexact) {
    warn(kMsgInvalidCharacters, slot, instruction.text, reporter);
    return;
  }
  writer_->writeEscaped(reinterpret_cast<const char*>(conversion_.get()),
                        static_cast<int>(targetLength));
}

// Puts the whole record into the message, not just the conflicting values. Unless the notifier
// raises, control returns to the program, which continues with its next instruction.
void XmlRecordWriter::reportChoiceConflict(ExceptionNotifier* reporter) {
  information_->processRecord(record_, recordLength_);
  ValueSlice record{const_cast<unsigned char*>(record_), recordLength_};
  ValueSlice value{nullptr, 0};
  WorkBuffer work(nullptr, 0, 0xFFFFFFFFu);
  descriptor_->extractRecordValue(record, value, work, information_.get(), nullptr);
  BasicExceptionMessage* message = BasicExceptionMessage::create(kMsgChoiceConflict, 2);
  message->setRecordInformation(
      new UserRecordInformation(value.data, static_cast<int32_t>(value.length)));
  const std::unique_ptr<BasicExceptionMessage> owned(message);  // deleted also when notify raises
  reporter->notify(message);
}

// Used by the program's root instruction and by endDocument, so a document without records gets
// the same root tag as one with them.
void XmlRecordWriter::writeRootStart(const std::string& root) {
  writer_->write("<", 1);
  writer_->write(root.data(), static_cast<int>(root.size()));
  // Declares the xsi prefix that the schema location and the xsi:nil attribute of null elements
  // rely on. The location is written only together with this declaration.
  if (writeSchemaInstance_ != 0) {
    writer_->write(" xmlns:xsi=\"", 12);
    writer_->writeEscaped(kSchemaInstance, sizeof kSchemaInstance - 1);
    writer_->write("\"", 1);
    if (!schemaLocation_.empty()) {
      // The target's set-up refuses a location that does not convert.
      std::string location;
      if (!XMLEncodingHelper::convertFromLocal(schemaLocation_, &location)) {
        location = schemaLocation_;
      }
      writer_->write(" xsi:noNamespaceSchemaLocation=\"", 32);
      writer_->writeEscaped(location.data(), static_cast<int>(location.size()));
      writer_->write("\"", 1);
    }
  }
  writer_->write(">\n", 2);
}

// Interprets the program from counter_ until it suspends. counter_ is a member, so the next call
// resumes right behind the suspend instruction: the declaration and root tag at the front run
// once, and the record loop continues with the next buffer.
void XmlRecordWriter::run(ExceptionNotifier* reporter) {
  const int32_t size = static_cast<int32_t>(program_.size());
  for (;;) {
    // Checked before every fetch, so a jump or skip that leaves the program is reported before it
    // is used as an index.
    if (counter_ < 0 || counter_ >= size) reportInternalError(kXmlRecordWriterModule, 330);
    const ExtractInstruction& instruction = *program_[static_cast<size_t>(counter_)];
    // Advanced before the instruction runs, so skip distances count from the next instruction: a
    // skip of 3 at index 10 continues at 14.
    ++counter_;
    switch (instruction.opcode) {
      case XE_JUMP_TO:
        // Absolute, unlike the skips, which add their operand to the counter.
        counter_ = instruction.operand;
        break;
      case XW_WRITE_DECLARATION:
        writer_->writeDeclaration();
        break;
      case XW_WRITE_ROOT_START:
        writeRootStart(instruction.text);
        break;
      case XW_WRITE_TAG_OPEN:
        writer_->write("<", 1);
        writer_->write(instruction.text.data(), instruction.textLength);
        break;
      case XW_WRITE_TAG_CLOSE:
        writer_->write(">", 1);
        break;
      case XW_WRITE_ATTRIBUTE_NAME:
        writer_->write(" ", 1);
        writer_->write(instruction.text.data(), instruction.textLength);
        writer_->write("=\"", 2);
        break;
      case XW_WRITE_ATTRIBUTE_END:
        writer_->write("\"", 1);
        break;
      // The blank after the tag separates it from whatever follows on the same line.
      case XW_WRITE_END_TAG:
        writer_->write("</", 2);
        writer_->write(instruction.text.data(), instruction.textLength);
        writer_->write("> ", 2);
        break;
      // Completes a start tag that is still open and closes the element in one go, so neither a
      // tag close nor an end tag may follow for it.
      case XW_WRITE_NIL_END:
        writer_->write(" xsi:nil=\"", 10);
        writer_->writeEscaped("true", 4);
        writer_->write("\"/> ", 4);
        break;
      case XW_WRITE_CHARACTER_VALUE:
        writeCharacterValue(instruction, reporter);
        break;
      case XW_WRITE_NUMBER_VALUE:
        writeNumberValue(instruction, reporter);
        break;
      case XW_WRITE_DATE_VALUE:
        writeDateValue(instruction, reporter);
        break;
      // Only the top bit of the first byte counts: 0x80 gives true, 0x7F gives false, and so does
      // an empty slot.
      case XW_WRITE_BIT_VALUE: {
        const Slot& slot = slots_[static_cast<size_t>(cursor_)];
        if (slot.length != 0 && (slot.address[0] & 0x80) != 0) writer_->writeEscaped("true", 4);
        else writer_->writeEscaped("false", 5);
        break;
      }
      case XW_WRITE_TAB:
        writer_->write("\t", 1);
        break;
      case XW_WRITE_NEWLINE:
        writer_->write("\n", 1);
        break;
      case XW_WRITE_BLANK:
        writer_->write(" ", 1);
        break;
      // The cursor must stand on the indicator slot here, not on the value behind it.
      case XW_SKIP_IF_NULL: {
        // An indicator the record does not hold counts as null.
        const Slot& slot = slots_[static_cast<size_t>(cursor_)];
        if (slot.length == 0 || slot.address[0] == 0) counter_ += instruction.operand;
        break;
      }
      case XW_NEXT_SLOT:
        ++cursor_;
        break;
      // Only moves the iterator; record_ still names the old record until the next
      // XW_SKIP_IF_RECORD reads the new one.
      case XW_NEXT_RECORD:
        iterator_->next();
        cursor_ = -1;
        break;
      case XW_SKIP_IF_RECORD:
        record_ = iterator_->getCurrentRecord();
        recordLength_ = iterator_->getCurrentLength();
        if (record_ != nullptr) {
          counter_ += instruction.operand;
          // Stands before the first slot, so the first XW_NEXT_SLOT of the record lands on slot 0.
          cursor_ = -1;
        }
        break;
      case XW_SUSPEND:
        return;
      // Has to run after record_ is set and before any instruction that reads a slot, since those
      // would otherwise see the values of the previous record.
      case XW_LOCATE_VALUES:
        information_->processRecord(record_, recordLength_);
        locateValues();
        break;
      case XW_SKIP_IF_ANY_VALUE:
        // Two operands: writerValue is the number of slots to test, operand the number of
        // instructions to skip when one of them holds a value.
        if (anyValue(instruction.writerValue)) counter_ += instruction.operand;
        break;
      // Moves the cursor over the slots of a part that is not written, so that later value
      // instructions still find their own slots.
      case XW_SKIP_SLOTS:
        cursor_ += instruction.operand;
        break;
      case XW_REPORT_CHOICE_CONFLICT:
        reportChoiceConflict(reporter);
        break;
      default:
        reportInternalError(kXmlRecordWriterModule, 430);
    }
  }
}

// Runs the program over one buffer of records. The output may stay in the writer's window when
// this returns; it reaches the callback when the window fills or endDocument flushes. A failed
// callback gives -1, while exceptions raised by the notifier pass through to the caller.
int32_t XmlRecordWriter::writeRecord(void* outputContext, const RecordReference& records,
                                     ExceptionNotifier* reporter) {
  notStarted_ = false;
  outputContext_ = outputContext;
  iterator_->start(records.buffer, static_cast<uint32_t>(records.length));
  information_.reset(descriptor_->newProcessedRecordInformation());
  // Loaded before the run, so record_ already belongs to the new buffer and not to the previous
  // one when the program resumes.
  record_ = iterator_->getCurrentRecord();
  recordLength_ = iterator_->getCurrentLength();
  cursor_ = -1;
  try {
    run(reporter);
  } catch (const XMLException&) {
    return -1;
  }
  return records.result;
}

// Writes the root end tag and flushes, so it must be the last call for a document. It answers what
// the callback answered for the final bytes, or -1 if a hand-over failed.
int32_t XmlRecordWriter::endDocument(void* outputContext) {
  outputContext_ = outputContext;
  // The root name is taken from the program itself, which requires the root start to be its second
  // instruction.
  if (program_.size() < 2 || program_[1]->opcode != XW_WRITE_ROOT_START) {
    reportInternalError(kXmlRecordWriterModule, 460);
  }
  const std::string& root = program_[1]->text;
  try {
    // No buffer was ever written, so the program never ran and the declaration and root start are
    // still missing; writing them here makes the empty document complete.
    if (notStarted_) {
      writer_->writeDeclaration();
      writeRootStart(root);
    }
    writer_->write("</", 2);
    writer_->write(root.data(), static_cast<int>(root.size()));
    writer_->write(">\n", 2);
    return writer_->flush();
  } catch (const XMLException&) {
    return -1;
  }
}
