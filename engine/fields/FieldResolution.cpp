// The check context of field references; see FieldResolution.h.
#include "engine/fields/FieldResolution.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/fields/FieldProperties.h"
#include "engine/fields/SourceFields.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhcktask.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/files/FileLOBObject.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/files/MainframeFileSpecHelper.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhqualname.h"
#include "engine/language/vhsymb.h"
#include "engine/records/vhsubfld.h"
#include "engine/reports/vhrbsfld.h"

namespace {

constexpr int kMsgFieldNotDefined = 297;  // FLND
constexpr int32_t kLayoutFieldKind = 2;

bool sameName(const char* a, int64_t aLength, const char* b, int64_t bLength) {
  if (aLength != bLength) return false;
  for (int64_t i = 0; i < aLength; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool named(const FieldDefinition* field, const NameReference* name) {
  return field->name.data != nullptr &&
         sameName(field->name.data, field->name.length, name->text, name->length);
}

}  // namespace

void fieldresolutioncontext_init(FieldResolutionContext* context) {
  *context = FieldResolutionContext{};
  context->defaultFieldEncoding = 9;
  context->fileEncoding = 9;
  context->outputCode = 5;
}

namespace {

// The file part of a source, or none (caller records, other sources).
const FileSourcePart* fileSourceOf(const InputEntry* input) {
  if (input == nullptr || input->sourceKind != 2 || input->sourcePart == nullptr) return nullptr;
  const auto* spec = static_cast<const SourceSpecification*>(input->sourcePart);
  if (spec->specKind != 1 || spec->specPart == nullptr) return nullptr;
  return static_cast<const FileSourcePart*>(spec->specPart);
}

// The part of a path after its last folder separator.
CountedText baseName(const char* path, int32_t length) {
  if (path == nullptr || length <= 0) return CountedText{0, nullptr};
  int32_t start = length;
  while (start > 0 && path[start - 1] != '/') --start;
  return CountedText{length - start, const_cast<char*>(path + start)};
}

// The base name of the first file of a chain that has a file part.
CountedText chainName(const InputEntry* first) {
  for (const InputEntry* input = first; input != nullptr; input = input->next) {
    if (const FileSourcePart* file = fileSourceOf(input)) return baseName(file->name, file->nameLength);
  }
  return CountedText{0, nullptr};
}

void readChainEncoding(FieldResolutionContext* context, const TaskDefinition* task) {
  int encoding = 9;
  int specified = 0;
  vhfileencodingspec_get_chain_encoding(task->inputList.head, task->inputList.tail, &encoding,
                                        &specified, nullptr);
  context->fileEncoding = encoding;
}

}  // namespace

void fieldresolutioncontext_setup(FieldResolutionContext* context, TaskDefinition* task) {
  if (context == nullptr || task == nullptr) reportInternalError(__FILE__, __LINE__);
  fieldresolutioncontext_init(context);
  context->task = task;
  if (ObjectCollector* collector = objectcollector_current()) {
    context->validatedFields = new ValidatedFieldsContainer();
    collector->add(context->validatedFields);
  }
  if (task->joinSideCount > 0 || task->joinSides != nullptr) {
    // Side s's length at [s]; [0] the longer of the two for a reference without a side.
    context->sideCount = 2;
    for (int s = 0; s < 2; ++s) {
      const int32_t length = task->joinSideLengths[s];
      context->ownLengths[s + 1] = length > 0 ? length : 65535;
    }
    context->ownLengths[0] = context->ownLengths[1] > context->ownLengths[2]
                                 ? context->ownLengths[1]
                                 : context->ownLengths[2];
    context->inputCount = 2;
    const JoinSide* side = task->joinSides;
    for (int s = 0; s < 2 && side != nullptr; ++s, side = side->next) {
      context->inputNames[s] = chainName(side->inputs.head);
    }
  } else {
    context->ownLengths[0] = vh_task_longest_record(task);
    context->inputCount = 1;
    context->inputNames[0] = chainName(task->inputList.head);
  }
  context->recordLengths = context->ownLengths;
  context->mainframeFlag =
      task->inputList.head != nullptr &&
              vhmainframefilespec_is_mainframe(task->inputList.head, task->inputList.tail)
          ? 1
          : 0;
}

void fieldresolutioncontext_setup_for_validation(FieldResolutionContext* context,
                                                 TaskDefinition* task) {
  fieldresolutioncontext_setup(context, task);
  readChainEncoding(context, task);
  if (context->fileEncoding == 9) reportInternalError("VHFieldValidationInfo", 180);
  context->defaultFieldEncoding = 8;
}

void fieldresolutioncontext_setup_with_encoding(FieldResolutionContext* context,
                                                TaskDefinition* task) {
  fieldresolutioncontext_setup(context, task);
  bool allExplicit = task->inputList.head != nullptr;
  for (const InputEntry* input = task->inputList.head; input != nullptr; input = input->next) {
    const FileSourcePart* file = fileSourceOf(input);
    if (file == nullptr || file->encoding == 9) allExplicit = false;
  }
  if (!allExplicit) readChainEncoding(context, task);
}

void fieldresolutioncontext_set_output(FieldResolutionContext* context, const OutputEntry* output) {
  if (context == nullptr || output == nullptr) reportInternalError("VHFieldValidationInfo", 631);
  const TargetSpecification* spec = output->targetSpecification;
  context->outputName = CountedText{0, nullptr};
  if (spec == nullptr) return;
  context->outputSetting = spec->targetFlags;
  context->outputCode = static_cast<int32_t>(spec->recordFormat);
  if (spec->specKind == 1 && spec->specPart != nullptr) {
    const auto* file = static_cast<const TargetFilePart*>(spec->specPart);
    context->outputName = baseName(file->name, file->nameLength);
  }
}

int fieldresolution_resolve_layout_name(FieldResolutionImp* resolution, const NameReference* name,
                                        SymbolEntry** symbol, int32_t kind) {
  if (resolution == nullptr || name == nullptr || symbol == nullptr)
    reportInternalError(__FILE__, __LINE__);
  *symbol = nullptr;
  // A qualified name's parts and a resolved reference share their layout (vhrbsfld.cpp).
  const auto* parts = reinterpret_cast<const QualifiedNamePart*>(name);
  int previous = vhinvocation_current();
  int own = resolution->invocation;
  const bool switched = own != previous && vhinvocation_is_valid(own);
  if (switched) vhinvocation_attach(&own);
  const int result = vhsymb_resolve(parts, kind, symbol);
  if (switched) vhinvocation_attach(&previous);
  return result;
}

namespace {

// The delimited-validation flag of each invocation slot, with the handle of the invocation it
// belongs to: a slot taken by a later invocation starts again from 0. The word itself comes from
// the invocation's general area on first use and goes with it.
struct DelimitedValidationWord {
  int handle;
  int32_t* word;
};
DelimitedValidationWord g_delimitedValidation[kInvocationSlotCount];

int32_t* delimitedValidationWord() {
  const int handle = vhinvocation_current();
  DelimitedValidationWord& entry = g_delimitedValidation[vhinvocation_slot_of(handle)];
  if (entry.handle != handle || entry.word == nullptr) {
    entry.word = static_cast<int32_t*>(vhgtmef(sizeof(int32_t)));
    *entry.word = 0;
    entry.handle = handle;
  }
  return entry.word;
}

}  // namespace

void vhinvocation_set_delimited_validation(int32_t flag,
                                           const ValidatedFieldsContainer* container) {
  *delimitedValidationWord() = flag != 0 || validatedfields_has_delimited(container) ? 1 : 0;
}

int32_t vhinvocation_delimited_validation() { return *delimitedValidationWord(); }

int32_t fieldresolutioncontext_side(const FieldResolutionContext* context) {
  return context->currentSide != 0 ? context->currentSide : context->defaultSide;
}

int32_t fieldresolutioncontext_record_length(const FieldResolutionContext* context,
                                             int32_t side) {
  if (side > context->sideCount) return 65535;
  if (context->recordLengths == nullptr) return 65535;
  return context->recordLengths[side];
}

namespace {

int32_t layoutLevel(const FieldDefinition* field) {
  return field->layout.positionPart != nullptr ? field->layout.positionPart->level : 1;
}

// Whether the groups enclosing a field (outermost first) hold the qualifiers written before its
// name (innermost first): each qualifier names a group further out than the one before, as the
// symbol table reads a qualified name.
bool enclosedBy(const std::vector<const FieldDefinition*>& groups,
                const std::vector<const NameReference*>& qualifiers) {
  size_t at = groups.size();
  for (const NameReference* q : qualifiers) {
    while (at > 0 && !named(groups[at - 1], q)) --at;
    if (at == 0) return false;
    --at;
  }
  return true;
}

// Whether the groups a field's parent links name (where its layout links them) hold the
// qualifiers.
bool enclosedByParents(const FieldDefinition* field,
                       const std::vector<const NameReference*>& qualifiers) {
  std::vector<const FieldDefinition*> parents;
  for (const FieldDefinition* p = field->layout.parent; p != nullptr; p = p->layout.parent) {
    parents.push_back(p);
  }
  if (parents.empty()) return false;
  std::reverse(parents.begin(), parents.end());
  return enclosedBy(parents, qualifiers);
}

// The layout field of that name within groups the qualifiers name, or null. The task's layout
// fields are one pre-order list: the groups enclosing a field are the last fields before it of
// each lower level, and its parents where the layout links them.
FieldDefinition* qualifiedLayoutField(const TaskDefinition* task, const NameReference* name,
                                      const std::vector<const NameReference*>& qualifiers) {
  std::vector<const FieldDefinition*> groups;
  for (FieldDefinition* f = task->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
    const int32_t level = layoutLevel(f);
    while (!groups.empty() && layoutLevel(groups.back()) >= level) groups.pop_back();
    if (named(f, name) && (enclosedBy(groups, qualifiers) || enclosedByParents(f, qualifiers))) {
      return f;
    }
    groups.push_back(f);
  }
  return nullptr;
}

}  // namespace

FieldDefinition* fieldresolution_find_field(const void* reference, const TaskDefinition* task) {
  if (reference == nullptr || task == nullptr) return nullptr;
  const auto* name = static_cast<const NameReference*>(reference);
  // A name written with qualifiers ("l2.A") is the field of that layout or group; only layout
  // fields are qualified.
  std::vector<const NameReference*> qualifiers;
  for (const NameReference* part = name->next; part != nullptr; part = part->next) {
    if (part->text != nullptr) qualifiers.push_back(part);
  }
  if (!qualifiers.empty()) {
    FieldDefinition* field = qualifiedLayoutField(task, name, qualifiers);
    // Where the sources' headers place a name apart, the unqualified name is read in each record
    // where its own source's header puts it; the name qualified by a header's layout is that
    // source's field alone.
    if (field == nullptr || vhsourcefields_source_of(field) < 0 ||
        vhsourcefields_placed_apart(task) == 0) {
      return field;
    }
    FieldResolutionImp* resolution =
        fieldresolution_of_task(const_cast<TaskDefinition*>(task));
    auto* own = static_cast<FieldDefinition*>(resolution->ownSourceFields.find(field));
    if (own == nullptr) {
      own = vhsourcefields_own_source_copy(field);
      resolution->ownSourceFields.insert(field, own);
    }
    return own;
  }
  for (FieldDefinition* f = task->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
    if (named(f, name)) return f;
  }
  for (FieldDefinition* f = task->valueFields; f != nullptr; f = f->value.nextValueField) {
    if (named(f, name)) return f;
  }
  for (FieldDefinition* f = task->aggregates; f != nullptr; f = f->aggregate.nextAggregate) {
    if (named(f, name)) return f;
  }
  return nullptr;
}

namespace {

// The text of a name as written, the subscripts after the part they follow in one list
// ("g[2].f[3,1]"); the chain runs from the last part written.
std::string writtenName(const NameReference* reference) {
  std::vector<const NameReference*> parts;
  for (const NameReference* part = reference; part != nullptr; part = part->next) {
    parts.push_back(part);
  }
  std::string text;
  bool inList = false;
  for (auto at = parts.rbegin(); at != parts.rend(); ++at) {
    const NameReference* part = *at;
    if (part->text == nullptr) {
      text += inList ? ',' : '[';
      text += std::to_string(reinterpret_cast<const QualifiedNamePart*>(part)->subscript);
      inList = true;
      continue;
    }
    if (inList) text += ']';
    inList = false;
    if (!text.empty()) text += '.';
    text.append(part->text, static_cast<size_t>(part->length));
  }
  if (inList) text += ']';
  return text;
}

// Whether a name not resolved is to be reported: a name the task uses several times (a key
// checked before the run and again when its plan is made, say) is reported at its first use
// only. Without an object collector there is no invocation to keep the task's resolution for;
// each use is reported.
bool firstReport(FieldResolutionContext* context, const char* text, int64_t length) {
  if (context->task == nullptr ||
      (context->task->fieldResolution == nullptr && objectcollector_current() == nullptr)) {
    return true;
  }
  std::string upper(text, static_cast<size_t>(length));
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return fieldresolution_of_task(context->task)->reportedUndefined.insert(upper).second;
}

// A name written with subscripts: the occurrence of the layout field they choose, as a field of
// its own; a name not defined, or subscripts that do not fit the field's arrays, are reported
// with the name as written.
FieldDefinition* subscriptedField(const NameReference* name, FieldResolutionContext* context,
                                  const TextPosition* location) {
  int32_t status = 0;
  FieldDefinition* chosen = vhrbsfld(name, context, &status);
  // Only a field of a record layout has occurrences to choose; another field (a value field, an
  // aggregate) named with subscripts has too many of them.
  if (chosen != nullptr && chosen->kind != kLayoutFieldKind) {
    chosen = nullptr;
    status = kMsgTooManySubscripts;
  }
  if (chosen != nullptr) return chosen;
  const std::string text = writtenName(name);
  if (!firstReport(context, text.data(), static_cast<int64_t>(text.size()))) return nullptr;
  vhck_report_text(status != 0 ? status : kMsgFieldNotDefined, 32, location, text.data(),
                   static_cast<int32_t>(text.size()));
  return nullptr;
}

// A date component written after a field of the task ("D.YEAR"): the value field of that part
// of the field's value (vhrdtcfl), named as written; null when the name is none, or its
// qualifier names no field (then the name is reported as not defined, as any other).
FieldDefinition* dateComponentField(const NameReference* name, FieldResolutionContext* context,
                                    const TextPosition* location) {
  if (vhrdtcfl_component_mask(name) == 0) return nullptr;
  const NameReference* qualifier = name->next;
  while (qualifier != nullptr && qualifier->text == nullptr) qualifier = qualifier->next;
  int32_t status = 0;
  if (qualifier == nullptr || vhrbsfld(qualifier, context, &status) == nullptr) return nullptr;
  const std::string text = writtenName(name);
  auto* copy = static_cast<char*>(vhgtmps(static_cast<int64_t>(text.size())));
  std::memcpy(copy, text.data(), text.size());
  const CountedText written{static_cast<int32_t>(text.size()), copy};
  FieldDefinition* field = vhrdtcfl(name, context, &written);
  if (field != nullptr && location != nullptr) {
    field->nameLocation = *location;
    if (field->check.edit != nullptr) field->check.edit->location = *location;
  }
  return field;
}

}  // namespace

FieldDefinition* fieldresolution_resolve_field(void* reference, int byPointer,
                                               FieldResolutionContext* context,
                                               const TextPosition* location) {
  if (reference == nullptr) return nullptr;
  if (byPointer != 0) return static_cast<FieldDefinition*>(reference);
  const auto* name = static_cast<const NameReference*>(reference);
  if (name->text == nullptr) return subscriptedField(name, context, location);
  FieldDefinition* found = fieldresolution_find_field(reference, context->task);
  if (found != nullptr) return found;
  if (FieldDefinition* component = dateComponentField(name, context, location)) {
    return component;
  }
  if (!firstReport(context, name->text, name->length)) return nullptr;
  vhck_report_text(kMsgFieldNotDefined, 32, location, name->text,
                   static_cast<int32_t>(name->length));
  return nullptr;
}

void* TMap::find(const void* key) const {
  const int32_t at = indexOf(key);
  return at >= 0 ? values_[static_cast<size_t>(at)] : nullptr;
}

int32_t TMap::indexOf(const void* key) const {
  for (size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == key) return static_cast<int32_t>(i);
  }
  return -1;
}

void TMap::insert(void* key, void* value) {
  keys_.push_back(key);
  values_.push_back(value);
}

void TMap::removeAt(int32_t index) {
  keys_.erase(keys_.begin() + index);
  values_.erase(values_.begin() + index);
}

void TMap::clear() {
  while (!keys_.empty()) removeAt(count() - 1);
}

FieldResolutionImp::FieldResolutionImp() : invocation(vhinvocation_current()) {}

FieldResolutionImp* field_resolution_imp_new() {
  auto* resolution = new FieldResolutionImp();
  if (ObjectCollector* collector = objectcollector_current()) collector->add(resolution);
  return resolution;
}

FieldResolutionImp* fieldresolution_of_task(TaskDefinition* task) {
  if (task->fieldResolution == nullptr) task->fieldResolution = field_resolution_imp_new();
  return static_cast<FieldResolutionImp*>(task->fieldResolution);
}

namespace {

constexpr int32_t kResolutionKindLayout = 2;
constexpr int32_t kResolutionKindValue = 3;
constexpr int32_t kResolutionKindSide = 5;

FieldDefinition* newCopy(const FieldDefinition* field) {
  auto* copy = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
  std::memcpy(static_cast<void*>(copy), field, sizeof(FieldDefinition));
  return copy;
}

}  // namespace

FieldDefinition* fieldresolution_copy_of(FieldResolutionImp* resolution, FieldDefinition* field) {
  if (field == nullptr) reportInternalError("FieldResolution", 1150);
  if (auto* copy = static_cast<FieldDefinition*>(resolution->fieldCopies.find(field))) return copy;
  FieldDefinition* copy = nullptr;
  if (field->kind == kResolutionKindLayout) {
    copy = newCopy(field);
    if (field_is_array(field)) {
      // The copy of an array stands for the whole array: its own part, the repeats folded in.
      copy->layout.positionPart = position_part_copy(field->layout.positionPart);
      field_fold_repeats(copy);
    }
  } else if (field->kind == kResolutionKindValue) {
    copy = newCopy(field);
    if (field->value.value != nullptr) {
      auto* value = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
      *value = *field->value.value;
      copy->value.value = value;
    }
  } else {
    return field;
  }
  resolution->fieldCopies.insert(field, copy);
  resolution->copyOrigins.insert(copy, field);
  return copy;
}

FieldDefinition* vhsidefield_new(FieldDefinition* parent, int32_t side, const int32_t* sideData) {
  auto* field = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
  std::memset(static_cast<void*>(field), 0, sizeof(FieldDefinition));
  field->kind = kResolutionKindSide;
  field->name = parent->name;
  field->nameLocation = parent->nameLocation;
  field->side.parent = parent;
  field->side.sideNumber = side;
  if (sideData != nullptr) {
    field->side.sideData[0] = sideData[0];
    field->side.sideData[1] = sideData[1];
  }
  return field;
}

FieldDefinition* fieldresolution_resolve_side_field(FieldResolutionImp* resolution,
                                                   FieldDefinition* field, int32_t side,
                                                   const int32_t* sideData) {
  if (field == nullptr) reportInternalError("FieldResolution", 1150);
  if (side <= 0 || field->kind != kResolutionKindLayout)
    return fieldresolution_copy_of(resolution, field);
  for (const auto& pair : resolution->sideFields) {
    if (pair.first == field && pair.second->side.sideNumber == side) return pair.second;
  }
  FieldDefinition* made = vhsidefield_new(fieldresolution_copy_of(resolution, field), side,
                                          sideData);
  resolution->sideFields.emplace_back(field, made);
  return made;
}

FieldDefinition* fieldresolution_source_of(FieldResolutionImp* resolution, FieldDefinition* field) {
  if (field != nullptr && field->kind == kResolutionKindSide) {
    FieldDefinition* source = nullptr;
    for (const auto& pair : resolution->sideFields) {
      if (pair.second == field) source = pair.first;
    }
    if (source != nullptr) return source;
  }
  if (auto* origin = static_cast<FieldDefinition*>(resolution->copyOrigins.find(field))) {
    return origin;
  }
  return field;
}

NamedCondition* fieldresolution_resolve_condition(void* reference,
                                                  FieldResolutionContext* context,
                                                  const TextPosition* location) {
  const auto* name = static_cast<const NameReference*>(reference);
  if (name == nullptr) return nullptr;
  if (context->task != nullptr) {
    for (NamedCondition* c = context->task->namedConditions; c != nullptr; c = c->next) {
      if (c->name != nullptr && sameName(c->name, c->nameLength, name->text, name->length)) {
        return c;
      }
    }
  }
  vhck_report_text(kMsgFieldNotDefined, 32, location, name->text,
                   static_cast<int32_t>(name->length));
  return nullptr;
}

void fieldresolutioncontext_copy(const FieldResolutionContext* source,
                                 FieldResolutionContext* target) {
  *target = *source;
  // Lengths the set-up made live in the context itself: the copy points at its own.
  if (source->recordLengths == source->ownLengths) target->recordLengths = target->ownLengths;
}

void validatedfields_add(FieldResolutionContext* context, const FieldDefinition* field) {
  if (context->validatedFields == nullptr) {
    context->validatedFields = new ValidatedFieldsContainer();
    if (ObjectCollector* collector = objectcollector_current()) {
      collector->add(context->validatedFields);
    }
  }
  context->validatedFields->fields.insert(field);
}

void validatedfields_merge(ValidatedFieldsContainer* target,
                           const ValidatedFieldsContainer* source) {
  if (target == nullptr || source == nullptr) return;
  target->fields.insert(source->fields.begin(), source->fields.end());
}

void validatedfields_drop(FieldResolutionContext* context) {
  if (context->validatedFields == nullptr) return;
  if (ObjectCollector* collector = objectcollector_current()) {
    collector->destroy(context->validatedFields);
  } else {
    delete context->validatedFields;
  }
  context->validatedFields = nullptr;
}

bool validatedfields_has_delimited(const ValidatedFieldsContainer* container) {
  if (container == nullptr) return false;
  for (const FieldDefinition* field : container->fields) {
    if (field_is_delimited(field)) return true;
  }
  return false;
}

bool moveLargeObjectToFile(FieldResolutionContext*, TaskDefinition* task,
                           LargeObjectHolder* holder, int32_t lengthGiven, int32_t length,
                           FieldDefinition** field) {
  constexpr const char* kSource = "DynamicLayout";
  if (holder == nullptr) reportInternalError(kSource, 3799);
  auto* object = dynamic_cast<FileLOBObject*>(static_cast<LOBObject*>(holder->object));
  if (object == nullptr) reportInternalError(kSource, 3801);
  if (object->isFileObject()) {
    // Locators of files are written as they are.
    const auto encoding = static_cast<int32_t>(object->getEncoding());
    if (encoding == 7 || encoding == 9) return false;
    reportInternalError(kSource, 3842);
  }
  // The context names no directory of its own for large-object files.
  auto* moved = static_cast<LargeObjectHolder*>(vhgtmps(sizeof(LargeObjectHolder)));
  moved->object = filelobobject_from_bytes(nullptr, 0, nullptr);
  FieldDefinition* value = vh_new_named_value_field(*field, task);
  value->value.dataType = 21;
  value->value.formatSettings = moved;
  if (lengthGiven != 0) {
    value->value.length = length;
    value->value.lengthGiven = 1;
  }
  *field = value;
  return true;
}
