// The values of an XML layout: the record descriptor through which the XML writers read the
// records the reformatting writes in the layout.
#include <algorithm>
#include <memory>
#include <vector>

#include "common/FieldHandling/FieldValue.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueArchitecture.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "common/XML/ValueFormatTranslatorOfXML.h"
#include "common/XML/XMLDocumentLayout.h"
#include "common/XML/XMLType.h"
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
constexpr uint32_t kNotNullable = 1;  // NOTNULLABLE given for the layout field

// The null indicator of a number or a date that brings none of its own: a value missing from the
// record (a join's missing side, a record too short for it), empty or all blanks (the fill such a
// value is written with) is no number and no date. Its one byte says so, 0 null and 1 present;
// the document then writes the element nil where its schema allows that, else empty, never
// blanks that no number or date type takes.
class NumberPresence : public Value {
 public:
  NumberPresence(const ValueFormat* format, const ValueDescriptor& number)
      : Value(format), number_(cloneValueDescriptor(number)) {}
  NumberPresence(const NumberPresence& other)
      : Value(other), number_(cloneValueDescriptor(*other.number_)) {}
  ~NumberPresence() override { delete number_; }
  Cloneable* clone() const override { return new NumberPresence(*this); }
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override {
    static const unsigned char kNull = 0;
    static const unsigned char kPresent = 1;
    ValueSlice number{nullptr, 0};
    const int found =
        number_->extractValue(record, recordLength, information, work, number, extraction);
    if (found == kWorkTooSmall) return found;
    bool blank = true;
    if (found == kFound && number.data != nullptr) {
      for (uint32_t i = 0; i < number.length && blank; ++i) {
        blank = number.data[i] == ' ' || number.data[i] == '\t';
      }
    }
    value = ValueSlice{const_cast<unsigned char*>(blank ? &kNull : &kPresent), 1};
    return kFound;
  }

 private:
  ValueDescriptor* number_;  // owned
};

// A one-byte character format, the format of null indicators.
std::unique_ptr<ValueFormat> indicatorFormat() {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(1, kEncodingDefaultAscii);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

// Whether the value is a number, or a date whose schema type is a date, a time, a dateTime or
// a part of a date (gYear, gYearMonth, gMonth, gMonthDay, gDay): types that take no blanks, so
// the value is null where it is missing or blank.
bool isNumberOrSchemaDate(const ValueFormat& format) {
  const int type = getValueType(format);
  if (type == kValueTypeNumber) return true;
  if (type != kValueTypeDate) return false;
  XMLType* translated = nullptr;
  translateToXMLType(format, &translated);
  const std::unique_ptr<XMLType> schemaType(translated);
  const int32_t code = schemaType != nullptr ? schemaType->getType() : kXmlTypeNone;
  switch (code) {
    case kXmlTypeDate:
    case kXmlTypeTime:
    case kXmlTypeDateTime:
    case kXmlTypeGYear:
    case kXmlTypeGYearMonth:
    case kXmlTypeGMonth:
    case kXmlTypeGMonthDay:
    case kXmlTypeGDay:
      return true;
    default:
      return false;
  }
}
}  // namespace

// What the walk of the document's fields hands from leaf to leaf: the included fields in order
// with their value formats, the next of them, and what every value is made with.
struct XmlValueWalk {
  std::vector<const ReformattedLayoutField*> fields;
  std::vector<std::unique_ptr<ValueFormat>> formats;
  size_t next = 0;
  SetOfValuesRecordDescriptor* set = nullptr;
  TValidationExceptionReporter reporter;
  uint32_t bound = 0;   // the longest value of varying length
  int source = kEncodingAscii;  // the encoding of texts without one of their own
  // Numbers and dates whose null indicator tells whether they are there (NumberPresence): the
  // value ids, position by position, of which the indicators are made once every value is in
  // the set.
  std::vector<CorvanelValueId> numbers;
};

void ReformattedLayout::addXMLFieldValues(XMLDocumentField* xml, XmlValueWalk* walk) {
  if (kind_ != kLayoutXml) reportInternalError(kReformattedXmlModule, 977);
  if (xml->hasChildren()) {
    for (int i = 0; i < xml->getChildCount(); ++i) addXMLFieldValues(xml->getChild(i), walk);
    return;
  }
  if (walk->next >= walk->fields.size()) reportInternalError(kReformattedXmlModule, 962);
  const ReformattedLayoutField* field = walk->fields[walk->next];
  std::unique_ptr<ValueFormat> format = std::move(walk->formats[walk->next]);
  const auto position = static_cast<int32_t>(walk->next++);
  if (!format->isFixedLength() && format->getByteLength() > walk->bound) {
    ValueAttributes bounded = field->outputAttributes;
    bounded.length = static_cast<int32_t>(walk->bound);
    format.reset(createValueFormatForField(&bounded, 0));
    if (format == nullptr || format->isFixedLength()) {
      reportInternalError(kReformattedXmlModule, 961);
    }
  }
  if (!format->isFixedLength()) writesThroughDescriptor_ = true;
  if (getValueType(*format) == 1) {
    const EncodingEnum encoding = ValueFormat::getEncoding(*format);
    if ((encoding == kEncodingAscii || encoding == kEncodingDefaultAscii) &&
        walk->source != kEncodingDefaultAscii) {
      ValueFormat::setEncoding(*format, walk->source);
    }
  }
  CorvanelValueId id(field->outputField, position);
  if (writesIndicator(*field)) {
    // The reformatting writes the indicator byte before the value (1 present, 0 null).
    CorvanelValueNullIndicatorId indicator(id);
    walk->set->addValue(indicator, indicatorFormat().get());
    xml->setNullIndicatorValueId(new CorvanelValueNullIndicatorId(indicator));
  } else if (marksMissingNumbers_ && field->nullIndication != kNotNullable &&
             isNumberOrSchemaDate(*format)) {
    // A number or date without an indicator of its own is null where it is missing or blank.
    xml->setNullIndicatorValueId(new CorvanelValueNullIndicatorId(id));
    walk->numbers.push_back(id);
  }
  walk->set->addValue(id, format.get());
  xml->setValueId(new CorvanelValueId(id));
  if (!xml->setValueFormat(static_cast<ValueFormat*>(format->clone()), &walk->reporter)) {
    valid_ = false;
  }
}

bool ReformattedLayout::makeRecordDescriptor() {
  if (kind_ != kLayoutXml) reportInternalError(kReformattedXmlModule, 948);
  if (xmlLayout_ == nullptr) return valid_;
  delete recordDescriptor_;
  recordDescriptor_ = newSetOfValuesRecordDescriptor();
  writesThroughDescriptor_ = false;
  XmlValueWalk walk;
  walk.set = dynamic_cast<SetOfValuesRecordDescriptor*>(recordDescriptor_);
  // Texts of no encoding of their own are in the encoding of the task's sources.
  int specified = 0;
  const TaskDefinition* task = context_ != nullptr ? context_->task : nullptr;
  if (task != nullptr) {
    vhfileencodingspec_get_chain_encoding(task->inputList.head, nullptr, &walk.source,
                                          &specified, nullptr);
  }
  // The formats of the included fields, in order. A value of varying length (a compressed or
  // converted value, a delimited field) is at most as long as the longest source record and
  // its share of the record, which as a whole fits the 16-bit length word it is told by.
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
    walk.fields.push_back(field);
    walk.formats.push_back(std::move(format));
  }
  const uint32_t prefix = variableCount > 0 ? 2 + 2 * variableCount : 0;
  const uint32_t room = prefix + fixedBytes < kLargestRecord ? kLargestRecord - prefix - fixedBytes
                                                             : 0;
  const int32_t longest = task != nullptr ? vh_task_longest_record(task) : 0;
  walk.bound = std::min<uint32_t>(longest > 0 ? static_cast<uint32_t>(longest) : kLargestRecord,
                                  variableCount > 0 ? room / variableCount : room);
  for (int i = 0; i < xmlLayout_->getChildCount(); ++i) {
    addXMLFieldValues(xmlLayout_->getChild(i), &walk);
  }
  if (walk.next != walk.fields.size()) reportInternalError(kReformattedXmlModule, 962);
  // The numbers' and dates' indicators, made over the values' places now that the set holds all
  // of them.
  auto* values = dynamic_cast<RecordDescriptorImp*>(recordDescriptor_);
  if (!walk.numbers.empty() && values == nullptr) reportInternalError(kReformattedXmlModule, 963);
  const std::unique_ptr<ValueFormat> format = indicatorFormat();
  for (const CorvanelValueId& id : walk.numbers) {
    const ValueDescriptor* number = recordDescriptor_->getFieldValue(id);
    if (number == nullptr) reportInternalError(kReformattedXmlModule, 964);
    values->insertValue(CorvanelValueNullIndicatorId(id),
                        new NumberPresence(format.get(), *number));
  }
  return valid_;
}
