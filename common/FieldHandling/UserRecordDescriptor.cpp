// The user record descriptor; see UserRecordDescriptor.h.
#include "common/FieldHandling/UserRecordDescriptor.h"

#include <memory>

#include "common/FieldHandling/DelimitedFieldValue.h"
#include "common/FieldHandling/EnclosedDelimitedFieldValue.h"
#include "common/FieldHandling/FieldValue.h"
#include "common/FieldHandling/UpdatableFieldSet.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {

// Builds up the description of a user record in steps: a create call makes the scanner, then
// fields are added as values under their ids, the delimited ones taking the scanner pointer
// current at that moment. Adding delimited fields also raises highestField_, which later decides
// whether records are scanned for separators and how far. The finished descriptor hands out the
// per-record information and the updatable field sets. Misuse ends in reportInternalError with
// this source name and a number that tells the places apart.
constexpr const char* kUserRecordDescriptorSource = "common/FieldHandling UserRecordDescriptorImp";
constexpr uint32_t kLargestVariableLength = 65535;

// Points every delimited value at a scanner.
void pointAt(ValueDescriptor* value, const DelimitedFieldScanner* scanner) {
  if (auto* delimited = dynamic_cast<DelimitedFieldValue*>(value)) delimited->setScanner(scanner);
}

}  // namespace

DelimitedUserProcessedRecordInformation::DelimitedUserProcessedRecordInformation(
    const DelimitedFieldScanner& scanner, uint32_t highestField)
    : scanner_(scanner) {
  // The capacity is set on the member copy, so the descriptor's scanner keeps its own; with
  // highestField 3 the copy gets 4.
  scanner_.setFieldCapacity(static_cast<int32_t>(highestField + 1));
}

UserRecordDescriptorImp::UserRecordDescriptorImp(const UserRecordDescriptorImp& other)
    : Cloneable(other),
      RecordDescriptor(other),
      RecordDescriptorImp(other),
      UserRecordDescriptor(other),
      highestField_(other.highestField_),
      maximumLength_(other.maximumLength_),
      minimumLength_(other.minimumLength_) {
  if (other.scanner_ == nullptr) reportInternalError(kUserRecordDescriptorSource, 106);
  scanner_ = new DelimitedFieldScanner(*other.scanner_);
  // Both lists need the new pointer, the values keyed by id and the spanning values handed to
  // addOwnedValue: the scanner of other is deleted together with other.
  for (const auto& entry : entries()) pointAt(entry.second, scanner_);
  for (ValueDescriptor* value : ownedValues()) pointAt(value, scanner_);
}

UserRecordDescriptorImp::~UserRecordDescriptorImp() { delete scanner_; }

bool UserRecordDescriptorImp::getRecordLength(const unsigned char*, uint32_t* length) const {
  *length = 0;
  return false;
}

bool UserRecordDescriptorImp::getHeaderLength(uint32_t* length) const {
  *length = 0;
  return true;
}

bool UserRecordDescriptorImp::addPositionalField(const ValueId& id, uint32_t offset,
                                                 const ValueFormat* format) {
  // highestField_ stays untouched, so a descriptor with only positional and bit values still gets
  // the information object that scans nothing.
  insertValue(id, newPositionalFieldValue(format, offset));
  return true;
}

bool UserRecordDescriptorImp::addBitField(const ValueId& id, uint32_t byteOffset,
                                          int32_t bitOffset, uint32_t bitCount) {
  insertValue(id, newBitFieldValue(byteOffset, bitOffset, bitCount));
  return true;
}

void UserRecordDescriptorImp::raiseHighestField(uint32_t startField, uint32_t endField) {
  // An end field of 0 changes nothing: start 2 with end 5 gives 5, then start 3 with end 0 keeps
  // 5.
  if (startField > highestField_) highestField_ = startField;
  if (endField > highestField_) highestField_ = endField;
}

bool UserRecordDescriptorImp::addSingleDelimitedField(const ValueId& id, uint32_t startField,
                                                      uint32_t startCharacter, bool startSkip,
                                                      uint32_t endField, uint32_t endCharacter,
                                                      bool endSkip, const ValueFormat* format) {
  insertValue(id, newSingleDelimitedFieldValue(format, scanner_, startField, startCharacter,
                                               startSkip, endField, endCharacter, endSkip));
  raiseHighestField(startField, endField);
  return true;
}

bool UserRecordDescriptorImp::addEnclosedDelimitedField(const ValueId& id, uint32_t startField,
                                                        uint32_t startCharacter, bool startSkip,
                                                        uint32_t endField, uint32_t endCharacter,
                                                        bool endSkip, const ValueFormat* format) {
  // The choice between enclosed and plain is made once, here, so addEnclosingCharacters has to run
  // before the fields are added.
  if (scanner_ == nullptr || scanner_->enclosedScanner() == nullptr) {
    return addSingleDelimitedField(id, startField, startCharacter, startSkip, endField,
                                   endCharacter, endSkip, format);
  }
  insertValue(id, newEnclosedDelimitedFieldValue(format, scanner_, startField, startCharacter,
                                                 startSkip, endField, endCharacter, endSkip));
  raiseHighestField(startField, endField);
  return true;
}

// Counts the fields of a sample record and adds a value for each field number above highestField_.
// The new ids are handed back through ids and not deleted here. An empty record adds nothing.
void UserRecordDescriptorImp::addFieldsFromRecord(const unsigned char* record, uint32_t length,
                                                  bool trailingSeparator,
                                                  NumberedValueIdGenerator& generator,
                                                  std::vector<ValueId*>& ids) {
  if (scanner_ == nullptr) reportInternalError(kUserRecordDescriptorSource, 520);
  const auto* start = reinterpret_cast<const char*>(record);
  const char* end = start + length;
  const FieldSeparatorScanner& finder = scanner_->separatorScanner();
  const EnclosedFieldScanner* enclosed = scanner_->enclosedScanner();
  const size_t separatorLength = scanner_->getSeparator().size();
  // The next separator after the field that begins at p, past its enclosure.
  const auto nextSeparator = [&](const char* p) {
    const char* from = p;
    if (enclosed != nullptr) {
      EnclosureAnalysis analysis;
      enclosed->analyseField(p, end, &analysis);
      // Searching from the closing offset keeps a separator between the enclosing characters from
      // ending the field.
      if (analysis.enclosed != 0) from = p + analysis.closingOffset;
    }
    return finder.findSeparator(from < end ? from : end, end);
  };
  uint32_t fields = 0;
  if (trailingSeparator) {
    // A separator that ends the record opens no further field.
    for (const char* p = start; p < end;) {
      const char* at = nextSeparator(p);
      ++fields;
      if (at >= end) break;
      p = at + separatorLength;
    }
  } else if (length > 0) {
    // Here a separator at the end does open an empty last field: for a,b, the loop counts 2
    // separators and the increment after it makes 3 fields, where the branch above gives 2.
    for (const char* p = start;;) {
      const char* at = nextSeparator(p);
      if (at >= end) break;
      ++fields;
      p = at + separatorLength;
      if (p > end) p = end;
    }
    ++fields;
  }
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(kLargestVariableLength, kEncodingDefaultAscii);
  std::unique_ptr<ValueFormat> format(creator->getValueFormat());
  for (uint32_t m = 1; m <= fields; ++m) {
    // Numbers up to highestField_ are skipped even if no value was defined for them. Adding field
    // m raises highestField_ to m, which the next m still exceeds: with highestField_ 2 and 4
    // fields, values 3 and 4 are made.
    if (m <= highestField_) continue;
    ValueId* id = generator.newValueId(static_cast<int32_t>(m));
    addSingleDelimitedField(*id, m, 1, false, m, 0, false, format.get());
    ids.push_back(id);
  }
}

ValueDescriptor* UserRecordDescriptorImp::getFieldValue(const ValueId& id) {
  ValueDescriptor* found = RecordDescriptorImp::getFieldValue(id);
  const ValueId* recordId = getRecordValueId();
  // Only the record value id without a value goes on from here. The value made below is inserted,
  // so that the base lookup can answer later requests.
  if (found != nullptr || recordId == nullptr || !id.isEqual(*recordId)) return found;
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  // The lengths are read at the first request, so they must be set before it. Equal limits, say 80
  // and 80, give a fixed format of 80; the defaults 65535 and 0 give a variable one.
  if (maximumLength_ > minimumLength_) {
    creator->designateVariableChar(maximumLength_, kEncodingDefaultAscii);
  } else {
    creator->designateFixedChar(maximumLength_, kEncodingDefaultAscii);
  }
  std::unique_ptr<ValueFormat> format(creator->getValueFormat());
  Value* value = scanner_ != nullptr && scanner_->defined()
                     ? newSingleDelimitedFieldValue(format.get(), scanner_, 1, 1, false, 0, 0,
                                                    false)
                     : newPositionalFieldValue(format.get(), 0);
  value->bindToRecordDescriptor(this);
  insertValue(id, value);
  return value;
}

// Answers null when the two values cannot be joined: one is null, their kinds differ, or flag and
// options do not suit the kind. A null flag counts as unset.
ValueDescriptor* UserRecordDescriptorImp::createSpanningValue(const ValueDescriptor* first,
                                                              const ValueDescriptor* second,
                                                              int32_t firstOption,
                                                              int32_t secondOption,
                                                              const bool* flag) {
  if (first == nullptr || second == nullptr) return nullptr;
  const bool flagSet = flag != nullptr && *flag;
  Value* made = nullptr;
  const auto* positionalA = dynamic_cast<const PositionalFieldValue*>(first);
  const auto* positionalB = dynamic_cast<const PositionalFieldValue*>(second);
  const auto* delimitedA = dynamic_cast<const DelimitedFieldValue*>(first);
  const auto* delimitedB = dynamic_cast<const DelimitedFieldValue*>(second);
  if (positionalA != nullptr && positionalB != nullptr) {
    // The options must be both zero or both nonzero: 0 with 1 is refused, 2 with 1 accepted. Bit
    // fields need their own test because they pass the positional cast as well.
    if (flagSet || ((firstOption == 0) != (secondOption == 0)) ||
        dynamic_cast<const BitFieldValue*>(first) != nullptr ||
        dynamic_cast<const BitFieldValue*>(second) != nullptr) {
      return nullptr;
    }
    made = positionalA->createRangeValue(*positionalB);
  } else if (delimitedA != nullptr && delimitedB != nullptr) {
    // Delimited values need the flag set, the opposite of positional ones, and both options 0.
    if (!flagSet || firstOption != 0 || secondOption != 0) return nullptr;
    // Enclosed values are tested first, as they pass the delimited cast too. An enclosed first
    // value demands an enclosed second one; the reverse pairing takes the plain path below.
    if (const auto* enclosedA = dynamic_cast<const EnclosedDelimitedFieldValue*>(first)) {
      const auto* enclosedB = dynamic_cast<const EnclosedDelimitedFieldValue*>(second);
      if (enclosedB == nullptr) reportInternalError(kUserRecordDescriptorSource, 672);
      made = enclosedA->createRangeValue(*enclosedB, maximumLength_);
    } else {
      made = delimitedA->createRangeValue(*delimitedB, maximumLength_);
    }
  }
  if (made != nullptr) addOwnedValue(made);
  return made;
}

ProcessedRecordInformation* UserRecordDescriptorImp::newProcessedRecordInformation() const {
  // highestField_ is read at the time of the call, so an object made earlier does not cover
  // delimited fields added later.
  if (highestField_ == 0) return new PositionalUserProcessedRecordInformation();
  if (scanner_ == nullptr) reportInternalError(kUserRecordDescriptorSource, 560);
  return new DelimitedUserProcessedRecordInformation(*scanner_, highestField_);
}

UpdatableFieldSet* UserRecordDescriptorImp::newUpdatableFieldSet() {
  return new UserRecordUpdateableFieldSet(this);
}

bool UserRecordDescriptorImp::getFieldOffset(const unsigned char*, uint32_t recordLength,
                                             uint32_t offset, uint32_t size,
                                             uint32_t* fieldOffset) const {
  // The sum is taken in 64 bits: offset 4294967290 with size 10 would wrap to 4 in 32 bits and
  // pass. A range ending exactly at recordLength is accepted.
  if (static_cast<uint64_t>(offset) + size > recordLength)
    reportInternalError(kUserRecordDescriptorSource, 771);
  *fieldOffset = offset;
  return true;
}

// Replacing the scanner does not repoint values made with an earlier one, so this and the two
// create methods below belong before the first delimited field.
void UserRecordDescriptorImp::createDefaultScanner() {
  delete scanner_;  // a descriptor is given one scanner; a second replaces it
  scanner_ = new DelimitedFieldScanner();
  scanner_->defineWithoutSeparators();
}

void UserRecordDescriptorImp::createBlankSeparatedScanner(const char* blanks,
                                                          EncodingEnum encoding) {
  delete scanner_;  // a descriptor is given one scanner; a second replaces it
  scanner_ = new DelimitedFieldScanner();
  scanner_->define(0, encoding, nullptr, 0, blanks, blanks != nullptr ? 2 : 0);
}

void UserRecordDescriptorImp::createSeparatorScanner(const char* separator, uint32_t length,
                                                     EncodingEnum encoding, const char* blanks) {
  delete scanner_;  // a descriptor is given one scanner; a second replaces it
  scanner_ = new DelimitedFieldScanner();
  scanner_->define(1, encoding, separator, length, blanks, blanks != nullptr ? 2 : 0);
}

void UserRecordDescriptorImp::addEnclosingCharacters(const char* opening, const char* closing) {
  // The scanner keeps the enclosing characters, so a create call must come first, and a scanner
  // made later does not carry them over.
  if (scanner_ == nullptr) reportInternalError(kUserRecordDescriptorSource, 244);
  scanner_->addEnclosingCharacters(opening, closing);
}
