// The object our XML driver library ("lib" + "ZIZOZUziver_64" + ".so") hands out from its entry
// point `getXMLAPIWrapperObject`: the services of the outside XML library that the XML classes
// use, one virtual operation each. The writers use the locale's character-set name, the XML
// character check, the canonical form of XML names and the building and serialisation of DTD
// documents; the pull reader of XML sources is added with the XML extraction. Deleting the
// object (its virtual destructor, compiled into the driver) releases it.
//
// Handles (documents, internal subsets, element nodes, content records, output buffers,
// canonical names) are opaque and belong to the driver. Texts are UTF-8 and NUL-terminated
// unless a length is given.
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

class XMLAPIWrapper {
 public:
  using WriteCallback = int (*)(void* context, const char* bytes, int length);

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
};

// The entry point of the driver library.
extern "C" {
using GetXMLAPIWrapperObjectFunction = XMLAPIWrapper* (*)();
}
