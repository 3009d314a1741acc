// The records of an XML source in their two forms; see XmlSourceRecordDescriptor.h.
#include "common/XML/XmlSourceRecordDescriptor.h"

#include <cstring>

#include "common/FieldHandling/FieldValue.h"
#include "common/FieldHandling/FieldValuePlaces.h"
#include "common/FieldHandling/FixedValueWriting.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/SilentExceptionNotifier.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueArchitecture.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "common/XML/DTDNode.h"
#include "common/XML/XMLDocumentField.h"
#include "common/XML/XMLDocumentLayout.h"
#include "common/XML/XMLType.h"

namespace {

// A field's type categories (XMLDocumentFieldImp::getTypeCategory).
constexpr int kCategoryNumber = 2;
constexpr int kCategoryBoolean = 4;
constexpr int kCategoryBinary = 5;

// The format of a value of the field in the records of the form.
ValueFormat* formatOf(const XMLDocumentFieldImp* field, int32_t encoding, XmlRecordForm form) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  const int code = field->getNode() != nullptr && field->getNode()->getType() != nullptr
                       ? field->getNode()->getType()->getType()
                       : kXmlTypeString;
  const bool varying = form == XmlRecordForm::kVarying;
  constexpr uint32_t kText = XmlSourceRecordDescriptor::kTextWidth;
  constexpr uint32_t kNumber = XmlSourceRecordDescriptor::kNumberWidth;
  switch (field->getTypeCategory()) {
    case kCategoryNumber:
      if (code == kXmlTypeFloat || code == kXmlTypeDouble) {
        creator->designateFixedScientificNotation(kNumber, kEncodingDefaultAscii);
      } else {
        EditedNumericFormattingOptionsImp options(".", "");
        creator->designateFixedEditedNumeric(options, kNumber, 2, kEncodingDefaultAscii);
      }
      break;
    case kCategoryBoolean:
      // A boolean is the first bit of its byte (1 true).
      creator->designateBit(1);
      break;
    case kCategoryBinary:
      // The decoded bytes of a binary value; at a fixed place the rest of it is zero bytes.
      if (varying) {
        creator->designateVariableRaw(kText);
      } else {
        creator->designateFixedRaw(kText);
      }
      break;
    default:
      if (varying) {
        creator->designateVariableChar(kText, static_cast<EncodingEnum>(encoding));
      } else {
        creator->designateFixedChar(kText, static_cast<EncodingEnum>(encoding));
      }
  }
  return creator->getValueFormat();
}

ValueFormat* indicatorFormat() {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(1, kEncodingDefaultAscii);
  return creator->getValueFormat();
}

// A text or binary value of the offset table in a record without its length word (see
// newTableValue), given as the fixed form holds it: its bytes (up to the next present value's
// start, an absent value's entry being 0, or the record's end) filled to the width with blanks
// (a text) or zero bytes (a binary value), an absent value all fill. The entries and offsets
// are checked against the record held: an entry or an offset outside it reads as an absent
// value, never bytes outside the record. A value of the full width is answered in the record;
// a shorter one is filled in the work slice.
class EngineTableValue : public FieldValue {
 public:
  EngineTableValue(const ValueFormat* format, int32_t entry, int32_t lastEntry, uint8_t blank,
                   bool zeros)
      : FieldValue(format), entry_(entry), lastEntry_(lastEntry), blank_(blank), zeros_(zeros) {}
  Cloneable* clone() const override { return new EngineTableValue(*this); }
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation*, ValueSlice& work, ValueSlice& value,
                   ValueExtractionInformation& extraction) const override {
    constexpr uint32_t kWidth = XmlSourceRecordDescriptor::kTextWidth;
    uint32_t start = 0;
    uint32_t length = 0;
    XmlSourceRecordDescriptor::tableTextSpan(record, recordLength, entry_, lastEntry_, &start,
                                             &length);
    if (length == kWidth) {
      value = ValueSlice{const_cast<unsigned char*>(record) + start, kWidth};
    } else if (work.length < kWidth) {
      work.length = kWidth;
      return kWorkTooSmall;
    } else {
      if (length > 0) std::memcpy(work.data, record + start, length);
      if (zeros_) {
        std::memset(work.data + length, 0, kWidth - length);
      } else {
        fillFixedValueBlanks(work.data, length, kWidth, blank_);
      }
      value = ValueSlice{work.data, kWidth};
    }
    extraction.rawStart = value.data;
    extraction.rawLength = value.length;
    return kFound;
  }

  // The entries of a text filled with one-byte blanks; false for a binary value or a text of
  // two-byte blanks.
  bool textEntries(int32_t* entry, int32_t* lastEntry) const {
    if (blank_ != 0) return false;
    return anyTextEntries(entry, lastEntry, nullptr);
  }
  // The same for a text of any blank, and the blank (see fillFixedValueBlanks).
  bool anyTextEntries(int32_t* entry, int32_t* lastEntry, uint8_t* blank) const {
    if (zeros_) return false;
    *entry = entry_;
    *lastEntry = lastEntry_;
    if (blank != nullptr) *blank = blank_;
    return true;
  }

 private:
  int32_t entry_;      // the text's entry in the whole record (2 or more)
  int32_t lastEntry_;  // the last table value's entry
  uint8_t blank_;      // how the fixed form fills a short text (fillFixedValueBlanks)
  bool zeros_;         // a binary value: filled with zero bytes instead
};

}  // namespace

bool XmlSourceRecordDescriptor::tableTextEntries(const ValueDescriptor* value, int32_t* entry,
                                                 int32_t* lastEntry) {
  const auto* text = dynamic_cast<const EngineTableValue*>(value);
  return text != nullptr && text->textEntries(entry, lastEntry);
}

bool XmlSourceRecordDescriptor::tableTextEntries(const ValueDescriptor* value, int32_t* entry,
                                                 int32_t* lastEntry, uint8_t* blank) {
  const auto* text = dynamic_cast<const EngineTableValue*>(value);
  return text != nullptr && text->anyTextEntries(entry, lastEntry, blank);
}

namespace {

constexpr int32_t kWord = 2;  // the length word the engine's record is without
constexpr uint32_t kNone = UINT32_MAX;

// The offset in the record held that the entry (an offset in the whole record) gives; kNone
// when the entry is 0 or it or its offset lies outside the record.
uint32_t offsetAt(const unsigned char* record, uint32_t recordLength, int32_t entry) {
  if (static_cast<int64_t>(entry) > static_cast<int64_t>(recordLength)) return kNone;
  const uint32_t word = readTableWord(record + entry - kWord);
  if (word < static_cast<uint32_t>(kWord) || word - kWord > recordLength) return kNone;
  return word - kWord;
}

}  // namespace

bool XmlSourceRecordDescriptor::tableTextSpan(const unsigned char* record, uint32_t recordLength,
                                              int32_t entry, int32_t lastEntry, uint32_t* start,
                                              uint32_t* length) {
  *start = offsetAt(record, recordLength, entry);
  *length = 0;
  if (*start == kNone) {
    *start = 0;
    return false;
  }
  uint32_t end = recordLength;
  for (int32_t e = entry + kWord; e <= lastEntry; e += kWord) {
    const uint32_t next = offsetAt(record, recordLength, e);
    if (next != kNone) {
      if (next >= *start) end = next;
      break;
    }
  }
  *length = end - *start < kTextWidth ? end - *start : kTextWidth;
  return true;
}

bool XmlSourceRecordDescriptor::tableTextPlace(const unsigned char* record,
                                               uint32_t recordLength, int32_t entry,
                                               int32_t lastEntry, uint32_t* start,
                                               uint32_t* length) {
  if (tableTextSpan(record, recordLength, entry, lastEntry, start, length)) return true;
  *start = recordLength;
  for (int32_t e = entry + kWord; e <= lastEntry; e += kWord) {
    const uint32_t next = offsetAt(record, recordLength, e);
    if (next != kNone) {
      *start = next;
      break;
    }
  }
  return false;
}

void XmlSourceRecordDescriptor::relayTableTexts(unsigned char* record, uint32_t oldLength,
                                                int32_t lastEntry, const int32_t* widths) {
  // The values lie one after the other in table order from the first present one's start (an
  // absent value put in takes that place when it comes first); each keeps its old width unless
  // it has a new one.
  uint32_t cursor = oldLength;
  for (int32_t e = kWord; e <= lastEntry; e += kWord) {
    const uint32_t at = offsetAt(record, oldLength, e);
    if (at != kNone) {
      cursor = at;
      break;
    }
  }
  for (int32_t e = kWord; e <= lastEntry; e += kWord) {
    const uint32_t at = offsetAt(record, oldLength, e);
    const int32_t width = widths[e / kWord - 1];
    if (at == kNone && width < 0) continue;
    uint32_t length = static_cast<uint32_t>(width);
    if (width < 0) {
      // Up to the next present value's old start, which its entry still holds.
      uint32_t end = oldLength;
      for (int32_t n = e + kWord; n <= lastEntry; n += kWord) {
        const uint32_t next = offsetAt(record, oldLength, n);
        if (next != kNone) {
          end = next;
          break;
        }
      }
      length = end >= at ? end - at : 0;
    }
    const auto word = static_cast<uint16_t>(cursor + kWord);
    std::memcpy(record + e - kWord, &word, sizeof word);
    cursor += length;
  }
}

bool XmlSourceRecordDescriptor::readsTableValue(const ValueDescriptor* value) {
  return dynamic_cast<const EngineTableValue*>(value) != nullptr;
}

ValueDescriptor* XmlSourceRecordDescriptor::newTableValue(const Place& place) const {
  const int type = getValueType(*place.format);
  if (place.tableEntry < 2 || (type != kValueTypeCharacter && type != kValueTypeRaw)) {
    reportInternalError("XmlSourceRecordDescriptor", 160);
  }
  int32_t last = place.tableEntry;
  for (const Place& other : places_) last = other.tableEntry > last ? other.tableEntry : last;
  // The value's format and filling at its fixed place: a UTF-16 text with blanks of its order;
  // a binary value's bytes as text of no encoding, as the engine reads them at a fixed place.
  const bool binary = type == kValueTypeRaw;
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(kTextWidth, binary ? kEncodingDefaultAscii
                                                 : static_cast<EncodingEnum>(encoding_));
  std::unique_ptr<ValueFormat> format(creator->getValueFormat());
  uint8_t blank = 0;
  switch (binary ? kEncodingDefaultAscii : encoding_) {
    case kEncodingUtf16LE: blank = 1; break;
    case kEncodingUtf16BE:
    case kEncodingUtf16: blank = 2; break;
    default: break;
  }
  return new EngineTableValue(format.get(), place.tableEntry, last, blank, binary);
}

XmlSourceRecordDescriptor::XmlSourceRecordDescriptor(XMLDocumentLayoutImp* layout,
                                                     int32_t encoding, XmlRecordForm form)
    : form_(form), encoding_(encoding) {
  descriptor_.reset(dynamic_cast<SetOfValuesRecordDescriptor*>(newSetOfValuesRecordDescriptor()));
  if (descriptor_ == nullptr || layout == nullptr) {
    reportInternalError("XmlSourceRecordDescriptor", 70);
  }
  addValues(layout);
  placeValues();
  minimum_ = descriptor_->getMinimumLength();
  maximum_ = descriptor_->getMaximumLength();
}

XmlSourceRecordDescriptor::~XmlSourceRecordDescriptor() = default;

SetOfValuesRecordDescriptor* XmlSourceRecordDescriptor::takeDescriptor() {
  return descriptor_.release();
}

void XmlSourceRecordDescriptor::addValues(XMLDocumentFieldImp* field) {
  if (!field->isIncluded()) return;
  if (field->hasChildren()) {
    for (int i = 0; i < field->getChildCount(); ++i) addValues(field->getChildImp(i));
    return;
  }
  if (field->getNode() == nullptr) reportInternalError("XmlSourceRecordDescriptor", 100);
  std::unique_ptr<ValueFormat> format(formatOf(field, encoding_, form_));
  Place place{field, format.get(), -1, -1, -1, -1};
  if (field->isNillable()) {
    std::unique_ptr<ValueFormat> indicator(indicatorFormat());
    const CustomValueId id(nextId_++);
    field->setNullIndicatorValueId(new CustomValueId(id));
    descriptor_->addValue(id, indicator.get());
    place.indicatorOffset = 0;  // placed by placeValues
  }
  const CustomValueId id(nextId_++);
  field->setValueId(new CustomValueId(id));
  // A number or a boolean is converted into its place; text and binary values are copied.
  const int category = field->getTypeCategory();
  if (category == kCategoryNumber || category == kCategoryBoolean) {
    SilentExceptionNotifier silent;
    field->setValueFormat(static_cast<ValueFormat*>(format->clone()), &silent);
  }
  descriptor_->addValue(id, format.get());
  places_.push_back(place);
  formats_.push_back(std::move(format));
}

// The set-of-values layout puts the values of fixed length first, in the order they were
// added, after the length word and the offset table (when there are values of varying length),
// and gives the others the table's entries in the order they were added.
void XmlSourceRecordDescriptor::placeValues() {
  int32_t tableValues = 0;
  for (const Place& place : places_) {
    if (!place.format->isFixedLength()) ++tableValues;
  }
  int32_t offset = tableValues > 0 ? 2 + 2 * tableValues : 0;
  int32_t entry = 2;
  Place* lastTableValue = nullptr;
  for (Place& place : places_) {
    if (place.indicatorOffset == 0) place.indicatorOffset = offset++;
    if (place.format->isFixedLength()) {
      place.offset = offset;
      offset += static_cast<int32_t>(place.format->getByteLength());
      continue;
    }
    place.tableEntry = entry;
    if (lastTableValue != nullptr) lastTableValue->nextTableEntry = entry;
    lastTableValue = &place;
    entry += 2;
  }
}
