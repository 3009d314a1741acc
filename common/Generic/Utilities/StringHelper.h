// The shared code base's string functions over byte strings in the process locale's encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

class DateTime;

namespace StringHelper {

// Copy with the C library's toupper applied to each byte (current locale).
std::string toUpperCase(const std::string& text);

// Three-way comparison of the upper-cased texts: the first differing byte (unsigned) decides,
// else the length difference a - b. Negative when a sorts first.
int compareIgnoringCase(const std::string& a, const std::string& b);

// Element-wise compareIgnoringCase; on a common prefix -1, 0 or 1 by the element counts.
int compareVectorsIgnoringCase(const std::vector<std::string>& a, const std::vector<std::string>& b);

// Decimal text of the value.
std::string toString(long value);
std::string toString(uint64_t value);

// True, with the value, only when the whole non-empty text is a decimal number as strtol reads
// it (leading white space and sign allowed), did not overflow and lies in [minimum, maximum].
// errno is left as it was on entry.
bool parseLong(const std::string& text, long& value, long minimum, long maximum);

// Replaces every occurrence of the non-empty pattern, resuming after each replacement.
// True when anything was replaced.
bool replaceAll(std::string& text, const std::string& pattern, const std::string& replacement);

// Deletes every byte of the text that occurs in the set.
void removeCharacters(std::string& text, const std::string& set);

// Copy without the leading and trailing bytes that belong to the set.
std::string trim(const std::string& text, const std::string& set);

// trim with the set of space and tab.
std::string trimBlanks(const std::string& text);

// The six parts of the date-time printed with the format: month, day, year, hour, minute,
// second for order 1, else year, month, day, hour, minute, second. All six parts must be set.
std::string formatDateTime(const DateTime& dateTime, const char* format, int order);

// True when some element equals the text exactly.
bool contains(const std::string& text, const std::vector<std::string>& elements);

// True when some element equals the text ignoring case.
bool containsIgnoringCase(const std::list<std::string>& elements, const std::string& text);

// True when some element compares equal to the vector by compareVectorsIgnoringCase.
bool containsVectorIgnoringCase(const std::vector<std::vector<std::string>>& elements,
                                const std::vector<std::string>& vector);

// Replaces the text by two upper-case hexadecimal digits per byte.
void toHexadecimal(std::string& text);

// Writes two upper-case digits per byte while the capacity lasts (with one character left, the
// high digit only, then stops); no NUL. Returns twice the number of bytes begun.
size_t bytesToHexadecimal(const unsigned char* bytes, size_t count, char* out, size_t capacity);

// Turns pairs of digits (0-9, A-F, a-f) into bytes, high digit first, until the digits or the
// capacity end; an odd last digit fills the high half of the next byte and is not counted.
// Returns the number of completed bytes, or -1 at the first byte that is not a digit (the
// digits may come from a task or a file, so the caller reports it).
long hexadecimalToBytes(const char* digits, size_t count, unsigned char* out, size_t capacity);

// The maximal runs of bytes that are not delimiters, in order; never an empty token.
std::list<std::string> tokenize(const std::string& text, const std::string& delimiters);

// The pieces between occurrences of the non-empty separator; empty pieces are kept except the
// one after a trailing separator; an empty text gives an empty list.
std::list<std::string> split(const std::string& text, const std::string& separator);

// The elements with the separator between them.
std::string join(const std::list<std::string>& elements, const std::string& separator);
std::string join(const std::vector<std::string>& elements, const std::string& separator);

// The text converted from the process locale's character set to UTF-8; the text unchanged
// when the locale is UTF-8 already or the conversion fails.
std::string convertLocaleToUtf8(const std::string& text);

// The text converted from UTF-8 to the process locale's character set; the text unchanged when
// the locale is UTF-8 already or the text cannot be converted.
std::string convertUtf8ToLocale(const std::string& text);

// Number of bytes equal to the given byte.
size_t countOccurrences(const std::string& text, char byte);

// The last element that occurs as a substring of the text, or null.
const std::string* findContainedEntry(const std::string& text, const std::list<std::string>& elements);

// The text unchanged when it begins and ends with the quote; otherwise quote + text + quote.
std::string enclose(const std::string& text, const std::string& quote);

}  // namespace StringHelper
