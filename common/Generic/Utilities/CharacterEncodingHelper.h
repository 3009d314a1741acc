// What every part of the code base asks about an encoding id: its name, group, byte order,
// code-unit size, how far a text grows when converted, and how to step through a text.
// Ids outside 0-20 are broken invariants wherever an operation says so.
#pragma once

#include "common/Generic/Utilities/EncodingEnum.h"

namespace CharacterEncodingHelper {

// Byte-order codes of getByteOrder.
enum : int { kByteOrderNone = 0, kByteOrderBigEndian = 1, kByteOrderLittleEndian = 2 };

// The encoding's name ("UTF-8", ... "CP871ICELAND").
const char* getEncodingName(EncodingEnum id);
// True for 0-20 except the placeholder 9.
bool isValidEncoding(EncodingEnum id);
// True for the UTF forms 0-6.
bool isUnicodeEncoding(EncodingEnum id);
// True for EBCDIC and its code pages 10-20.
bool isEbcdicEncoding(EncodingEnum id);
// False only for the explicit forms whose byte order is not the host's.
bool isNativeByteOrder(EncodingEnum id);
// 1 for the big-endian forms 2 and 5, 2 for the little-endian forms 3 and 6, else 0.
int getByteOrder(EncodingEnum id);
// The explicit host-order form of generic UTF-16.
EncodingEnum getNativeForm(EncodingEnum id);
// True when every character has the same number of bytes.
bool isFixedWidth(EncodingEnum id);
// True for the generic forms 1 (UTF-16), 4 (UTF-32) and 9 (default ASCII).
bool isGenericForm(EncodingEnum id);
// Bytes per code unit: 1, 2 or 4.
int getCodeUnitSize(EncodingEnum id);
// 0 UTF-8, 1 UTF-16, 2 UTF-32, 3 locale, 4 single-byte.
int getEncodingClass(EncodingEnum id);
// How many target bytes one source byte may need at most.
int getMaximumExpansionFactor(EncodingEnum from, EncodingEnum to);
// Target code-unit size over source code-unit size.
double getSizeRatio(EncodingEnum from, EncodingEnum to);
// 256 entries: the number of bytes that follow a UTF-8 lead byte (RFC 2279 forms included).
const signed char* getUtf8TrailingByteCounts();
// Stores in next the start of the character that follows the one at position.
void getNextCharacter(EncodingEnum id, const char* position, const char** next);
// The bytes of the longest run of whole characters from the start of the text that fits into
// limit (a surrogate pair or a multibyte character is never cut); the text's length when it fits.
long wholeCharacterPrefix(const char* text, long byteLength, long limit, EncodingEnum id);
// The number of characters of the text, or -1 when it ends inside a character.
long countCharacters(const char* text, long byteLength, EncodingEnum id);
// The start of the n-th character (counted from 1) of the text.
const char* skipCharacters(long n, const char* text, long byteLength, EncodingEnum id);

// The engine charset code (0-16) of an encoding id.
int getCharsetCode(EncodingEnum id);
// The id of a charset code; the native-order flag picks the byte order of UTF-16 and UTF-32.
// Unknown codes give 9.
EncodingEnum getEncodingOfCharset(int charsetCode, bool nativeOrder);
// The generic id of the charset codes 1, 13, 14, 15 and 16.
EncodingEnum getGenericEncodingOfCharset(int charsetCode);

}  // namespace CharacterEncodingHelper

// Plain-function forms for the engine's procedural modules (booleans as 0/1).
int character_encoding_is_native_order(int id);
int character_encoding_is_unicode(int id);
int character_encoding_is_ebcdic(int id);
int character_encoding_get_expansion_factor(int from, int to);
double character_encoding_get_size_ratio(int from, int to);
const char* character_encoding_get_name(int id);
int character_encoding_get_byte_order(int id);
int character_encoding_is_valid(int id);
int character_encoding_get_code_unit_size(int id);
