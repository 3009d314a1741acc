// The character encoding of an XML source. The reader hands every text over as UTF-8; this
// module decides in which encoding the document really is (from its first bytes and its
// declaration), warns where the task's file encoding disagrees, says in which EncodingEnum
// encoding the records come out and opens the converter that turns the reader's UTF-8 values
// back into the document's own encoding.
//
// Decision (decideEncoding), by the code the first bytes gave:
//   none    -> UTF-8, the declaration not looked at
//   UTF-8   -> by the declared name's canonical form: UTF-8 or none stays UTF-8, ASCII and
//              ISO-8859-1 become those codes, a name outside the alias table becomes "none"
//              (the locale's encoding, warning 2535), and a UTF-16 name contradicts the bytes
//   UTF-16  -> a declaration must name UTF-16 or the same byte order
// A contradiction fails the document with bomConsistent false (2440 with 2534 at the caller).
// Documents of any other code (UTF-32, EBCDIC and the rest) fail with a reader error naming
// the reason.
#include "common/XML/Extractor.h"

#include <map>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/XML/Element.h"

namespace {

constexpr int kMsgMultibyteAsAscii = 2532;   // ENASCMB
constexpr int kMsgIncompatible = 2533;       // ENCINC
constexpr int kMsgUnrecognised = 2535;       // ENUNREC
constexpr int kSeverityWarning = 1;

// The canonical name of a declared encoding name (upper-cased first); "" when not listed.
std::string canonicalName(const std::string& declared) {
  static const std::map<std::string, std::string> aliases = {
      {"UTF-8", "UTF-8"},           {"UTF8", "UTF-8"},
      {"UTF-16", "UTF-16"},         {"UTF16", "UTF-16"},
      {"UTF-16LE", "UTF-16LE"},     {"UTF-16BE", "UTF-16BE"},
      {"ASCII", "ASCII"},           {"US-ASCII", "ASCII"},
      {"ISO646-US", "ASCII"},       {"ISO-8859-1", "ISO-8859-1"},
      {"ISO8859-1", "ISO-8859-1"},  {"ISO-LATIN-1", "ISO-8859-1"},
  };
  auto found = aliases.find(StringHelper::toUpperCase(declared));
  return found == aliases.end() ? std::string() : found->second;
}

// The name of a source file encoding in message 2533.
std::string sourceEncodingName(int encoding) {
  switch (encoding) {
    case kEncodingUtf8: return "UTF-8";
    case kEncodingUtf16: return "UTF-16";
    case kEncodingUtf16BE: return "UTF-16BE";
    case kEncodingUtf16LE: return "UTF-16LE";
    case kEncodingLocal: return "LOCAL";
    case kEncodingAscii: return "ASCII";
    default: return "";
  }
}

}  // namespace

int Extractor::detectEncoding(const unsigned char* bytes, int length) {
  blankDocument = true;
  for (int i = 0; i < length && blankDocument; ++i) {
    blankDocument = bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n';
  }
  detectedEncoding = wrapper->detectEncoding(bytes, length);
  return detectedEncoding;
}

void Extractor::decideEncoding() {
  const char* declared = wrapper->getDeclaredEncoding(reader);
  if (declared != nullptr) encodingName = declared;
  const std::string canonical = canonicalName(encodingName);
  const bool isDeclared = !encodingName.empty();
  switch (detectedEncoding) {
    case kXmlEncodingNone:
      detectedEncoding = kXmlEncodingUtf8;
      encodingName = "UTF-8";
      break;
    case kXmlEncodingUtf8:
      if (!isDeclared || canonical == "UTF-8") {
        encodingName = "UTF-8";
      } else if (canonical == "ASCII") {
        detectedEncoding = kXmlEncodingAscii;
      } else if (canonical == "ISO-8859-1") {
        detectedEncoding = kXmlEncodingIso8859_1;
      } else if (canonical.empty()) {
        detectedEncoding = kXmlEncodingNone;
      } else {
        // "UTF-16" and either byte order: 8-bit bytes cannot be in them.
        failed = true;
        bomConsistent = false;
      }
      break;
    case kXmlEncodingUtf16LE:
      if (isDeclared && canonical != "UTF-16LE" && canonical != "UTF-16") {
        failed = true;
        bomConsistent = false;
      }
      encodingName = "UTF-16LE";
      break;
    case kXmlEncodingUtf16BE:
      if (isDeclared && canonical != "UTF-16BE" && canonical != "UTF-16") {
        failed = true;
        bomConsistent = false;
      }
      encodingName = "UTF-16BE";
      break;
    default: {
      // EBCDIC, the UTF-32 forms and the other codes of the reader: records cannot be made in
      // them. The document is refused with the reason among its reader errors.
      if (detectedEncoding == kXmlEncodingEbcdic) encodingName = "EBCDIC";
      if (encodingName.empty()) encodingName = "UCS-4";
      readerErrors.push_back({"the character encoding \"" + encodingName +
                                   "\" of the document is not supported for XML sources",
                               3, 1});
      failed = true;
      break;
    }
  }
  if (encodingName.empty()) fail(862);
}

bool Extractor::checkSourceEncoding(int sourceEncoding, ExceptionNotifier* notifier) {
  if (detectedEncoding == kXmlEncodingNone) {
    reportNow(BasicExceptionMessage::create(kMsgUnrecognised, encodingName, kSeverityWarning),
              notifier);
  }
  if (sourceEncoding == kEncodingAscii) {
    if (detectedEncoding == kXmlEncodingNone || detectedEncoding == kXmlEncodingUtf8 ||
        detectedEncoding == kXmlEncodingUtf16LE || detectedEncoding == kXmlEncodingUtf16BE) {
      reportNow(BasicExceptionMessage::create(kMsgMultibyteAsAscii, encodingName, documentName,
                                              kSeverityWarning),
                notifier);
    }
  } else if (!isCompatibleEncoding(sourceEncoding)) {
    reportNow(BasicExceptionMessage::create(kMsgIncompatible, sourceEncodingName(sourceEncoding),
                                            documentName, encodingName, kSeverityWarning),
              notifier);
  }
  return true;
}

bool Extractor::isCompatibleEncoding(int sourceEncoding) const {
  if (sourceEncoding == kEncodingDefaultAscii) return true;
  switch (detectedEncoding) {
    case kXmlEncodingNone: return sourceEncoding == kEncodingLocal;
    case kXmlEncodingUtf8: return sourceEncoding == kEncodingUtf8;
    case kXmlEncodingUtf16LE: return sourceEncoding == kEncodingUtf16LE;
    case kXmlEncodingUtf16BE: return sourceEncoding == kEncodingUtf16BE;
    case kXmlEncodingIso8859_1: return sourceEncoding == kEncodingAscii;
    case kXmlEncodingAscii:
      return sourceEncoding == kEncodingAscii || sourceEncoding == kEncodingUtf8;
    default: return false;
  }
}

int Extractor::getRecordEncoding() const {
  switch (detectedEncoding) {
    case kXmlEncodingNone: return kEncodingLocal;
    case kXmlEncodingUtf8: return kEncodingUtf8;
    case kXmlEncodingUtf16LE: return kEncodingUtf16LE;
    case kXmlEncodingUtf16BE: return kEncodingUtf16BE;
    case kXmlEncodingEbcdic: return kEncodingEbcdic;
    case kXmlEncodingIso8859_1:
    case kXmlEncodingAscii: return kEncodingAscii;
    default: return kEncodingUtf8;  // a document in another encoding failed its open
  }
}

void* Extractor::openValueConverter() {
  switch (detectedEncoding) {
    case kXmlEncodingUtf8:
    case kXmlEncodingAscii: return nullptr;
    case kXmlEncodingUtf16LE: return wrapper->findEncodingConverter("UTF-16LE");
    case kXmlEncodingUtf16BE: return wrapper->findEncodingConverter("UTF-16BE");
    case kXmlEncodingIso8859_1: return wrapper->findEncodingConverter("ISO-8859-1");
    case kXmlEncodingNone: return wrapper->findEncodingConverter(encodingName.c_str());
    default: return nullptr;  // a document in another encoding failed its open
  }
}

void Extractor::noteRepeatedChildren() {
  for (auto& entry : elementMap) {
    if (auto* element = dynamic_cast<Element*>(entry.second)) element->findAmbiguity();
  }
}
