// The accessors of XMLSchemaComponentAccess.h over libxml2's schema structures.
#include "common/XML/XMLSchemaComponentAccess.h"

#include <libxml/schemasInternals.h>

#include "common/XML/XMLAPIWrapper.h"

namespace {

// The structures libxml2 2.9.14 keeps to itself (xmlschemas.c): a particle (xmlSchemaParticle)
// and a model group (xmlSchemaModelGroup) start as every tree item does (kind, annotation, next,
// children); an item list (xmlSchemaItemList) is an array with its count; an attribute use
// (xmlSchemaAttributeUse) carries its declaration and occurrence.
struct PinnedParticle {
  xmlSchemaTypeType type;
  void* annot;
  void* next;
  // A particle keeps its term here (an element declaration, a model group or a wildcard), while
  // PinnedModelGroup keeps its first particle in the field of the same name. Reading one structure
  // as the other therefore gives a valid pointer to the wrong kind of component.
  void* children;
  int minOccurs;
  int maxOccurs;
  void* node;
};

struct PinnedModelGroup {
  xmlSchemaTypeType type;
  void* annot;
  void* next;
  void* children;
  void* node;
};

struct PinnedItemList {
  void** items;
  // The number of items in use. sizeItems is the allocated capacity and may be larger, so a loop
  // must stop at nbItems.
  int nbItems;
  int sizeItems;
};

struct PinnedAttributeUse {
  xmlSchemaTypeType type;
  void* annot;
  void* next;
  xmlSchemaAttributePtr attrDecl;
  int flags;
  void* node;
  int occurs;
  const xmlChar* defValue;
  void* defVal;
};

constexpr int kAttributeUseOptional = 2;

// The casts check nothing: a component of another kind would be read with the wrong layout, so the
// caller has to know the kind, for example from getComponentKind.
const auto* element(const void* p) { return static_cast<const xmlSchemaElement*>(p); }
const auto* type(const void* p) { return static_cast<const xmlSchemaType*>(p); }
const auto* attribute(const void* p) { return static_cast<const xmlSchemaAttribute*>(p); }
const char* text(const xmlChar* t) { return reinterpret_cast<const char*>(t); }

}  // namespace

int getGlobalComponentCount(const XMLSchemaParser* parser) {
  // Without an array the count is 0, so a loop bounded by it does not reach getGlobalComponent,
  // which indexes the array untested.
  return parser->globals == nullptr ? 0 : parser->globalCount;
}
void* getGlobalComponent(const XMLSchemaParser* parser, int index) {
  return parser->globals[index];
}
// Every component starts with its kind.
int getComponentKind(const void* component) {
  // Works because the kind is the first member of a component. Item lists and type links start
  // with a pointer instead and must not be passed here.
  return static_cast<int>(*static_cast<const xmlSchemaTypeType*>(component));
}

const char* getElementName(const void* e) { return text(element(e)->name); }
void* getElementTypeDefinition(const void* e) { return element(e)->subtypes; }
std::string getElementNamespace(const void* e) {
  const xmlChar* ns = element(e)->targetNamespace;
  // A std::string must not be built from a null pointer, so a missing namespace becomes the empty
  // string.
  return ns == nullptr ? std::string() : std::string(text(ns));
}
bool isElementNillable(const void* e) { return (element(e)->flags & XML_SCHEMAS_ELEM_NILLABLE) != 0; }
// Null when the declaration has no value constraint. Otherwise it is the default or the fixed
// value, which isElementValueFixed tells apart. The text belongs to the schema and ends with it.
const char* getElementValueConstraint(const void* e) { return text(element(e)->value); }
bool isElementValueFixed(const void* e) { return (element(e)->flags & XML_SCHEMAS_ELEM_FIXED) != 0; }

int getTypeFlags(const void* t) { return type(t)->flags; }
int getBuiltInType(const void* t) { return type(t)->builtInType; }
void* getBaseType(const void* t) { return type(t)->baseType; }
void* getListItemType(const void* t) { return type(t)->subtypes; }
// The first link of a chain: getLinkedType gives the member type, getNextLink the following link
// until null.
void* getUnionMemberTypes(const void* t) { return type(t)->memberTypes; }
int getContentType(const void* t) { return static_cast<int>(type(t)->contentType); }
// An item list for getItemCount and getItem. It is null for a type without attribute uses, and
// getItemCount dereferences its argument, so test for null first.
void* getAttributeUses(const void* t) { return type(t)->attrUses; }

int getItemCount(const void* list) { return static_cast<const PinnedItemList*>(list)->nbItems; }
void* getItem(const void* list, int index) {
  return static_cast<const PinnedItemList*>(list)->items[index];
}

int getMinOccurs(const void* p) { return static_cast<const PinnedParticle*>(p)->minOccurs; }
int getMaxOccurs(const void* p) { return static_cast<const PinnedParticle*>(p)->maxOccurs; }
void* getNextParticle(const void* p) { return static_cast<const PinnedParticle*>(p)->next; }
// A content model is walked by taking a particle's term, then, if that is a model group, its
// getFirstParticle and from there getNextParticle until null.
void* getParticleTerm(const void* p) { return static_cast<const PinnedParticle*>(p)->children; }
void* getFirstParticle(const void* g) { return static_cast<const PinnedModelGroup*>(g)->children; }

void* getAttributeDeclaration(const void* use) {
  return static_cast<const PinnedAttributeUse*>(use)->attrDecl;
}
bool isAttributeUseOptional(const void* use) {
  return static_cast<const PinnedAttributeUse*>(use)->occurs == kAttributeUseOptional;
}
const char* getAttributeName(const void* a) { return text(attribute(a)->name); }
const char* getAttributeDefault(const void* a) { return text(attribute(a)->defValue); }
void* getAttributeTypeDefinition(const void* a) { return attribute(a)->subtypes; }
std::string getAttributeNamespace(const void* a) {
  const xmlChar* ns = attribute(a)->targetNamespace;
  return ns == nullptr ? std::string() : std::string(text(ns));
}
bool isAttributeFixed(const void* a) { return (attribute(a)->flags & XML_SCHEMAS_ATTR_FIXED) != 0; }

void* getLinkedType(const void* link) { return static_cast<const xmlSchemaTypeLink*>(link)->type; }
void* getNextLink(const void* link) { return static_cast<const xmlSchemaTypeLink*>(link)->next; }
bool isUnbounded(int occurrence) { return occurrence == kSchemaUnbounded; }
