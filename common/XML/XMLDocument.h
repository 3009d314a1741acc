// The one object through which an XML source or target of a task is read or written. The file
// sources and targets make one XMLDocumentImp per XML file over the invocation's
// XMLExecutionEnvironment and drive it through its virtual operations. Writing hands the work
// to an XmlRecordWriter and, for the metadata file, to an XmlMetadataWriter; reading hands it
// to the XML extraction engine (Extractor). The document owns a private clone of the layout it
// works with.
//
// Reading a source: openForReading; the recognition's answers (layouts, encodings, metadata);
// closeReader for a two-pass document; prepareExtraction; extractRecord until it answers 0.
// Writing a target: setEncoding, openForWriting, setOutputBuffer, writeRecord per buffer,
// endDocument. Writing only a metadata file: setEncoding, setLayout, writeMetadata.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/XML/XmlRecordWriter.h"

class ExceptionNotifier;
class Extractor;
class SetOfValuesRecordDescriptor;
struct ExtractOutputBuffer;
class RecordDescriptor;
class XMLAPIWrapper;
class XMLDocumentLayout;
class XMLDocumentLayoutImp;
class XMLExecutionEnvironment;

class XMLDocument {
 public:
  using ReadCallback = int (*)(void* context, char* buffer, int size);
  using WriteCallback = int (*)(void* context, const char* bytes, int length);

  virtual ~XMLDocument() = default;
  virtual bool openForReading(ReadCallback callback, void* context, const std::string& name,
                              ExceptionNotifier* reporter, bool twoPass) = 0;
  // Compiles the layout's extraction program and gives it, with a record buffer over the
  // record target, to the extraction engine (reopened first for a two-pass document). With
  // cutVaryingTexts a text of varying length longer than its longest is cut at a character
  // boundary and its record reported, as at a fixed place.
  virtual void prepareExtraction(SetOfValuesRecordDescriptor* recordTarget,
                                 XMLDocumentLayout* layout, bool cutVaryingTexts) = 0;
  virtual void closeReader() = 0;
  // Whether the reading of later extractions parses ahead on a thread of its own; the read
  // callback then runs on that thread.
  virtual void setReadAhead(bool on) = 0;
  virtual bool hasExternalMetadata() = 0;
  // Writes the layout's metadata document (DTD or XML Schema) through the callback.
  virtual void writeMetadata(void* outputContext, WriteCallback callback) = 0;
  virtual std::vector<XMLDocumentLayout*> getLayouts(ExceptionNotifier* reporter) = 0;
  // Appends records at the request's used mark until it is full or the input ends; answers
  // the used count (0: nothing, the end of the file).
  virtual int extractRecord(ExtractOutputBuffer* request, ExceptionNotifier* reporter) = 0;
  virtual void openForWriting(XMLDocumentLayout* layout, RecordDescriptor* descriptor,
                              const std::string& metadataLocation, WriteCallback callback) = 0;
  virtual void setLayout(XMLDocumentLayout* layout) = 0;
  virtual void setOutputBuffer(char* address, int size) = 0;
  // Writes every record of the buffer; -1 when the output failed.
  virtual int32_t writeRecord(void* outputContext, const XmlRecordWriter::RecordReference& records,
                              ExceptionNotifier* reporter) = 0;
  // The closing root tag and the flush; -1 when the output failed.
  virtual int32_t endDocument(void* outputContext) = 0;
  virtual int detectEncoding(const char* bytes, int count) = 0;
  virtual std::string getDeclaredEncoding() = 0;
  virtual int getDetectedEncodingId() = 0;
  // Ids 0-3, 7 and 8 are taken (1 is written as UTF-16BE with its byte-order mark); the UTF-32
  // forms are refused with 2624; true when taken.
  virtual bool setEncoding(int encodingId, ExceptionNotifier* reporter) = 0;
  virtual bool reconcileEncoding(int* encodingId, ExceptionNotifier* reporter) = 0;
  virtual std::string getSchemaLocation() = 0;

  // ".dtd" for kind 1, ".xsd" for kind 2.
  static std::string getMetadataFileExtension(int metadataKind);
};

class XMLDocumentImp : public XMLDocument {
 public:
  explicit XMLDocumentImp(XMLExecutionEnvironment* environment);
  ~XMLDocumentImp() override;
  XMLDocumentImp(const XMLDocumentImp&) = delete;
  XMLDocumentImp& operator=(const XMLDocumentImp&) = delete;

  bool openForReading(ReadCallback callback, void* context, const std::string& name,
                      ExceptionNotifier* reporter, bool twoPass) override;
  void prepareExtraction(SetOfValuesRecordDescriptor* recordTarget, XMLDocumentLayout* layout,
                         bool cutVaryingTexts) override;
  void closeReader() override;
  void setReadAhead(bool on) override;
  bool hasExternalMetadata() override;
  void writeMetadata(void* outputContext, WriteCallback callback) override;
  std::vector<XMLDocumentLayout*> getLayouts(ExceptionNotifier* reporter) override;
  int extractRecord(ExtractOutputBuffer* request, ExceptionNotifier* reporter) override;
  void openForWriting(XMLDocumentLayout* layout, RecordDescriptor* descriptor,
                      const std::string& metadataLocation, WriteCallback callback) override;
  void setLayout(XMLDocumentLayout* layout) override;
  void setOutputBuffer(char* address, int size) override;
  int32_t writeRecord(void* outputContext, const XmlRecordWriter::RecordReference& records,
                      ExceptionNotifier* reporter) override;
  int32_t endDocument(void* outputContext) override;
  int detectEncoding(const char* bytes, int count) override;
  std::string getDeclaredEncoding() override;
  int getDetectedEncodingId() override;
  bool setEncoding(int encodingId, ExceptionNotifier* reporter) override;
  bool reconcileEncoding(int* encodingId, ExceptionNotifier* reporter) override;
  std::string getSchemaLocation() override;

  int getEncodingId() const { return encodingId_; }
  XMLDocumentLayoutImp* getLayout() const { return layout_; }
  Extractor* getExtractor() const { return extractor_; }
  XmlRecordWriter* getRecordWriter() const { return writer_; }

 private:
  void adoptClone(XMLDocumentLayout* layout);
  XmlRecordWriter* requireWriter() const;
  Extractor* requireExtractor() const;

  XMLExecutionEnvironment* environment_;  // not owned
  XMLAPIWrapper* wrapper_ = nullptr;      // not owned; set by setEncoding
  Extractor* extractor_ = nullptr;        // owned; made by openForReading
  std::string name_;
  XmlRecordWriter* writer_ = nullptr;     // owned
  int32_t encodingId_ = 9;                // 9: not set yet
  XMLDocumentLayoutImp* layout_ = nullptr;  // owned
};
