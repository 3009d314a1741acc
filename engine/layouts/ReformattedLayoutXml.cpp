// The values of an XML layout: the record descriptor through which the XML writers read the
// records the reformatting writes in the layout.
#include <algorithm>
#include <memory>
#include <vector>

#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "common/XML/XMLDocumentLayout.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/api/vherrframe.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhcktask.h"
#include "engine/fields/CorvanelValueId.h"
#include "engine/fields/FieldResolution.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/layouts/ReformattedLayout.h"

namespace {
constexpr const char* kReformattedXmlModule = "ReformattedLayout";
// The longest record of values of varying length: its length word and offsets have 16 bits.
constexpr uint32_t kLargestRecord = 65535;
void collectLeaves(XMLDocumentField* field, std::vector<XMLDocumentField*>* leaves) {
  if (!field->hasChildren()) {
    leaves->push_back(field);
    return;
  }
  for (int i = 0; i < field->getChildCount(); ++i) collectLeaves(field->getChild(i), leaves);
}
}  // namespace

bool ReformattedLayout::makeRecordDescriptor() {
  if (kind_ != kLayoutXml) reportInternalError(kReformattedXmlModule, 948);
  if (xmlLayout_ == nullptr) return valid_;
  delete recordDescriptor_;
  recordDescriptor_ = newSetOfValuesRecordDescriptor();
  writesThroughDescriptor_ = false;
  auto* set = dynamic_cast<SetOfValuesRecordDescriptor*>(recordDescriptor_);
  std::vector<XMLDocumentField*> leaves;
  for (int i = 0; i < xmlLayout_->getChildCount(); ++i) {
    collectLeaves(xmlLayout_->getChild(i), &leaves);
  }
  TValidationExceptionReporter reporter;
  // Texts of no encoding of their own are in the encoding of the task's sources.
  int source = kEncodingAscii;
  int specified = 0;
  const TaskDefinition* task = context_ != nullptr ? context_->task : nullptr;
  if (task != nullptr) {
    vhfileencodingspec_get_chain_encoding(task->inputList.head, nullptr, &source, &specified,
                                          nullptr);
  }
  // The formats of the included fields, in order. A value of varying length (a compressed or
  // converted value, a delimited field) is at most as long as the longest source record and
  // its share of the record, which as a whole fits the 16-bit length word it is told by.
  std::vector<std::unique_ptr<ValueFormat>> formats;
  uint32_t fixedBytes = 0;
  uint32_t variableCount = 0;
  for (const ReformattedLayoutField* field : fields_) {
    if (!field->included) continue;
    std::unique_ptr<ValueFormat> format(createValueFormatForField(&field->outputAttributes, 0));
    if (format == nullptr) reportInternalError(kReformattedXmlModule, 960);
    if (writesIndicator(*field)) fixedBytes += 1;
    if (format->isFixedLength()) {
      fixedBytes += format->getByteLength();
    } else {
      ++variableCount;
    }
    formats.push_back(std::move(format));
  }
  const uint32_t prefix = variableCount > 0 ? 2 + 2 * variableCount : 0;
  const uint32_t room = prefix + fixedBytes < kLargestRecord ? kLargestRecord - prefix - fixedBytes
                                                             : 0;
  const int32_t longest = task != nullptr ? vh_task_longest_record(task) : 0;
  const uint32_t bound = std::min<uint32_t>(longest > 0 ? static_cast<uint32_t>(longest)
                                                        : kLargestRecord,
                                            variableCount > 0 ? room / variableCount : room);
  size_t leaf = 0;
  size_t made = 0;
  int32_t position = 0;
  for (const ReformattedLayoutField* field : fields_) {
    if (!field->included) continue;
    if (leaf >= leaves.size()) reportInternalError(kReformattedXmlModule, 962);
    std::unique_ptr<ValueFormat> format = std::move(formats[made++]);
    if (!format->isFixedLength() && format->getByteLength() > bound) {
      ValueAttributes bounded = field->outputAttributes;
      bounded.length = static_cast<int32_t>(bound);
      format.reset(createValueFormatForField(&bounded, 0));
      if (format == nullptr || format->isFixedLength())
        reportInternalError(kReformattedXmlModule, 961);
    }
    if (!format->isFixedLength()) writesThroughDescriptor_ = true;
    if (getValueType(*format) == 1) {
      const EncodingEnum encoding = ValueFormat::getEncoding(*format);
      if ((encoding == kEncodingAscii || encoding == kEncodingDefaultAscii) &&
          source != kEncodingDefaultAscii) {
        ValueFormat::setEncoding(*format, source);
      }
    }
    XMLDocumentField* xml = leaves[leaf++];
    CorvanelValueId id(field->outputField, position++);
    if (writesIndicator(*field)) {
      // The reformatting writes the indicator byte before the value (1 present, 0 null).
      CorvanelValueNullIndicatorId indicator(id);
      std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
      creator->designateFixedChar(1, kEncodingDefaultAscii);
      std::unique_ptr<ValueFormat> indicatorFormat(creator->getValueFormat());
      set->addValue(indicator, indicatorFormat.get());
      xml->setNullIndicatorValueId(new CorvanelValueNullIndicatorId(indicator));
    }
    set->addValue(id, format.get());
    xml->setValueId(new CorvanelValueId(id));
    if (!xml->setValueFormat(static_cast<ValueFormat*>(format->clone()), &reporter)) {
      valid_ = false;
    }
  }
  if (leaf != leaves.size()) reportInternalError(kReformattedXmlModule, 962);
  return valid_;
}

