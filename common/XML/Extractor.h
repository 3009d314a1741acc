// The reading side of one XML source: the pull reader over the caller's read callback, and what
// the document tells about itself when it is opened — its character encoding (decided from the
// first bytes and the declaration, checked against the task's file encoding), its metadata (a
// document type declaration, an XML Schema it names or is, a job-log document) and the element
// trees of the layouts that metadata yields.
//
// The operations are split by what they serve, one source file each: Extractor.cpp (opening,
// closing, reader errors), ExtractorEncoding.cpp, ExtractorMetadata.cpp, ExtractorDtdImport.cpp,
// ExtractorSchemaLoading.cpp, ExtractorSchemaTree.cpp and ExtractorLayouts.cpp.
//
// Invariants: the extractor owns every node of elementMap (deleted with it), the messages it
// keeps and the reader handles it opened; the reader's error records are copied when they
// arrive. Problems of the document reach the caller as messages to a notifier; broken
// invariants stop through reportInternalError ("XML/implementation/Extractor"). Used by one
// thread at a time; nothing is locked.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/XML/ExtractInstruction.h"
#include "common/XML/ExtractRecordBuffer.h"
#include "common/XML/XMLAPIWrapper.h"

class BasicExceptionMessage;
class DTDNode;
class Element;
class ElementChildren;
class ExceptionNotifier;
class ExtractScriptBuilder;
class XMLDocumentLayout;
class XMLExecutionEnvironment;
class XMLType;

class Extractor {
 public:
  explicit Extractor(XMLExecutionEnvironment* environment);
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;
  virtual ~Extractor();

  // Lifecycle.
  // Opens the reader over the callback, reads the first significant item and recognises the
  // document; unless that failed, decides the encoding and notes repeated children. Without a
  // reader nothing more happens.
  void open(XMLAPIWrapper::ReadCallback callback, void* context, XMLAPIWrapper* readerWrapper,
            const std::string& name, bool canReopen);
  // For a reopenable source: releases the reader and the parsed DTD and schema document.
  void close();
  // For a reopenable source: a new reader at the first significant item, its errors afresh.
  void reopen();
  // Whether the readers of later reopens parse ahead on a thread of their own (their read
  // callback then runs there); never for a document whose internal subset declares attributes.
  void setReadAhead(bool on) { readAhead = on; }
  // False once a reader error of level 2 or 3 came or recognition found the document unusable.
  bool isReaderOk() const { return !failed; }
  bool hasMetadata() const { return hasMetadata_; }
  // The node of elementMap for the key, or null.
  DTDNode* findElement(const std::string& name) const;
  // Chains one 2436 per reader error onto the message, then the pending messages.
  void attachReaderErrors(BasicExceptionMessage* message);
  // The reader's error callback: keeps a copy; level 2 or 3 fails the document. Answers the
  // level minus 2.
  int onReaderError(const XMLReaderError* error);
  static int readerErrorCallback(void* extractor, const XMLReaderError* error);

  // Encodings.
  // Keeps the encoding code the first bytes show; answers it. A first block of whitespace
  // alone (or none) marks the document as empty.
  int detectEncoding(const unsigned char* bytes, int length);
  // Settles the encoding from the detected code and the declaration.
  void decideEncoding();
  // Warns (2532, 2533, 2535) where the task's file encoding and the document's disagree.
  bool checkSourceEncoding(int sourceEncoding, ExceptionNotifier* notifier);
  bool isCompatibleEncoding(int sourceEncoding) const;
  // The EncodingEnum id of the extracted records' character data.
  int getRecordEncoding() const;
  const std::string& getEncodingName() const { return encodingName; }
  // The converter from UTF-8 into the document's encoding, or null when values stay UTF-8.
  void* openValueConverter();
  // Records in every element the name of a child its content model repeats.
  void noteRepeatedChildren();
  bool isBomConsistent() const { return bomConsistent; }
  int getDetectedEncoding() const { return detectedEncoding; }

  // Metadata recognition.
  void readFirstNode();
  void takeDoctype();
  void takeRootElement();
  // Moves a fresh reader to the first item that is no comment, processing instruction or
  // whitespace.
  void skipToFirstItem();
  bool isJobLogDocument();
  // The schema document's path; only for XML Schema metadata.
  const std::string& getSchemaDocumentName() const;
  bool isRootElement() const { return rootIsElement; }
  int getMetadataKind() const { return metadataKind; }
  const std::string& getRootName() const { return rootName; }
  // The error callback of the external DTD parse.
  static void saxErrorCallback(void* parserContext, const char* format, ...);

  // DTD import.
  Element* importElement(const std::string& name);
  ElementChildren* importContentModel(void* contentNode);
  // Leaves in cycleName the name of the last element found on a cycle below the element.
  void findCycle(Element* element);
  const std::string& getCycleName() const { return cycleName; }
  void clearCycleName() { cycleName.clear(); }

  // XML Schema loading.
  void loadSchemaDocument(const std::string& path);
  void compileSchema(void* schemaSource);
  static void schemaErrorCallback(void* extractor, const char* format, ...);
  // Chains one 2542 per text the schema compiler gave onto the message.
  void reportSchemaErrors(BasicExceptionMessage* parent);
  const std::vector<std::string>& getRootCandidates() const { return rootCandidates; }

  // Element trees from XML Schema components.
  DTDNode* elementNodeFor(void* declaration);
  DTDNode* buildElementNode(const std::string& name, const std::string& elementNamespace,
                            const std::string& key, bool nillable, void* declaration,
                            void* typeDefinition);
  DTDNode* findSharedElement(const std::string& key, void* typeDefinition, bool nillable) const;
  ElementChildren* termGroup(void* particle);
  ElementChildren* particleGroup(void* particle);
  ElementChildren* modelGroupChildren(void* modelGroup);
  ElementChildren* contentParticleGroup(void* particle);
  void addAttributes(void* typeDefinition, Element* node);
  XMLType* simpleTypeOf(void* typeDefinition);
  XMLType* builtInTypeOf(void* typeDefinition);
  int commonBuiltInType(void* firstLink);
  // Gives the node its simple value type, or a nameless content node when it has attributes.
  void setSimpleContent(Element* node, XMLType* type);
  void setValueConstraint(void* declaration, Element* node);

  // Layouts from the metadata.
  // A new list of layouts (the caller owns list and layouts), or an empty one after a message.
  std::list<XMLDocumentLayout*>* getLayouts(ExceptionNotifier* notifier);
  XMLDocumentLayout* makeLayout(const std::string& key, BasicExceptionMessage* parent);
  void checkCycles();
  void preferDocumentRoot();

  // Extraction (ExtractorInterpreter.cpp).
  // Takes over the builder's instructions and the record buffer, gives the buffer the value
  // converter of the document's encoding and keeps the document name.
  void setUp(ExtractScriptBuilder* builder, ExtractRecordBuffer* recordBuffer,
             const char* documentName, int32_t length, int32_t metadataKind);
  // Runs the program until out is full, the input ends or a terminating message was reported;
  // answers out's used count.
  uint64_t extractRecords(ExtractOutputBuffer* out, ExceptionNotifier* notifier);
  // Records completely delivered so far.
  uint32_t getRecordsReleased() const { return recordsReleased; }

 private:
  // The interpreter's steps (ExtractorInterpreter.cpp).
  void run(ExtractOutputBuffer* out, ExceptionNotifier* notifier);
  void report(ExceptionNotifier* notifier, int number, int severity,
              const std::vector<std::string>& inserts);
  std::string localName(const char* utf8) const;
  std::string lineText() const;
  bool isNil() const;
  void advance();
  void filterFrom();
  void advanceKeepingBlanks();
  void setCurrentName();
  // Whether the current item's name is the name of the instruction at index at.
  bool currentNameIs(uint32_t at, const std::string& name);
  bool pushSimpleContent(ExceptionNotifier* notifier, const ExtractInstruction& push,
                         const ExtractInstruction& value, bool fixed);
  bool pushNilContent(ExceptionNotifier* notifier, const ExtractInstruction& push,
                      const ExtractInstruction& value, bool fixed);

  // A reader error as it came, kept past the callback.
  struct ReaderError {
    std::string message;
    int level;
    int line;
  };

  [[noreturn]] void fail(int line) const;
  // A reader over the caller's callback with the error callback installed, parsing ahead on a
  // thread of its own or not; null when none.
  void* openDocumentReader(bool ahead);
  void reportNow(BasicExceptionMessage* message, ExceptionNotifier* notifier);

  std::string rootName;
  std::multimap<std::string, DTDNode*> elementMap;  // owned nodes; equal keys allowed
  std::string documentName;
  std::vector<ReaderError> readerErrors;
  bool failed = false;
  void* reader = nullptr;
  void* internalDtd = nullptr;  // the reader's, not released here
  void* externalDtd = nullptr;  // owned: freeDtd
  std::string cycleName;
  std::string encodingName;
  int32_t detectedEncoding = kXmlEncodingNone;
  XMLAPIWrapper* wrapper = nullptr;  // the environment's
  bool bomConsistent = true;
  std::vector<std::string> schemaErrorTexts;
  bool hasMetadata_ = false;
  int32_t metadataKind = 1;  // 1 DTD, 2 XML Schema
  std::string schemaDocument;
  bool schemaOpened = false;
  bool schemaCompiled = false;
  std::vector<std::string> rootCandidates;
  std::map<std::string, DTDNode*> candidateNodes;  // nodes of elementMap
  std::map<std::string, std::string> candidateCycles;
  std::vector<BasicExceptionMessage*> pendingMessages;  // owned
  std::string schemaTargetNamespace;
  bool rootIsElement = false;
  XMLExecutionEnvironment* environment;
  std::map<void*, DTDNode*> schemaNodes;  // declarations of the schema being read
  bool isJobLog = false;
  BasicExceptionMessage* jobLogMessage = nullptr;  // owned
  XMLAPIWrapper::ReadCallback inputCallback = nullptr;
  void* inputContext = nullptr;
  bool reopenable = false;
  bool readAhead = false;  // a reopen's reader parses ahead, unless:
  bool declaresAttributes = false;  // the internal subset declares attributes
  void* schemaReader = nullptr;          // owned: closeReader
  void* schemaDocumentHandle = nullptr;  // owned: freeDocument
  Element* wildcardElement = nullptr;    // the shared "anyElement$" node of elementMap
  bool blankDocument = false;            // the first block held whitespace alone

  // The extraction program and its state; the program counter survives between calls.
  std::vector<std::unique_ptr<ExtractInstruction>> program;
  uint32_t pc = 0;
  std::unique_ptr<ExtractRecordBuffer> recordBuffer;
  uint32_t recordsReleased = 0;  // records completely delivered
  // State of one extraction call. The current item's name is the reader's own text, which its
  // name dictionary keeps while the reader is open.
  int nodeType = 0;
  int readResult = 1;
  bool running = false;
  bool released = false;
  const char* currentName = "";
  // Per instruction: the reader's texts last found equal and unequal to its name. The reader
  // keeps a name's text at one place while it is open, so a text seen once is known by its
  // address; emptied whenever a reader is opened.
  struct NameSeen {
    const char* same = nullptr;
    const char* other = nullptr;
  };
  std::vector<NameSeen> namesSeen;
  // The whitespace items read since the last start tag of a text value (capacity kept).
  std::string blanks;
};
