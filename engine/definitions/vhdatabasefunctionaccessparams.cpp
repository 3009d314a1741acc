// Function-module access parameters of SAP sources; see vhdatabasefunctionaccessparams.h.
#include "engine/definitions/vhdatabasefunctionaccessparams.h"

#include <algorithm>
#include <cstring>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/Generic/Utilities/ColumnNumberPlaceholder.h"
#include "common/Generic/Utilities/CountedTextString.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/ConversionStatus.h"
#include "common/ValueHandling/DefaultDateTimePattern.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "engine/api/vherrframe.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/vhctvini.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhParameterFileReader.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/fields/DelimiterOptions.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/vhrecorddescriptorcreator.h"
#include "engine/language/vhsymref.h"

namespace {

constexpr int kMsgNoFunctionName = 2734;      // FUNCNMIV
constexpr int kMsgNoParameterFile = 2826;     // FMNOPFIL
constexpr int kMsgParameterFileNotFound = 2818;  // FMPARFIL
constexpr int kMsgFieldInCallOnce = 2819;     // FMPARFLD
// Any kind other than these two is handled as an import table by addImportParameter.
constexpr int32_t kImportConstant = 1;
constexpr int32_t kImportField = 3;
constexpr int32_t kCallRepeatedly = 1;
// Serves both as the record length for checking import values and as the record length of a
// delimited parameter file, whose fields have no fixed end to measure.
constexpr int32_t kLongestRecord = 65535;
constexpr int kCharacterValues = 1;  // the value type of character formats

// A dot is added only when the text so far is not empty, so {"A", "B"} gives "A.B", while an empty
// leading part leaves no dot behind: {"", "B"} gives "B".
std::string joined(const std::vector<std::string>& path) {
  std::string text;
  for (const std::string& part : path) {
    if (!text.empty()) text += '.';
    text += part;
  }
  return text;
}

// The layout field a checked value names, or none.
FieldDefinition* namedLayoutField(const ValueSpec* value) {
  constexpr int32_t kLayoutField = 2;
  if (value == nullptr || value->valueKind != 0 || value->node == nullptr) return nullptr;
  auto* field = static_cast<FieldDefinition*>(static_cast<const ValueNode*>(value->node)->target);
  while (field != nullptr && field->kind == 5) field = field->aliased;
  if (field == nullptr || field->kind != kLayoutField || field->layout.positionPart == nullptr) {
    return nullptr;
  }
  return field;
}

// The layout field at a fixed place a checked value names, or none.
FieldDefinition* fixedPlaceField(const ValueSpec* value) {
  // Positions are 1-based; a start below 1 counts as no fixed place, which keeps the
  // "startPosition - 1" in placeFileValues from going below zero.
  constexpr int32_t kPositional = 1;
  FieldDefinition* field = namedLayoutField(value);
  if (field == nullptr || field->layout.positionPart->subKind != kPositional ||
      field->layout.positionPart->positional.startPosition < 1) {
    return nullptr;
  }
  return field;
}

// The delimited layout field a checked value names, or none.
FieldDefinition* delimitedField(const ValueSpec* value) {
  constexpr int32_t kDelimited = 2;
  FieldDefinition* field = namedLayoutField(value);
  if (field == nullptr || field->layout.positionPart->subKind != kDelimited ||
      field->layout.positionPart->delimited.startField < 1) {
    return nullptr;
  }
  return field;
}

}  // namespace

// Flattens a chain of references into single components, outermost first. The chain "C" -> "A.B"
// is collected as {"C", "A.B"}, reversed to {"A.B", "C"} and split at the dots into {"A", "B",
// "C"}. A null name gives an empty path.
std::vector<std::string> vhsapfunction_name_path(const NameReference* name) {
  std::vector<std::string> parts;
  for (const NameReference* part = name; part != nullptr; part = part->next) {
    // References without text are passed over, so they add no empty component to the path.
    if (part->text == nullptr || part->length <= 0) continue;
    parts.emplace_back(part->text, static_cast<size_t>(part->length));
  }
  // Qualified names come innermost first.
  std::reverse(parts.begin(), parts.end());
  std::vector<std::string> path;
  for (const std::string& part : parts) {
    std::string::size_type start = 0;
    for (;;) {
      // The last piece has no dot behind it and is taken up to the end of the text. Two dots in a
      // row give an empty component, since nothing is dropped here.
      const std::string::size_type dot = part.find('.', start);
      path.push_back(part.substr(start, dot == std::string::npos ? std::string::npos
                                                                   : dot - start));
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
  }
  return path;
}

TDatabaseFunctionAccessParams::~TDatabaseFunctionAccessParams() = default;

bool TDatabaseFunctionAccessParams::bindParameterFile(FunctionModuleSpec* function) {
  // The task text binds the parameter file to a source of the task when it is read; a name it
  // could not bind is reported here as well, once the task is complete.
  if (function->parameterFileLocated == 1 && function->parameterFileFirst != nullptr) return true;
  // The message tells a specification that names no parameter file from one whose name was given
  // but could not be bound.
  vhck_report(function->parameterFile == nullptr ? kMsgNoParameterFile
                                                 : kMsgParameterFileNotFound,
              32, &function->functionLocation);
  return false;
}

// Handles a constant or a single field itself and hands tables to addImportTable. The field is
// checked first and stored only when the check succeeds, so a failing parameter leaves no entry in
// the lists.
bool TDatabaseFunctionAccessParams::addImportParameter(ImportParameterSpec* parameter,
                                                       FieldResolutionContext* context) {
  if (parameter->kind != kImportConstant && parameter->kind != kImportField) {
    return addImportTable(parameter, context);
  }
  std::vector<std::string> path = vhsapfunction_name_path(parameter->name);
  const std::string name = joined(path);
  auto field = std::make_unique<TDatabaseFieldSpec>(functionName_);
  ValueAttributes attributes{};
  if (!field->fillFromImportAssignment(name, &parameter->location, parameter->value, context,
                                       &attributes)) {
    return false;
  }
  if (parameter->kind == kImportConstant) {
    void* bytes = nullptr;
    int32_t length = 0;
    int32_t type = 0;
    int32_t bits = 0;
    vhctvini_constant_image(parameter->value, &bytes, &length, &type, &bits);
    addConstant(*field->getValueId(), field->getValueFormat(),
                static_cast<const unsigned char*>(bytes), static_cast<uint32_t>(length));
  } else {
    // Placed once every import value is known (placeFileValues).
    fileValues_.push_back({field.get(), parameter->value, fixedPlaceField(parameter->value)});
  }
  // Paths and fields are parallel lists: getImportParameters hands them out separately, so entry i
  // of one must describe entry i of the other.
  importPaths_.push_back(std::move(path));
  importFields_.push_back(std::move(field));
  return true;
}

// One entry with separators is enough for the whole file to count as delimited.
bool TDatabaseFunctionAccessParams::delimitedParameterFile() const {
  for (const InputEntry* entry = function_->parameterFileFirst; entry != nullptr;
       entry = entry->next) {
    if (entry->separatorMode == 1) return true;
    // The chain can run on past the parameter file's own entries, so the walk ends after the last
    // one, which is itself still tested.
    if (entry == function_->parameterFileLast) break;
  }
  return false;
}

// Decides once, for all file values together, how the reader's records are described: by places in
// the original records when each value has one, otherwise by a new record of the values. It must
// run after the last import parameter is added, as one value without a place changes the choice
// for all. With no file values, the descriptor and the record length stay as they are.
void TDatabaseFunctionAccessParams::placeFileValues() {
  // Fields the parameter file's records hold themselves, at a fixed place or (in a delimited
  // file) by its separators, are read there: the records pass through unchanged.
  const bool delimitedFile = delimitedParameterFile();
  bool named = true;
  bool delimited = false;
  for (const FileValue& value : fileValues_) {
    const bool byFields = delimitedFile && delimitedField(value.value) != nullptr;
    // A fixed place counts in either sort of file, a delimited field only when the file has
    // separators. A single value with neither turns named off for good.
    named = named && (value.field != nullptr || byFields);
    delimited = delimited || byFields;
  }
  // The scanner gets the file's own separators before the delimited fields are added below. It is
  // left at its default when the values are all at fixed places or when the records are rebuilt.
  if (named && delimited) {
    int32_t state = 0;
    ChainDelimiterOptions options{};
    const TextListNode* pairs = nullptr;
    vhdelimiteroptions_of_chain_with_enclosing(function_->parameterFileFirst,
                                               function_->parameterFileLast, &state, &options,
                                               &pairs);
    vhrecorddescriptorcreator_set_scanner(dynamic_cast<UserRecordDescriptor*>(descriptor_.get()),
                                          state, &options, pairs);
    recordLength_ = kLongestRecord;
  }
  if (!named) {
    // Values without a place in the records (derived ones among them): the reader's copy builds
    // a record of the values, fixed ones at fixed places, those of varying length behind them
    // through their offsets.
    descriptor_ = std::move(valueSet_);
  }
  // Used only in the branch that builds a record of the values, where descriptor_ has just been
  // taken from valueSet_.
  auto* set = dynamic_cast<SetOfValuesRecordDescriptor*>(descriptor_.get());
  LayoutItem* last = nullptr;
  for (const FileValue& value : fileValues_) {
    const ValueFormat* format = value.spec->getValueFormat();
    // Fixed and delimited fields may be mixed in one delimited file, so the choice is made for
    // each value.
    if (named && value.field == nullptr) {
      FieldDefinition* field = delimitedField(value.value);
      const auto& d = field->layout.positionPart->delimited;
      descriptor_->addSingleDelimitedField(
          *value.spec->getValueId(), static_cast<uint32_t>(d.startField),
          static_cast<uint32_t>(d.startOffset), d.startNoBlank == 1,
          static_cast<uint32_t>(d.endField > 0 ? d.endField : 0),
          static_cast<uint32_t>(d.endOffset), d.endNoBlank == 1, format);
      fileFields_.push_back(field);
      continue;
    }
    if (named) {
      // Each field is read where it lies in the parameter file's records.
      const auto offset =
          static_cast<uint32_t>(value.field->layout.positionPart->positional.startPosition - 1);
      descriptor_->addPositionalField(*value.spec->getValueId(), offset, format);
      recordLength_ = std::max(recordLength_, offset + format->getByteLength());
      fileFields_.push_back(value.field);
      continue;
    }
    // The reformat chain and the value set are extended in the same pass, so the n-th item of the
    // one is the n-th value of the other. The reader gets both and depends on their agreeing.
    LayoutItem* item = nullptr;
    vh_new_layout_item(&item);
    item->itemValue = value.value;
    if (last == nullptr) reformat_ = item;
    else last->next = item;
    last = item;
    ++reformatCount_;
    set->addValue(*value.spec->getValueId(), format);
    if (value.field != nullptr) fileFields_.push_back(value.field);
  }
  // Can be asked only now, since the maximum length depends on the values added in the loop.
  if (!named) recordLength_ = descriptor_->getMaximumLength();
}

// Whether the original records or a record of the values will be used is not known until
// placeFileValues runs, so each constant goes into both descriptors. Adding it to one alone would
// lose it whenever the other is chosen.
void TDatabaseFunctionAccessParams::addConstant(const ValueId& id, const ValueFormat* format,
                                                const unsigned char* bytes, uint32_t length) {
  descriptor_->addConstantValue(id, format, bytes, length);
  valueSet_->addConstantValue(id, format, bytes, length);
}

// Turns a table into one import field per column, each a composite of its row values. For a
// column, the rows are first checked one by one, then a common format is chosen, and then
// constants are brought into that format while file fields are queued for placeFileValues. On
// failure, columns already finished stay in the lists, so the caller has to give up the whole
// set-up.
bool TDatabaseFunctionAccessParams::addImportTable(ImportParameterSpec* parameter,
                                                   FieldResolutionContext* context) {
  constexpr int kMsgIncompatibleRows = 2873;  // FMTBLRIC
  constexpr int kMsgInvalidDate = 2816;       // FMIVDATE
  constexpr uint32_t kDateTimeType = 15;
  constexpr uint32_t kTextType = 0;
  constexpr uint32_t kSignedInteger = 14;  // an integer constant with its sign
  constexpr uint32_t kUnsignedInteger = 13;
  const std::vector<std::string> base = vhsapfunction_name_path(parameter->name);
  std::vector<const SapTableRow*> rows;
  for (const SapTableRow* row = parameter->rows; row != nullptr; row = row->next) {
    rows.push_back(row);
  }
  // A table without rows is accepted and adds no parameter; this also protects the rows.front()
  // below.
  if (rows.empty()) return true;
  // The first row sets the number of columns; a later row with fewer cells ends in the internal
  // error below.
  const int32_t columns = rows.front()->cellCount;
  const std::string table = joined(base);
  for (int32_t k = 0; k < columns; ++k) {
    std::vector<std::string> path = base;
    path.push_back(make_column_number_placeholder(k));
    // The path holds a placeholder made from the 0-based column number, while the name used for
    // the value id and in messages counts from 1: the first column of T is "T.1".
    const std::string name = table + "." + std::to_string(k + 1);
    // Every row value of the column checked on its own.
    std::vector<ValueSpec*> cells;
    // cells, checked, rowAttributes and later dateFormats are all indexed by row, so each row must
    // add exactly one entry to each.
    std::vector<std::unique_ptr<TDatabaseFieldSpec>> checked;
    std::vector<ValueAttributes> rowAttributes;
    for (size_t r = 0; r < rows.size(); ++r) {
      const SapTableCell* cell = rows[r]->cells;
      for (int32_t i = 0; i < k && cell != nullptr; ++i) cell = cell->next;
      if (cell == nullptr) vhinterr("vhdatabasefunctionaccessparams", 2);
      cells.push_back(cell->value);
      auto spec = std::make_unique<TDatabaseFieldSpec>(functionName_);
      ValueAttributes attributes{};
      if (!spec->fillFromImportAssignment(name, &parameter->location, cell->value, context,
                                          &attributes)) {
        return false;
      }
      checked.push_back(std::move(spec));
      rowAttributes.push_back(attributes);
    }
    // A column takes dates when a row is a date-and-time field and every other row such a field
    // or a text; the texts must then be dates in a default form.
    bool dates = false;
    bool datesOrTexts = true;
    for (const ValueAttributes& attributes : rowAttributes) {
      const bool dateField = attributes.isConstant == 0 && attributes.dataType == kDateTimeType;
      dates = dates || dateField;
      datesOrTexts = datesOrTexts && (dateField || (attributes.isConstant != 0 &&
                                                    attributes.dataType == kTextType));
    }
    dates = dates && datesOrTexts;
    // An entry is set only for a text constant in a date column; null means that the row keeps the
    // format found by its own check.
    std::vector<std::unique_ptr<ValueFormat>> dateFormats(rows.size());
    // The number of rows stands for "none chosen yet", as it is no valid row index.
    size_t widest = rows.size();
    for (size_t r = 0; r < rows.size(); ++r) {
      const ValueFormat& format = *checked[r]->getValueFormat();
      if (dates && rowAttributes[r].isConstant != 0) {
        // A text of a date column is read as a date in the default form of its parts.
        void* image = nullptr;
        int32_t length = 0;
        int32_t type = 0;
        int32_t bits = 0;
        vhctvini_constant_image(cells[r], &image, &length, &type, &bits);
        std::string text(static_cast<const char*>(image), static_cast<size_t>(length));
        // Trailing blanks are cut before the form is looked up. For a text of blanks only, the
        // search finds nothing, the addition wraps to 0 and the whole text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        const int32_t parts = findDefaultDateTimeForm(text.data(),
                                                      static_cast<int32_t>(text.size()));
        if (parts == 0) {
          vhck_report_text_numbers_text(kMsgInvalidDate, 32, &parameter->location, text.data(),
                                        static_cast<int32_t>(text.size()),
                                        static_cast<int32_t>(r + 1), k + 1, table.data(),
                                        static_cast<int32_t>(table.size()));
          return false;
        }
        ValueFormat* made = nullptr;
        makeDateTimeFormat(parts, &made, nullptr);
        dateFormats[r].reset(made);
        // Skips the choice of the column format, so a text never becomes the widest row of a date
        // column. The format then comes from the first date field, which must exist for dates to
        // be true.
        continue;
      }
      // The column's format is its first field's, else the widest constant's (a signed one
      // before an unsigned one of its length).
      if (widest == rows.size() || rowAttributes[widest].isConstant != 0) {
        const ValueFormat& before =
            *checked[widest == rows.size() ? r : widest]->getValueFormat();
        if (widest == rows.size() || rowAttributes[r].isConstant == 0 ||
            format.getByteLength() > before.getByteLength() ||
            (format.getByteLength() == before.getByteLength() &&
             rowAttributes[widest].dataType == kUnsignedInteger &&
             rowAttributes[r].dataType == kSignedInteger)) {
          widest = r;
        }
      }
      // Date columns are exempt because their first row may be a text. In other columns each row
      // is compared with the first, yet the message can name the row just before, since that one
      // has already matched the first.
      if (!dates && r > 0 &&
          getValueType(format) != getValueType(*checked.front()->getValueFormat())) {
        vhck_report_numbers_text(kMsgIncompatibleRows, 32, &parameter->location,
                                 static_cast<int32_t>(r), static_cast<int32_t>(r + 1), k + 1,
                                 table.data(), static_cast<int32_t>(table.size()));
        return false;
      }
    }
    auto field = std::make_unique<TDatabaseFieldSpec>(functionName_);
    ValueAttributes columnAttributes{};
    // The chosen cell is checked a second time, now as the column itself: this gives the field the
    // column's value id and format, and columnAttributes the target for converting other rows.
    if (!field->fillFromImportAssignment(name, &parameter->location, cells[widest], context,
                                         &columnAttributes)) {
      return false;
    }
    field->setTableRows(static_cast<int32_t>(rows.size()));
    const ValueFormat& columnFormat = *field->getValueFormat();
    const uint32_t width = columnFormat.getByteLength();
    const bool texts = getValueType(columnFormat) == kCharacterValues;
    // Each row value under an id of its own, the column the row values one after the other: a
    // constant in the column's format, a field read from the parameter file.
    std::vector<std::unique_ptr<ValueId>> rowIds;
    std::vector<const ValueId*> parts;
    std::vector<unsigned char> bytes(width);
    for (size_t r = 0; r < rows.size(); ++r) {
      // The suffix keeps the row ids of a column apart from each other and from the column's own
      // id: row 2 of "T.1" is "T.1#2".
      const std::string rowName = name + "#" + std::to_string(r + 1);
      if (rowAttributes[r].isConstant == 0) {
        ValueSpec* value = cells[r];
        // The rows go to the module through the column's one conversion: a number or a date
        // from the file in another format is converted into the column's by the reader's copy.
        if (!texts && r != widest &&
            !checked[r]->getValueFormat()->equals(*checked[widest]->getValueFormat())) {
          value = convertedTo(cells[r], columnAttributes);
        }
        auto spec = std::make_unique<TDatabaseFieldSpec>(functionName_);
        ValueAttributes attributes{};
        if (!spec->fillFromImportAssignment(rowName, &parameter->location, value, context,
                                            &attributes)) {
          return false;
        }
        // The place is looked up for the value after any conversion, not for the original cell, so
        // a converted value is not read from the cell's old place with the wrong format.
        fileValues_.push_back({spec.get(), value, fixedPlaceField(value)});
        parts.push_back(spec->getValueId());
        // Kept apart from importFields_, because a row value is only part of a column and must not
        // be handed out as a parameter, but its field must outlive the pointer stored in
        // fileValues_.
        rowFields_.push_back(std::move(spec));
        continue;
      }
      void* image = nullptr;
      int32_t length = 0;
      int32_t type = 0;
      int32_t bits = 0;
      vhctvini_constant_image(cells[r], &image, &length, &type, &bits);
      // A date text is converted from the date form recognised above, not from the character
      // format its check gave it.
      const ValueFormat& own =
          dateFormats[r] != nullptr ? *dateFormats[r] : *checked[r]->getValueFormat();
      const auto* source = static_cast<const unsigned char*>(image);
      // Starts as the room in the buffer and is handed to the converter; the value it then holds
      // is the length passed to addConstant.
      uint32_t written = width;
      if (texts) {
        // Shorter texts are padded as the column pads.
        columnFormat.fillDefault(bytes.data(), width);
        std::memcpy(bytes.data(), source, std::min<uint32_t>(width, static_cast<uint32_t>(length)));
      } else if (own.equals(columnFormat)) {
        std::memcpy(bytes.data(), source, std::min<uint32_t>(width, static_cast<uint32_t>(length)));
      } else {
        std::unique_ptr<ValueFormatConverter> converter(
            createValueFormatConverter(dateFormats[r] != nullptr ? createConversionEnvironment()
                                                                 : nullptr,
                                       own, columnFormat));
        uint32_t sourceLength = static_cast<uint32_t>(length);
        // A pair of formats with no converter and a value that fails to convert are reported
        // alike, naming the chosen row and this one.
        if (converter == nullptr ||
            converter->convert(source, sourceLength, bytes.data(), written) != ConversionOk) {
          vhck_report_numbers_text(kMsgIncompatibleRows, 32, &parameter->location,
                                   static_cast<int32_t>(widest + 1), static_cast<int32_t>(r + 1),
                                   k + 1, table.data(), static_cast<int32_t>(table.size()));
          return false;
        }
      }
      // Each id is allocated separately, so the pointers gathered in parts stay valid while rowIds
      // grows.
      rowIds.push_back(std::make_unique<ColumnValueId>(rowName));
      addConstant(*rowIds.back(), &columnFormat, bytes.data(), written);
      parts.push_back(rowIds.back().get());
    }
    // The parts are in row order, whether constants or file fields. The ids of file fields are
    // named here before placeFileValues gives those fields their place, so that call must follow
    // before the descriptor is used. Like constants, the composite goes into both descriptors.
    descriptor_->addCompositeValue(*field->getValueId(), parts, &columnFormat);
    valueSet_->addCompositeValue(*field->getValueId(), parts, &columnFormat);
    importPaths_.push_back(std::move(path));
    importFields_.push_back(std::move(field));
  }
  return true;
}

// Wraps the value in a new value field of the task that has the given type, format and length, and
// returns a reference to that field. The caller uses the reference in place of the original value.
ValueSpec* TDatabaseFunctionAccessParams::convertedTo(ValueSpec* value,
                                                      const ValueAttributes& attributes) {
  FieldDefinition* converted = nullptr;
  vh_new_value_field(&converted);
  converted->value.value = value;
  converted->value.dataType = static_cast<int32_t>(attributes.dataType);
  converted->value.formatSettings = attributes.format;
  converted->value.length = attributes.length;
  converted->value.lengthGiven = 1;
  // Appends to the task's list: an empty tail means an empty list, so the head is set as well.
  // Moving the tail before linking would lose the earlier fields.
  if (task_->valueFieldsTail == nullptr) task_->valueFields = converted;
  else task_->valueFieldsTail->value.nextValueField = converted;
  task_->valueFieldsTail = converted;
  return vhgvnfld(converted, nullptr);
}

// Checks the function name, binds the parameter file if the module is called repeatedly, gathers
// the import values, places those that come from the file and only then prepares the reader. The
// order matters, because the reader needs the record length, reformat chain and descriptor that
// placeFileValues settles.
bool TDatabaseFunctionAccessParams::setUp(DatabaseSourceSpec& spec, int32_t forTarget) {
  function_ = static_cast<FunctionModuleSpec*>(spec.detail);
  if (function_ == nullptr) vhinterr("vhdatabasefunctionaccessparams", 1);
  if (function_->functionName.length <= 0 || function_->functionName.data == nullptr) {
    vhck_report(kMsgNoFunctionName, 32, &function_->functionLocation);
    return false;
  }
  if (!TDatabaseAccessParams::setUp(spec, forTarget)) return false;
  functionName_ = countedtext_to_string(function_->functionName);
  const bool repeatedly = function_->callMode == kCallRepeatedly;
  bool result = true;
  // Only repeated calls need a parameter file. When it is not bound, the import parameters are not
  // looked at, but the extract names are still collected below.
  if (repeatedly && !bindParameterFile(function_)) result = false;
  if (result) {
    FieldResolutionContext context;
    fieldresolutioncontext_init(&context);
    context.task = task_;
    static const int32_t kLengths[3] = {kLongestRecord, kLongestRecord, kLongestRecord};
    context.recordLengths = kLengths;
    // Both descriptors must exist before the first import parameter, because constants and table
    // columns are written to both.
    descriptor_.reset(newUserRecordDescriptor());
    dynamic_cast<UserRecordDescriptor&>(*descriptor_).createDefaultScanner();
    valueSet_.reset(newSetOfValuesRecordDescriptor());
    for (ImportParameterSpec* parameter = function_->importFirst; parameter != nullptr;
         parameter = parameter->next) {
      // Stops at the first parameter that fails, so later ones are not checked in the same run.
      if (!addImportParameter(parameter, &context)) {
        result = false;
        break;
      }
    }
  }
  if (result) placeFileValues();
  // Drops the alternative that was not chosen. If placeFileValues moved it into descriptor_, the
  // pointer is already empty and this does nothing.
  valueSet_.reset();
  if (result && repeatedly) {
    // With constants only the module is still called once per parameter-file record.
    reader_ = new ParameterFileReader();
    objectcollector_current()->add(reader_);
    // The descriptor is passed only together with a reformat chain; without one the records go
    // through unchanged, and their fields are read at their own places through descriptor_.
    reader_->prepare(function_->parameterFileFirst, function_->parameterFileLast,
                     static_cast<int32_t>(recordLength_), reformat_, reformatCount_,
                     reformat_ != nullptr ? descriptor_.get() : nullptr);
  } else if (result && !fileValues_.empty()) {
    vhck_report(kMsgFieldInCallOnce, 32, &function_->functionLocation);
  }
  for (const SapExtractParameter* extract = function_->extractFirst; extract != nullptr;
       extract = extract->next) {
    extractNames_.push_back(vhsapfunction_name_path(extract->name));
  }
  return result;
}

bool TDatabaseFunctionAccessParams::getImportParameters(
    std::vector<std::vector<std::string>>& parameterPaths,
    std::vector<HalvornEngineField*>& fields, bool& given) {
  // The paths are copied, but the fields are handed out as bare pointers that remain owned here,
  // so they must not be used after this object is gone.
  parameterPaths = importPaths_;
  fields.clear();
  for (const auto& field : importFields_) fields.push_back(field.get());
  given = descriptor_ != nullptr;
  return given;
}

void* TDatabaseFunctionAccessParams::getParameterFileReader() const {
  // The cast to ImportParameterReader comes before the conversion to void*, so a caller must cast
  // back to exactly that type; a base class may lie at another address than the reader itself.
  return reader_ != nullptr ? static_cast<ImportParameterReader*>(reader_) : nullptr;
}
