// Fields of database record layouts; see vhdatabasefieldspec.h.
#include "engine/definitions/vhdatabasefieldspec.h"

#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/CountedTextString.h"
#include "common/HalvornEngine/HalvornEngineDatabaseDescriptions.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/DefaultDateTimePattern.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"
#include "engine/conversions/ValueFormatTranslatorOfVarnholt.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/ColumnExtractionRecords.h"
#include "engine/fields/NullIndication.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhdatabaseoutputdatapreprocessor.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhopcls.h"
#include "engine/fields/FieldResolution.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhsrcset.h"
#include "engine/api/vhtaskcur.h"
#include "engine/files/FileLOBObject.h"
#include "engine/execution/vhtemporaryfilemanager.h"
#include "common/Generic/System/TemporaryFileManager.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "engine/language/vhscan.h"

namespace {

constexpr int kMsgDefaultNumeric = 2110;      // DBIOCDFM
constexpr int kMsgTypeNotSupported = 2107;    // DBIOCTIV
constexpr int kMsgPrecisionGiven = 2106;      // DBIOEPIV
constexpr int kMsgCannotExtractAs = 2099;     // DBIOCEIV
constexpr int kMsgLargeObjectPathTooLong = 2750;  // CLENLOBL
// The files of a source's large-object values: "lob_" and ten digits in a temporary folder of
// the task, whose whole path stays below the engine's path limit.
constexpr const char kLargeObjectNamePrefix[] = "lob";
constexpr int32_t kLargeObjectPathLimit = 256;
constexpr int32_t kDatabaseTargetKind = 8;  // the target kind bit of a /DBOUTPUT
constexpr uint32_t kDefaultNumericLength = 140;
constexpr int32_t kRecordEnd = 65535;

constexpr int32_t kEncodingUnknown = 9;
constexpr int32_t kEncodingLocale = 7;
constexpr int32_t kEncodingAsciiId = 8;
constexpr int32_t kDataTypeCharacter = 0;
constexpr int32_t kDataTypeLargeObject = 21;
constexpr int32_t kDataTypeDatetime = 15;
constexpr int32_t kDataTypeUndefined = 12;
constexpr int32_t kValueTypeNumber = 2;
constexpr int32_t kValueTypeLargeObject = 6;
constexpr int32_t kNullIndicatorPrefix = 8;   // NULLBYTEPREFIX
constexpr int32_t kNotNullable = 1;

// UTF-16 and UTF-32 without a byte order are taken big-endian.
int32_t withByteOrder(int32_t encoding) {
  if (encoding == 1) return 2;
  if (encoding == 4) return 5;
  return encoding;
}

std::unique_ptr<ValueFormatCreator> creator() {
  return std::unique_ptr<ValueFormatCreator>(newValueFormatCreator());
}

ValueFormat* editedNumeric(uint32_t length, int32_t encoding) {
  std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
  options->setDecimalPoint(".");
  options->setThousandsSeparator("");
  auto made = creator();
  made->designateFixedEditedNumeric(*options, length, 2, static_cast<EncodingEnum>(encoding));
  return made->getValueFormat();
}

ValueFormat* binaryInteger(uint32_t length) {
  auto made = creator();
  made->designateBinaryInteger(length, true, 0, 0);
  return made->getValueFormat();
}

// The default of a number of precision p and scale s.
ValueFormat* defaultNumber(bool known, int32_t p, int32_t s) {
  if (!known) return editedNumeric(kDefaultNumericLength, kEncodingLocale);
  if (s <= 0) {
    const int32_t digits = p - s;
    if (digits < 5) return binaryInteger(2);
    if (digits < 10) return binaryInteger(4);
    if (digits < 19) return binaryInteger(8);
    return editedNumeric(static_cast<uint32_t>(digits + 1), kEncodingLocale);
  }
  return editedNumeric(static_cast<uint32_t>(s < p ? p + 2 : s + 3), kEncodingLocale);
}

// The engine data type of a format, 12 (undefined) when it has none.
int32_t engineTypeOf(const ValueFormat& format, ValueFormatTranslatorOfVarnholt& translator) {
  translator.reset();
  format.designateInto(translator);
  return translator.getDataType();
}

const char* typeName(int32_t type) {
  return type >= 0 && type < kEngineTypeNameCount ? kEngineTypeNames[type] : "";
}

void report3(int number, int severity, const TextPosition* at, const std::string& first,
             const std::string& second, const char* third) {
  TokenLocation scratch{};
  const TokenLocation* location = nullptr;
  if (at != nullptr && at->line != nullptr) {
    auto* line = const_cast<TaskTextLine*>(at->line);
    scratch = TokenLocation{line, at->column, line, at->column};
    location = &scratch;
  }
  if (third == nullptr) {
    vhperr(number, severity, location, 2, kInsertText, first.data(),
           static_cast<int>(first.size()), kInsertText, second.data(),
           static_cast<int>(second.size()));
  } else {
    vhperr(number, severity, location, 3, kInsertText, first.data(),
           static_cast<int>(first.size()), kInsertText, second.data(),
           static_cast<int>(second.size()), kInsertText, third,
           static_cast<int>(std::strlen(third)));
  }
}

}  // namespace

void vhdbfield_set_name(FieldDefinition* field, const std::string& name) {
  auto* copy = static_cast<char*>(vhgtmef(static_cast<int64_t>(name.size()) + 1));
  for (size_t i = 0; i < name.size(); ++i) {
    copy[i] = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 32) : name[i];
  }
  copy[name.size()] = '\0';
  field->name.data = copy;
  field->name.length = static_cast<int64_t>(name.size());
}

TDatabaseFieldSpec::~TDatabaseFieldSpec() = default;

const std::string& TDatabaseFieldSpec::getName() const {
  static const std::string none;
  return nameInfo_ != nullptr ? nameInfo_->name() : none;
}

LOBObject* TDatabaseFieldSpec::getLobInfo() const {
  return format_ != nullptr ? format_->getLobInfo() : nullptr;
}

uint32_t TDatabaseFieldSpec::getRecordBytes() const {
  uint32_t bytes = format_ != nullptr ? format_->getByteLength() : 0;
  if (indicatorFormat_ != nullptr) bytes += indicatorFormat_->getByteLength();
  return bytes;
}

void TDatabaseFieldSpec::setFormat(ValueFormat* format) { format_.reset(format); }

void TDatabaseFieldSpec::setDataTypeInfo(const std::string& name, const TextPosition* at) {
  dataTypeInfo_ = std::make_unique<NamedPropertyTokenInfo>(name, at);
}

void TDatabaseFieldSpec::addNullIndicator() {
  if (indicatorFormat_ != nullptr) return;
  auto made = creator();
  made->designateFixedChar(1, static_cast<EncodingEnum>(kEncodingAsciiId));
  indicatorFormat_.reset(made->getValueFormat());
  if (valueId_ != nullptr) {
    indicatorId_ = std::make_unique<ColumnValueNullIndicatorId>(ColumnValueId(getName()));
  }
}

void TDatabaseFieldSpec::removeNullIndicator() {
  indicatorFormat_.reset();
  indicatorId_.reset();
}

bool TDatabaseFieldSpec::defaultFormat(const HalvornEngineDatabaseColumnDescription& column) {
  switch (column.getValueType()) {
    case 1: {  // character: the natural format's byte length
      const ValueFormat* natural = column.getValueFormat();
      if (natural == nullptr) vhinterr("vhdatabasefieldspec", 1);
      auto made = creator();
      if (natural->isFixedLength()) {
        made->designateFixedChar(natural->getByteLength(), static_cast<EncodingEnum>(encoding_));
      } else {
        made->designateVariableChar(natural->getByteLength(),
                                    static_cast<EncodingEnum>(encoding_));
      }
      setFormat(made->getValueFormat());
      return true;
    }
    case kValueTypeNumber: {
      int32_t precision = 0;
      int32_t scale = 0;
      const bool known = column.getPrecision(&precision) && column.getScale(&scale);
      setFormat(defaultNumber(known, precision, scale));
      return true;
    }
    case 3: {
      // A date and time column without a format of its own is read as the text of its parts
      // in the default form ("0000-01-01 00:00:00" or its date or time half), in the locale's
      // encoding.
      ValueFormat* made = nullptr;
      makeDateTimeFormat(column.getDateTimePartsMask(), &made, nullptr);
      setFormat(made);
      return true;
    }
    case 4: {
      auto made = creator();
      made->designateBit(1);
      setFormat(made->getValueFormat());
      return true;
    }
    default: {
      report3(kMsgTypeNotSupported, 32, nullptr, getMessageName(), tableName_, nullptr);
      auto made = creator();
      made->designateFixedChar(1, static_cast<EncodingEnum>(kEncodingAsciiId));
      setFormat(made->getValueFormat());
      return false;
    }
  }
}

bool TDatabaseFieldSpec::fillFromColumn(const HalvornEngineDatabaseColumnDescription& column,
                                        int32_t sourceEncoding, int32_t sourceTreatAs,
                                        int32_t fromDbInput) {
  nameInfo_ = std::make_unique<NamedPropertyTokenInfo>(column.getName());
  path_ = column.getNameList();
  valueId_ = std::make_unique<ColumnValueId>(column.getName());
  // Encodings: the column's own, else the source's (none given: the locale's, treated as ASCII).
  columnEncoding_ = column.getColumnEncoding();
  encoding_ = columnEncoding_;
  if (columnEncoding_ == kEncodingUnknown) {
    if (sourceEncoding == kEncodingUnknown) {
      encoding_ = kEncodingLocale;
      treatAs_ = kEncodingAsciiId;
    } else {
      encoding_ = withByteOrder(sourceEncoding);
      treatAs_ = sourceTreatAs;
    }
  }
  bool result = true;
  // A column's own format serves only when the engine has a data type for it: a DBMS's
  // native date (Oracle's seven bytes, Teradata's integer) is read in the default form of its
  // value type, converted by the driver on the way.
  const ValueFormat* natural = column.getValueFormat();
  if (natural != nullptr && getValueType(*natural) != kValueTypeLargeObject) {
    ValueFormatTranslatorOfVarnholt translator;
    if (engineTypeOf(*natural, translator) == kDataTypeUndefined) natural = nullptr;
  }
  if (natural != nullptr && getValueType(*natural) == kValueTypeLargeObject) {
    // The column's own large object reads the driver's current row, which is gone by the time
    // the record is used: each value is copied into a file of its own, the record holds the
    // file's locator.
    if (!makeTemporaryLargeObjectFormat()) result = false;
  } else if (natural != nullptr) {
    ValueFormat* format = static_cast<ValueFormat*>(natural->clone());
    setFormat(format);
    if (getValueType(*format) == 1) {
      const auto from = ValueFormat::getEncoding(*format);
      if (fromDbInput == 0) {
        // A SAP source's characters grow by what the target encoding may need.
        const int factor =
            CharacterEncodingHelper::getMaximumExpansionFactor(from, static_cast<EncodingEnum>(encoding_));
        auto made = creator();
        const uint32_t length = format->getByteLength();
        if (format->isFixedLength()) {
          made->designateFixedChar(length * factor, static_cast<EncodingEnum>(encoding_));
        } else {
          made->designateVariableChar(length * factor, static_cast<EncodingEnum>(encoding_));
        }
        setFormat(made->getValueFormat());
      }
      ValueFormat::setEncoding(*format_, static_cast<EncodingEnum>(encoding_));
    }
  } else {
    result = defaultFormat(column);
  }
  if (getValueType(*format_) == 1 && !format_->isFixedLength()) {
    // The engine reads a source's values at fixed places in its records: a text of varying
    // length is read blank-padded to its longest.
    auto made = creator();
    made->designateFixedChar(format_->getByteLength(), ValueFormat::getEncoding(*format_));
    setFormat(made->getValueFormat());
  }
  ValueFormatTranslatorOfVarnholt translator;
  setDataTypeInfo(typeName(engineTypeOf(*format_, translator)));
  if (column.isNullable()) addNullIndicator();
  return result;
}

bool TDatabaseFieldSpec::makeTemporaryLargeObjectFormat() {
  TaskDefinition* task = vhtask_current();
  FileLOBObject* object = filelobobject_from_bytes(nullptr, 0, nullptr);
  if (objectcollector_current() == nullptr) ownedLargeObject_.reset(object);
  const std::string directory = vhfilelobobject_temporary_directory(task);
  object->setDirectory(directory);
  object->setTemporary(true);
  // The values' files go with the run, the records holding their names in the folder. A
  // target other than a table (a file, a caller's output) keeps the locators beyond the run:
  // then the folder stays (the end of the run names it, 2722) and each locator is the file's
  // full path, so that a record names its value whatever column it came from.
  const bool kept =
      task != nullptr && (vhgtotyp_all(&task->outputList) & ~kDatabaseTargetKind) != 0;
  object->setGenerateNames(true,
                          kept ? directory + kLargeObjectNamePrefix : kLargeObjectNamePrefix);
  largeObject_ = object;
  const int32_t locatorLength = object->getLocatorLength();
  auto made = creator();
  made->designateLob(static_cast<uint32_t>(locatorLength), static_cast<uint32_t>(locatorLength),
                     object->clone());
  setFormat(made->getValueFormat());
  const int32_t pathLength = kept ? locatorLength : object->getFullLocatorLength();
  if (pathLength >= kLargeObjectPathLimit) {
    vhperr(kMsgLargeObjectPathTooLong, 32, nullptr, 0);
    return false;
  }
  if (kept) vhtemporaryfilemanager_get()->setRemoveAtEnd(directory, false);
  return true;
}

bool TDatabaseFieldSpec::applyExtraction(ColumnExtraction* extraction) {
  extraction_ = extraction;
  alias_ = countedtext_to_string(extraction->alias);
  if (extraction->nullability == 1) addNullIndicator();
  if (extraction->nullability == 2) removeNullIndicator();
  FieldDefinition* field = extraction->extractedField;
  if (field == nullptr || field->kind != 2 || field->layout.positionPart == nullptr) return true;
  field->layout.nullIndication = hasNullIndicator() ? kNullIndicatorPrefix : kNotNullable;
  PositionPart* part = field->layout.positionPart;
  std::unique_ptr<ValueFormat> made;
  if (part->subKind == 0) {  // a number of bits
    auto bits = creator();
    bits->designateBit(static_cast<uint32_t>(part->bit.bitCount > 0 ? part->bit.bitCount : 1));
    made.reset(bits->getValueFormat());
    setDataTypeInfo("bit", &field->nameLocation);
  } else if (part->subKind == 1) {
    const auto& p = part->positional;
    const int32_t type = p.dataType;
    const bool typeTaken = type >= 0 && type <= 22 && type != 12 && type != 13 && type != 14 &&
                           type != 17 && type != 19 && type != 20;
    if (p.digits != -1) {
      report3(kMsgPrecisionGiven, 32, &field->nameLocation, getMessageName(), tableName_,
              nullptr);
      field->check.checkState = 2;
      return false;
    }
    if (!typeTaken || (p.length <= 0 && type != kDataTypeCharacter && type != kDataTypeLargeObject) ||
        type == kDataTypeLargeObject) {
      report3(kMsgCannotExtractAs, 32, &extraction->nameLocation, getMessageName(), tableName_,
              typeName(type));
      field->check.checkState = 2;
      return false;
    }
    uint32_t length = static_cast<uint32_t>(p.length > 0 ? p.length : 0);
    const bool fixed = p.length > 0;
    if (!fixed && type == kDataTypeCharacter && format_ != nullptr) {
      length = format_->getByteLength() *
               CharacterEncodingHelper::getMaximumExpansionFactor(ValueFormat::getEncoding(*format_),
                                         static_cast<EncodingEnum>(withByteOrder(
                                             p.encoding == kEncodingUnknown ? encoding_
                                                                            : p.encoding)));
    }
    made.reset(createValueFormatForDataType(type, p.formatSettings, length, fixed));
    if (made == nullptr) {
      report3(kMsgCannotExtractAs, 32, &extraction->nameLocation, getMessageName(), tableName_,
              typeName(type));
      field->check.checkState = 2;
      return false;
    }
    setDataTypeInfo(typeName(type), &field->nameLocation);
  } else {
    return true;
  }
  if (format_ != nullptr && getValueType(*made) != getValueType(*format_)) {
    std::string type;
    dataTypeInfo_->getSubjectName(type);
    report3(kMsgCannotExtractAs, 32, &extraction->nameLocation, getMessageName(), tableName_,
            type.c_str());
    field->check.checkState = 2;
    return false;
  }
  if (getValueType(*made) == 1) {
    const int32_t asked = part->subKind == 1 ? part->positional.encoding : kEncodingUnknown;
    if (asked == kEncodingUnknown) {
      ValueFormat::setEncoding(*made, static_cast<EncodingEnum>(encoding_));
    } else {
      encoding_ = withByteOrder(asked);
      ValueFormat::setEncoding(*made, static_cast<EncodingEnum>(encoding_));
    }
    if (asked != kEncodingUnknown || treatAs_ == kEncodingUnknown) treatAs_ = extraction->treatAs;
  }
  format_ = std::move(made);
  return true;
}

bool TDatabaseFieldSpec::defineFieldDefinition(TaskDefinition* task, int32_t startPosition,
                                               int32_t) {
  ValueFormatTranslatorOfVarnholt translator;
  const int32_t type = engineTypeOf(*format_, translator);
  if (type == kDataTypeUndefined) {
    // A format no task field can hold; a failed check that said nothing would let the run
    // start without the source.
    report3(kMsgTypeNotSupported, 32, nullptr, getMessageName(), tableName_, nullptr);
    return false;
  }
  FieldDefinition* field = extraction_ != nullptr ? extraction_->extractedField : nullptr;
  if (field == nullptr || field->kind != 2 || field->layout.positionPart == nullptr) {
    PositionPart* part = nullptr;
    vh_new_positional_position(&part);
    part->positional.dataType = type;
    part->positional.length = translator.getFixedLength();
    if (type == kDataTypeLargeObject) {
      // The field reads its locators against the folder of the column's files.
      auto* holder = static_cast<LargeObjectHolder*>(vhgtmps(sizeof(LargeObjectHolder)));
      holder->object = largeObject_;
      part->positional.formatSettings = holder;
    }
    if (type == kDataTypeDatetime && translator.getDescriptor() != nullptr) {
      // A date's settings are its date-format node, kept with the task's definitions.
      auto* node = static_cast<DateFormatNode*>(vhgtmps(sizeof(DateFormatNode)));
      std::memcpy(node, translator.getDescriptor(), sizeof(DateFormatNode));
      part->positional.formatSettings = node;
    }
    field = vh_add_layout_field(&task->layoutFields, &task->layoutFieldsTail, part);
    const std::string& name = getName();
    vhdbfield_set_name(field, name);
    field->layout.nullIndication = hasNullIndicator() ? kNullIndicatorPrefix : kNotNullable;
  }
  // The engine reads the record's values by their place: each value where the stage record
  // holds it, its indicator byte before it.
  PositionPart* part = field->layout.positionPart;
  if (part->subKind == 0) {
    part->bit.bytePosition = startPosition;
    part->bit.bitLocation = 1;
  } else {
    part->positional.startPosition = startPosition;
    if (part->positional.dataType == kDataTypeCharacter && treatAs_ == kEncodingAsciiId) {
      part->positional.encoding = kEncodingAsciiId;
      part->positional.formatSettings = nullptr;
    }
  }
  layoutField_ = field;
  return true;
}

void TDatabaseFieldSpec::warnIfDefaultNumeric() const {
  if (extraction_ != nullptr || format_ == nullptr) return;
  if (getValueType(*format_) != kValueTypeNumber || !format_->isFixedLength() ||
      format_->getByteLength() != kDefaultNumericLength) {
    return;
  }
  const std::string& name = getMessageName();
  const int32_t length = static_cast<int32_t>(kDefaultNumericLength);
  vhperr(kMsgDefaultNumeric, 2, nullptr, 3, kInsertText, name.data(),
         static_cast<int>(name.size()), kInsertText, tableName_.data(),
         static_cast<int>(tableName_.size()), kInsertInteger, &length, 4);
}

void TDatabaseFieldSpec::asciiToLocale() {
  if (format_ == nullptr || getValueType(*format_) != 1) return;
  if (ValueFormat::getEncoding(*format_) == static_cast<EncodingEnum>(kEncodingAsciiId)) {
    ValueFormat::setEncoding(*format_, static_cast<EncodingEnum>(kEncodingLocale));
    encoding_ = kEncodingLocale;
  }
}

bool TDatabaseFieldSpec::fillFromTargetField(LayoutItem* item, FieldResolutionContext* context,
                                             TaskDefinition* task) {
  ValueSpec* value = item->itemValue;
  if (value == nullptr || value->valueKind != 0 || value->node == nullptr) {
    setDataTypeInfo("");
    return false;
  }
  format_.reset();
  valueId_.reset();
  removeNullIndicator();
  auto* node = static_cast<ValueNode*>(value->node);
  FieldDefinition* field = fieldresolution_resolve_field(node->target, node->referenceKind == 1,
                                                         context, &node->nameLocation);
  if (field == nullptr) return false;
  std::string name = field->name.length > 0 ? countedtext_to_string(field->name) : std::string();
  if (name.empty() && item->itemNameLength > 0) {
    name.assign(item->itemName, static_cast<size_t>(item->itemNameLength));
  }
  nameInfo_ = std::make_unique<NamedPropertyTokenInfo>(name, &node->nameLocation);
  ValueAttributes attributes;
  vh_init_field_attributes(&attributes);
  TDatabaseOutputDataPreprocessor preprocessor(task, context);
  FieldDefinition* replacement = nullptr;
  if (!preprocessor.prepare(field, &attributes, getMessageName(), &replacement)) {
    setDataTypeInfo("", &node->nameLocation);
    return false;
  }
  if (replacement != nullptr) {
    // The target writes the rewritten value in the field's place.
    node->target = replacement;
    node->referenceKind = 1;
  }
  setDataTypeInfo(typeName(static_cast<int32_t>(attributes.dataType)), &node->nameLocation);
  valueId_ = std::make_unique<ColumnValueId>(name);
  format_.reset(createValueFormatForField(&attributes, kRecordEnd));
  if (format_ == nullptr) return false;
  // A field read with an indicator byte before it (a nullable column of a database source) is
  // written with that byte: the target record carries it before the value, and 0 writes NULL.
  item->itemWords[7] = 0;
  if (replacement == nullptr && nullindication_has_indicator_byte(field)) {
    addNullIndicator();
    item->itemWords[7] = kItemWithNullIndicator;
  }
  nullValue_ = attributes.dataType == kTypeNull;
  if (getValueType(*format_) == 1) encoding_ = ValueFormat::getEncoding(*format_);
  return true;
}

bool TDatabaseFieldSpec::fillFromImportAssignment(const std::string& dottedName,
                                                  const TextPosition* at, ValueSpec* value,
                                                  FieldResolutionContext* context,
                                                  ValueAttributes* attributes) {
  constexpr int kMsgBitString = 2767;        // IVSAPPMDT
  constexpr int kMsgUserDefinedValues = 2931;  // FMPARUDV
  constexpr int kMsgAliasComparison = 2929;    // FMPARALI
  constexpr uint32_t kReadsUserDefinedValues = 256;
  constexpr int kBitClass = 3;
  nameInfo_ = std::make_unique<NamedPropertyTokenInfo>(dottedName, at);
  valueId_ = std::make_unique<ColumnValueId>(dottedName);
  format_.reset();
  removeNullIndicator();
  vh_init_field_attributes(attributes);
  ReferenceSet references;
  // The checks mark the context when a comparison names a source (an ALIAS test).
  const int32_t sourceNameMark = context->sourceNameMark;
  context->sourceNameMark = 0;
  vhvalvl(value, at, context, &references, attributes);
  const bool namesSource = context->sourceNameMark != 0;
  context->sourceNameMark = sourceNameMark;
  if (attributes->valid != 1) return false;
  const auto length = static_cast<int32_t>(dottedName.size());
  if ((attributes->flagWord & kReadsUserDefinedValues) != 0) {
    vhck_report_text(kMsgUserDefinedValues, 32, at, dottedName.data(), length);
    return false;
  }
  if (namesSource) {
    vhck_report_text(kMsgAliasComparison, 32, at, dottedName.data(), length);
    return false;
  }
  const auto type = static_cast<int32_t>(attributes->dataType);
  if (vhdtclas(type) == kBitClass || attributes->isBitField != 0) {
    vhck_report_text(kMsgBitString, 32, at, dottedName.data(), length);
    return false;
  }
  setDataTypeInfo(typeName(type), at);
  format_.reset(createValueFormatForField(attributes, kRecordEnd));
  if (format_ == nullptr) return false;
  if (getValueType(*format_) == 1) encoding_ = ValueFormat::getEncoding(*format_);
  // Texts in ASCII go to the module as texts of the locale, whose SAP conversion trims their
  // trailing blanks.
  asciiToLocale();
  return true;
}
