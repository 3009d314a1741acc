// Turns one XML source into records. The XML document makes one Extractor per source it opens
// for reading and drives it: open (the pull reader opened over the caller's read callback, the
// document recognised), close and reopen around the layout decision for a source that may be
// read twice, set-up (program, record buffer, converter), then extraction calls that fill the
// caller's output buffer with composed records.
//
// The interpreter runs the program of XMLExtractInstructionGenerator over the reader's items.
// The program counter survives between calls, so one run of the program spans many calls; a
// stop that moves it back (end of input, a record that did not fit, some errors) makes the next
// call resume at the same instruction. Problems in the document go to the caller's notifier as
// numbered messages (severity 2 error, 3 terminating); the reader's own errors are kept and
// chained as 2436 onto every terminating message. Nothing here throws or locks: an extractor,
// its reader and its record buffer are used by one thread at a time.
//
// The recognition of the document (encoding, metadata, layouts from metadata) adds members and
// operations of its own; they are implemented beside this file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/XML/ExtractRecordBuffer.h"
#include "common/XML/XMLAPIWrapper.h"

class BasicExceptionMessage;
class DTDNode;
class ExceptionNotifier;
class ExtractInstruction;
class ExtractScriptBuilder;
class XMLDocumentLayout;
class XMLExecutionEnvironment;

class Extractor {
 public:
  // One reader error as it was reported (the reader's record is valid only during its call).
  struct ReaderError {
    std::string message;
    int level;  // 2 error, 3 fatal error, lower values warnings
    int line;
  };

  explicit Extractor(XMLExecutionEnvironment* environment);
  virtual ~Extractor();
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;

  // Opens the reader over the callback and recognises the document. reopenable: the reader is
  // closed after recognition and opened again for the extraction.
  void open(XMLAPIWrapper::ReadCallback inputCallback, void* inputContext,
            XMLAPIWrapper* wrapper, const std::string& documentName, bool reopenable);
  // Closes the reader and the handles of recognition (reopenable sources only).
  void close();
  // Opens the reader again on the first significant item (reopenable sources only); the
  // errors of the first reading are forgotten.
  void reopen();
  // Takes over the builder's instructions and the record buffer; opens the value converter.
  void setUp(ExtractScriptBuilder* builder, ExtractRecordBuffer* recordBuffer,
             const char* documentName, int32_t length, int32_t metadataKind);
  // Runs the program until out is full, the input ends or a terminating message was reported;
  // answers out's used count.
  uint64_t extractRecords(OutputBuffer* out, ExceptionNotifier* notifier);
  // The reader's error callback; answers the level minus 2.
  int onReaderError(const XMLReaderError* record);
  // Chains the reader's errors (2436 each) and the pending messages onto message.
  void attachReaderErrors(BasicExceptionMessage* message);

  bool isReaderOk() const { return !failed; }
  bool hasMetadata() const { return hasMetadata_; }
  const std::string& getEncodingName() const { return encodingName; }
  // The node of the element map for the name, or null.
  DTDNode* findElement(const std::string& name) const;
  // The first significant item of the document was its root element.
  bool isRootElement() const { return rootIsElement; }
  uint32_t getRecordsReleased() const { return recordsReleased; }
  const std::vector<ReaderError>& getReaderErrors() const { return readerErrors; }

  // Recognition of the document, implemented with the encodings and metadata.
  void readFirstNode();
  void decideEncoding();
  void noteRepeatedChildren();
  void skipToFirstItem();
  void* openValueConverter();
  int detectEncoding(const unsigned char* bytes, int length);
  bool checkSourceEncoding(int sourceEncoding, ExceptionNotifier* notifier);
  int getRecordEncoding() const;
  std::vector<XMLDocumentLayout*> getLayouts(ExceptionNotifier* notifier);
  const std::string& getSchemaDocumentName() const;

 private:
  static int errorTrampoline(void* argument, const XMLReaderError* record);
  void openReader();
  void run(OutputBuffer* out, ExceptionNotifier* notifier);
  void report(ExceptionNotifier* notifier, int number, int severity,
              const std::vector<std::string>& inserts);
  std::string localName(const char* utf8) const;
  std::string lineText() const;
  bool isNil() const;
  void advance();
  void filterFrom();
  void setCurrentName();
  bool pushSimpleContent(ExceptionNotifier* notifier, const ExtractInstruction& push,
                         const ExtractInstruction& value, bool fixed);
  bool pushNilContent(ExceptionNotifier* notifier, const ExtractInstruction& push,
                      const ExtractInstruction& value, bool fixed);

 public:
  // The state recognition shares with the interpreter; see the Part of each member's owner.
  std::string rootName;                        // document type name or root element name
  std::multimap<std::string, DTDNode*> elementMap;  // owned nodes
  std::vector<ExtractInstruction*> program;    // owned
  uint32_t pc = 0;                             // the next instruction; never reset
  ExtractRecordBuffer* recordBuffer = nullptr; // owned
  std::string documentName;
  uint32_t recordsReleased = 0;                // records completely delivered
  std::vector<ReaderError> readerErrors;       // every error of the current reader
  bool failed = false;                         // a reader error of level 2 or 3, or unusable
  void* reader = nullptr;
  void* internalDtd = nullptr;
  void* externalDtd = nullptr;
  std::string cycleName;
  std::string encodingName;
  int32_t detectedEncoding = 0;
  XMLAPIWrapper* wrapper = nullptr;            // not owned
  bool bomConsistent = true;
  std::vector<std::string> schemaErrorTexts;
  bool hasMetadata_ = false;
  int32_t metadataKind = 1;                    // 1 DTD, 2 XML Schema
  std::string schemaDocument;
  bool schemaOpened = false;
  bool schemaCompiled = false;
  std::vector<std::string> rootCandidates;
  std::map<std::string, DTDNode*> candidateNodes;
  std::map<std::string, std::string> candidateCycles;
  std::vector<BasicExceptionMessage*> pendingMessages;  // owned until chained
  std::string schemaTargetNamespace;
  bool rootIsElement = false;
  XMLExecutionEnvironment* environment;        // not owned
  std::map<const void*, DTDNode*> schemaNodes;
  bool isJobLog = false;
  BasicExceptionMessage* jobLogMessage = nullptr;  // owned
  XMLAPIWrapper::ReadCallback inputCallback = nullptr;
  void* inputContext = nullptr;
  bool reopenable = false;
  void* schemaReader = nullptr;
  void* schemaDocumentHandle = nullptr;

 private:
  // State of one extraction call.
  int nodeType = 0;
  int readResult = 1;
  bool running = false;
  bool released = false;
  std::string currentName;  // kept between calls for its capacity
};
