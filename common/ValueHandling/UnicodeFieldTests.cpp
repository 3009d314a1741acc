// Encoding tests of engine fields.
#include "common/ValueHandling/UnicodeFieldTests.h"

#include "common/ValueHandling/FieldEncodingDescriptor.h"

// Answers questions about the encoding of a field from its data type number and its descriptor.
// Type 0 is character data, the types accepted by unicode_is_unicode_data_type are numbers written
// as text, and type 21 is a large object whose encoding sits in a LOB object. Some tests look at
// the raw charset code, while others first turn it into an encoding id that also reflects byte
// order. The unicode_ functions in the second half wrap the bool and enum functions and give their
// results as int.
bool fieldNeedsConversion(int32_t dataType, const void* descriptor);

int unicode_is_unicode_data_type(int32_t dataType) {
  switch (dataType) {
    case 1: case 2: case 3: case 4: case 5: case 7: case 16: case 18: case 22: return 1;
    default: return 0;
  }
}

int unicode_field_needs_conversion(int32_t dataType, const void* descriptor) {
  if (descriptor == nullptr) return 0;
  // Type 21 must be dealt with before the charset is read, because its answer comes from the LOB
  // object reached through the descriptor and not from a charset word.
  if (dataType == 21) return fieldNeedsConversion(dataType, descriptor) ? 1 : 0;
  // The descriptor of any other type holds no charset (a byte order, a date-format node).
  const bool numberText = unicode_is_unicode_data_type(dataType) != 0;
  if (dataType != 0 && !numberText) return 0;
  const int32_t charset = *static_cast<const int32_t*>(descriptor);
  if (charset == 16) return numberText ? 0 : 1;  // the locale's charset: only for character data
  // This range and the rule for 16 are repeated in charsetNeedsConversion, so a change to one has
  // to be made in the other. Charset 13 gives 1 for types 0 and 5, while charset 16 gives 1 for
  // type 0 and 0 for type 5.
  return charset >= 2 && charset <= 15 ? 1 : 0;
}

namespace {

// The charset code of a field of a type that carries one (character and numbers written as
// text), or -1.
int32_t fieldCharset(int32_t dataType, const void* descriptor) {
  // The -1 lies outside the ranges both callers test, so a field without a charset answers 0 to
  // each of them. Type 21 also ends here, whatever its LOB object holds.
  if (descriptor == nullptr || (dataType != 0 && unicode_is_unicode_data_type(dataType) == 0)) {
    return -1;
  }
  return *static_cast<const int32_t*>(descriptor);
}

}  // namespace

int unicode_field_is_utf(int32_t dataType, const void* descriptor) {
  const int32_t charset = fieldCharset(dataType, descriptor);
  return charset >= 13 && charset <= 15 ? 1 : 0;
}

int unicode_field_is_ebcdic(int32_t dataType, const void* descriptor) {
  const int32_t charset = fieldCharset(dataType, descriptor);
  return charset >= 2 && charset <= 12 ? 1 : 0;
}

#include <cstring>

#include "common/Generic/System/LOBObject.h"
#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleInfo.h"

namespace {

const char kModule[] = "UnicodeConverterOfVarnholt";

const FieldEncodingDescriptor* descriptorOf(const void* descriptor) {
  return static_cast<const FieldEncodingDescriptor*>(descriptor);
}

}  // namespace

bool isUnicodeDataType(int32_t dataType) { return unicode_is_unicode_data_type(dataType) != 0; }

// Character data and numbers written as text keep their byte order in different descriptor
// members, so the type has to be known before the charset can be turned into an encoding id.
EncodingEnum getFieldEncoding(int32_t dataType, const void* descriptor) {
  if (!descriptor) return kEncodingDefaultAscii;
  const FieldEncodingDescriptor* d = descriptorOf(descriptor);
  if (dataType == 0) {
    return CharacterEncodingHelper::getEncodingOfCharset(d->code, d->characterByteOrder);
  }
  if (isUnicodeDataType(dataType)) {
    return CharacterEncodingHelper::getEncodingOfCharset(d->code, d->unicodeByteOrder);
  }
  if (dataType == 21) {
    auto* object = static_cast<const LOBObject*>(fieldEncodingPointer(d));
    // A large object with a descriptor must have its LOB object by now. fieldNeedsConversion is
    // more lenient and answers false when the object is missing.
    if (!object) reportInternalError(kModule, 1);
    return object->getEncoding();
  }
  return kEncodingDefaultAscii;
}

EncodingEnum getEffectiveFieldEncoding(int32_t dataType, const void* descriptor) {
  return resolveDefaultEncoding(dataType, getFieldEncoding(dataType, descriptor));
}

// An id other than the default is kept only for types that can carry an encoding: id 0 stays 0 for
// type 0, but becomes 8 for type 12. The default id 9 becomes 8 for type 0 and 7 for types 5 and
// 21.
EncodingEnum resolveDefaultEncoding(int32_t dataType, EncodingEnum id) {
  if (id != kEncodingDefaultAscii) return dataType == 0 || isUnicodeDataType(dataType) ||
                                                   dataType == 21
                                               ? id
                                               : kEncodingAscii;
  if (isUnicodeDataType(dataType) || dataType == 21) return kEncodingLocal;
  return kEncodingAscii;
}

bool charsetNeedsConversion(int32_t dataType, int32_t code) {
  if (code == 16) return !isUnicodeDataType(dataType);
  return code >= 2 && code <= 15;
}

bool fieldNeedsConversion(int32_t dataType, const void* descriptor) {
  if (!descriptor) return false;
  if (dataType == 0 || isUnicodeDataType(dataType)) {
    return charsetNeedsConversion(dataType, descriptorOf(descriptor)->code);
  }
  if (dataType == 21) {
    auto* object = static_cast<const LOBObject*>(fieldEncodingPointer(descriptorOf(descriptor)));
    return object && object->hasExplicitEncoding();
  }
  return false;
}

// Answers false only when exactly one descriptor is missing. Two missing descriptors, or two that
// differ in any byte, are reported as internal errors, so this is no general comparison. The
// memcmp covers the whole structure, including members that do not matter for the type.
bool unicodeFieldsMatch(int32_t typeA, const void* a, int32_t typeB, const void* b) {
  if (!isUnicodeDataType(typeA) || !isUnicodeDataType(typeB)) reportInternalError(kModule, 2);
  if (!a && !b) reportInternalError(kModule, 3);
  if (!a || !b) return false;
  if (std::memcmp(a, b, sizeof(FieldEncodingDescriptor)) != 0) reportInternalError(kModule, 4);
  return true;
}

bool fieldsSameEncoding(int32_t typeA, const void* a, int32_t typeB, const void* b) {
  if (typeA != typeB) return false;
  if (typeA == 0) {
    if (!a && !b) reportInternalError(kModule, 5);
    if (!a || !b) return false;
    const FieldEncodingDescriptor* x = descriptorOf(a);
    const FieldEncodingDescriptor* y = descriptorOf(b);
    if (x->code == y->code && x->characterByteOrder == y->characterByteOrder) return true;
    // Any two EBCDIC codes count as equal whatever their byte order, so codes 2 and 12 match. Code
    // 14 against 14 matches only when characterByteOrder is equal too, which the line above
    // decides.
    return x->code >= 2 && x->code <= 12 && y->code >= 2 && y->code <= 12;
  }
  // Here the stricter rules of unicodeFieldsMatch apply, so descriptors that differ end in an
  // internal error and not in false.
  if (isUnicodeDataType(typeA)) return unicodeFieldsMatch(typeA, a, typeB, b);
  return false;
}

// Ids 7, 8 and 9 are interchangeable for numbers written as text. For other types the ids must be
// equal: 7 against 8 is true for type 5 and false for type 0.
bool areEncodingsCompatible(int32_t typeA, EncodingEnum a, int32_t typeB, EncodingEnum b) {
  if (typeA != typeB) reportInternalError(kModule, 6);
  if (a == b) return true;
  auto plain = [](EncodingEnum id) { return id == 7 || id == 8 || id == 9; };
  return isUnicodeDataType(typeA) && plain(a) && plain(b);
}

// The default id says nothing about width, so callers must resolve it with resolveDefaultEncoding
// first. Id 7 depends on the process locale, so its answer can differ between processes.
bool isSingleByteEncoding(EncodingEnum id) {
  if (id >= 0 && id <= 6) return false;
  if (id == kEncodingLocal) return LocaleInfo::isSingleByte();
  if (id == kEncodingDefaultAscii) reportInternalError(kModule, 7);
  return true;
}

int unicode_charset_of_encoding(int id) { return CharacterEncodingHelper::getCharsetCode(id); }
int unicode_encoding_of_charset(int code) {
  return CharacterEncodingHelper::getGenericEncodingOfCharset(code);
}
int unicode_charset_needs_conversion(int32_t dataType, int32_t code) {
  return charsetNeedsConversion(dataType, code) ? 1 : 0;
}
int unicode_encoding_is_native_order(int id) {
  return CharacterEncodingHelper::isNativeByteOrder(id) ? 1 : 0;
}
int unicode_get_field_encoding(int32_t dataType, const void* descriptor) {
  return getFieldEncoding(dataType, descriptor);
}
int unicode_get_effective_field_encoding(int32_t dataType, const void* descriptor) {
  return getEffectiveFieldEncoding(dataType, descriptor);
}
// Compares encoding ids, which include byte order, and not charset codes. A missing descriptor
// reads as the default id, so two missing ones give 0, where fieldsSameEncoding would report an
// error.
int unicode_charsets_differ(int32_t typeA, const void* a, int32_t typeB, const void* b) {
  if (typeA != 0 || typeB != 0) reportInternalError(kModule, 8);
  return getFieldEncoding(0, a) != getFieldEncoding(0, b) ? 1 : 0;
}
// Ids 0 to 6 and 10 to 20 are ruled out and any other id passes, so 7 gives 1 without a look at
// the locale.
int unicode_encoding_is_ascii_compatible(int id) {
  return !(id >= 0 && id <= 6) && !(id >= 10 && id <= 20) ? 1 : 0;
}
// The encoding is not resolved first, which does no harm to the default: a field without a
// descriptor has id 9 and gives 1.
int unicode_field_is_ascii_compatible(int32_t dataType, const void* descriptor) {
  return unicode_encoding_is_ascii_compatible(getFieldEncoding(dataType, descriptor));
}
int unicode_fields_same_encoding(int32_t typeA, const void* a, int32_t typeB, const void* b) {
  return fieldsSameEncoding(typeA, a, typeB, b) ? 1 : 0;
}
int unicode_unicode_types_same_encoding(int32_t typeA, const void* a, int32_t typeB,
                                        const void* b) {
  return unicodeFieldsMatch(typeA, a, typeB, b) ? 1 : 0;
}
int unicode_encodings_compatible(int32_t typeA, int a, int32_t typeB, int b) {
  return areEncodingsCompatible(typeA, a, typeB, b) ? 1 : 0;
}
