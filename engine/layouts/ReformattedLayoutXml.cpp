// The values of an XML layout: the record descriptor through which the XML writers read the
// records the reformatting writes in the layout.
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
#include "engine/fields/CorvanelValueId.h"
#include "engine/fields/FieldResolution.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/layouts/ReformattedLayout.h"

namespace {
constexpr const char* kModule = "ReformattedLayout";
void collectLeaves(XMLDocumentField* field, std::vector<XMLDocumentField*>* leaves) {
  if (!field->hasChildren()) {
    leaves->push_back(field);
    return;
  }
  for (int i = 0; i < field->getChildCount(); ++i) collectLeaves(field->getChild(i), leaves);
}
}  // namespace

bool ReformattedLayout::makeRecordDescriptor() {
  if (kind_ != kLayoutXml) reportInternalError(kModule, 948);
  if (xmlLayout_ == nullptr) return valid_;
  delete recordDescriptor_;
  recordDescriptor_ = newSetOfValuesRecordDescriptor();
  auto* set = dynamic_cast<SetOfValuesRecordDescriptor*>(recordDescriptor_);
  std::vector<XMLDocumentField*> leaves;
  for (int i = 0; i < xmlLayout_->getChildCount(); ++i) {
    collectLeaves(xmlLayout_->getChild(i), &leaves);
  }
  // The reformatting writes the included fields one after another in their output lengths: a
  // set of fixed values in that order is the same record.
  TValidationExceptionReporter reporter;
  // Texts of no encoding of their own are in the encoding of the task's sources.
  int source = kEncodingAscii;
  int specified = 0;
  if (context_ != nullptr && context_->task != nullptr) {
    vhfileencodingspec_get_chain_encoding(context_->task->inputList.head, nullptr, &source,
                                          &specified, nullptr);
  }
  size_t leaf = 0;
  int32_t position = 0;
  for (const ReformattedLayoutField* field : fields_) {
    if (!field->included) continue;
    if (leaf >= leaves.size()) reportInternalError(kModule, 962);
    std::unique_ptr<ValueFormat> format(createValueFormatForField(&field->outputAttributes, 0));
    if (format == nullptr || !format->isFixedLength()) {
      vh_raise_not_built("not built: variable-length values in an XML layout");
    }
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
  if (leaf != leaves.size()) reportInternalError(kModule, 962);
  return valid_;
}

