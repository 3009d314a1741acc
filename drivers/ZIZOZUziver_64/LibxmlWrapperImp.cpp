// The XML driver over libxml2: the services of XMLAPIWrapper (common/XML/XMLAPIWrapper.h).
// Canonical names are libxml2's name check (an XML name is its own canonical form); the XML
// character check walks the UTF-8 text with libxml2's character classes; DTD documents are
// built with its tree and valid modules and serialised through an output buffer over the
// caller's callback.
#include <langinfo.h>
#include <libxml/chvalid.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>

#include <cstring>
#include <string>

#include "common/XML/XMLAPIWrapper.h"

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
  void freeDocument(void* document) override { xmlFreeDoc(static_cast<xmlDocPtr>(document)); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) XMLAPIWrapper* getXMLAPIWrapperObject() {
  return new LibxmlWrapperImp();
}
