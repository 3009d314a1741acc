// XML Schema simple types.
#include "common/XML/XMLType.h"

#include "common/Generic/Utilities/InternalError.h"

namespace {
// Maps a type code to its schema name, its value category and its list property, and manages the
// item type a type object owns. The name table and the category ranges both depend on the numeric
// order of the codes.
constexpr const char* kXMLTypeModule = "Corvanel/XML/implementation/XMLType";

// Indexed by type code, so the order is fixed: kNames[11] is "dateTime", matching
// kXmlTypeDateTime.
constexpr const char* kNames[] = {
    "",                   "string",          "normalizedString",   "decimal",
    "time",               "gDay",            "gMonth",             "gMonthDay",
    "gYear",              "gYearMonth",      "date",               "dateTime",
    "duration",           "float",           "double",             "boolean",
    "token",              "language",        "NMTOKEN",            "NMTOKENS",
    "Name",               "QName",           "NCName",             "ID",
    "IDREF",              "IDREFS",          "ENTITY",             "ENTITIES",
    "NOTATION",           "anyURI",          "integer",            "nonPositiveInteger",
    "negativeInteger",    "nonNegativeInteger", "positiveInteger", "int",
    "unsignedInt",        "long",            "unsignedLong",       "short",
    "unsignedShort",      "byte",            "unsignedByte",       "hexBinary",
    "base64Binary",       "anyType",         "anySimpleType",
};
// Catches a missing or extra name, but not two names that were swapped.
static_assert(sizeof kNames / sizeof kNames[0] == 47);
}  // namespace

XMLType::XMLType(const XMLType& other)
    : code_(other.code_),
      itemType_(other.itemType_ != nullptr ? new XMLType(*other.itemType_) : nullptr) {}

XMLType::~XMLType() { delete itemType_; }

void XMLType::setItemType(XMLType* itemType) {
  // Without this test, setting the type already held would delete it and keep a dangling pointer.
  if (itemType == itemType_) return;
  delete itemType_;
  itemType_ = itemType;
}

bool XMLType::isList() const {
  if (code_ == 19 || code_ == 25 || code_ == 27) return true;
  return code_ == kXmlTypeAnySimpleType && itemType_ != nullptr;
}

std::string XMLType::getSchemaTypeName() const {
  if (code_ < 0 || code_ > 46) reportInternalError(kXMLTypeModule, 361);
  return kNames[code_];
}

int xmltype_category(int32_t code) {
  if (code < 0 || code > 46) reportInternalError(kXMLTypeModule, 380);
  if (code == kXmlTypeDecimal || code == kXmlTypeFloat || code == kXmlTypeDouble ||
      (code >= 30 && code <= 42)) {
    return 2;
  }
  // Covers codes 4 to 11. Duration, code 12, lies just outside and falls through to text, as does
  // code 0.
  if (code >= kXmlTypeTime && code <= kXmlTypeDateTime) return 3;
  if (code == kXmlTypeBoolean) return 4;
  if (code == kXmlTypeHexBinary || code == kXmlTypeBase64Binary) return 5;
  return 1;
}
