// The object our XML driver library ("lib" + "ZIZOZUziver_64" + ".so") hands out from its entry
// point `getXMLAPIWrapperObject`: the services of the outside XML library that the XML classes
// use, one virtual operation each. The writers use the locale's character-set name, the XML
// character check, the canonical form of XML names and the building and serialisation of DTD
// documents; the extraction uses the pull reader, the encoding converters, the external-DTD
// parser and the XML Schema compiler. Deleting the object (its virtual destructor, compiled
// into the driver) releases it.
//
// Handles (readers, documents, internal subsets, element nodes, content records, output
// buffers, converters, canonical names) are opaque and belong to the driver, except the few
// records declared below. Texts are UTF-8 and NUL-terminated unless a length is given. The
// records a caller reads field by field (DTD declarations, the SAX handler and parser context
// of an external-DTD parse, compiled schema components) are libxml2's own.
#pragma once

// Content record types and occurrences of an element declaration.
inline constexpr int kXmlContentCharacterData = 1;
inline constexpr int kXmlContentElement = 2;
inline constexpr int kXmlContentSequence = 3;
inline constexpr int kXmlContentChoice = 4;
inline constexpr int kXmlOccursOnce = 1;
inline constexpr int kXmlOccursOptional = 2;
inline constexpr int kXmlOccursZeroOrMore = 3;
inline constexpr int kXmlOccursOneOrMore = 4;

// Node types of the pull reader's items.
inline constexpr int kXmlNodeElement = 1;
inline constexpr int kXmlNodeText = 3;
inline constexpr int kXmlNodeCData = 4;
inline constexpr int kXmlNodeProcessingInstruction = 7;
inline constexpr int kXmlNodeComment = 8;
inline constexpr int kXmlNodeDocumentType = 10;
inline constexpr int kXmlNodeWhitespace = 13;
inline constexpr int kXmlNodeSignificantWhitespace = 14;
inline constexpr int kXmlNodeEndElement = 15;

// Encoding codes of detectEncoding (and of the extraction's decision).
inline constexpr int kXmlEncodingNone = 0;
inline constexpr int kXmlEncodingUtf8 = 1;
inline constexpr int kXmlEncodingUtf16LE = 2;
inline constexpr int kXmlEncodingUtf16BE = 3;
inline constexpr int kXmlEncodingEbcdic = 6;
inline constexpr int kXmlEncodingIso8859_1 = 10;
inline constexpr int kXmlEncodingAscii = 22;

// The reader option the extraction opens documents with: entities substituted.
inline constexpr int kXmlReaderOptions = 2;
// Added to a reader's options: the reader parses on a thread of its own, ahead of its caller,
// and answers the reader operations from what it wrote down of each item (the read callback
// then runs on that thread). Such a reader hands out no node, document or declared encoding, and
// after a failed read it answers the failure again (libxml2's own reader may read on).
inline constexpr int kXmlReaderReadAhead = 1 << 30;

// One error of a reader, as its error callback sees it; valid only during the call, so a
// caller that keeps errors copies them. Levels: 1 warning, 2 error, 3 fatal error.
struct XMLReaderError {
  const char* message;  // may end in line breaks
  int level;
  int line;
  int code;  // libxml2's error number; kXmlErrorDocumentEmpty, kXmlErrorDocumentEnd, ...
};

inline constexpr int kXmlErrorDocumentEmpty = 4;
inline constexpr int kXmlErrorDocumentEnd = 5;

// The text buffer record of the value converters: content, bytes used, bytes available.
// convertText appends at content + used and never writes past content + size.
struct XMLTextBuffer {
  unsigned char* content;
  unsigned int used;
  unsigned int size;
  int scheme;  // the allocation scheme; 2, fixed storage, for every buffer the extraction uses
};

// A schema parser as newSchemaParser hands it out: libxml2's parser context and, once
// parseSchema has compiled a schema, the global element declarations of its main schema
// document in document order (pointers into the compiled schema, valid until it is freed).
struct XMLSchemaParser {
  void* context;
  void** globals;
  int globalCount;
};

class XMLAPIWrapper {
 public:
  using WriteCallback = int (*)(void* context, const char* bytes, int length);
  // The source of a reader: fills up to length bytes, answers the count (0 at the end, -1 on
  // failure). The close callback answers 0.
  using ReadCallback = int (*)(void* context, char* buffer, int length);
  using CloseCallback = int (*)(void* context);
  // Called for every error of a reader with the argument given to setErrorHandler.
  using ErrorCallback = int (*)(void* argument, const XMLReaderError* error);
  // The message callbacks of libxml2's parsers: a format of "%s" pairs and one text each.
  using MessageCallback = void (*)(void* context, const char* format, ...);

  virtual ~XMLAPIWrapper() = default;
  // Makes the outside library ready; called once per process before any other use.
  virtual void initialize() = 0;
  // Releases the library's global state; called once after the last use.
  virtual void terminate() = 0;

  // The canonical form of an XML name: made from the UTF-8 name, read (null when the name is
  // not an XML name), released.
  virtual void* makeCanonicalName(const char* name, int length) = 0;
  virtual const char* readCanonicalName(void* canonical) = 0;
  virtual void releaseCanonicalName(void* canonical) = 0;
  // The name of the locale's character set, as an XML declaration names it.
  virtual const char* getLocaleCharsetName() = 0;
  // Whether the UTF-8 bytes are acceptable XML character data (well-formed UTF-8 of XML
  // characters only).
  virtual bool isXMLCharacterData(const char* bytes, int length) = 0;

  // DTD documents.
  // A new document of the XML version.
  virtual void* newDocument(const char* version) = 0;
  // The document's internal subset named after the root, without public or system identifier.
  virtual void* createInternalSubset(void* document, const char* rootName) = 0;
  // The internal subset's declaration of the element name, or null.
  virtual void* getElementDeclaration(void* subset, const char* name) = 0;
  // A new content record of the type, occurring once, without name or sub-records.
  virtual void* newElementContent(void* document, int type) = 0;
  virtual void setElementContentType(void* content, int type) = 0;
  virtual void setElementContentOccurrence(void* content, int occurrence) = 0;
  // Replaces the record's name by a driver-owned copy of the text.
  virtual void setElementContentName(void* content, const char* name, int length) = 0;
  virtual void setElementContentChildren(void* content, void* first, void* second) = 0;
  // Declares the element with the content model (copied); false when the library refused it.
  virtual bool addElementDeclaration(void* subset, const char* name, void* content) = 0;
  // Frees a content record with its sub-records.
  virtual void freeElementContent(void* document, void* content) = 0;
  // A new element node without namespace, placed as the document's root after the subset.
  virtual void addRootElement(void* document, void* subset, const char* name) = 0;
  // An output buffer that writes through the callback, encoding into the named character set.
  virtual void* newOutputBuffer(void* context, WriteCallback write, const char* encoding) = 0;
  // Serialises the document into the output buffer (which it closes) in the named encoding;
  // the bytes written, or -1.
  virtual int saveDocument(void* output, void* document, const char* encoding) = 0;
  virtual void freeDocument(void* document) = 0;

  // The pull reader. Texts it answers belong to the reader and stay valid until it moves,
  // except those of getAttributeNs, which the caller releases with freeText.
  // A reader over the callbacks (the close callback may be null); null when none can be made.
  virtual void* openReader(ReadCallback read, CloseCallback close, void* context, const char* url,
                           const char* encoding, int options) = 0;
  // A reader over a file; null when the file cannot be opened.
  virtual void* openFileReader(const char* path, const char* encoding, int options) = 0;
  virtual void setErrorHandler(void* reader, ErrorCallback callback, void* argument) = 0;
  // Releases the reader; null is accepted.
  virtual void closeReader(void* reader) = 0;
  // 1 an item was read, 0 the end of the document, -1 an error.
  virtual int readNext(void* reader) = 0;
  // The current item's node type (kXmlNode...).
  virtual int getNodeType(void* reader) = 0;
  // The current item's qualified name, local name and namespace name (null for none). The
  // qualified name is the reader's interned text: it stays valid while the reader is open.
  virtual const char* getItemName(void* reader) = 0;
  virtual const char* getLocalName(void* reader) = 0;
  virtual const char* getNamespaceUri(void* reader) = 0;
  // The text of the current text, CDATA, whitespace, comment or processing-instruction item.
  virtual const char* getValue(void* reader) = 0;
  virtual int getLineNumber(void* reader) = 0;
  // Non-zero when the current element is an empty-element tag.
  virtual int isEmptyElement(void* reader) = 0;
  // Moves past the current element and its content; the read result as readNext's.
  virtual int skipSubtree(void* reader) = 0;
  // The value of the current element's attribute of the qualified name, or null; the text
  // belongs to the reader.
  virtual const char* getAttribute(void* reader, const char* name) = 0;
  // The value of the attribute of the local name in the namespace, or null; the caller frees
  // it with freeText.
  virtual char* getAttributeNs(void* reader, const char* localName, const char* namespaceUri) = 0;
  virtual void freeText(char* text) = 0;
  // The current node with its whole subtree loaded (libxml2's node record); null on failure.
  virtual void* expandCurrentNode(void* reader) = 0;
  // The reader's document tree; the caller then owns it and frees it with freeDocument.
  virtual void* getCurrentDocument(void* reader) = 0;

  // Encodings.
  // The encoding the document's XML declaration names, or null.
  virtual const char* getDeclaredEncoding(void* reader) = 0;
  // The encoding the first bytes show (kXmlEncoding...; other libxml2 codes for UTF-32 and the
  // like).
  virtual int detectEncoding(const unsigned char* bytes, int length) = 0;
  // A converter from UTF-8 into the named encoding, or null when there is none.
  virtual void* findEncodingConverter(const char* name) = 0;
  // Converts the input's used bytes and appends the result to the output, at most its free
  // room and only whole characters; a character the encoding lacks becomes "?". The output's
  // used count grows by what was written. 0, or -1 for a null converter.
  virtual int convertText(void* converter, XMLTextBuffer* output, XMLTextBuffer* input) = 0;
  // Releases a converter; null is accepted.
  virtual void closeEncodingConverter(void* converter) = 0;

  // DTDs (getElementDeclaration, above, serves a parsed external DTD as well).
  // Fills a SAX handler record (libxml2's xmlSAXHandler) with the defaults of the version.
  virtual void initSaxHandler(void* handler, int version) = 0;
  // Parses the external DTD of the identifiers with the handler; the DTD or null.
  virtual void* parseExternalDtd(void* handler, const char* externalId, const char* systemId) = 0;
  // Releases a DTD; null is accepted.
  virtual void freeDtd(void* dtd) = 0;

  // XML Schemas.
  // A parser over the schema document's tree (which stays the caller's); null on failure.
  virtual XMLSchemaParser* newSchemaParser(void* document) = 0;
  virtual void setSchemaErrorHandlers(XMLSchemaParser* parser, MessageCallback error,
                                      MessageCallback warning, void* argument) = 0;
  // Compiles the schema; the compiled schema (libxml2's xmlSchema) or null. On success the
  // parser lists the global element declarations of the main schema document.
  virtual void* parseSchema(XMLSchemaParser* parser) = 0;
  // Records that the metadata of the layout being read is an XML Schema.
  virtual void setSchemaMetadataFlag(bool isSchema) = 0;
  virtual void freeSchemaParser(XMLSchemaParser* parser) = 0;
  virtual void freeSchema(void* schema) = 0;
};

// The entry point of the driver library.
extern "C" {
using GetXMLAPIWrapperObjectFunction = XMLAPIWrapper* (*)();
}
