// Record layouts of database sources and targets; see vhdatabaserecordlayoutspec.h.
#include "engine/definitions/vhdatabaserecordlayoutspec.h"

#include <strings.h>

#include "common/Generic/Utilities/CountedTextString.h"
#include "common/HalvornEngine/HalvornEngineDatabaseDescriptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/api/vhmem.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/ColumnExtractionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/language/vhsymb.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/StageController/ColumnValueId.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"
#include "engine/api/vhsrcset.h"
#include "engine/conversions/vhopcls.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhdefalloc.h"

namespace {

// Holds the fields of a database record in order and turns them into the definitions the task's
// statements can name. Described columns become fields, column extractions reshape them, and
// defining them assigns record positions and builds one flat list in which a level number
// expresses how columns nest in composites. That list is used to complete the composites and to
// enter the names in the symbol table. Describing composites to a record descriptor relies on the
// records that defining leaves behind, so it yields nothing before then.
constexpr int kMsgExtractedTwiceAmbiguous = 2095;  // COLNMAMB
constexpr int kMsgTwoExtractions = 2102;           // COLEXDUP
constexpr int kMsgColumnNotFound = 2104;           // COLNTFND
constexpr int32_t kRecordLengthCap = 65535;
constexpr int32_t kFieldSymbol = 0;
constexpr int kMsgCompositeTwice = 2795;           // COLEXNCN
constexpr int32_t kLayoutSpecNotNullable = 1;
constexpr int32_t kDataTypeBit = 19;
constexpr int32_t kLayoutSpecEncodingUnknown = 9;

bool sameName(const std::string& a, const CountedText& b) {
  // The lengths are compared first, so a name that is only the beginning of the other does not
  // match; a null text matches nothing, not even an empty name.
  return b.data != nullptr && static_cast<int64_t>(a.size()) == b.length &&
         strncasecmp(a.data(), b.data, a.size()) == 0;
}

// A NUL-terminated copy in the invocation's permanent area.
const char* permanentCopy(const std::string& text) {
  auto* copy = static_cast<char*>(vhgtmef(static_cast<int64_t>(text.size()) + 1));
  // The string's copy writes no terminator, which is why the area has one byte more than the text
  // and the NUL is set separately.
  text.copy(copy, text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace

// Adds up format lengths plus one byte per null indicator: a nullable 4-byte field and a 10-byte
// field that is not nullable give 15. A field without a format adds no value bytes and does not
// count as varying.
void TDatabaseRecordLayoutSpec::getRecordLength(int32_t& length, bool& allFieldsFixed) const {
  length = 0;
  allFieldsFixed = true;
  for (const auto& field : fields_) {
    const ValueFormat* format = field->getValueFormat();
    if (format != nullptr) {
      length += static_cast<int32_t>(format->getByteLength());
      if (!format->isFixedLength()) allFieldsFixed = false;
    }
    if (field->hasNullIndicator()) length += 1;
    // Capping after each field keeps the sum from growing on: 65000 plus 1000 becomes 65535, and
    // later fields leave it there. The loop still runs to its end, since a later field may clear
    // the fixed flag.
    if (length > kRecordLengthCap) length = kRecordLengthCap;
  }
}

// A column that cannot be filled makes the result false but is still added, so the fields stay in
// step with the columns and the remaining ones are checked too. No columns at all is a failure.
bool TDatabaseRecordLayoutSpec::addSourceFields(
    const HalvornEngineDatabaseColumnDescriptionArray& columns, const DatabaseInputItem& item) {
  if (columns.getCount() <= 0) return false;
  bool result = true;
  for (int32_t i = 0; i < columns.getCount(); ++i) {
    const HalvornEngineDatabaseColumnDescription* column = columns.getColumnDescription(i);
    auto field = std::make_unique<TDatabaseFieldSpec>(column->getTableText());
    if (!field->fillFromColumn(*column, item.encoding, item.treatAs, item.fromDbInput)) {
      result = false;
    }
    fields_.push_back(std::move(field));
  }
  return result;
}

bool TDatabaseRecordLayoutSpec::applyColumnExtractions(const ColumnExtractionTable& list) {
  bool result = true;
  const std::string table = countedtext_to_string(list.tableName);
  for (ColumnExtraction* extraction = list.firstColumn; extraction != nullptr;
       extraction = extraction->nextColumnExtraction) {
    // The alias serves the messages only; columns are matched by the extraction's own column name.
    const std::string name =
        extraction->alias.length > 0 ? countedtext_to_string(extraction->alias) : countedtext_to_string(extraction->name);
    bool matched = false;
    // The scan does not stop at a match, so that a second column of the same name is noticed. For
    // columns ID, NAME, ID and an extraction of ID, the first ID takes it and the third column
    // reports 2095.
    for (const auto& field : fields_) {
      if (!sameName(field->getName(), extraction->name)) continue;
      if (matched) {
        vhck_report_texts(kMsgExtractedTwiceAmbiguous, 32, &extraction->nameLocation,
                          name.data(), static_cast<int32_t>(name.size()), table.data(),
                          static_cast<int32_t>(table.size()));
        result = false;
      } else if (field->getExtraction() != nullptr) {
        vhck_report_texts(kMsgTwoExtractions, 32, &extraction->nameLocation, name.data(),
                          static_cast<int32_t>(name.size()), table.data(),
                          static_cast<int32_t>(table.size()));
        result = false;
      } else if (!field->applyExtraction(extraction)) {
        result = false;
      }
      // Set even when the extraction was refused, so that 2104 does not follow a more exact
      // message.
      matched = true;
    }
    if (!matched) {
      vhck_report_texts(kMsgColumnNotFound, 32, &extraction->nameLocation, name.data(),
                        static_cast<int32_t>(name.size()), table.data(),
                        static_cast<int32_t>(table.size()));
      result = false;
    }
  }
  return result;
}

void TDatabaseRecordLayoutSpec::warnAboutDefaultNumericColumns() const {
  for (const auto& field : fields_) field->warnIfDefaultNumeric();
}

bool TDatabaseRecordLayoutSpec::defineSourceFields(const std::string& sourceName,
                                                   TaskDefinition* task, int32_t joinSide,
                                                   bool checkComposites) {
  bool result = true;
  // Positions count from 1, and an indicator takes the byte before its value. A nullable 4-byte
  // column followed by a 10-byte one that is not nullable puts the values at 2 and 6.
  int32_t position = 1;
  for (const auto& field : fields_) {
    if (field->hasNullIndicator()) position += 1;
    if (!field->defineFieldDefinition(task, position, joinSide)) result = false;
    if (field->getValueFormat() != nullptr) {
      position += static_cast<int32_t>(field->getValueFormat()->getByteLength());
    }
  }
  // The entries in record order: the composites a column's path opens, then the column.
  std::vector<CompositeEntry> entries;
  for (const auto& field : fields_) {
    const std::vector<std::string>& path = field->getPath();
    if (!path.empty()) addComposites(entries, path, path.size(), task);
    CompositeEntry own;
    own.name = field->getMessageName();
    own.path = path;
    own.field = field->getLayoutField();
    own.done = true;
    // The source's name has level 1, so a column without a path has level 2. With the path A, B
    // the composites have levels 2 and 3 and the column 4.
    own.level = static_cast<int32_t>(path.size()) + 2;
    own.length = field->getValueFormat() != nullptr
                     ? static_cast<int32_t>(field->getValueFormat()->getByteLength())
                     : 0;
    entries.push_back(std::move(own));
  }
  if (checkComposites && !checkCompositeNames(entries, sourceName)) result = false;
  // Nested composites are completed through the one around them, so when the loop reaches them
  // they are already done and return at once.
  for (size_t i = 0; i < entries.size(); ++i) completeComposite(entries, i);
  // Field names may be qualified by the source's name and their enclosing composites.
  int32_t level = 1;
  vhsymb_define(static_cast<int32_t>(sourceName.size()), permanentCopy(sourceName), nullptr,
                kFieldSymbol, &level);
  for (const CompositeEntry& entry : entries) {
    if (entry.field == nullptr) continue;
    // The level is passed by address, so a copy is handed over, and the value it holds after the
    // call is what the field's position keeps.
    int32_t fieldLevel = entry.level;
    vhsymb_define(static_cast<int32_t>(entry.name.size()), permanentCopy(entry.name),
                  entry.field, kFieldSymbol, &fieldLevel);
    if (entry.field->layout.positionPart != nullptr) {
      entry.field->layout.positionPart->level = fieldLevel;
    }
  }
  return result;
}

void TDatabaseRecordLayoutSpec::addComposites(std::vector<CompositeEntry>& entries,
                                              const std::vector<std::string>& path, size_t n,
                                              TaskDefinition* task) {
  const std::string& name = path[n - 1];
  const auto level = static_cast<int32_t>(n) + 1;
  // The composite is open when the latest entry of its level carries its name.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->level != level) continue;
    if (it->name.size() == name.size() &&
        strncasecmp(it->name.data(), name.data(), name.size()) == 0) {
      return;
    }
    break;
  }
  // Outer composites are entered first, so each stands ahead of what it contains. With nothing
  // open, the path A, B appends A at level 2 and then B at level 3, and the caller appends the
  // column after them.
  if (n > 1) addComposites(entries, path, n - 1, task);
  PositionPart* part = nullptr;
  // The position is still blank here; completeComposite fills in start, type, length and encoding
  // once the components are known.
  vh_new_positional_position(&part);
  FieldDefinition* field = vh_add_layout_field(&task->layoutFields, &task->layoutFieldsTail, part);
  vhdbfield_set_name(field, name);
  field->layout.nullIndication = kLayoutSpecNotNullable;
  CompositeEntry entry;
  entry.name = name;
  entry.path.assign(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(n));
  entry.field = field;
  entry.done = false;
  entry.level = level;
  entries.push_back(std::move(entry));
}

// A name, of a composite or a column, may recur only under an equal path. Column X under composite
// A and column X under composite B are refused, while two columns sharing composite A are not in
// conflict through it. The first conflict is reported and ends the check.
bool TDatabaseRecordLayoutSpec::checkCompositeNames(const std::vector<CompositeEntry>& entries,
                                                    const std::string& sourceName) const {
  for (size_t i = 0; i < entries.size(); ++i) {
    for (size_t j = i + 1; j < entries.size(); ++j) {
      const std::string& a = entries[i].name;
      const std::string& b = entries[j].name;
      if (a.size() != b.size() || strncasecmp(a.data(), b.data(), a.size()) != 0) continue;
      if (entries[i].path == entries[j].path) continue;
      vhperr(kMsgCompositeTwice, 32, nullptr, 2, kInsertText, a.data(),
             static_cast<int>(a.size()), kInsertText, sourceName.data(),
             static_cast<int>(sourceName.size()));
      return false;
    }
  }
  return true;
}

// Derives a composite's position from its direct components, completing nested composites on the
// way because their lengths and starts are needed here. Columns enter the list as done and are
// left alone. The entry list must not grow during this, since references into it are held.
void TDatabaseRecordLayoutSpec::completeComposite(std::vector<CompositeEntry>& entries,
                                                  size_t index) {
  if (entries[index].done) return;
  const int32_t level = entries[index].level;
  // The record is placed before those of the composites nested in it.
  composites_.push_back(std::make_unique<CompositeRecord>());
  // The recursion below may add records and move the vector's storage; the record itself is held
  // by a unique pointer and stays where it is, so this pointer remains good.
  CompositeRecord* record = composites_.back().get();
  record->composite = entries[index].field;
  int32_t length = 0;
  bool open = false;      // a component of no fixed length makes the composite's open
  int32_t encoding = -1;  // the components' common encoding, 9 when they differ
  int32_t dataType = 0;
  int32_t start = 0;
  // Every entry up to the next one of the composite's own level or higher belongs to it; the
  // direct components are those one level deeper, nested composites completed first.
  for (size_t j = index + 1; j < entries.size() && entries[j].level > level; ++j) {
    if (entries[j].level != level + 1) continue;
    completeComposite(entries, j);
    const CompositeEntry& child = entries[j];
    FieldDefinition* field = child.field;
    // An entry without a field or a position cannot be a component and adds nothing to the length.
    if (field == nullptr || field->layout.positionPart == nullptr) continue;
    const PositionPart* part = field->layout.positionPart;
    // Sub-kind 0 keeps its place in the bit form of the position, which is read for the byte only;
    // such a component counts as type bit with encoding 9.
    const int32_t childStart =
        part->subKind == 0 ? part->bit.bytePosition : part->positional.startPosition;
    const int32_t childType = part->subKind == 0 ? kDataTypeBit : part->positional.dataType;
    const int32_t childEncoding =
        part->subKind == 0 ? kLayoutSpecEncodingUnknown : part->positional.encoding;
    // The first component alone gives the composite its start and data type. Components of 4 and
    // 10 bytes at 2 and 6 make a composite that starts at 2 with length 14.
    if (record->components.empty()) {
      dataType = childType;
      start = childStart;
    }
    // A nested composite of open length was left with length 0, so openness passes on to every
    // composite around it.
    if (child.length <= 0) open = true;
    length += child.length;
    // The first component sets the encoding and any different one turns it into 9. From then on it
    // stays 9, whatever follows.
    if (encoding == -1) encoding = childEncoding;
    else if (encoding != childEncoding) encoding = kLayoutSpecEncodingUnknown;
    record->components.push_back(field);
  }
  PositionPart* part = record->composite->layout.positionPart;
  part->positional.startPosition = start;
  part->positional.dataType = dataType;
  part->positional.length = open ? 0 : length;
  part->positional.encoding = encoding == -1 ? kLayoutSpecEncodingUnknown : encoding;
  // The enclosing composite reads this length when its own turn comes, so it must be set before
  // returning.
  entries[index].length = open ? 0 : length;
  entries[index].done = true;
}

// Passes each composite completed by defineSourceFields to the descriptor, outer ones before those
// nested in them, in the order the records were made.
void TDatabaseRecordLayoutSpec::addCompositeValues(RecordDescriptor& descriptor,
                                                   int32_t) const {
  for (const auto& record : composites_) {
    const PositionPart* part = record->composite->layout.positionPart;
    ValueAttributes attributes;
    vh_init_field_attributes(&attributes);
    // The attributes are filled by hand from the finished position instead of coming from a field
    // check, so they are marked valid here.
    attributes.valid = 1;
    attributes.dataType = static_cast<uint32_t>(part->positional.dataType);
    attributes.length = part->positional.length;
    attributes.encoding = static_cast<uint32_t>(part->positional.encoding);
    if (part->positional.length == 0) {
      // A composite of open length holds at most the longest record's bytes.
      attributes.occurrence = 2;
    }
    std::unique_ptr<ValueFormat> format(createValueFormatForField(&attributes, kRecordLengthCap));
    if (format == nullptr) vhinterr("vhdatabaserecordlayoutspec", 1);
    // The ids own what the component list only points to, so they must live until the descriptor
    // has been called. Each is allocated on its own, so its address holds while the vector grows.
    std::vector<std::unique_ptr<ColumnValueId>> ids;
    std::vector<const ValueId*> components;
    for (FieldDefinition* component : record->components) {
      ids.push_back(std::make_unique<ColumnValueId>(countedtext_to_string(component->name)));
      components.push_back(ids.back().get());
    }
    // Composite and components are identified by bare name, without their path, so equal names in
    // different composites would give equal ids.
    const ColumnValueId id(countedtext_to_string(record->composite->name));
    descriptor.addCompositeValue(id, components, format.get());
  }
}

// Adds the byte length of each indicator's own format; the result is 0 when no field is nullable,
// and no cap applies.
int32_t TDatabaseRecordLayoutSpec::getTotalNullIndicatorLength() const {
  int32_t total = 0;
  for (const auto& field : fields_) {
    if (field->hasNullIndicator()) {
      total += static_cast<int32_t>(field->getNullIndicatorFormat()->getByteLength());
    }
  }
  return total;
}
