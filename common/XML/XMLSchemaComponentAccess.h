// Plain accessors of the compiled XML Schema components the XML driver hands out (libxml2's
// structures): one function per field, each taking the component and answering the field
// unchanged or one flag of it, so that the schema reading never touches a structure's layout
// itself. Nothing is checked, copied (except the namespaces, returned as strings) or changed.
//
// Element declarations, type definitions, attribute declarations, wildcards and type links are
// declared in libxml2's public headers. Particles, model groups, attribute uses and item lists
// are not: their layout here is that of libxml2 2.9.14, the version the driver is built and run
// with; the driver refuses to compile schemas under another version (XMLAPIWrapper::parseSchema).
// The global components come from the driver's parser record (XMLSchemaParser), not from the
// construction state of libxml2's parser context (xmlSchemaParserCtxt: constructor, mainBucket,
// globals), which is private to the library.
#pragma once

#include <string>

struct XMLSchemaParser;

// Component kinds.
inline constexpr int kSchemaBuiltInType = 1;
inline constexpr int kSchemaWildcard = 2;
inline constexpr int kSchemaSimpleType = 4;
inline constexpr int kSchemaComplexType = 5;
inline constexpr int kSchemaSequence = 6;
inline constexpr int kSchemaChoice = 7;
inline constexpr int kSchemaAll = 8;
inline constexpr int kSchemaElement = 14;
inline constexpr int kSchemaParticle = 25;

// Type flags (varieties), content types and the unbounded occurrence.
inline constexpr int kSchemaVarietyList = 0x40;
inline constexpr int kSchemaVarietyUnion = 0x80;
inline constexpr int kSchemaVarietyAtomic = 0x100;
inline constexpr int kSchemaContentEmpty = 1;
inline constexpr int kSchemaContentElements = 2;
inline constexpr int kSchemaContentMixed = 3;
inline constexpr int kSchemaContentSimple = 4;
inline constexpr int kSchemaUnbounded = 1073741824;

// The libxml2 version whose private schema structures the accessors read.
inline constexpr int kSchemaPinnedLibraryVersion = 20914;

int getGlobalComponentCount(const XMLSchemaParser* parser);
void* getGlobalComponent(const XMLSchemaParser* parser, int index);
int getComponentKind(const void* component);

const char* getElementName(const void* element);
void* getElementTypeDefinition(const void* element);
std::string getElementNamespace(const void* element);
bool isElementNillable(const void* element);
const char* getElementValueConstraint(const void* element);
bool isElementValueFixed(const void* element);

int getTypeFlags(const void* type);
int getBuiltInType(const void* type);
void* getBaseType(const void* type);
void* getListItemType(const void* type);
void* getUnionMemberTypes(const void* type);
int getContentType(const void* type);
void* getAttributeUses(const void* type);

int getItemCount(const void* list);
void* getItem(const void* list, int index);

int getMinOccurs(const void* particle);
int getMaxOccurs(const void* particle);
void* getNextParticle(const void* particle);
void* getParticleTerm(const void* particle);
void* getFirstParticle(const void* modelGroup);

void* getAttributeDeclaration(const void* attributeUse);
bool isAttributeUseOptional(const void* attributeUse);
const char* getAttributeName(const void* attribute);
const char* getAttributeDefault(const void* attribute);
void* getAttributeTypeDefinition(const void* attribute);
std::string getAttributeNamespace(const void* attribute);
bool isAttributeFixed(const void* attribute);

void* getLinkedType(const void* link);
void* getNextLink(const void* link);
bool isUnbounded(int occurrence);
