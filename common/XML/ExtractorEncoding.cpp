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
// A contradiction fails the document with bomConsistent_ false (2440 with 2534 at the caller).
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
  detectedEncoding_ = wrapper_->detectEncoding(bytes, length);
  return detectedEncoding_;
}

void Extractor::decideEncoding() {
  const char* declared = wrapper_->getDeclaredEncoding(reader_);
  if (declared != nullptr) encodingName_ = declared;
  const std::string canonical = canonicalName(encodingName_);
  const bool isDeclared = !encodingName_.empty();
  switch (detectedEncoding_) {
    case kXmlEncodingNone:
      detectedEncoding_ = kXmlEncodingUtf8;
      encodingName_ = "UTF-8";
      break;
    case kXmlEncodingUtf8:
      if (!isDeclared || canonical == "UTF-8") {
        encodingName_ = "UTF-8";
      } else if (canonical == "ASCII") {
        detectedEncoding_ = kXmlEncodingAscii;
      } else if (canonical == "ISO-8859-1") {
        detectedEncoding_ = kXmlEncodingIso8859_1;
      } else if (canonical.empty()) {
        detectedEncoding_ = kXmlEncodingNone;
      } else {
        // "UTF-16" and either byte order: 8-bit bytes cannot be in them.
        failed_ = true;
        bomConsistent_ = false;
      }
      break;
    case kXmlEncodingUtf16LE:
      if (isDeclared && canonical != "UTF-16LE" && canonical != "UTF-16") {
        failed_ = true;
        bomConsistent_ = false;
      }
      encodingName_ = "UTF-16LE";
      break;
    case kXmlEncodingUtf16BE:
      if (isDeclared && canonical != "UTF-16BE" && canonical != "UTF-16") {
        failed_ = true;
        bomConsistent_ = false;
      }
      encodingName_ = "UTF-16BE";
      break;
    default: {
      // EBCDIC, the UTF-32 forms and the other codes of the reader: records cannot be made in
      // them. The document is refused with the reason among its reader errors.
      if (detectedEncoding_ == kXmlEncodingEbcdic) encodingName_ = "EBCDIC";
      if (encodingName_.empty()) encodingName_ = "UCS-4";
      readerErrors_.push_back({"the character encoding \"" + encodingName_ +
                                   "\" of the document is not supported for XML sources",
                               3, 1});
      failed_ = true;
      break;
    }
  }
  if (encodingName_.empty()) fail(862);
}

bool Extractor::checkSourceEncoding(int sourceEncoding, ExceptionNotifier* notifier) {
  if (detectedEncoding_ == kXmlEncodingNone) {
    reportNow(BasicExceptionMessage::create(kMsgUnrecognised, encodingName_, kSeverityWarning),
              notifier);
  }
  if (sourceEncoding == kEncodingAscii) {
    if (detectedEncoding_ == kXmlEncodingNone || detectedEncoding_ == kXmlEncodingUtf8 ||
        detectedEncoding_ == kXmlEncodingUtf16LE || detectedEncoding_ == kXmlEncodingUtf16BE) {
      reportNow(BasicExceptionMessage::create(kMsgMultibyteAsAscii, encodingName_, documentName_,
                                              kSeverityWarning),
                notifier);
    }
  } else if (!isCompatibleEncoding(sourceEncoding)) {
    reportNow(BasicExceptionMessage::create(kMsgIncompatible, sourceEncodingName(sourceEncoding),
                                            documentName_, encodingName_, kSeverityWarning),
              notifier);
  }
  return true;
}

bool Extractor::isCompatibleEncoding(int sourceEncoding) const {
  if (sourceEncoding == kEncodingDefaultAscii) return true;
  switch (detectedEncoding_) {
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
  switch (detectedEncoding_) {
    case kXmlEncodingNone: return kEncodingLocal;
    case kXmlEncodingUtf8: return kEncodingUtf8;
    case kXmlEncodingUtf16LE: return kEncodingUtf16LE;
    case kXmlEncodingUtf16BE: return kEncodingUtf16BE;
    case kXmlEncodingEbcdic: return kEncodingEbcdic;
    case kXmlEncodingIso8859_1:
    case kXmlEncodingAscii: return kEncodingAscii;
    default: fail(958);
  }
}

void* Extractor::openValueConverter() {
  switch (detectedEncoding_) {
    case kXmlEncodingUtf8:
    case kXmlEncodingAscii: return nullptr;
    case kXmlEncodingUtf16LE: return wrapper_->findEncodingConverter("UTF-16LE");
    case kXmlEncodingUtf16BE: return wrapper_->findEncodingConverter("UTF-16BE");
    case kXmlEncodingIso8859_1: return wrapper_->findEncodingConverter("ISO-8859-1");
    case kXmlEncodingNone: return wrapper_->findEncodingConverter(encodingName_.c_str());
    default: fail(985);  // a document in another encoding fails its open
  }
}

void Extractor::noteRepeatedChildren() {
  for (auto& entry : elementMap_) {
    if (auto* element = dynamic_cast<Element*>(entry.second)) element->findAmbiguity();
  }
}
