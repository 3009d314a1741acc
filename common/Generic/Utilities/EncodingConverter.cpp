// ASCII/UTF-16 converters over the Unicode-services wrapper: EncodingConverterImp<8, 1> turns
// ASCII into UTF-16, EncodingConverterImp<1, 8> the reverse.
#include "common/Generic/Utilities/EncodingConverter.h"

#include "common/Generic/Utilities/IcuWrapper.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
// Holds a wrapper handle through its whole life: the factory picks the class for the direction,
// setWrapper and open make it usable, convert runs on the handle, and the destructor closes it.
// Each wrapper call reports through a text pointer that is copied into errorText_, with ok_ beside
// it.
const char* const kSource = "EncodingConverter";
}

EncodingConverter::EncodingConverter(const EncodingConverter& other)
    : Cloneable(), wrapper_(other.wrapper_), errorText_(other.errorText_), ok_(true) {
  // handle_ starts null from its member initialiser, so cloning an unopened converter gives
  // another unopened one, with ok_ true although convert still needs open first. A failed
  // duplication also leaves handle_ null, and then ok_ is false.
  if (other.handle_ != nullptr) {
    const char* text = "";
    handle_ = wrapper_->cloneConverter(other.handle_, &text);
    errorText_ = text;
    ok_ = handle_ != nullptr;
  }
}

EncodingConverter::~EncodingConverter() {
  if (handle_ != nullptr) wrapper_->closeConverter(handle_);
}

void EncodingConverter::setWrapper(IcuWrapper* wrapper) {
  // The handle is cloned and closed through wrapper_, so the wrapper must not change under an open
  // handle.
  if (wrapper_ != nullptr) reportInternalError(kSource, 62);
  wrapper_ = wrapper;
}

void EncodingConverter::open() {
  if (wrapper_ == nullptr || handle_ != nullptr) reportInternalError(kSource, 68);
  ok_ = true;
  // Starting from an empty text keeps the assignment to errorText_ valid when the wrapper sets
  // none.
  const char* text = "";
  handle_ = wrapper_->openConverter(&text);
  errorText_ = text;
  ok_ = handle_ != nullptr;
}

// Source alone selects the direction, and each source other than ASCII would be read as UTF-16;
// createEncodingConverter therefore instantiates just the two matching pairs.
template <EncodingEnum Source, EncodingEnum Target>
class EncodingConverterImp : public EncodingConverter {
 public:
  EncodingConverterImp() = default;

  Cloneable* clone() const override { return new EncodingConverterImp(*this); }

  bool convert(const void* source, int32_t sourceLength, void* target,
               int32_t* targetLength) override {
    if (handle_ == nullptr) reportInternalError(kSource, 88);
    const char* text = "";
    if constexpr (Source == kEncodingAscii) {
      *targetLength = wrapper_->asciiToUtf16(handle_, static_cast<const char*>(source),
                                             sourceLength, static_cast<uint16_t*>(target),
                                             *targetLength, &ok_, &text);
    } else {
      *targetLength = wrapper_->utf16ToAscii(handle_, static_cast<const uint16_t*>(source),
                                             sourceLength, static_cast<char*>(target),
                                             *targetLength, &ok_, &text);
    }
    errorText_ = text;
    return ok_;
  }

 private:
  // Private, so copies are made through clone; the base copy constructor it calls duplicates the
  // handle, which keeps two converters from closing the same one.
  EncodingConverterImp(const EncodingConverterImp& other) = default;
};

EncodingConverter* createEncodingConverter(EncodingEnum source, EncodingEnum target) {
  if (source == kEncodingAscii && target == kEncodingUtf16)
    return new EncodingConverterImp<kEncodingAscii, kEncodingUtf16>;
  if (source == kEncodingUtf16 && target == kEncodingAscii)
    return new EncodingConverterImp<kEncodingUtf16, kEncodingAscii>;
  return nullptr;
}
