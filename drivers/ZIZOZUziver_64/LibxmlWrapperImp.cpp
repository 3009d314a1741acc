// The XML driver over libxml2: the services of XMLAPIWrapper (common/XML/XMLAPIWrapper.h).
// Canonical names are libxml2's name check (an XML name is its own canonical form); the XML
// character check walks the UTF-8 text with libxml2's character classes; DTD documents are
// built with its tree and valid modules and serialised through an output buffer over the
// caller's callback. The pull reader is xmlTextReader behind a record of ours that also holds
// the caller's error callback and, for a reader opened to read ahead, the thread that parses for
// it (ReaderAhead.h); value converters drive an encoding handler's own output
// function or iconv descriptor chunk by chunk into the caller's fixed buffer; schema parsers
// list the main schema document's global element declarations after compiling, found through
// the document tree and the compiled schema's element table (public structures only).
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <libxml/chvalid.h>
#include <libxml/encoding.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/schemasInternals.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/XML/XMLAPIWrapper.h"
#include "drivers/ZIZOZUziver_64/ReaderAhead.h"

namespace {

void repairParents(xmlElementContentPtr node) {
  for (; node != nullptr; node = node->c2) {
    if (node->c1 != nullptr) {
      node->c1->parent = node;
      repairParents(node->c1);
    }
    if (node->c2 != nullptr) node->c2->parent = node;
  }
}

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
const char* C(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// A reader with the caller's error callback; opened to read ahead, with the thread that does.
struct ReaderRecord {
  xmlTextReaderPtr reader = nullptr;
  XMLAPIWrapper::ErrorCallback callback = nullptr;
  void* argument = nullptr;
  std::unique_ptr<ReaderAhead> ahead;
};

void deliverReaderError(void* data, const XMLReaderError* error) {
  auto* record = static_cast<ReaderRecord*>(data);
  if (record->callback != nullptr) record->callback(record->argument, error);
}

void forwardReaderError(void* data, xmlErrorPtr error) {
  auto* record = static_cast<ReaderRecord*>(data);
  if (error == nullptr) return;
  // An error of the thread reading ahead waits in its item for the caller.
  if (record->ahead != nullptr && record->ahead->onReadingThread()) {
    record->ahead->keepError(error);
    return;
  }
  const XMLReaderError copy{error->message != nullptr ? error->message : "",
                            static_cast<int>(error->level), error->line, error->code};
  deliverReaderError(record, &copy);
}

ReaderRecord* wrapReader(xmlTextReaderPtr reader, bool ahead) {
  if (reader == nullptr) return nullptr;
  auto* record = new ReaderRecord;
  record->reader = reader;
  // Errors never go to the standard error stream: without a callback they are dropped.
  xmlTextReaderSetStructuredErrorHandler(reader, forwardReaderError, record);
  if (ahead) record->ahead = std::make_unique<ReaderAhead>(reader, deliverReaderError, record);
  return record;
}

xmlTextReaderPtr R(void* reader) { return static_cast<ReaderRecord*>(reader)->reader; }
// The reader's thread reading ahead, or null.
ReaderAhead* A(void* reader) { return static_cast<ReaderRecord*>(reader)->ahead.get(); }

// A converter from UTF-8: the handler, and the encoded form of "?" that stands for a character
// the encoding lacks.
struct ConverterRecord {
  xmlCharEncodingHandlerPtr handler = nullptr;
  unsigned char substitute[8] = {};
  int substituteLength = 0;
};

// One chunk through the handler: *outlen and *inlen give the room and the input and come back
// as written and consumed. 0 all consumed or output full, -2 the next character cannot be
// encoded, -1 invalid input.
int convertChunk(xmlCharEncodingHandlerPtr handler, unsigned char* out, int* outlen,
                 const unsigned char* in, int* inlen) {
  if (handler->output != nullptr) {
    const int room = *outlen;
    const int given = *inlen;
    const int result = handler->output(out, outlen, in, inlen);
    if (result == -2) return -2;
    if (result < 0) {
      // The built-in converters answer -1 for a character cut by the end of the input or of
      // the room as well; what they did convert stands.
      return *inlen < given && *outlen <= room ? 0 : -1;
    }
    return 0;
  }
  size_t inleft = static_cast<size_t>(*inlen);
  size_t outleft = static_cast<size_t>(*outlen);
  auto* inp = const_cast<char*>(reinterpret_cast<const char*>(in));
  auto* outp = reinterpret_cast<char*>(out);
  const size_t result = iconv(handler->iconv_out, &inp, &inleft, &outp, &outleft);
  *inlen -= static_cast<int>(inleft);
  *outlen -= static_cast<int>(outleft);
  if (result == static_cast<size_t>(-1)) {
    if (errno == E2BIG) return 0;
    if (errno == EILSEQ) return -2;
    return -1;
  }
  return 0;
}

// The length of the UTF-8 character that starts with the byte (1 for a stray byte).
int utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// A schema parser with the document it reads.
struct SchemaParserRecord : XMLSchemaParser {
  xmlDocPtr document = nullptr;
  std::vector<void*> found;
  XMLAPIWrapper::MessageCallback error = nullptr;
  void* argument = nullptr;
};

// The libxml2 release whose private schema structures the extraction reads
// (common/XML/XMLSchemaComponentAccess.cpp).
constexpr int kPinnedLibraryVersion = 20914;

constexpr const char* kSchemaNamespace = "http://www.w3.org/2001/XMLSchema";

// The global element declarations of the schema document, in document order, as the compiled
// schema holds them.
void listGlobalElements(SchemaParserRecord* parser, xmlSchemaPtr schema) {
  parser->found.clear();
  xmlNodePtr root = xmlDocGetRootElement(parser->document);
  if (root == nullptr || schema == nullptr || schema->elemDecl == nullptr) return;
  for (xmlNodePtr child = root->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE || child->ns == nullptr ||
        !xmlStrEqual(child->ns->href, X(kSchemaNamespace)) ||
        !xmlStrEqual(child->name, X("element"))) {
      continue;
    }
    xmlChar* name = xmlGetNoNsProp(child, X("name"));
    if (name == nullptr) continue;
    // The table of the main schema's namespace is keyed by the local name.
    void* declaration = xmlHashLookup(schema->elemDecl, name);
    if (declaration == nullptr) {
      declaration = xmlHashLookup2(schema->elemDecl, name, schema->targetNamespace);
    }
    xmlFree(name);
    if (declaration != nullptr) parser->found.push_back(declaration);
  }
  parser->globals = parser->found.data();
  parser->globalCount = static_cast<int>(parser->found.size());
}

class LibxmlWrapperImp : public XMLAPIWrapper {
 public:
  void initialize() override { xmlInitParser(); }
  void terminate() override { xmlCleanupParser(); }

  void* makeCanonicalName(const char* name, int length) override {
    auto* text = new std::string(name, static_cast<size_t>(length));
    // A name of XML 1.0 (fifth edition): xmlValidateName answers 0 for one.
    if (text->empty() || text->find(':') != std::string::npos ||
        xmlValidateName(reinterpret_cast<const xmlChar*>(text->c_str()), 0) != 0 ||
        std::strlen(text->c_str()) != text->size()) {
      text->clear();
    }
    return text;
  }
  const char* readCanonicalName(void* canonical) override {
    const auto* text = static_cast<std::string*>(canonical);
    return text->empty() ? nullptr : text->c_str();
  }
  void releaseCanonicalName(void* canonical) override {
    delete static_cast<std::string*>(canonical);
  }

  const char* getLocaleCharsetName() override {
    const char* name = nl_langinfo(CODESET);
    // glibc's name of plain ASCII in the C locale.
    if (std::strcmp(name, "ANSI_X3.4-1968") == 0) return "US-ASCII";
    return name;
  }

  bool isXMLCharacterData(const char* bytes, int length) override {
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    int at = 0;
    while (at < length) {
      const unsigned char lead = text[at];
      if (lead < 0x80) {
        if (!xmlIsCharQ(lead)) return false;
        ++at;
        continue;
      }
      int size = 0;
      if (lead >= 0xC2 && lead <= 0xDF) size = 2;
      else if (lead >= 0xE0 && lead <= 0xEF) size = 3;
      else if (lead >= 0xF0 && lead <= 0xF4) size = 4;
      else return false;
      if (at + size > length) return false;
      int got = size;
      const int c = xmlGetUTF8Char(text + at, &got);
      if (c < 0 || got != size || !xmlIsCharQ(c)) return false;
      at += size;
    }
    return true;
  }

  void* newDocument(const char* version) override {
    return xmlNewDoc(reinterpret_cast<const xmlChar*>(version));
  }
  void* createInternalSubset(void* document, const char* rootName) override {
    return xmlCreateIntSubset(static_cast<xmlDocPtr>(document),
                              reinterpret_cast<const xmlChar*>(rootName), nullptr, nullptr);
  }
  void* getElementDeclaration(void* subset, const char* name) override {
    return xmlGetDtdElementDesc(static_cast<xmlDtdPtr>(subset),
                                reinterpret_cast<const xmlChar*>(name));
  }
  void* newElementContent(void* document, int type) override {
    return xmlNewDocElementContent(static_cast<xmlDocPtr>(document), nullptr,
                                   static_cast<xmlElementContentType>(type));
  }
  void setElementContentType(void* content, int type) override {
    static_cast<xmlElementContentPtr>(content)->type = static_cast<xmlElementContentType>(type);
  }
  void setElementContentOccurrence(void* content, int occurrence) override {
    static_cast<xmlElementContentPtr>(content)->ocur =
        static_cast<xmlElementContentOccur>(occurrence);
  }
  void setElementContentName(void* content, const char* name, int length) override {
    auto* record = static_cast<xmlElementContentPtr>(content);
    // Records made without a dictionary own their names.
    xmlFree(const_cast<xmlChar*>(record->name));
    record->name = xmlStrndup(reinterpret_cast<const xmlChar*>(name), length);
  }
  void setElementContentChildren(void* content, void* first, void* second) override {
    auto* record = static_cast<xmlElementContentPtr>(content);
    record->c1 = static_cast<xmlElementContentPtr>(first);
    record->c2 = static_cast<xmlElementContentPtr>(second);
    if (record->c1 != nullptr) record->c1->parent = record;
    if (record->c2 != nullptr) record->c2->parent = record;
  }
  bool addElementDeclaration(void* subset, const char* name, void* content) override {
    auto* record = static_cast<xmlElementContentPtr>(content);
    // Character data alone is declared as mixed content of no element; a model as elements.
    const xmlElementTypeVal type = record->type == XML_ELEMENT_CONTENT_PCDATA
                                       ? XML_ELEMENT_TYPE_MIXED
                                       : XML_ELEMENT_TYPE_ELEMENT;
    xmlElementPtr declaration =
        xmlAddElementDecl(nullptr, static_cast<xmlDtdPtr>(subset),
                          reinterpret_cast<const xmlChar*>(name), type, record);
    if (declaration == nullptr) return false;
    // libxml2's copy of a model links the first member of each later sequence link to the
    // model's top, and its serialiser climbs those links: set every parent to its node.
    repairParents(declaration->content);
    return true;
  }
  void freeElementContent(void* document, void* content) override {
    xmlFreeDocElementContent(static_cast<xmlDocPtr>(document),
                             static_cast<xmlElementContentPtr>(content));
  }
  void addRootElement(void* document, void* subset, const char* name) override {
    xmlNodePtr node = xmlNewDocNode(static_cast<xmlDocPtr>(document), nullptr,
                                    reinterpret_cast<const xmlChar*>(name), nullptr);
    xmlAddNextSibling(reinterpret_cast<xmlNodePtr>(subset), node);
  }
  void* newOutputBuffer(void* context, WriteCallback write, const char* encoding) override {
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding);
    return xmlOutputBufferCreateIO(reinterpret_cast<xmlOutputWriteCallback>(write), nullptr,
                                   context, handler);
  }
  int saveDocument(void* output, void* document, const char* encoding) override {
    return xmlSaveFormatFileTo(static_cast<xmlOutputBufferPtr>(output),
                               static_cast<xmlDocPtr>(document), encoding, 1);
  }
  void freeDocument(void* document) override {
    if (document != nullptr) xmlFreeDoc(static_cast<xmlDocPtr>(document));
  }

  void* openReader(ReadCallback read, CloseCallback close, void* context, const char* url,
                   const char* encoding, int options) override {
    return wrapReader(xmlReaderForIO(read, close, context, url, encoding,
                                     options & ~kXmlReaderReadAhead),
                      (options & kXmlReaderReadAhead) != 0);
  }
  void* openFileReader(const char* path, const char* encoding, int options) override {
    return wrapReader(xmlReaderForFile(path, encoding, options & ~kXmlReaderReadAhead),
                      (options & kXmlReaderReadAhead) != 0);
  }
  void setErrorHandler(void* reader, ErrorCallback callback, void* argument) override {
    auto* record = static_cast<ReaderRecord*>(reader);
    record->callback = callback;
    record->argument = argument;
  }
  void closeReader(void* reader) override {
    if (reader == nullptr) return;
    auto* record = static_cast<ReaderRecord*>(reader);
    record->ahead.reset();  // its thread ends before the reader goes
    xmlFreeTextReader(record->reader);
    delete record;
  }
  int readNext(void* reader) override {
    if (ReaderAhead* ahead = A(reader)) return ahead->readNext();
    return xmlTextReaderRead(R(reader));
  }
  int getNodeType(void* reader) override {
    if (ReaderAhead* ahead = A(reader)) return ahead->nodeType();
    return xmlTextReaderNodeType(R(reader));
  }
  const char* getItemName(void* reader) override {
    if (ReaderAhead* ahead = A(reader)) return ahead->name();
    return C(xmlTextReaderConstName(R(reader)));
  }
  const char* getLocalName(void* reader) override {
    if (ReaderAhead* ahead = A(reader)) return ahead->localName();
    return C(xmlTextReaderConstLocalName(R(reader)));
  }
  const char* getNamespaceUri(void* reader) override {
    if (ReaderAhead* ahead = A(reader)) return ahead->namespaceUri();
    return C(xmlTextReaderConstNamespaceUri(R(reader)));
  }
  const char* getValue(void* reader) override {
    if (ReaderAhead* ahead = A(reader)) return ahead->value();
    return C(xmlTextReaderConstValue(R(reader)));
  }
  int getLineNumber(void* reader) override {
    if (ReaderAhead* ahead = A(reader)) return ahead->lineNumber();
    return xmlTextReaderGetParserLineNumber(R(reader));
  }
  int isEmptyElement(void* reader) override {
    if (ReaderAhead* ahead = A(reader)) return ahead->isEmptyElement();
    return xmlTextReaderIsEmptyElement(R(reader));
  }
  int skipSubtree(void* reader) override {
    if (ReaderAhead* ahead = A(reader)) return ahead->skipSubtree();
    return xmlTextReaderNext(R(reader));
  }
  const char* getAttribute(void* reader, const char* name) override {
    if (ReaderAhead* ahead = A(reader)) return ahead->attribute(name);
    // Read in place: the text stays the reader's, nothing is copied. The usual attribute (a name
    // without a prefix, one text of a plain value) is found in the element's list as the move to
    // it would find it (an attribute of that name without a prefix), without moving; an
    // attribute held in several pieces, a prefixed name or "xmlns" moves to the attribute.
    xmlTextReaderPtr r = R(reader);
    xmlNodePtr node = xmlTextReaderCurrentNode(r);
    if (node != nullptr && node->type == XML_ELEMENT_NODE && std::strchr(name, ':') == nullptr &&
        std::strcmp(name, "xmlns") != 0) {
      xmlAttrPtr attribute = node->properties;
      while (attribute != nullptr &&
             !(xmlStrEqual(attribute->name, X(name)) &&
               (attribute->ns == nullptr || attribute->ns->prefix == nullptr))) {
        attribute = attribute->next;
      }
      if (attribute == nullptr) return nullptr;
      const xmlNode* text = attribute->children;
      if (text != nullptr && text->type == XML_TEXT_NODE && text->next == nullptr) {
        return C(text->content);
      }
    }
    if (xmlTextReaderMoveToAttribute(r, X(name)) != 1) return nullptr;
    const xmlChar* value = xmlTextReaderConstValue(r);
    xmlTextReaderMoveToElement(r);
    return C(value);
  }
  char* getAttributeNs(void* reader, const char* localName, const char* namespaceUri) override {
    if (ReaderAhead* ahead = A(reader)) return ahead->attributeNs(localName, namespaceUri);
    return reinterpret_cast<char*>(
        xmlTextReaderGetAttributeNs(R(reader), X(localName), X(namespaceUri)));
  }
  void freeText(char* text) override {
    if (text != nullptr) xmlFree(text);
  }
  // A reader reading ahead has no node or document to hand out: they are its thread's.
  void* expandCurrentNode(void* reader) override {
    return A(reader) != nullptr ? nullptr : xmlTextReaderExpand(R(reader));
  }
  void* getCurrentDocument(void* reader) override {
    return A(reader) != nullptr ? nullptr : xmlTextReaderCurrentDoc(R(reader));
  }

  const char* getDeclaredEncoding(void* reader) override {
    if (A(reader) != nullptr) return nullptr;
    return C(xmlTextReaderConstEncoding(R(reader)));
  }
  int detectEncoding(const unsigned char* bytes, int length) override {
    if (bytes == nullptr || length < 2) return kXmlEncodingNone;
    return static_cast<int>(xmlDetectCharEncoding(bytes, length));
  }
  void* findEncodingConverter(const char* name) override {
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(name);
    if (handler == nullptr) return nullptr;
    if (handler->output == nullptr && handler->iconv_out == nullptr) {
      xmlCharEncCloseFunc(handler);
      return nullptr;
    }
    auto* record = new ConverterRecord;
    record->handler = handler;
    const unsigned char question[] = "?";
    int outlen = sizeof record->substitute;
    int inlen = 1;
    if (convertChunk(handler, record->substitute, &outlen, question, &inlen) == 0 && inlen == 1) {
      record->substituteLength = outlen;
    }
    return record;
  }
  int convertText(void* converter, XMLTextBuffer* output, XMLTextBuffer* input) override {
    if (converter == nullptr) return -1;
    auto* record = static_cast<ConverterRecord*>(converter);
    const unsigned char* in = input->content;
    int left = static_cast<int>(input->used);
    unsigned char* out = output->content + output->used;
    int room = output->size > output->used ? static_cast<int>(output->size - output->used) : 0;
    while (left > 0 && room > 0) {
      int inlen = left;
      int outlen = room;
      const int result = convertChunk(record->handler, out, &outlen, in, &inlen);
      in += inlen;
      left -= inlen;
      out += outlen;
      room -= outlen;
      if (result == 0 && inlen == 0) break;  // the next character does not fit
      if (result == 0) continue;
      // A character the encoding lacks, or bytes that are not UTF-8: one character skipped,
      // the substitute written when it fits.
      if (record->substituteLength > room) break;
      std::memcpy(out, record->substitute, static_cast<size_t>(record->substituteLength));
      out += record->substituteLength;
      room -= record->substituteLength;
      const int skip = utf8Length(*in) < left ? utf8Length(*in) : left;
      in += skip;
      left -= skip;
    }
    output->used = static_cast<unsigned int>(out - output->content);
    return 0;
  }
  void closeEncodingConverter(void* converter) override {
    if (converter == nullptr) return;
    auto* record = static_cast<ConverterRecord*>(converter);
    xmlCharEncCloseFunc(record->handler);
    delete record;
  }

  void initSaxHandler(void* handler, int version) override {
    xmlSAXVersion(static_cast<xmlSAXHandler*>(handler), version);
  }
  void* parseExternalDtd(void* handler, const char* externalId, const char* systemId) override {
    return xmlSAXParseDTD(static_cast<xmlSAXHandler*>(handler), X(externalId), X(systemId));
  }
  void freeDtd(void* dtd) override {
    if (dtd != nullptr) xmlFreeDtd(static_cast<xmlDtdPtr>(dtd));
  }

  XMLSchemaParser* newSchemaParser(void* document) override {
    xmlSchemaParserCtxtPtr context = xmlSchemaNewDocParserCtxt(static_cast<xmlDocPtr>(document));
    if (context == nullptr) return nullptr;
    auto* parser = new SchemaParserRecord;
    parser->context = context;
    parser->globals = nullptr;
    parser->globalCount = 0;
    parser->document = static_cast<xmlDocPtr>(document);
    return parser;
  }
  void setSchemaErrorHandlers(XMLSchemaParser* parser, MessageCallback error,
                              MessageCallback warning, void* argument) override {
    xmlSchemaSetParserErrors(static_cast<xmlSchemaParserCtxtPtr>(parser->context), error, warning,
                             argument);
    auto* record = static_cast<SchemaParserRecord*>(parser);
    record->error = error;
    record->argument = argument;
  }
  void* parseSchema(XMLSchemaParser* parser) override {
    auto* record = static_cast<SchemaParserRecord*>(parser);
    // Under another release the compiled components would be read with a wrong layout.
    if (std::atoi(xmlParserVersion) != kPinnedLibraryVersion) {
      if (record->error != nullptr) {
        const std::string text = std::string("XML Schemas are read with libxml2 2.9.14 only; ") +
                                 "the loaded release is " + xmlParserVersion;
        record->error(record->argument, "%s", text.c_str());
      }
      return nullptr;
    }
    xmlSchemaPtr schema = xmlSchemaParse(static_cast<xmlSchemaParserCtxtPtr>(record->context));
    if (schema != nullptr) listGlobalElements(record, schema);
    return schema;
  }
  void setSchemaMetadataFlag(bool isSchema) override { schemaMetadata_ = isSchema; }
  void freeSchemaParser(XMLSchemaParser* parser) override {
    if (parser == nullptr) return;
    xmlSchemaFreeParserCtxt(static_cast<xmlSchemaParserCtxtPtr>(parser->context));
    delete static_cast<SchemaParserRecord*>(parser);
  }
  void freeSchema(void* schema) override {
    if (schema != nullptr) xmlSchemaFree(static_cast<xmlSchemaPtr>(schema));
  }

 private:
  bool schemaMetadata_ = false;  // the layout being read has an XML Schema as its metadata
};

}  // namespace

extern "C" __attribute__((visibility("default"))) XMLAPIWrapper* getXMLAPIWrapperObject() {
  return new LibxmlWrapperImp();
}
