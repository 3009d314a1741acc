// Date converter choice inside the locale bracket.
#include "common/ValueHandling/ValueFormatConverterCreatorDateConversions.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/CharDateDecoderProducingNumericStrings.h"
#include "common/ValueHandling/CharDateToCharDateConverter.h"
#include "common/ValueHandling/DateCharDecodeBinaryEncodeConverter.h"
#include "common/ValueHandling/DateCharDecodeCharEncodeConverter.h"
#include "common/ValueHandling/OdbcCharDateValueArchitecture.h"
#include "common/ValueHandling/OdbcDateEncoderTakingNumericStrings.h"
#include "common/ValueHandling/OracleDateEncoderTakingBinaryNumbers.h"
#include "common/ValueHandling/OracleDateToVarnholtDateConverter.h"
#include "common/ValueHandling/OracleDateValueArchitecture.h"
#include "common/ValueHandling/TeradataDateToVarnholtDateConverter.h"
#include "common/ValueHandling/TeradataDateValueArchitecture.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "common/ValueHandling/VarnholtCharDateValueArchitecture.h"

namespace {
// Selects and sets up the converter for a pair of date formats. The target's architecture decides
// the branch, and the source's architecture then decides whether that branch has a converter.
// Patterns, conventions and time-stamp defaults are put into the converter's info before it is
// handed out. If a checked setup step refuses the pair, the half-built converter is deleted and
// null is returned.
const char kSource[] = "ValueFormatConverterCreatorDateConversions";
}

// The environment must not be null, as it is dereferenced here. The time stamp is cloned, so
// replacing the environment's stamp later does not change this creator's defaults; without one, no
// defaults are set.
ValueFormatConverterCreatorDateConversions::ValueFormatConverterCreatorDateConversions(
    ValueFormatConversionEnvironment* environment)
    : ValueFormatConverterCreatorEncodingAwareConversions(environment),
      timeStamp_(environment->getTimeStamp()
                     ? static_cast<TimeStamp*>(environment->getTimeStamp()->clone())
                     : nullptr) {}

ValueFormatConverter* ValueFormatConverterCreatorDateConversions::createCoreConverter(
    const ValueFormat& source, const ValueFormat& target) {
  const ValueArchitecture* sa = source.getArchitecture();
  const ValueArchitecture* ta = target.getArchitecture();
  // A null source architecture needs no check of its own: its casts all give null, and each target
  // branch then returns null.
  if (!ta) return nullptr;
  bool fixed = target.isFixedLength();
  auto length = static_cast<std::int32_t>(target.getByteLength());
  // Looked up once for all branches: the last two targets accept this source kind only.
  const auto* varnholtSource = dynamic_cast<const VarnholtCharDateValueArchitecture*>(sa);

  if (const auto* t = dynamic_cast<const VarnholtCharDateValueArchitecture*>(ta)) {
    const auto* charSource = dynamic_cast<const CharDateValueArchitecture*>(sa);
    // Two kinds of character date are accepted; another character date falls through to the binary
    // source kinds and, matching none, to null.
    if (charSource && (varnholtSource || dynamic_cast<const OdbcCharDateValueArchitecture*>(sa))) {
      auto* converter = new CharDateToCharDateConverter();
      CharDateToCharDateConversionInfo* info = converter->getInfo();
      if (!info) reportInternalError(kSource, 309);
      // The target's fixed flag and byte length are used in this conversion only. The century
      // window comes from the source here, whereas the two binary sources below take the target's.
      if (!info->setUp(charSource->getPattern(), t->getPattern(), fixed, length,
                       charSource->getConventions(), t->getConventions(),
                       charSource->getCenturyWindow())) {
        delete converter;
        return nullptr;
      }
      return converter;
    }
    if (const auto* oracle = dynamic_cast<const OracleDateValueArchitecture*>(sa)) {
      auto* converter = new OracleDateToVarnholtDateConverter();
      if (!converter->getInfo()) reportInternalError(kSource, 152);
      converter->getInfo()->setUp(t->getPattern(), t->getConventions(), t->getCenturyWindow(),
                                  oracle->getFractionDigits());
      return converter;
    }
    if (dynamic_cast<const TeradataDateValueArchitecture*>(sa)) {
      auto* converter = new TeradataDateToVarnholtDateConverter();
      if (!converter->getInfo()) reportInternalError(kSource, 185);
      if (!converter->getInfo()->setUp(t->getPattern(), t->getConventions(),
                                       t->getCenturyWindow())) {
        delete converter;
        return nullptr;
      }
      return converter;
    }
    return nullptr;
  }
  if (const auto* oracle = dynamic_cast<const OracleDateValueArchitecture*>(ta)) {
    if (!varnholtSource) return nullptr;
    oracle->checkNoFraction();
    using Converter = DateCharDecodeBinaryEncodeConverter<CharDateDecoderProducingNumericStrings,
                                                          OracleDateEncoderTakingBinaryNumbers>;
    auto* converter = new Converter();
    // The defaults come from the run's time stamp and go to the encoder, while the source
    // architecture configures the decoder in the next step. The two halves share one info object
    // inside the converter.
    if (timeStamp_) converter->getInfo().encoder.setDefaults(*timeStamp_);
    if (!varnholtSource->prepareDateDecoding(converter->getInfo().decoder)) {
      delete converter;
      return nullptr;
    }
    return converter;
  }
  if (const auto* odbc = dynamic_cast<const OdbcCharDateValueArchitecture*>(ta)) {
    if (!varnholtSource) return nullptr;
    using Converter = DateCharDecodeCharEncodeConverter<CharDateDecoderProducingNumericStrings,
                                                        OdbcDateEncoderTakingNumericStrings>;
    auto* converter = new Converter();
    // The encoder compares nothing by format here: it gets just the date and time parts of both
    // patterns. Its refusal ends the attempt before defaults are set or the decoder is prepared.
    if (!converter->getInfo().encoder.setUp(varnholtSource->getPattern().getParts(),
                                            odbc->getPattern().getParts())) {
      delete converter;
      return nullptr;
    }
    if (timeStamp_) converter->getInfo().encoder.setDefaults(*timeStamp_);
    if (!varnholtSource->prepareDateDecoding(converter->getInfo().decoder)) {
      delete converter;
      return nullptr;
    }
    return converter;
  }
  // Reached when the target is none of the three kinds handled above, whatever the source is.
  return nullptr;
}
