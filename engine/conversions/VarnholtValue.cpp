// An engine field as a code-base value; see VarnholtValue.h.
#include "engine/conversions/VarnholtValue.h"

#include "common/FieldHandling/EnclosedFieldScanner.h"
#include "common/FieldHandling/FunctionValue.h"
#include "common/FieldHandling/FunctionValueDescriptorCreator.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/conversions/vhvlencs.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhsrcfld.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"
#include "engine/execution/RunContext.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/fields/FieldEncodingText.h"
#include "engine/fields/RecordInstance.h"
#include "engine/functions/VHInternalFunctionNodes.h"

VarnholtValue::VarnholtValue(const FieldProcessingInfo* field)
    : field_(field->valueDescriptor),
      format_(createValueFormatForDataType(static_cast<int32_t>(field->dataType), field->encoding,
                                           field->length,
                                           field->fixedLength != 0 || field->mayBeShort == 0)) {
  // A join side's field (read within its side's part of a joined record) is enclosed as the
  // side's own field is; a field read by the record's source (its sources' headers place it
  // apart) as any source's own field is.
  const ProcessingDescriptor* own =
      field_ != nullptr && field_->kind == kDescJoinSide ? field_->slot[0].descriptor : field_;
  if (own == nullptr) return;
  bySource_ = own->kind == kDescBySource ||
              (own != field_ && field_->slot[4].pointer != nullptr);  // a side's inputs' scans
  bool enclosed = own->kind == kDescEnclosed;
  if (own->kind == kDescBySource) {
    const auto* entries = static_cast<ProcessingDescriptor* const*>(
        own->slot[kSourceDescriptorsSlot].pointer);
    for (int64_t i = 0; entries != nullptr && i < own->slot[kSourceCountSlot].word; ++i) {
      enclosed = enclosed || (entries[i] != nullptr && entries[i]->kind == kDescEnclosed);
    }
  }
  if (!enclosed) return;
  // The inputs' one-character pairs: an opening character, closed by the pair's second text or
  // by itself. They are given in ASCII; the fields of EBCDIC, UTF-16 and UTF-32 files hold them
  // as characters of the files' encoding (of two or four bytes in the Unicode forms).
  const InvocationContext* invocation = vhctx();
  const int32_t sources = invocation != nullptr ? vh_sources_encoding(invocation->firstTask) : -1;
  const bool foreign = vh_encoding_is_foreign_text(sources);
  for (const EnclosingSpec* spec = vh_get_enclosing_specs(); spec != nullptr; spec = spec->next) {
    if (spec->length != 1) continue;
    if (enclosure_ == nullptr) enclosure_ = new EnclosedFieldScanner();
    const char* closing = spec->escape != nullptr && spec->escapeLength == 1 ? spec->escape
                                                                               : spec->text;
    if (foreign) {
      const FieldEncodingText opening(spec->text, 1, sources);
      const FieldEncodingText closed(closing, 1, sources);
      enclosure_->addPair(opening.data(), closed.data(), opening.width());
    } else {
      enclosure_->addPair(spec->text, closing, 1);
    }
  }
}

VarnholtValue::VarnholtValue(const VarnholtValue& other)
    : Cloneable(other), ValueDescriptor(other),
      field_(other.field_ != nullptr && other.field_->cloneProc != nullptr
                 ? other.field_->cloneProc(other.field_)
                 : other.field_),
      format_(other.format_ != nullptr ? static_cast<ValueFormat*>(other.format_->clone())
                                       : nullptr),
      enclosure_(other.enclosure_ != nullptr ? new EnclosedFieldScanner(*other.enclosure_)
                                             : nullptr),
      bySource_(other.bySource_) {}

VarnholtValue::~VarnholtValue() {
  delete format_;
  delete enclosure_;
}

namespace {

// The input the record came from (a joined record: which input each side's record came from),
// told by the engine record under evaluation when these are its bytes; else 0.
[[gnu::noinline]] uint16_t sourceOf(const unsigned char* record,
                                    const ProcessedRecordInformation* information) {
  const auto* engine = dynamic_cast<const VarnholtProcessedRecordInformation*>(information);
  const RecordInstance* instance = engine != nullptr ? engine->getRecordInstance() : nullptr;
  if (instance == nullptr || reinterpret_cast<const unsigned char*>(instance->data) != record) {
    return 0;
  }
  return instance->inputIndex;
}

}  // namespace

int VarnholtValue::extractValue(const unsigned char* record, uint32_t recordLength,
                                const ProcessedRecordInformation* information, ValueSlice&,
                                ValueSlice& value, ValueExtractionInformation& extraction) const {
  const ComparedRecord compared{record, static_cast<int32_t>(recordLength),
                                bySource_ ? sourceOf(record, information) : uint16_t{0}};
  const unsigned char* data = nullptr;
  int32_t length = 0;
  int32_t nullState = 0;
  vhrvfld(field_, &compared, &data, &length, &nullState);
  value = ValueSlice{const_cast<unsigned char*>(data), static_cast<uint32_t>(length > 0 ? length : 0)};
  extraction.rawStart = data;
  extraction.rawLength = value.length;
  if (enclosure_ != nullptr && extraction.enclosureAnalysis != nullptr && data != nullptr) {
    const auto* p = reinterpret_cast<const char*>(data);
    enclosure_->analyseField(p, p + value.length, extraction.enclosureAnalysis);
  }
  return data == nullptr ? kMissing : kFound;
}

FunctionValue* vh_new_reduce_value_function(const FieldProcessingInfo* field) {
  const VarnholtValue value(field);
  FunctionValue* reduced = newReduceValueFunction(value, 0, nullptr);
  runcontext_get_object_collector()->add(reduced);
  return reduced;
}
