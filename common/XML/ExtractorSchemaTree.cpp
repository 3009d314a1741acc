// Element trees from the components of a compiled XML Schema, one global element declaration at
// a time: type definitions give content kinds and simple value types, particles and model
// groups give child groups with their occurrences, attribute uses give attributes. Components
// are read only through the accessors of XMLSchemaComponentAccess.h.
//
// Elements that share key (namespace ":" name), type definition and nillability share one
// node; a node is registered before its content is read, so that recursion ends at it.
// Schemas reach here compiled, so the component checks below are invariants; where a
// compiled schema may still hold a shape a layout cannot express (unions over anySimpleType,
// an element-only type without particle, another content type), the node gets the widest
// reading (anySimpleType, empty or any content) and the layout's checks decide.
#include "common/XML/Extractor.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/Element.h"
#include "common/XML/ElementAttribute.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/XMLSchemaComponentAccess.h"
#include "common/XML/XMLType.h"

namespace {

constexpr int kAttributeUseKind = 26;
// Ordinary keys in elementMap join namespace and name with ":", so this key without a colon cannot
// meet one of them.
constexpr const char* kWildcardKey = "anyElement$";

// The first non-zero built-in code on the base-type chain from the type, and the type that
// carries it; anySimpleType when the chain has none.
int firstBuiltInCode(void* type, void** carrier) {
  // The walk starts at the type itself. A type with code 0 that restricts another with code 0 that
  // restricts xs:int gives the code of xs:int, with xs:int as carrier. A null carrier means that
  // the whole chain had no code; a chain that reaches anySimpleType by its own code still reports
  // a carrier.
  for (void* t = type; t != nullptr; t = getBaseType(t)) {
    const int code = getBuiltInType(t);
    if (code != 0) {
      if (carrier != nullptr) *carrier = t;
      return code;
    }
  }
  if (carrier != nullptr) *carrier = nullptr;
  return kXmlTypeAnySimpleType;
}

// Whether the member type's chain reaches the code before anySimpleType.
bool derivesFrom(void* member, int code) {
  // The member itself counts as derived. The code is compared before the stop at anySimpleType, so
  // asking for anySimpleType itself can still succeed.
  for (void* t = member; t != nullptr; t = getBaseType(t)) {
    const int own = getBuiltInType(t);
    if (own == code) return true;
    if (own == kXmlTypeAnySimpleType) return false;
  }
  return false;
}

}  // namespace

// Looks up the declaration's address first, then an equal element under the same key, and builds a
// node only when both miss. Addresses in schemaNodes are good only while the compiled schema
// lives, which is why compileSchema clears the map before freeing it.
DTDNode* Extractor::elementNodeFor(void* declaration) {
  auto known = schemaNodes.find(declaration);
  if (known != schemaNodes.end()) return known->second;
  const std::string name = getElementName(declaration);
  const std::string elementNamespace = getElementNamespace(declaration);
  const std::string key = elementNamespace + ":" + name;
  void* type = getElementTypeDefinition(declaration);
  if (type == nullptr) fail(2032);
  const bool nillable = isElementNillable(declaration);
  if (DTDNode* shared = findSharedElement(key, type, nillable)) return shared;
  return buildElementNode(name, elementNamespace, key, nillable, declaration, type);
}

// One key can hold several nodes, since local elements of the same name may have different types
// in different parents. Types are compared by address, so two anonymous types with equal content
// still give two nodes.
DTDNode* Extractor::findSharedElement(const std::string& key, void* typeDefinition,
                                      bool nillable) const {
  auto range = elementMap.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    auto* element = dynamic_cast<Element*>(it->second);
    if (element != nullptr && element->getSchemaTypeHandle() == typeDefinition &&
        element->isNillable() == nillable) {
      return element;
    }
  }
  return nullptr;
}

// Steps depend on each other here: registration, then attributes, then the content kind, then the
// value type. Child elements come back into elementNodeFor through contentParticleGroup, so this
// method can run nested for other declarations.
DTDNode* Extractor::buildElementNode(const std::string& name,
                                     const std::string& elementNamespace,
                                     const std::string& key, bool nillable, void* declaration,
                                     void* typeDefinition) {
  auto* node = new Element(name, nillable, typeDefinition);
  node->setNamespaceUri(elementNamespace);
  elementMap.emplace(key, node);
  // Take a type T with a local element "child" of type T: reading the content of "child" meets the
  // same declaration again and gets this half-built node from schemaNodes instead of building
  // without end.
  schemaNodes[declaration] = node;
  // Must come before the content: setSimpleContent looks at the attribute count to decide where
  // the value type goes.
  addAttributes(typeDefinition, node);

  switch (getComponentKind(typeDefinition)) {
    case kSchemaBuiltInType: {
      XMLType* type = builtInTypeOf(typeDefinition);
      if (type->getType() == kXmlTypeAnyType) {
        // The type is set directly because setSimpleContent accepts only empty or text content.
        node->setContentKind(kContentAny);
        node->setType(type);
      } else {
        node->setContentKind(kContentText);
        setSimpleContent(node, type);
        setValueConstraint(declaration, node);
      }
      break;
    }
    case kSchemaSimpleType:
      node->setContentKind(kContentText);
      setSimpleContent(node, simpleTypeOf(typeDefinition));
      setValueConstraint(declaration, node);
      break;
    case kSchemaComplexType:
      switch (getContentType(typeDefinition)) {
        case kSchemaContentElements:
        case kSchemaContentMixed: {
          // For a complex type this accessor yields the content particle; simpleTypeOf uses the
          // same one for the item type of a list.
          void* particle = getListItemType(typeDefinition);
          // The group is also null when the particle has maxOccurs 0 or its model group holds no
          // particles. A mixed type then ends as empty content too.
          ElementChildren* group = particle != nullptr ? contentParticleGroup(particle) : nullptr;
          if (group != nullptr) {
            node->setChildren(group);
            node->setContentKind(getContentType(typeDefinition) == kSchemaContentElements
                                     ? kContentElements
                                     : kContentMixedSchema);
            break;
          }
          [[fallthrough]];  // no particle or an empty group: empty content
        }
        case kSchemaContentEmpty:
          node->setContentKind(kContentEmpty);
          // Even empty content gets a value type, string, placed by the same attribute rule as
          // text content.
          setSimpleContent(node, new XMLType(kXmlTypeString));
          break;
        case kSchemaContentSimple: {
          void* carrier = nullptr;
          // The search starts at the base, past the complex type itself. An extension of
          // xs:decimal finds xs:decimal as carrier; a base type with code 0 is passed over in
          // favour of its nearest ancestor that has a code.
          firstBuiltInCode(getBaseType(typeDefinition), &carrier);
          node->setContentKind(kContentText);
          setSimpleContent(node, carrier != nullptr ? simpleTypeOf(carrier)
                                                    : new XMLType(kXmlTypeAnySimpleType));
          break;
        }
        default:
          node->setContentKind(kContentAny);
          node->setType(new XMLType(kXmlTypeAnyType));
          break;
      }
      break;
    default:
      fail(2101);
  }
  return node;
}

void Extractor::addAttributes(void* typeDefinition, Element* node) {
  void* uses = getAttributeUses(typeDefinition);
  if (uses == nullptr) return;
  const int count = getItemCount(uses);
  for (int i = 0; i < count; ++i) {
    void* use = getItem(uses, i);
    if (use == nullptr) fail(2140);
    // Prohibitions and unresolved references carry no attribute.
    if (getComponentKind(use) != kAttributeUseKind) continue;
    void* declaration = getAttributeDeclaration(use);
    const char* constraint = getAttributeDefault(declaration);
    const std::string value = constraint != nullptr ? constraint : "";
    // The same text fills both value arguments, and isAttributeFixed tells a fixed value from a
    // default. A declaration with neither passes empty text.
    auto* attribute = new ElementAttribute(getAttributeName(declaration),
                                           isAttributeUseOptional(use),
                                           isAttributeFixed(declaration), value, value, false);
    attribute->setNamespaceUri(getAttributeNamespace(declaration));
    void* type = getAttributeTypeDefinition(declaration);
    attribute->setType(type != nullptr ? simpleTypeOf(type)
                                       : new XMLType(kXmlTypeAnySimpleType));
    node->addAttribute(attribute);
  }
}

// Cannot come back empty-handed, because firstBuiltInCode falls back to anySimpleType. The result
// is a new object on each call.
XMLType* Extractor::builtInTypeOf(void* typeDefinition) {
  return new XMLType(firstBuiltInCode(typeDefinition, nullptr));
}

// Reduces a simple type to built-in codes: an atomic type to its nearest built-in ancestor, a list
// to its item type by recursion, a union to the nearest type its members share. Facets such as
// lengths or patterns are not carried over.
XMLType* Extractor::simpleTypeOf(void* typeDefinition) {
  const int variety = getTypeFlags(typeDefinition) &
                      (kSchemaVarietyList | kSchemaVarietyUnion | kSchemaVarietyAtomic);
  // No variety flag at all is read as atomic. A type restricting xs:string is of kind
  // kSchemaSimpleType, so the search moves to its base and gives string; a built-in type is
  // searched from itself.
  if (variety == 0 || variety == kSchemaVarietyAtomic) {
    void* type = typeDefinition;
    const int kind = getComponentKind(type);
    if (kind == kSchemaSimpleType) {
      type = getBaseType(type);
    } else if (kind != kSchemaBuiltInType) {
      fail(2178);
    }
    return builtInTypeOf(type);
  }
  if (variety == kSchemaVarietyList) {
    // A built-in list such as NMTOKENS has a code of its own and keeps it; a list with code 0
    // becomes anySimpleType, and its item type tells what it holds.
    const int own = getBuiltInType(typeDefinition);
    auto* type = new XMLType(own != 0 ? own : kXmlTypeAnySimpleType);
    void* item = getListItemType(typeDefinition);
    type->setItemType(item != nullptr ? simpleTypeOf(item) : new XMLType(kXmlTypeAnySimpleType));
    return type;
  }
  if (variety == kSchemaVarietyUnion) {
    auto* type = new XMLType(kXmlTypeAnySimpleType);
    // The nearest type on the base chain that has member links decides, so a restriction of a
    // union without links of its own takes the members of its base. With no links anywhere the
    // type stays anySimpleType.
    for (void* t = typeDefinition; t != nullptr; t = getBaseType(t)) {
      if (void* links = getUnionMemberTypes(t)) {
        type->setType(commonBuiltInType(links));
        break;
      }
    }
    return type;
  }
  fail(2209);
}

// Starts from the first member's built-in code and climbs its base types until every other member
// derives from the code. For xs:int and xs:long, int fails for long, the next base is long, and
// long is returned. For xs:byte and xs:string the climb reaches anySimpleType. The first link must
// not be null.
int Extractor::commonBuiltInType(void* firstLink) {
  void* carrier = nullptr;
  int code = firstBuiltInCode(getLinkedType(firstLink), &carrier);
  if (getNextLink(firstLink) == nullptr) return code;
  // A union over anySimpleType, first or among the others, is anySimpleType.
  if (code == kXmlTypeAnySimpleType) return kXmlTypeAnySimpleType;
  for (void* link = getNextLink(firstLink); link != nullptr; link = getNextLink(link)) {
    if (getBuiltInType(getLinkedType(link)) == kXmlTypeAnySimpleType) {
      return kXmlTypeAnySimpleType;
    }
  }
  for (;;) {
    bool all = true;
    // The first member is left out, as the code is taken from its own chain.
    for (void* link = getNextLink(firstLink); link != nullptr && all; link = getNextLink(link)) {
      all = derivesFrom(getLinkedType(link), code);
    }
    if (all) return code;
    // Each round moves one base up, so the loop ends at the latest when the chain does.
    carrier = carrier != nullptr ? getBaseType(carrier) : nullptr;
    if (carrier == nullptr) return kXmlTypeAnySimpleType;
    code = getBuiltInType(carrier);
    if (code == kXmlTypeAnySimpleType || code == 0) return kXmlTypeAnySimpleType;
  }
}

// Needs the content kind set and the attributes added beforehand. Without attributes the node
// carries the value type itself; with them the type goes to a nameless inner element that takes
// over the node's nillability.
void Extractor::setSimpleContent(Element* node, XMLType* type) {
  if (node->getContentKind() != kContentEmpty && node->getContentKind() != kContentText) {
    fail(2260);
  }
  if (node->getAttributeCount() == 0) {
    node->setType(type);
    return;
  }
  auto* content = new Element("", node->isNillable(), nullptr);
  content->setType(type);
  node->setSimpleContent(content);
}

// Sets at most one of the two values, in keeping with XML Schema, where default and fixed exclude
// each other.
void Extractor::setValueConstraint(void* declaration, Element* node) {
  const char* value = getElementValueConstraint(declaration);
  if (value == nullptr) return;
  if (isElementValueFixed(declaration)) {
    node->setFixedValue(value);
  } else {
    node->setDefaultValue(value);
  }
}

// Gives the particle's term without its occurrences, which particleGroup puts around it. An empty
// model group makes the result null.
ElementChildren* Extractor::termGroup(void* particle) {
  void* term = getParticleTerm(particle);
  switch (getComponentKind(term)) {
    case kSchemaWildcard:
      // All wildcards share one element, made at the first one met; only the group around it is
      // new each time.
      if (wildcardElement == nullptr) {
        wildcardElement = new Element(kWildcardKey, false, nullptr);
        wildcardElement->setContentKind(kContentWildcard);
        wildcardElement->setType(new XMLType(kXmlTypeAnyType));
        elementMap.emplace(kWildcardKey, wildcardElement);
      }
      return new ElementChildren(wildcardElement);
    case kSchemaSequence:
    case kSchemaChoice:
    case kSchemaAll: return modelGroupChildren(term);
    case kSchemaElement:
      return new ElementChildren(static_cast<Element*>(elementNodeFor(term)));
    default: fail(2302);
  }
}

ElementChildren* Extractor::particleGroup(void* particle) {
  if (particle == nullptr) fail(2308);
  const int min = getMinOccurs(particle);
  const int max = getMaxOccurs(particle);
  if (max <= 0) return nullptr;
  if (max == 1) {
    if (min == 0) return ElementChildren::makeOptional(termGroup(particle));
    if (min == 1) return termGroup(particle);
    return nullptr;
  }
  if (min == 0) return ElementChildren::makeZeroOrMore(termGroup(particle));
  return ElementChildren::makeOneOrMore(termGroup(particle));
}

ElementChildren* Extractor::modelGroupChildren(void* modelGroup) {
  void* first = getFirstParticle(modelGroup);
  if (first == nullptr) return nullptr;
  if (getComponentKind(first) != kSchemaParticle) fail(2331);
  // With a single particle the kind of group makes no difference, so no group is wrapped around
  // it.
  if (getNextParticle(first) == nullptr) return particleGroup(first);
  int kind = kGroupSequence;
  switch (getComponentKind(modelGroup)) {
    case kSchemaSequence: kind = kGroupSequence; break;
    case kSchemaChoice: kind = kGroupChoice; break;
    case kSchemaAll: kind = kGroupAll; break;
    default: fail(2340);
  }
  ElementChildren* group = particleGroup(first);
  for (void* p = getNextParticle(first); p != nullptr; p = getNextParticle(p)) {
    // Groups nest to the left: a, b, c becomes ((a, b), c). Either side can be null, after a
    // particle with maxOccurs 0 or an empty nested group, and is passed on unchanged.
    group = ElementChildren::combine(group, particleGroup(p), kind);
  }
  return group;
}

// Entry to the recursion for a complex type: particleGroup, termGroup and modelGroupChildren call
// each other down to element declarations, where elementNodeFor takes over.
ElementChildren* Extractor::contentParticleGroup(void* particle) {
  if (getComponentKind(particle) != kSchemaParticle) fail(2357);
  return particleGroup(particle);
}
