// The XML Schema built-in simple type of a text-carrying node of an XML layout: a type code
// (0 none, 1-46 the built-in types of W3C XML Schema plus "anyType") and, for a list type built
// from another type, the item type. The codes are the built-in type numbers of the XML library
// behind our XML driver, so a schema reader may store that library's number unchanged.
#pragma once

#include <cstdint>
#include <string>

// Type codes the writers and the field model name directly.
enum : int32_t {
  kXmlTypeNone = 0,
  kXmlTypeString = 1,
  kXmlTypeDecimal = 3,
  kXmlTypeTime = 4,
  kXmlTypeGDay = 5,
  kXmlTypeGMonth = 6,
  kXmlTypeGMonthDay = 7,
  kXmlTypeGYear = 8,
  kXmlTypeGYearMonth = 9,
  kXmlTypeDate = 10,
  kXmlTypeDateTime = 11,
  kXmlTypeFloat = 13,
  kXmlTypeDouble = 14,
  kXmlTypeBoolean = 15,
  kXmlTypeInteger = 30,
  kXmlTypeNonNegativeInteger = 33,
  kXmlTypeHexBinary = 43,
  kXmlTypeBase64Binary = 44,
  kXmlTypeAnyType = 45,
  kXmlTypeAnySimpleType = 46,
};

class XMLType {
 public:
  explicit XMLType(int32_t code) : code_(code) {}
  XMLType(const XMLType& other);
  XMLType& operator=(const XMLType&) = delete;
  virtual ~XMLType();

  int32_t getType() const { return code_; }
  // Replaces the code; the item type stays.
  void setType(int32_t code) { code_ = code; }
  // Takes over itemType (may be null) and destroys the one held before, unless it is the same.
  void setItemType(XMLType* itemType);
  const XMLType* getItemType() const { return itemType_; }
  // True for NMTOKENS, IDREFS and ENTITIES, and for anySimpleType with an item type.
  bool isList() const;
  // The schema's local name of the code ("" for 0); internal error outside 0-46.
  std::string getSchemaTypeName() const;

 private:
  int32_t code_;
  XMLType* itemType_ = nullptr;  // owned
};

// The XML type category of a code: 1 text, 2 number, 3 date/time, 4 boolean, 5 encoded bytes;
// internal error above 46.
int xmltype_category(int32_t code);
