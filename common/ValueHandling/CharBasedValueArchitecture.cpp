// Encodings, comparison and default fill of the character-based architectures.
#include "common/ValueHandling/CharBasedValueArchitecture.h"

#include <cstring>
#include <typeinfo>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/AsciiCharBasedEncodingInfo.h"
#include "common/ValueHandling/EBCDICCharBasedEncodingInfo.h"
#include "common/ValueHandling/LocaleCharBasedEncodingInfo.h"
#include "common/ValueHandling/UTF16CharBasedEncodingInfo.h"
#include "common/ValueHandling/UTF32CharBasedEncodingInfo.h"
#include "common/ValueHandling/UTF8CharBasedEncodingInfo.h"

// Manages the encoding info that a character architecture owns, and answers from it. A copy clones
// the info, so that two destructors never delete the same object, and a later change of encoding
// goes through replaceEncodingInfo, which frees the old one. Comparison and the encoding id also
// work before an info has been set.
CharBasedValueArchitecture::CharBasedValueArchitecture(const CharBasedValueArchitecture& other)
    : ValueArchitecture(other), nullTerminated_(other.nullTerminated_) {
  if (other.encodingInfo_) other.encodingInfo_->clone(encodingInfo_);
}

void CharBasedValueArchitecture::replaceEncodingInfo(CharBasedEncodingInfo* info) {
  // Installing the info already held must not free it, since the same pointer is stored again
  // below.
  if (info != encodingInfo_) delete encodingInfo_;
  encodingInfo_ = info;
}

int CharBasedValueArchitecture::setEncoding(EncodingEnum encoding) {
  // The byte order of the generic forms is the machine's.
  bool little = CharacterEncodingHelper::isNativeByteOrder(kEncodingUtf16LE);
  switch (encoding) {
    case kEncodingUtf8: replaceEncodingInfo(new UTF8CharBasedEncodingInfo()); break;
    // When little is true this builds the same info as kEncodingUtf16LE, otherwise the same as
    // kEncodingUtf16BE.
    case kEncodingUtf16: replaceEncodingInfo(new UTF16CharBasedEncodingInfo(little)); break;
    case kEncodingUtf16BE: replaceEncodingInfo(new UTF16CharBasedEncodingInfo(false)); break;
    case kEncodingUtf16LE: replaceEncodingInfo(new UTF16CharBasedEncodingInfo(true)); break;
    case kEncodingUtf32: replaceEncodingInfo(new UTF32CharBasedEncodingInfo(little)); break;
    case kEncodingUtf32BE: replaceEncodingInfo(new UTF32CharBasedEncodingInfo(false)); break;
    case kEncodingUtf32LE: replaceEncodingInfo(new UTF32CharBasedEncodingInfo(true)); break;
    case kEncodingLocal: replaceEncodingInfo(new LocaleCharBasedEncodingInfo()); break;
    case kEncodingAscii: replaceEncodingInfo(new AsciiCharBasedEncodingInfo()); break;
    // A virtual call: a derived class that overrides setDefaultEncoding decides what this id
    // installs.
    case kEncodingDefaultAscii: setDefaultEncoding(); break;
    default:
      // An id without a case of its own must be an EBCDIC code page, because it is handed to the
      // EBCDIC info as it stands.
      if (!isEbcdicCodePage(encoding)) {
        reportInternalError("CharBasedValueArchitecture", 277);
      }
      replaceEncodingInfo(new EBCDICCharBasedEncodingInfo(encoding));
  }
  return 0;
}

void CharBasedValueArchitecture::setDefaultEncoding() {
  replaceEncodingInfo(new AsciiCharBasedEncodingInfo());
}

EncodingEnum CharBasedValueArchitecture::encodingWithByteOrder() const {
  return encodingInfo_ ? encodingInfo_->getEncodingWithByteOrder() : kEncodingDefaultAscii;
}

bool CharBasedValueArchitecture::isSameArchitecture(const ValueArchitecture& other) const {
  if (typeid(*this) != typeid(other)) return false;
  // ValueArchitecture is a virtual base, from which static_cast cannot go down; the typeid test
  // above ensures that this cast does not throw.
  const auto& that = dynamic_cast<const CharBasedValueArchitecture&>(other);
  if (nullTerminated_ != that.nullTerminated_) return false;
  if (!encodingInfo_) return true;
  return that.encodingInfo_ && encodingInfo_->isSameEncoding(*that.encodingInfo_);
}

void CharBasedValueArchitecture::fillDefault(unsigned char* buffer, std::uint32_t length) const {
  // Keeps length - 1 from wrapping around to 4294967295 when the buffer is empty.
  if (length == 0) return;
  if (nullTerminated_) {
    // A length of 5 gives 20 20 20 20 00; a length of 1 gives just the terminator.
    std::memset(buffer, 0x20, length - 1);
    buffer[length - 1] = 0;
  } else {
    std::memset(buffer, 0x20, length);
  }
}
