// DTD writer.
#include "common/XML/XMLDTDWriter.h"

#include <string>

#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/Element.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/XMLAPIWrapper.h"
#include "common/XML/XMLEncodingHelper.h"

namespace {
// Two mutually recursive methods turn an element tree into declarations: declare makes and
// registers an element's content record, and contentOf makes the record for a group. An element's
// record serves twice, first as its own content model and then, retyped, as its entry in the
// parent's model, so children are declared before their parent. visitElement starts the walk at
// the root and fills document_ and subset_, which the other steps share; nothing reaches the
// callback until the destructor runs.
constexpr const char* kXMLDTDWriterModule = "Corvanel/XML/implementation/XMLDTDWriter";
}  // namespace

// Id 1 is stored as 2, which settles the byte order as big-endian before the destructor picks a
// mark.
XMLDTDWriter::XMLDTDWriter(int encoding, XMLAPIWrapper* wrapper, void* writeContext,
                           WriteCallback writeCallback, DTDNode*)
    : wrapper_(wrapper),
      encoding_(encoding == 1 ? 2 : encoding),
      writeContext_(writeContext),
      writeCallback_(writeCallback) {
  if (wrapper == nullptr) reportInternalError(kXMLDTDWriterModule, 25);
}

XMLDTDWriter::~XMLDTDWriter() {
  // Without a visit there is no document, and not even a byte-order mark is written.
  if (document_ == nullptr) return;
  // The mark goes straight to the callback that the serialiser also uses, so it has to come before
  // saveDocument.
  if (encoding_ == 2) writeCallback_(writeContext_, "\xFE\xFF", 2);
  if (encoding_ == 3) writeCallback_(writeContext_, "\xFF\xFE", 2);
  const std::string name = XMLEncodingHelper::getEncodingName(encoding_, wrapper_);
  void* output = wrapper_->newOutputBuffer(writeContext_, writeCallback_, name.c_str());
  if (output != nullptr) wrapper_->saveDocument(output, document_, name.c_str());
  wrapper_->freeDocument(document_);
}

void XMLDTDWriter::visitElement(Element& root) {
  if (!root.isRoot()) reportInternalError(kXMLDTDWriterModule, 45);
  document_ = wrapper_->newDocument("1.0");
  subset_ = wrapper_->createInternalSubset(document_, root.getName().c_str());
  // A document needs a root element besides its DOCTYPE, and validity wants both to carry the same
  // name.
  wrapper_->addRootElement(document_, subset_, root.getName().c_str());
  void* content = declare(root);
  // The root has no parent model to take its record, so the record is released here.
  wrapper_->freeElementContent(document_, content);
}

// Below the root the walk calls contentOf directly instead of visiting, so a visit here is an
// internal error.
void XMLDTDWriter::visitElementChildren(ElementChildren&) {
  reportInternalError(kXMLDTDWriterModule, 55);
}

void XMLDTDWriter::visitElementAttribute(ElementAttribute&) {
  reportInternalError(kXMLDTDWriterModule, 58);
}

// XML validity allows one declaration per element type, hence the lookup first.
void XMLDTDWriter::addDeclaration(const std::string& name, void* content) {
  // The first declaration of a name wins.
  if (wrapper_->getElementDeclaration(subset_, name.c_str()) != nullptr) return;
  wrapper_->addElementDeclaration(subset_, name.c_str(), content);
}

void* XMLDTDWriter::declare(Element& element) {
  const std::string& name = element.getName();
  switch (element.getContentKind()) {
    // Declared as character data; the name set here counts once contentOf retypes the record as an
    // element.
    case kContentText: {
      void* record = wrapper_->newElementContent(document_, kXmlContentCharacterData);
      wrapper_->setElementContentName(record, name.data(), static_cast<int>(name.size()));
      addDeclaration(name, record);
      return record;
    }
    case kContentElements: {
      if (element.getChildren() == nullptr) reportInternalError(kXMLDTDWriterModule, 80);
      void* record = contentOf(*element.getChildren());
      addDeclaration(name, record);
      // Retyping waits until the declaration is added; done earlier, the element would be declared
      // with itself as content.
      wrapper_->setElementContentType(record, kXmlContentElement);
      wrapper_->setElementContentName(record, name.data(), static_cast<int>(name.size()));
      return record;
    }
    default:
      reportInternalError(kXMLDTDWriterModule, 88);
  }
}

void* XMLDTDWriter::contentOf(ElementChildren& group) {
  switch (group.getKind()) {
    case kGroupParticle: {
      void* record = declare(*group.getElement());
      wrapper_->setElementContentType(record, kXmlContentElement);
      return record;
    }
    case kGroupSequence: {
      const std::vector<ElementChildren*>& members = *group.getMembers();
      if (members.size() < 2) reportInternalError(kXMLDTDWriterModule, 101);
      // Built from the last member back, each element's content declared before the element:
      // a right-nested chain that reads as the members in order.
      const size_t n = members.size();
      // Members A, B, C give second = C, first = B and chain (B, C); the loop then adds A, giving
      // (A, (B, C)).
      void* second = contentOf(*members[n - 1]);
      void* first = contentOf(*members[n - 2]);
      wrapper_->setElementContentType(second, kXmlContentElement);
      wrapper_->setElementContentType(first, kXmlContentElement);
      void* chain = wrapper_->newElementContent(document_, kXmlContentSequence);
      wrapper_->setElementContentChildren(chain, first, second);
      // The test lowers i before the body runs, so the body sees n - 3 down to 0, and with two
      // members it does not run.
      for (size_t i = n - 2; i-- > 0;) {
        if (members[i]->getKind() != kGroupParticle) reportInternalError(kXMLDTDWriterModule, 113);
        void* member = contentOf(*members[i]);
        wrapper_->setElementContentType(member, kXmlContentElement);
        void* link = wrapper_->newElementContent(document_, kXmlContentSequence);
        wrapper_->setElementContentChildren(link, member, chain);
        chain = link;
      }
      return chain;
    }
    // No record is made for the group itself: the repetition mark goes on the inner record, so ROW
    // becomes ROW*.
    case kGroupZeroOrMore: {
      void* record = contentOf(*group.getInner());
      wrapper_->setElementContentOccurrence(record, kXmlOccursZeroOrMore);
      return record;
    }
    default:
      reportInternalError(kXMLDTDWriterModule, 127);
  }
}
