// Value formats back to engine data types.
#include "engine/conversions/ValueFormatTranslatorOfVarnholt.h"

#include <cstring>

#include "common/Generic/System/LOBObject.h"
#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/Generic/Utilities/ProcessLocale.h"
#include "common/ValueHandling/VHDateMaskElement.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/language/vhdte.h"
#include "engine/conversions/VarnholtDateTimePattern.h"
#include "engine/conversions/vhdatefmt.h"

namespace {

// Maps a value format back to an engine type number, a length, a fixed length and, where needed, a
// descriptor. translateValueFormatToDataType lets the format call the designate method that
// matches it on a translator; that method records the type and lengths and may fill the
// descriptor. Type 12 stands for nothing recorded and makes the translation answer false. The
// results are then copied out, so the caller's descriptor and large object are separate from the
// translator's own.
const char kSource[] = "ValueFormatTranslatorOfVarnholt";

// The same storage serves as an encoding descriptor, a date node or a large-object pointer,
// depending on the type. Plain new would leave the fields that a type does not set with
// indeterminate values.
FieldEncodingDescriptor* zeroedDescriptor() {
  auto* d = new FieldEncodingDescriptor;
  std::memset(d, 0, sizeof *d);
  return d;
}

}  // namespace

// The pointers are cleared after the deletes, so a repeated reset does no harm, and type 12 lets
// stopWhenSet pass again.
void ValueFormatTranslatorOfVarnholt::reset() {
  delete object_;
  object_ = nullptr;
  delete descriptor_;
  descriptor_ = nullptr;
  dataType_ = 12;
  length_ = 0;
  fixedLength_ = 0;
}

// A fixed length of 0 marks a variable field; the descriptor is left as it was.
void ValueFormatTranslatorOfVarnholt::set(int32_t dataType, uint32_t length, uint32_t fixedLength) {
  dataType_ = dataType;
  length_ = static_cast<int32_t>(length);
  fixedLength_ = static_cast<int32_t>(fixedLength);
}

void ValueFormatTranslatorOfVarnholt::unicodeDescriptor(EncodingEnum encoding) {
  if (encoding == kEncodingLocal || encoding == kEncodingAscii ||
      encoding == kEncodingDefaultAscii) {
    return;
  }
  if (!descriptor_) descriptor_ = zeroedDescriptor();
  descriptor_->code = CharacterEncodingHelper::getCharsetCode(encoding);
  descriptor_->unicodeByteOrder = CharacterEncodingHelper::isNativeByteOrder(encoding);
}

// With no type recorded this does nothing, so a format the engine has no type for stays at 12 and
// is refused quietly. The error comes when a type was recorded before.
void ValueFormatTranslatorOfVarnholt::stopWhenSet(int line) const {
  if (dataType_ != 12) reportInternalError(kSource, line);
}

void ValueFormatTranslatorOfVarnholt::designateFixedChar(std::uint32_t length, EncodingEnum enc) {
  set(0, length, length);
  // Unlike unicodeDescriptor, this gives local-encoding text a descriptor too, and the byte order
  // goes into characterByteOrder, not unicodeByteOrder.
  if (enc == kEncodingAscii || enc == kEncodingDefaultAscii) return;
  if (!descriptor_) descriptor_ = zeroedDescriptor();
  descriptor_->code = CharacterEncodingHelper::getCharsetCode(enc);
  descriptor_->characterByteOrder = CharacterEncodingHelper::isNativeByteOrder(enc);
}

void ValueFormatTranslatorOfVarnholt::designateVariableChar(std::uint32_t length, EncodingEnum enc) {
  designateFixedChar(length, enc);
  // The type and descriptor match the fixed case; length 10 ends as 10 with fixed length 0.
  fixedLength_ = 0;
}

void ValueFormatTranslatorOfVarnholt::designateNumericString(std::uint32_t, EncodingEnum) {
  stopWhenSet(359);
}

void ValueFormatTranslatorOfVarnholt::designateBinaryFloat(std::uint32_t length) {
  set(length == 8 ? 11 : 10, length, length);
}

void ValueFormatTranslatorOfVarnholt::designateBinaryInteger(std::uint32_t length, bool isSigned,
                                                             std::int32_t scale, std::int32_t) {
  // A scaled integer records nothing, so it stays untranslatable.
  if (scale == 0) set(isSigned ? 8 : 9, length, length);
}

void ValueFormatTranslatorOfVarnholt::designateBigEndianBinaryInteger(std::uint32_t length,
                                                                      bool isSigned) {
  designateBinaryInteger(length, isSigned, 0, 0);
  // Asking whether UTF-16LE is native tests for a little-endian machine. There the data needs code
  // 1, which createValueFormatForDataType reads as big-endian; on a big-endian machine the plain
  // integer type already says enough.
  if (CharacterEncodingHelper::isNativeByteOrder(kEncodingUtf16LE)) {
    if (!descriptor_) descriptor_ = zeroedDescriptor();
    descriptor_->code = 1;
  }
}

void ValueFormatTranslatorOfVarnholt::designatePlainDecimalUnsigned(std::uint32_t length,
                                                                    EncodingEnum enc) {
  set(1, length, length);
  unicodeDescriptor(enc);
}

void ValueFormatTranslatorOfVarnholt::designatePlainDecimalSeparateSign(std::uint32_t length,
                                                                        bool trailing,
                                                                        EncodingEnum enc) {
  set(trailing ? 4 : 2, length, length);
  unicodeDescriptor(enc);
}

void ValueFormatTranslatorOfVarnholt::designatePlainDecimalOverpunchedSign(std::uint32_t length,
                                                                           std::int32_t form,
                                                                           bool trailing,
                                                                           EncodingEnum enc) {
  // A form other than 0 or 1 matches neither line and leaves the type at 12.
  if (form == 0) set(trailing ? 7 : 18, length, length);
  if (form == 1) set(trailing ? 5 : 3, length, length);
  if (enc == kEncodingDefaultAscii) reportInternalError(kSource, 548);
  unicodeDescriptor(enc);
}

void ValueFormatTranslatorOfVarnholt::designateFixedEditedNumeric(
    const EditedNumericFormattingOptions&, std::uint32_t length, std::int32_t form,
    EncodingEnum enc) {
  if (form == 2) set(16, length, length);
  unicodeDescriptor(enc);
}

void ValueFormatTranslatorOfVarnholt::designateVariableEditedNumeric(
    const EditedNumericFormattingOptions&, std::uint32_t length, EncodingEnum enc) {
  set(16, length, 0);
  unicodeDescriptor(enc);
}

void ValueFormatTranslatorOfVarnholt::designateVariableScientificNotation(std::uint32_t length,
                                                                          EncodingEnum enc) {
  set(22, length, 0);
  unicodeDescriptor(enc);
}

void ValueFormatTranslatorOfVarnholt::designateFixedScientificNotation(std::uint32_t length,
                                                                       EncodingEnum enc) {
  set(22, length, length);
  unicodeDescriptor(enc);
}

void ValueFormatTranslatorOfVarnholt::designatePackedDecimal(std::uint32_t length, std::int32_t) {
  set(6, length, length);
}

void ValueFormatTranslatorOfVarnholt::designateInternalEN(std::uint32_t length) {
  // The lengths are recorded but the type is not, so this format is refused even though its length
  // comes out.
  length_ = static_cast<int32_t>(length);
  fixedLength_ = 0;
}

void ValueFormatTranslatorOfVarnholt::designateOracleNumber() { stopWhenSet(718); }
void ValueFormatTranslatorOfVarnholt::designateSybaseNumeric() { stopWhenSet(734); }
void ValueFormatTranslatorOfVarnholt::designateSybaseMoney(bool) { stopWhenSet(749); }

void ValueFormatTranslatorOfVarnholt::designateCharDate(const DateTimePattern& pattern,
                                                        std::uint32_t length,
                                                        const LocaleConventions* conventions,
                                                        const char*, EncodingEnum) {
  // The pattern becomes an engine mask in the invocation's memory, the date specification of a
  // new date-format node.
  VarnholtDateTimePattern engine;
  pattern.copyTo(engine);
  auto* mask = static_cast<DateMaskRecord*>(vhgtmps(sizeof(DateMaskRecord)));
  mask->maskType = -1;
  // Taking the list out of the local pattern leaves it with the mask, which must outlast this
  // call.
  mask->elements = engine.detachList();
  std::int32_t longest = 0, shortest = 0;
  computeDateMaskLengths(mask->elements,
                         conventions != nullptr ? conventions : getProcessNumericConventions(),
                         &longest, &shortest);
  const auto text = static_cast<std::uint32_t>(longest);
  // A variable date arrives with length 0. If its texts run from 8 to 10 characters it becomes 10
  // with fixed length 0; if they are all 10 long it becomes 10 fixed. A given length of 12 is
  // enough and stays 12 fixed.
  if (length < text) {
    set(15, text, longest == shortest ? text : length);
  } else {
    set(15, length, length);
  }
  std::int32_t type = 0;
  void* node = nullptr;
  vh_new_date_format_value(&type, &node, mask, 0, nullptr);
  if (!descriptor_) descriptor_ = zeroedDescriptor();
  // The node's bytes are copied over the descriptor, which must be at least as large, so the node
  // can be freed next. The mask is not freed, as the copied node still needs it.
  std::memcpy(descriptor_, node, sizeof(DateFormatNode));
  vhfrmps(&node);
}

void ValueFormatTranslatorOfVarnholt::designateOracleDate(std::int32_t) { stopWhenSet(873); }
void ValueFormatTranslatorOfVarnholt::designateTeradataDate() { stopWhenSet(888); }
void ValueFormatTranslatorOfVarnholt::designateBit(std::uint32_t length) {
  set(19, length, length);
}
void ValueFormatTranslatorOfVarnholt::designateDisplayableBit() {
  // The displayable forms are errors even when no type has been recorded, unlike the raw ones.
  reportInternalError(kSource, 984);
}
void ValueFormatTranslatorOfVarnholt::designateFixedRaw(std::uint32_t) { stopWhenSet(934); }
void ValueFormatTranslatorOfVarnholt::designateVariableRaw(std::uint32_t) { stopWhenSet(969); }
void ValueFormatTranslatorOfVarnholt::designateDisplayableHexRaw(std::uint32_t) {
  reportInternalError(kSource, 999);
}
void ValueFormatTranslatorOfVarnholt::designateDisplayableBase64Raw(std::uint32_t) {
  reportInternalError(kSource, 1013);
}

void ValueFormatTranslatorOfVarnholt::designateLob(std::uint32_t length, std::uint32_t fixed,
                                                   LOBObject* object) {
  set(21, length, fixed);
  // The translator takes over the object and deletes the one it held. The descriptor stores just
  // the pointer, so it is valid no longer than object_.
  delete object_;
  object_ = object;
  if (!descriptor_) descriptor_ = zeroedDescriptor();
  std::memcpy(descriptor_, &object_, sizeof object_);
}

bool translateValueFormatToDataType(const ValueFormat& format, int32_t* dataType,
                                    FieldEncodingDescriptor** descriptor, int32_t* length,
                                    int32_t* fixedLength) {
  ValueFormatTranslatorOfVarnholt translator;
  // Null-terminated formats and those with a length descriptor never reach a designate method, so
  // the translator's starting values come out.
  if (!ValueFormat::isNullTerminated(format) && !format.hasLengthDescriptor()) {
    format.designateInto(translator);
  }
  *dataType = translator.getDataType();
  *length = translator.getLength();
  *fixedLength = translator.getFixedLength();
  *descriptor = nullptr;
  if (translator.getDescriptor()) {
    *descriptor = zeroedDescriptor();
    **descriptor = *translator.getDescriptor();
    if (*dataType == 21) {
      // The copy holds a copy of the large object, kept by the caller with the descriptor.
      auto* object = static_cast<LOBObject*>(fieldEncodingPointer(*descriptor));
      if (!object) reportInternalError(kSource, 260);
      // The assignment above copied the pointer, not the object. Without the clone the caller and
      // the translator would share one object, and both delete theirs.
      LOBObject* copy = object->clone();
      std::memcpy(*descriptor, &copy, sizeof copy);
    }
  }
  // A descriptor can come back together with false, for instance from a fixed edited numeric in
  // UTF-16 whose form is not 2, so the caller must free it in both cases.
  return *dataType != 12;
}

bool canTranslateValueFormat(const ValueFormat& format) {
  int32_t type, length, fixed;
  FieldEncodingDescriptor* descriptor = nullptr;
  bool result = translateValueFormatToDataType(format, &type, &descriptor, &length, &fixed);
  // The object goes first because its pointer lies inside the descriptor. The type is tested
  // because for other types those bytes are not a large object.
  if (descriptor && type == 21) delete static_cast<LOBObject*>(fieldEncodingPointer(descriptor));
  delete descriptor;
  return result;
}
