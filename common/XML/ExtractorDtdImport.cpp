// Element trees from a document's DTD, and the walk that finds an element containing itself.
// Each element name becomes one node of elementMap, built on first request from the
// declaration in the internal subset or, failing that, the external DTD; a node is registered
// before its content model is read, so that a model referring back to it finds it and a
// recursive DTD becomes a cyclic graph. Elements referred to but not declared stay untyped
// elements of unknown content.
//
// Content shapes the layouts cannot express (mixed content other than #PCDATA alone or a
// #PCDATA choice, #PCDATA inside element content, unknown kinds or occurrences) come from the
// document: they make the element one of unknown content, which the layout's checks refuse
// with a message, rather than stopping the process.
#include "common/XML/Extractor.h"

#include <libxml/tree.h>

#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/Element.h"
#include "common/XML/ElementAttribute.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/XMLType.h"

namespace {

std::string qualifiedName(const xmlChar* prefix, const xmlChar* name) {
  std::string result;
  if (prefix != nullptr) {
    result = reinterpret_cast<const char*>(prefix);
    result += ':';
  }
  if (name != nullptr) result += reinterpret_cast<const char*>(name);
  return result;
}

// The group of a content model while it is being read; false once a shape was met that a
// layout cannot express.
struct ModelImport {
  bool supported = true;
};

ModelImport* currentImport = nullptr;

}  // namespace

Element* Extractor::importElement(const std::string& name) {
  if (DTDNode* known = findElement(name)) return static_cast<Element*>(known);
  auto* element = new Element(name, false, nullptr);
  elementMap.emplace(name, element);

  xmlElementPtr declaration = nullptr;
  if (internalDtd != nullptr) {
    declaration = static_cast<xmlElementPtr>(wrapper->getElementDeclaration(internalDtd, name.c_str()));
  }
  if (declaration == nullptr && externalDtd != nullptr) {
    declaration = static_cast<xmlElementPtr>(wrapper->getElementDeclaration(externalDtd, name.c_str()));
  }
  if (declaration == nullptr) {
    element->setType(new XMLType(kXmlTypeNone));
    return element;
  }

  for (xmlAttributePtr attribute = declaration->attributes; attribute != nullptr;
       attribute = attribute->nexth) {
    const std::string value = attribute->defaultValue != nullptr
                                  ? reinterpret_cast<const char*>(attribute->defaultValue)
                                  : "";
    auto* declared = new ElementAttribute(qualifiedName(attribute->prefix, attribute->name),
                                          attribute->def != XML_ATTRIBUTE_REQUIRED,
                                          attribute->def == XML_ATTRIBUTE_FIXED, value, value,
                                          false);
    declared->setType(new XMLType(kXmlTypeString));
    element->addAttribute(declared);
  }

  ModelImport import;
  ModelImport* outer = currentImport;
  currentImport = &import;
  xmlElementContentPtr model = declaration->content;
  switch (declaration->etype) {
    case XML_ELEMENT_TYPE_UNDEFINED:
      element->setContentKind(kContentUnknown);
      element->setType(new XMLType(kXmlTypeNone));
      break;
    case XML_ELEMENT_TYPE_EMPTY:
      element->setContentKind(kContentEmpty);
      setSimpleContent(element, new XMLType(kXmlTypeString));
      break;
    case XML_ELEMENT_TYPE_ANY:
      element->setContentKind(kContentAny);
      element->setType(new XMLType(kXmlTypeAnyType));
      break;
    case XML_ELEMENT_TYPE_MIXED:
      if (model != nullptr && model->type == XML_ELEMENT_CONTENT_PCDATA) {
        element->setContentKind(kContentText);
        setSimpleContent(element, new XMLType(kXmlTypeString));
      } else if (model != nullptr && model->type == XML_ELEMENT_CONTENT_OR &&
                 model->c1 != nullptr && model->c1->type == XML_ELEMENT_CONTENT_PCDATA &&
                 model->c2 != nullptr) {
        element->setContentKind(kContentMixedDtd);
        element->setChildren(importContentModel(model->c2));
      } else {
        import.supported = false;
      }
      break;
    case XML_ELEMENT_TYPE_ELEMENT:
      if (model == nullptr) {
        import.supported = false;
        break;
      }
      element->setContentKind(kContentElements);
      element->setChildren(importContentModel(model));
      break;
    default:
      import.supported = false;
      break;
  }
  currentImport = outer;
  if (!import.supported) {
    delete element->getChildren();
    element->setChildren(nullptr);
    element->setContentKind(kContentUnknown);
    element->setType(new XMLType(kXmlTypeNone));
  }
  return element;
}

ElementChildren* Extractor::importContentModel(void* contentNode) {
  if (contentNode == nullptr) fail(578);
  auto* node = static_cast<xmlElementContentPtr>(contentNode);
  ElementChildren* group = nullptr;
  switch (node->type) {
    case XML_ELEMENT_CONTENT_ELEMENT:
      group = new ElementChildren(importElement(qualifiedName(node->prefix, node->name)));
      break;
    case XML_ELEMENT_CONTENT_SEQ:
    case XML_ELEMENT_CONTENT_OR: {
      if (node->c1 == nullptr || node->c2 == nullptr) {
        if (currentImport != nullptr) currentImport->supported = false;
        return nullptr;
      }
      ElementChildren* second = importContentModel(node->c2);
      ElementChildren* first = importContentModel(node->c1);
      group = ElementChildren::combine(
          first, second, node->type == XML_ELEMENT_CONTENT_SEQ ? kGroupSequence : kGroupChoice);
      break;
    }
    default:  // #PCDATA inside element content
      if (currentImport != nullptr) currentImport->supported = false;
      return nullptr;
  }
  switch (node->ocur) {
    case XML_ELEMENT_CONTENT_ONCE: return group;
    case XML_ELEMENT_CONTENT_OPT: return ElementChildren::makeOptional(group);
    case XML_ELEMENT_CONTENT_MULT: return ElementChildren::makeZeroOrMore(group);
    case XML_ELEMENT_CONTENT_PLUS: return ElementChildren::makeOneOrMore(group);
    default:
      if (currentImport != nullptr) currentImport->supported = false;
      return group;
  }
}

namespace {

void walkChildren(Extractor* extractor, ElementChildren* group);

}  // namespace

void Extractor::findCycle(Element* element) {
  if (element == nullptr) fail(1864);
  if (element->isRecursive()) {
    cycleName = element->getName();
  } else if (element->isVisiting()) {
    cycleName = element->getName();
    element->markRecursive();
    element->setVisiting(false);
  } else if (element->getChildren() != nullptr) {
    element->setVisiting(true);
    walkChildren(this, element->getChildren());
    element->setVisiting(false);
  }
}

namespace {

void walkChildren(Extractor* extractor, ElementChildren* group) {
  if (group == nullptr) return;
  switch (group->getKind()) {
    case kGroupParticle: extractor->findCycle(group->getElement()); break;
    case kGroupSequence:
    case kGroupChoice:
      for (ElementChildren* member : *group->getMembers()) walkChildren(extractor, member);
      break;
    case kGroupAll: break;  // not examined
    case kGroupOptional:
    case kGroupZeroOrMore:
    case kGroupOneOrMore: walkChildren(extractor, group->getInner()); break;
    default: reportInternalError("XML/implementation/Extractor", 1847);
  }
}

}  // namespace
