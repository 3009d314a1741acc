// The encoding names of XML declarations, and the conversions of names and texts between UTF-8
// and the locale's encoding that succeed only when converting back gives the text again.
#pragma once

#include <string>

class XMLAPIWrapper;

namespace XMLEncodingHelper {
// "UTF-8" (0), "UTF-16BE" (2), "UTF-16LE" (3), "ISO-8859-1" (8) and, for 7, the locale's name as
// the wrapper gives it; internal error for other ids and for 7 without a wrapper.
std::string getEncodingName(int encodingId, XMLAPIWrapper* wrapper);
// UTF-8 to the locale's encoding; false (out unchanged) unless the text converts and converts
// back to itself.
bool convertToLocal(const std::string& utf8Text, std::string* out);
// The locale's encoding to UTF-8, with the same test.
bool convertFromLocal(const std::string& localText, std::string* out);
}  // namespace XMLEncodingHelper
