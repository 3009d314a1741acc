// Records carried inside records; see SubRecordField.h.
#include "common/FieldHandling/SubRecordField.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"

namespace {

// Locates an embedded record inside an outer one and reads its values through the embedded
// descriptor's own objects. For each outer record processRecord must run first: it stores the
// embedded length and runs the inner analysis, and extractValue then uses both to call the wrapped
// value with the embedded record's start and length.
constexpr const char* kSubRecordFieldSource = "common/FieldHandling SubRecordField";

}  // namespace

SubRecordProcessedRecordInformation::SubRecordProcessedRecordInformation(
    ProcessedRecordInformation* inner, int32_t offset, int32_t lengthWordPosition)
    : inner_(inner), offset_(offset), lengthWordPosition_(lengthWordPosition) {}

void SubRecordProcessedRecordInformation::processRecord(const unsigned char* record,
                                                        uint32_t length) {
  // A negative offset counts as 0.
  const auto offset = static_cast<uint32_t>(offset_ > 0 ? offset_ : 0);
  embeddedLength_ = 0;
  if (length > offset) {
    if (lengthWordPosition_ < 0) {
      embeddedLength_ = length - offset;
    } else if (length > static_cast<uint32_t>(lengthWordPosition_) + 2) {
      uint16_t word = 0;
      std::memcpy(&word, record + lengthWordPosition_, sizeof word);
      // The word marks the embedded record's end; it never lies past the outer record.
      const uint32_t end = word < length ? word : length;
      embeddedLength_ = end > offset ? end - offset : 0;
    }
  }
  const unsigned char* embedded = record + (offset < length ? offset : length);
  // The inner analysis runs even for an empty embedded record, so that it does not keep results
  // from the previous one.
  if (inner_ != nullptr) inner_->processRecord(embedded, embeddedLength_);
}

SubRecordField::SubRecordField(const ValueDescriptor& inner, int32_t offset)
    : FieldValue(inner.getValueFormat()), inner_(cloneValueDescriptor(inner)), offset_(offset) {}

// Each copy clones the inner value again because each destructor deletes its own.
SubRecordField::SubRecordField(const SubRecordField& other)
    : Cloneable(other), FieldValue(other), inner_(cloneValueDescriptor(*other.inner_)),
      offset_(other.offset_) {}

SubRecordField::~SubRecordField() { delete inner_; }

// This uses the field's own offset_, while extractValue uses the analysis's offset; the two must
// agree to name the same bytes.
bool SubRecordField::getFixedPosition(uint32_t& byteOffset, int32_t& bitOffset) const {
  if (!inner_->getFixedPosition(byteOffset, bitOffset)) return false;
  byteOffset += static_cast<uint32_t>(offset_);
  return true;
}

int SubRecordField::extractValue(const unsigned char* record, uint32_t recordLength,
                                 const ProcessedRecordInformation* information, ValueSlice& work,
                                 ValueSlice& value, ValueExtractionInformation& extraction) const {
  if (information == nullptr) reportInternalError(kSubRecordFieldSource, 118);
  const auto& outer = *static_cast<const SubRecordProcessedRecordInformation*>(information);
  const auto offset = static_cast<uint32_t>(outer.getOffset());
  // recordLength only keeps the start pointer within the outer record.
  const unsigned char* embedded = record + (offset < recordLength ? offset : recordLength);
  return inner_->extractValue(embedded, outer.getEmbeddedLength(), outer.getInnerInformation(),
                              work, value, extraction);
}
