// Large-object architecture: its object, encoding, comparison and designation.
#include "common/ValueHandling/LobValueArchitecture.h"

#include "common/Generic/System/LOBObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/LocaleCharBasedEncodingInfo.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Adds an owned template object to the char-based rules and lets it settle sameness of kind, the
// encoding and the file question. Copies clone the template, so no two architectures share one,
// and the destructor or a later setLobObject deletes it. The template may be null, and the methods
// that ask it have an answer for that case.
LobValueArchitecture::LobValueArchitecture(const LobValueArchitecture& other)
    : ValueArchitecture(other), CharBasedValueArchitecture(other),
      object_(other.object_ ? other.object_->clone() : nullptr) {}

LobValueArchitecture::~LobValueArchitecture() { delete object_; }

bool LobValueArchitecture::isSameArchitecture(const ValueArchitecture& other) const {
  const auto* that = dynamic_cast<const CharBasedValueArchitecture*>(&other);
  if (!that) reportInternalError("LobValueArchitecture", 169);
  if (!CharBasedValueArchitecture::isSameArchitecture(other)) return false;
  // Without objects (a format made without one) only two empty architectures match.
  const LOBObject* other_object = static_cast<const LobValueArchitecture*>(that)->object_;
  if (!object_ || !other_object) return !object_ && !other_object;
  return object_->isSameKind(other_object);
}

void LobValueArchitecture::designateInto(ValueFormatDesignator& designator,
                                         const ValueFormat& format) const {
  std::uint32_t fixed = 0;
  if (format.isFixedLength()) {
    // A length in unit 1 is divided by eight, so 64 becomes 8; in other units it passes unchanged.
    // A variable length leaves 0.
    fixed = format.getLengthUnit() == 1 ? format.getLength() / 8 : format.getLength();
  }
  LOBObject* held = format.getLobInfo();
  designator.designateLob(format.getByteLength(), fixed, held ? held->clone() : nullptr);
}

// Without an object the value is taken as a file reference (the file kinds' answer).
bool LobValueArchitecture::isInterpretedData() const {
  return object_ ? object_->isFileObject() : true;
}

void LobValueArchitecture::setDefaultEncoding() {
  replaceEncodingInfo(new LocaleCharBasedEncodingInfo());
}

void LobValueArchitecture::setLobObject(LOBObject* object) {
  // Handing in the object already held must not delete it, as it is stored again and asked for its
  // encoding below.
  if (object != object_) delete object_;
  object_ = object;
  setEncoding(object ? object->getEncoding() : kEncodingDefaultAscii);
}
