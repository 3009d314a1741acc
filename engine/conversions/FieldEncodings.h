// Building field encoding descriptors, and the conversion environment of engine field converters.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/EncodingEnum.h"

struct FieldEncodingDescriptor;
class ValueFormatConversionEnvironment;

// A descriptor for a character field in the encoding (none for ASCII and the default); fills the
// given one or allocates one.
void makeCharEncodingDescriptor(EncodingEnum id, FieldEncodingDescriptor** descriptor);
// A descriptor for a number written as text (none for the locale, ASCII and the default); there
// must be none yet.
void makeUnicodeEncodingDescriptor(EncodingEnum id, FieldEncodingDescriptor** descriptor);
// By data type: character data or numbers written as text.
void makeEncodingDescriptor(EncodingEnum id, int32_t dataType,
                            FieldEncodingDescriptor** descriptor);

void unicode_make_unicode_charset(int id, FieldEncodingDescriptor** descriptor);
void unicode_make_char_charset(int id, FieldEncodingDescriptor** descriptor);

// A new environment with the run's date and time and the invocation's Unicode services,
// registered in the invocation's object collector.
ValueFormatConversionEnvironment* createConversionEnvironment();
