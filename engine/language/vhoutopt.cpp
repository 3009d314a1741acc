// The operands the target statements share; see vhoutopt.h.
#include "engine/language/vhoutopt.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/language/vhsaval.h"

namespace {

}  // namespace

// Stores the operands shared by the target statements in an output entry, refusing a second
// separator or record-number option with message 87. The record-number option is built in steps:
// the START value becomes a count, the count becomes a record, and vhrnum01 attaches that record
// to the target. A refused value travels along these steps as an empty result, so it is reported
// once, where it was found. Record lengths are left to the routine shared with other statements,
// which gets both lengths and their locations.
int vhout_record_length(OutputEntry* output, const ParserValue* number,
                        const SourceLocation* where, const int* reportErrors) {
  return vhsa_record_length(&output->maxRecordLength, &output->minRecordLength,
                            &output->maxRecordLengthLocation, &output->minRecordLengthLocation,
                            number, where, reportErrors);
}

int vhout_separator(OutputEntry* output, const ParserValue* string, const SourceLocation* where,
                    const int* reportErrors) {
  // The mode doubles as the mark that a separator was given, so even an empty string blocks a
  // second one.
  if (output->separatorMode != 0) {
    vhsa_report(87, reportErrors, where);
    return kAnswerError;
  }
  const int32_t length = vhsa_length(string);
  // The target keeps pointers to both the bytes and the record, so they are taken from the
  // permanent area and do not depend on the parsed value.
  auto* bytes = static_cast<char*>(vhgtmps(length + 1));
  if (length > 0) std::memcpy(bytes, vhsa_text(string), length);
  auto* text = static_cast<SeparatorText*>(vhgtmps(sizeof(SeparatorText)));
  text->separatorKind = 1;
  text->bytes = bytes;
  text->length = length;
  text->encoding = 8;
  output->fieldSeparator = text;
  output->separatorMode = 1;
  return kAnswerContinue;
}

// A null startValue and a refused one differ: the first means START was not written and gives 1.0,
// the second gives no record.
void vhout_record_number_spec(const ParserValue* startValue, ParserValue* result) {
  if (startValue != nullptr && startValue->kind != kPhraseCount) {
    vhsa_set_none(result);  // the START value was refused
    return;
  }
  auto* record = static_cast<RecordNumberRecord*>(vhgtmps(sizeof(RecordNumberRecord)));
  record->start = startValue != nullptr ? vhsa_count(startValue) : 1.0;
  vhsa_set_pointer(result, record);
}

int vhout_record_number_start(const ParserValue* number, const SourceLocation* where,
                              ParserValue* result, const int* reportErrors) {
  double start = 0;
  const bool whole = number->kind == kValueInteger || number->kind == kValueLargeInteger;
  // The kind is tested before the conversion, so a number with a fraction is refused even though
  // it would convert. Zero is accepted; -1 gives 235.
  if (!whole || !vhsa_number_as_double(number, &start) || start < 0) {
    vhsa_set_none(result);
    vhsa_report(235, reportErrors, where);
    return kAnswerError;
  }
  vhsa_set_count(result, start);
  return kAnswerContinue;
}

int vhrnum01(OutputEntry* output, const ParserValue* specification,
             const ParserValue* eachPartition, const SourceLocation* where,
             const int* reportErrors, ParserValue* result) {
  vhsa_set_none(result);
  if (output->recordNumber != nullptr) {
    vhsa_report(87, reportErrors, where);
    return kAnswerError;
  }
  // An empty specification was already reported, so no further message is issued. The target stays
  // unset and a later option can still be applied.
  if (!vhsa_has_pointer(specification)) return kAnswerError;
  auto* record = static_cast<RecordNumberRecord*>(specification->first.pointer);
  if (eachPartition != nullptr && eachPartition->kind == kPhraseKeyword) record->eachPartition = 1;
  output->recordNumber = record;
  return kAnswerContinue;
}

int vhout_record_number_phrase(RecordNumberPhrase phrase, const ParserValue* top,
                               const SourceLocation* at, int* reportErrors, ParserValue* result) {
  switch (phrase) {
    case RecordNumberPhrase::kNoStart:
      vhout_record_number_spec(nullptr, result);
      return kAnswerContinue;
    case RecordNumberPhrase::kStart:
      vhout_record_number_spec(top, result);
      return kAnswerContinue;
    case RecordNumberPhrase::kStartNumber:
      return vhout_record_number_start(top, at, result, reportErrors);
    case RecordNumberPhrase::kStartError:
      break;
  }
  // Reached only for the error phrase. It answers continue because the driver is already
  // recovering when it reduces such a rule; silencing the flag prevents follow-up messages.
  vhsa_set_none(result);
  vhsa_report_and_silence(235, reportErrors, at);
  return kAnswerContinue;
}
