// XML encoding names and locale conversions, over iconv.
#include "common/XML/XMLEncodingHelper.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>

#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/XMLAPIWrapper.h"

namespace {
// Converts strings with iconv and accepts a result only when the reverse conversion restores the
// input byte for byte. Both public conversions go through roundTrip, which runs convertAll in each
// direction. The output string is assigned as the last step, so a failure leaves it as it was.
constexpr const char* kXMLEncodingHelperModule = "Corvanel/XML/implementation/XMLEncodingHelper";

// The whole text converted, or false.
bool convertAll(const char* to, const char* from, const std::string& text, std::string* out) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // Four output bytes for an input byte, plus four spare. A two-byte UTF-8 character gets 12
  // bytes; converted to ISO-8859-1 it leaves outLeft at 11, and the resize below keeps 1.
  std::string result(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* at = result.data();
  size_t outLeft = result.size();
  const size_t done = iconv(converter, &in, &inLeft, &at, &outLeft);
  // The call without input writes the bytes that bring a stateful encoding back to its initial
  // state.
  const bool flushed = iconv(converter, nullptr, nullptr, &at, &outLeft) != static_cast<size_t>(-1);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1) || !flushed || inLeft != 0) return false;
  result.resize(result.size() - outLeft);
  *out = std::move(result);
  return true;
}

bool roundTrip(const char* to, const char* from, const std::string& text, std::string* out) {
  std::string there;
  std::string back;
  if (!convertAll(to, from, text, &there) || !convertAll(from, to, there, &back)) return false;
  // iconv may replace a character it cannot represent and still report success; this comparison
  // catches that.
  if (back != text) return false;
  *out = std::move(there);
  return true;
}
}  // namespace

std::string XMLEncodingHelper::getEncodingName(int encodingId, XMLAPIWrapper* wrapper) {
  switch (encodingId) {
    case 0: return "UTF-8";
    case 2: return "UTF-16BE";
    case 3: return "UTF-16LE";
    case 8: return "ISO-8859-1";
    case 7:
      if (wrapper == nullptr) reportInternalError(kXMLEncodingHelperModule, 96);
      return wrapper->getLocaleCharsetName();
    default:
      reportInternalError(kXMLEncodingHelperModule, 99);
  }
}

bool XMLEncodingHelper::convertToLocal(const std::string& utf8Text, std::string* out) {
  // The codeset is that of the locale in effect at the call, so setlocale has to run earlier.
  return roundTrip(nl_langinfo(CODESET), "UTF-8", utf8Text, out);
}

bool XMLEncodingHelper::convertFromLocal(const std::string& localText, std::string* out) {
  return roundTrip("UTF-8", nl_langinfo(CODESET), localText, out);
}
