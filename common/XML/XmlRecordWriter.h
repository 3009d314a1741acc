// Writes the records of an XML target: runs the write program compiled from the target layout
// over each record buffer, turns each record's values into element and attribute text and hands
// the text to its XMLWriter, which converts the output into the target encoding and passes full
// blocks to the output callback. Bad values never stop the output: they become warnings (2639,
// 2642, 2671) through the caller's reporter and replacement texts.
//
// Per record: one pass of the interpreter over the record's part of the program; values are
// located into slot contents kept for the document; nothing is allocated unless a value is
// refused (the message and its hexadecimal text).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/XML/ExtractScriptBuilder.h"

class ExceptionNotifier;
class ProcessedRecordInformation;
class RecordDescriptor;
class RecordIterator;
class ValueDescriptor;
class ValueFormatConverter;
class XMLAPIWrapper;
class XMLExecutionEnvironment;
class XMLWriter;

class XmlRecordWriter {
 public:
  // Receives (output context, bytes, length) and answers the length written, or -1.
  using OutputCallback = int (*)(void* context, const char* bytes, int length);

  // A buffer of records: result is handed back unchanged by writeRecord on success.
  struct RecordReference {
    const unsigned char* buffer;
    int32_t result;
    uint64_t length;
  };

  static constexpr uint32_t kConversionCapacity = 262140;

  XmlRecordWriter();
  ~XmlRecordWriter();
  XmlRecordWriter(const XmlRecordWriter&) = delete;
  XmlRecordWriter& operator=(const XmlRecordWriter&) = delete;

  // Whether the root start tag carries the XML Schema instance attributes.
  void setWriteSchemaInstance(int32_t flag) { writeSchemaInstance_ = flag; }
  // The location written as xsi:noNamespaceSchemaLocation (locale encoding); may be empty.
  void setSchemaLocation(const std::string& location) { schemaLocation_ = location; }
  // Takes over the program's instructions (and deletes the builder) and the converters; the
  // slot values belong to the record descriptor. flags has one bit per slot, true for a null
  // indicator.
  void init(OutputCallback callback, ExtractScriptBuilder* program,
            std::vector<ValueDescriptor*> slotValues, std::vector<ValueFormatConverter*> converters,
            uint32_t slotCount, RecordDescriptor* descriptor, int encodingId,
            XMLExecutionEnvironment* environment, XMLAPIWrapper* wrapper,
            const std::vector<bool>& nullIndicatorFlags);
  void setOutputBuffer(char* address, int size);
  // Writes every record of the buffer; the reference's result, or -1 when the output failed.
  int32_t writeRecord(void* outputContext, const RecordReference& records,
                      ExceptionNotifier* reporter);
  // Closes the root element and flushes; the callback's last result, -1 when it failed.
  int32_t endDocument(void* outputContext);

  const std::vector<ExtractInstruction*>& program() const { return program_; }

 private:
  struct Slot {
    const unsigned char* address;
    uint32_t length;
  };

  static int trampoline(void* context, const char* bytes, int length);
  void run(ExceptionNotifier* reporter);
  void locateValues();
  bool anyValue(int32_t count) const;
  bool isCharacterData(const char* bytes, uint32_t length) const;
  void writeCharacterValue(const ExtractInstruction& instruction, ExceptionNotifier* reporter);
  void writeNumberValue(const ExtractInstruction& instruction, ExceptionNotifier* reporter);
  void writeDateValue(const ExtractInstruction& instruction, ExceptionNotifier* reporter);
  void warn(int number, const Slot& slot, const std::string& field,
            ExceptionNotifier* reporter) const;
  void reportChoiceConflict(ExceptionNotifier* reporter);
  void writeRootStart(const std::string& root);

  std::unique_ptr<XMLWriter> writer_;
  std::vector<ValueDescriptor*> slotValues_;          // not owned
  uint32_t slotCount_ = 0;
  RecordDescriptor* descriptor_ = nullptr;            // not owned
  bool notStarted_ = true;
  std::unique_ptr<RecordIterator> iterator_;
  std::vector<ExtractInstruction*> program_;          // owned
  int32_t counter_ = 0;
  std::unique_ptr<ProcessedRecordInformation> information_;
  std::vector<ValueFormatConverter*> converters_;     // owned
  std::unique_ptr<unsigned char[]> conversion_;
  OutputCallback callback_ = nullptr;
  void* outputContext_ = nullptr;
  int32_t writeSchemaInstance_ = 0;
  std::string schemaLocation_;
  XMLAPIWrapper* wrapper_ = nullptr;                  // not owned
  std::vector<Slot> slots_;
  std::vector<bool> nullIndicators_;
  std::vector<std::vector<unsigned char>> work_;      // per slot, for values not in the record
  const unsigned char* record_ = nullptr;
  uint32_t recordLength_ = 0;
  int32_t cursor_ = -1;
};

// Whether the bytes are well-formed UTF-8 of XML characters (the check the writer makes itself
// when it has no XML driver).
bool xml_is_character_data(const char* bytes, uint32_t length);
