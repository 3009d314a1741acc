// The extraction format of database columns; see DefaultColumnExtractionFormatCreator.h.
#include "engine/files/DefaultColumnExtractionFormatCreator.h"

#include <memory>

#include "common/Generic/System/LOBObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {

// Bytes a digit takes in the encoding; 0 for an encoding the creator does not extract in.
double factorOf(EncodingEnum encoding) {
  // These factors scale the designated length: 20 gives 10 in UTF-8, 20 in UTF-16 and 40 in
  // UTF-32. The 0 of the default case is a marker that designateNumericString tests before it
  // multiplies.
  switch (encoding) {
    case kEncodingUtf8:
    case kEncodingLocal:
    case kEncodingAscii:
      return 0.5;
    case kEncodingUtf16BE:
    case kEncodingUtf16LE:
      return 1;
    case kEncodingUtf32BE:
    case kEncodingUtf32LE:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

DefaultColumnExtractionFormatCreator::~DefaultColumnExtractionFormatCreator() { delete format_; }

void DefaultColumnExtractionFormatCreator::designateNumericString(std::uint32_t length,
                                                                  EncodingEnum) {
  // The encoding comes from setEncoding, not from the designation's own unnamed argument, so it
  // must be set before the column designates.
  const double factor = factorOf(encoding_);
  if (factor == 0) {
    refuse();
    return;
  }
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(static_cast<std::uint32_t>(length * factor), encoding_);
  // A second designation replaces the first; the old format is owned here and has to be freed
  // before the pointer is overwritten.
  delete format_;
  format_ = creator->getValueFormat();
}

void DefaultColumnExtractionFormatCreator::designateLob(std::uint32_t, std::uint32_t,
                                                        LOBObject* largeObject) {
  // The object is handed over with the call: it is not kept.
  delete largeObject;
  // Only the flag changes: a format made earlier stays in format_ until it is replaced or the
  // destructor frees it.
  refuse();
}

void vhcolumnformat_designate(DefaultColumnExtractionFormatCreator* creator,
                              const ColumnDescription* column, EncodingEnum encoding,
                              int32_t scale) {
  // Must precede designateInto, which calls back into the creator, where designateNumericString
  // reads the stored encoding to choose the factor.
  creator->setEncoding(encoding);
  const ValueFormat* description = column->formatDescription(encoding, scale);
  if (description == nullptr) reportInternalError(__FILE__, __LINE__);
  description->designateInto(*creator);
}

ValueFormat* vhcolumnformat_get(const DefaultColumnExtractionFormatCreator* creator) {
  // Tested before the format, so that a refusal gives null while a creator that was never
  // designated is reported as an error. The flag is never cleared: after one refusal the answer
  // stays null, even if a later designation makes a format.
  if (creator->refused()) return nullptr;
  if (creator->madeFormat() == nullptr) reportInternalError(__FILE__, __LINE__);
  // The creator's destructor deletes its own format, so the caller gets a clone that can outlive
  // it.
  return static_cast<ValueFormat*>(creator->madeFormat()->clone());
}
