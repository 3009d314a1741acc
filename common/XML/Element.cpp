// Element declarations.
#include "common/XML/Element.h"

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/ElementAttribute.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/XMLDocumentField.h"
#include "common/XML/XMLMetadataNodeVisitor.h"
#include "common/XML/XMLType.h"

namespace {
constexpr const char* kElementModule = "Corvanel/XML/implementation/Element";
constexpr int kMsgUnusable = 2296;          // XMLUNUSA
constexpr int kMsgAmbiguous = 2446;         // XMLAMBND
constexpr int kMsgWildcard = 2567;          // XMLSCHAY
constexpr int kMsgElementListType = 2568;          // XMLLIST
constexpr int kMsgOtherNamespace = 2587;    // XMLMULNS
constexpr int kMsgNotCompliant = 2645;      // XMLFNEX

void chain(BasicExceptionMessage* message, int number, const std::string& first) {
  message->addChainedMessage(BasicExceptionMessage::create(number, first, 2));
}

void chain(BasicExceptionMessage* message, int number, const std::string& first,
           const std::string& second) {
  message->addChainedMessage(BasicExceptionMessage::create(number, first, second, 2));
}

bool namespaceMatches(const std::string& uri, const std::string& layoutNamespace) {
  return uri.empty() || uri == layoutNamespace;
}
}  // namespace

Element::Element(const std::string& name, bool nillable, void* schemaTypeHandle)
    : DTDNode(name), schemaTypeHandle_(schemaTypeHandle) {
  setNillable(nillable);
}

Element::Element(const Element& other)
    : DTDNode(other),
      contentKind_(other.contentKind_),
      lastSelected_(other.lastSelected_),
      visiting_(other.visiting_),
      ambiguityName_(other.ambiguityName_),
      hasDefault_(other.hasDefault_),
      defaultValue_(other.defaultValue_),
      hasFixed_(other.hasFixed_),
      fixedValue_(other.fixedValue_),
      schemaTypeHandle_(other.schemaTypeHandle_) {
  if (other.recursive_) fail(70);
  for (const ElementAttribute* attribute : other.attributes_) {
    auto* copy = new ElementAttribute(*attribute);
    copy->setParent(this);
    attributes_.push_back(copy);
  }
  switch (other.contentKind_) {
    case kContentEmpty:
    case kContentText:
      if (other.children_ != nullptr) fail(80);
      if (!other.attributes_.empty()) {
        if (other.getType() != nullptr || other.simpleContent_ == nullptr) fail(83);
        simpleContent_ = new Element(*other.simpleContent_);
        simpleContent_->setParent(this);
      } else if (other.getType() == nullptr) {
        fail(87);
      }
      break;
    case kContentAny:
    case kContentUnknown:
      if (other.children_ != nullptr) fail(92);
      break;
    case kContentWildcard:
      if (!other.attributes_.empty() || other.children_ != nullptr) fail(96);
      break;
    case kContentMixedDtd:
    case kContentMixedSchema:
    case kContentElements:
      if (other.children_ == nullptr) fail(102);
      children_ = new ElementChildren(*other.children_);
      children_->setParent(this);
      break;
    default:
      fail(107);
  }
}

Element::~Element() {
  for (ElementAttribute* attribute : attributes_) delete attribute;
  delete children_;
  delete simpleContent_;
}

void Element::fail(int line) const { reportInternalError(kElementModule, line); }

ElementAttribute* Element::getAttribute(int index) const {
  if (index < 0 || index >= getAttributeCount()) return nullptr;
  return attributes_[static_cast<size_t>(index)];
}

void Element::setChildren(ElementChildren* group) {
  children_ = group;
  if (group != nullptr) group->setParent(this);
}

void Element::setSimpleContent(Element* element) {
  if (element == simpleContent_) return;
  delete simpleContent_;
  simpleContent_ = element;
}

Element* Element::getTextNode() {
  if (contentKind_ != kContentEmpty && contentKind_ != kContentText) fail(140);
  return simpleContent_ != nullptr ? simpleContent_ : this;
}

bool Element::hasParticle() const {
  return getParent() == nullptr || !getParent()->hasParticle();
}

void Element::accept(XMLMetadataNodeVisitor& visitor) { visitor.visitElement(*this); }

void Element::refreshSelection() {
  for (ElementAttribute* attribute : attributes_) attribute->refreshSelection();
  const bool included = isFieldIncluded();
  setSelected(included);
  if (included) {
    select();
    if (children_ != nullptr) children_->refreshSelection();
  }
}

uint32_t Element::appendValueSlots(std::vector<bool>* flags) {
  uint32_t count = 0;
  for (ElementAttribute* attribute : attributes_) count += attribute->appendValueSlots(flags);
  switch (contentKind_) {
    case kContentEmpty:
    case kContentText:
      if (!attributes_.empty()) {
        if (simpleContent_ == nullptr) fail(180);
        count += simpleContent_->appendValueSlots(flags);
      } else {
        count += appendLeafSlots(flags);
      }
      break;
    case kContentAny:
    case kContentUnknown:
      count += appendLeafSlots(flags);
      break;
    case kContentMixedDtd:
    case kContentMixedSchema:
    case kContentElements:
      if (children_ != nullptr) count += children_->appendValueSlots(flags);
      break;
    default:
      fail(195);
  }
  return count;
}

std::string Element::getContentKindName() const {
  switch (contentKind_) {
    case kContentAny: return "ANY";
    case kContentMixedDtd:
    case kContentMixedSchema: return "MIXED";
    case kContentUnknown: return "UNKNOWN";
    default: fail(205);
  }
}

bool Element::hasSelectedAttribute() const {
  for (const ElementAttribute* attribute : attributes_) {
    if (attribute->isSelected()) return true;
  }
  return false;
}

bool Element::hasTextContent() const {
  return contentKind_ == kContentEmpty || contentKind_ == kContentText ||
         contentKind_ == kContentElements;
}

bool Element::hasAttributesAndText() const {
  return (contentKind_ == kContentEmpty || contentKind_ == kContentText) && !attributes_.empty();
}

bool Element::hasCharacterText() {
  Element* text = getTextNode();
  auto* field = dynamic_cast<XMLDocumentFieldImp*>(text->getDocumentField());
  if (field == nullptr) fail(232);
  return field->getTypeCategory() == 1;
}

void Element::collectElements(std::vector<Element*>* elements) const {
  if (children_ != nullptr) children_->collectElements(elements);
}

void Element::findAmbiguity() {
  if (children_ != nullptr) children_->findAmbiguity(&ambiguityName_);
}

bool Element::findSelectedRepetition(std::string* name) const {
  if (children_ == nullptr || !isSelected()) return false;
  return children_->findSelectedRepetition(name);
}

uint32_t Element::countSelectedLeaves() {
  uint32_t count = 0;
  for (const ElementAttribute* attribute : attributes_) {
    if (attribute->isSelected()) ++count;
  }
  if (children_ != nullptr) {
    count += children_->countSelectedLeaves();
  } else if (contentKind_ == kContentEmpty || contentKind_ == kContentText) {
    if (getTextNode()->isSelected()) ++count;
  }
  return count;
}

void Element::markLastSelected() {
  if (!isSelected()) return;
  if (contentKind_ == kContentElements && children_ != nullptr && children_->isSelected()) {
    children_->markLastSelected();
  } else if (contentKind_ <= kContentUnknown) {
    lastSelected_ = true;
  } else {
    fail(283);
  }
}

bool Element::containsLastSelected() const {
  return lastSelected_ || (children_ != nullptr && children_->containsLastSelected());
}

bool Element::checkExtractable(ExceptionNotifier* notifier) {
  if (!isSelected()) return true;
  for (const ElementAttribute* attribute : attributes_) {
    if (!attribute->checkNotList(notifier)) return false;
  }
  switch (contentKind_) {
    case kContentAny:
    case kContentUnknown:
      if (hasSelectedAttribute()) return true;
      xmlnode_report(notifier, kMsgUnusable, 2, getName(), getContentKindName());
      return false;
    case kContentMixedDtd:
    case kContentMixedSchema:
      if (hasSelectedAttribute() && (children_ == nullptr || !children_->isSelected())) {
        return true;
      }
      xmlnode_report(notifier, kMsgUnusable, 2, getName(), getContentKindName());
      return false;
    case kContentElements:
      if (children_ == nullptr) fail(310);
      if (children_->isSelected()) {
        if (ambiguityName_.empty()) return children_->checkExtractable(notifier);
        xmlnode_report(notifier, kMsgAmbiguous, 2, getName(), ambiguityName_);
        return false;
      }
      if (!children_->containsWildcard()) {
        if (!hasSelectedAttribute()) fail(318);
        return true;
      }
      if (hasSelectedAttribute()) fail(321);
      xmlnode_report(notifier, kMsgWildcard, 2, getName());
      return false;
    case kContentEmpty:
    case kContentText:
      return getTextNode()->checkNotList(notifier);
    default:
      fail(328);
  }
}

bool Element::checkText(BasicExceptionMessage* message, const std::string& layoutNamespace) {
  if (simpleContent_ != nullptr) {
    if (attributes_.empty()) fail(334);
    return simpleContent_->checkSchemaSupport(message, layoutNamespace);
  }
  if (getType() == nullptr) fail(337);
  if (getType()->isList()) {
    chain(message, kMsgElementListType, getName());
    return false;
  }
  return true;
}

bool Element::checkElementContent(BasicExceptionMessage* message,
                                  const std::string& layoutNamespace) {
  if (children_ == nullptr || children_->containsWildcard()) fail(347);
  if (!ambiguityName_.empty()) {
    chain(message, kMsgAmbiguous, getName(), ambiguityName_);
    return false;
  }
  return children_->checkSchemaSupport(message, layoutNamespace);
}

bool Element::checkSchemaSupport(BasicExceptionMessage* message,
                                 const std::string& layoutNamespace) {
  if (children_ != nullptr && children_->containsWildcard()) {
    chain(message, kMsgWildcard, getName());
    return false;
  }
  bool namespaceReported = false;
  for (const ElementAttribute* attribute : attributes_) {
    if (!namespaceMatches(attribute->getNamespaceUri(), layoutNamespace)) {
      chain(message, kMsgOtherNamespace, attribute->getDisplayName(), layoutNamespace);
      namespaceReported = true;
    } else if (attribute->getType() != nullptr && attribute->getType()->isList()) {
      chain(message, kMsgElementListType, attribute->getDisplayName());
    } else {
      return true;
    }
  }
  if (namespaceReported) return false;
  bool passed = false;
  switch (contentKind_) {
    case kContentEmpty: passed = true; break;
    case kContentText: passed = checkText(message, layoutNamespace); break;
    case kContentElements: passed = checkElementContent(message, layoutNamespace); break;
    case kContentAny:
    case kContentMixedDtd:
    case kContentMixedSchema:
    case kContentUnknown:
      chain(message, kMsgUnusable, getName(), getContentKindName());
      return false;
    default:
      fail(385);
  }
  if (!namespaceMatches(getNamespaceUri(), layoutNamespace)) {
    chain(message, kMsgOtherNamespace, getName(), layoutNamespace);
    return false;
  }
  return passed;
}

bool Element::checkNullability(ExceptionNotifier*, bool) {
  if (children_ != nullptr || getDocumentField() == nullptr) fail(395);
  // A nullable field on a text element that cannot be nil loses its null values (a DTD has no
  // nil): they are written as empty elements. The catalogue's number 2644 belongs to another
  // message, so no notice is issued here.
  return true;
}

bool Element::checkContentWritable(ExceptionNotifier* notifier, bool fromFields) {
  if (children_ == nullptr) fail(403);
  if (isRoot()) {
    if (!attributes_.empty()) return false;
    const int kind = children_->getKind();
    if (kind != kGroupZeroOrMore && kind != kGroupOneOrMore) return false;
  }
  return children_->checkWritable(notifier, fromFields);
}

bool Element::checkWritable(ExceptionNotifier* notifier, bool fromFields) {
  if (getDocumentField() == nullptr) return false;
  bool content = false;
  bool complies = false;
  switch (contentKind_) {
    case kContentEmpty:
      if (isRoot() || fromFields) fail(420);
      content = true;
      break;
    case kContentText: {
      if (isRoot()) fail(424);
      content = checkNullability(notifier, fromFields);
      const XMLType* type = getTextNode()->getType();
      complies = type == nullptr || !type->isList();
      break;
    }
    case kContentMixedDtd:
    case kContentMixedSchema:
      content = checkContentWritable(notifier, fromFields);
      break;
    case kContentElements:
      content = checkContentWritable(notifier, fromFields);
      complies = true;
      break;
    case kContentAny:
    case kContentUnknown:
      if (isRoot() || fromFields) fail(440);
      content = true;
      complies = !attributes_.empty();
      break;
    default:
      fail(445);
  }
  for (const ElementAttribute* attribute : attributes_) attribute->checkWritable(notifier);
  if (content && !complies) xmlnode_report(notifier, kMsgNotCompliant, 1, getName());
  return content;
}
