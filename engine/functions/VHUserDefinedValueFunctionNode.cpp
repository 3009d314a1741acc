// User-defined values and GetUserDefinedValue; see VHUserDefinedValueFunctionNode.h.
#include "engine/functions/VHUserDefinedValueFunctionNode.h"

#include <cstdlib>
#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtmenc.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/vhclonemap.h"
#include "engine/fields/RecordInstance.h"
#include "engine/functions/VHConversionFunctionNodes.h"
#include "engine/language/vhscan.h"

namespace {

// Keeps named values that one expression stores and another reads while records are processed.
// Nodes find their value through a table shared by way of the invocation's registry: a name is
// resolved once to an index, and evaluation uses only the index. A setter evaluates its second
// argument into a block and puts that block into the table; a getter copies the table's entry into
// a block of its own. Depending on the cache mode, a block is reused for the same record. The node
// that aborts on an environment variable stands apart and does not touch the table.
constexpr int kMsgEmptyLiteral = 2075;   // NOEMPSTR
constexpr int kMsgTwoEncodings = 2950;   // NMENCDIF
constexpr std::uint32_t kUserValuesMark = 256;  // the value reads or writes user-defined values
// Extra room added whenever a block grows: a 20-byte value allocates 30 bytes, so later values of
// up to 30 bytes need no new allocation.
constexpr std::int32_t kBlockSlack = 10;

// The result points into scratch, which must therefore outlive the message call; without a
// position or line it is null. Start and end are the same place.
const TokenLocation* valueMessageLocation(const TextPosition* at, TokenLocation* scratch) {
  if (at == nullptr || at->line == nullptr) return nullptr;
  auto* line = const_cast<TaskTextLine*>(at->line);
  *scratch = TokenLocation{line, at->column, line, at->column};
  return scratch;
}

UserDefinedValueTable* newTable() {
  auto* table = new UserDefinedValueTable();
  runcontext_get_object_collector()->add(table);
  return table;
}

// The info starts without a value block, so the first reusesValueFor answers false in any mode.
PerLogicalReferenceEvaluationInfo* newEvaluationInfo(std::int32_t mode) {
  auto* info = new PerLogicalReferenceEvaluationInfo{-1.0, nullptr, mode, nullptr};
  runcontext_get_object_collector()->add(info);
  return info;
}

// The record's position: the records of its source read before its buffer plus its place in it.
double positionOf(const RecordInstance* record) {
  // With 1000 records read before the buffer and counters of 4, 0 and 2, the position is 1006.
  return record->recordsReadBefore + record->counters[0] + record->counters[1] +
         record->counters[2];
}

// A worker's own copy of a values array: the same entries, in blocks of its own, so that what
// the worker's setters store stays with the worker.
UserDefinedValueTable* workerTable(UserDefinedValueTable* shared) {
  if (shared == nullptr) return nullptr;
  // Nodes of one worker that shared a table must go on sharing its copy, or a getter would no
  // longer see what its setter stores; the clone map hands out the copy already made.
  if (void* done = vhclonedmemorymap_get_clone(shared)) {
    return static_cast<UserDefinedValueTable*>(done);
  }
  auto* table = newTable();
  for (std::int32_t i = 0; i < shared->values.count(); ++i) {
    const valueHeader* entry = shared->values[i];
    auto* header = static_cast<valueHeader*>(vhgtmef(sizeof(valueHeader)));
    *header = valueHeader{0, nullptr, 0, entry->status, entry->encodings};
    // An empty entry keeps a null pointer and capacity 0; its status and its set of encodings are
    // carried over all the same.
    if (entry->length > 0) {
      header->bytes = static_cast<unsigned char*>(vhgtmef(entry->length));
      std::memcpy(header->bytes, entry->bytes, static_cast<size_t>(entry->length));
      header->capacity = entry->length;
      header->length = entry->length;
    }
    // Entries are appended in their old order, so the indexes held in the names map and in the
    // nodes remain valid for the copy.
    table->values.append(header);
  }
  table->names = shared->names;
  vhclonedmemorymap_add_clone(shared, table);
  return table;
}

}  // namespace

// Created on first use and kept in the invocation's context. It starts without a table; the first
// node built by the default constructor brings one in.
UserDefinedValueRegistry* userdefinedvalues_registry() {
  InvocationContext* context = vhctx();
  if (context->userDefinedValues == nullptr) {
    auto* registry =
        static_cast<UserDefinedValueRegistry*>(vhgtmps(sizeof(UserDefinedValueRegistry)));
    *registry = UserDefinedValueRegistry{nullptr, 0, 0, 2};
    context->userDefinedValues = registry;
  }
  return static_cast<UserDefinedValueRegistry*>(context->userDefinedValues);
}

void userdefinedvalues_begin_phase(std::int32_t newRegistry, std::int32_t resolveCopies,
                                   std::int32_t cacheMode) {
  UserDefinedValueRegistry* registry = userdefinedvalues_registry();
  // A new table affects only nodes built or resolved from now on; nodes that exist already keep
  // their pointer to the old one.
  if (newRegistry != 0) registry->table = newTable();
  // Zero makes later copies of a node share its table and index; any other value makes them look
  // up their name again in the current table.
  registry->resolveCopies = resolveCopies;
  registry->cacheMode = cacheMode;
}

// ---- the common base ----

VHUserDefinedValueFunctionNode::VHUserDefinedValueFunctionNode() {
  UserDefinedValueRegistry* registry = userdefinedvalues_registry();
  // Without a phase begun, a table is made with sharing copies and cache mode 2, in which
  // reusesValueFor finds no match and values are evaluated anew.
  if (registry->table == nullptr) userdefinedvalues_begin_phase(1, 0, 2);
  table_ = registry->table;
  registry->valuesUsed = 1;
}

// There are three ways to copy: for a worker, with separate storage; within a phase, sharing
// everything; and into a new phase, resolving the name again. The worker case is tested first and
// so takes precedence over resolveCopies.
VHUserDefinedValueFunctionNode::VHUserDefinedValueFunctionNode(
    const VHUserDefinedValueFunctionNode& source)
    : VHFunctionNode(source),
      valueName_(source.valueName_),
      valueNameLength_(source.valueNameLength_) {
  UserDefinedValueRegistry* registry = userdefinedvalues_registry();
  registry->valuesUsed = 1;
  if (argumentValuesCloned != 0) {
    // A worker's copy: the worker's own values array and evaluation info, shared by the
    // worker's copies of the same source only; other workers evaluate theirs at the same time.
    table_ = workerTable(source.table_);
    valueIndex_ = source.valueIndex_;
    nameEncoding_ = source.nameEncoding_;
    resultFormat_ = source.resultFormat_;
    if (source.info_ != nullptr) {
      if (void* done = vhclonedmemorymap_get_clone(source.info_)) {
        info_ = static_cast<PerLogicalReferenceEvaluationInfo*>(done);
      } else {
        // Only the mode is taken over, not the cached value, so the worker evaluates its first
        // record itself.
        info_ = newEvaluationInfo(source.info_->mode);
        vhclonedmemorymap_add_clone(source.info_, info_);
      }
    }
    return;
  }
  if (registry->resolveCopies == 0) {
    table_ = source.table_;
    valueIndex_ = source.valueIndex_;
    // Sharing the info lets one copy reuse the value another has evaluated for the same record; a
    // source without info gives each copy a new one.
    info_ = source.info_;
    nameEncoding_ = source.nameEncoding_;
    resultFormat_ = source.resultFormat_;
    if (info_ == nullptr) info_ = newEvaluationInfo(registry->cacheMode);
    return;
  }
  table_ = registry->table;
  nameEncoding_ = 8;
  resultFormat_ = nullptr;
  if (valueNameLength_ > 0) {
    // The encoding has to be in place before the name is resolved, because resolveValueName
    // records it in the entry's set.
    nameEncoding_ = source.nameEncoding_;
    resultFormat_ = source.resultFormat_;
    resolveValueName();
  }
  info_ = newEvaluationInfo(registry->cacheMode);
}

// Nothing is freed: the name is the literal's own text, and the table and evaluation info belong
// to the collector.
VHUserDefinedValueFunctionNode::~VHUserDefinedValueFunctionNode() {
  valueName_ = nullptr;
  valueNameLength_ = 0;
}

// Uses of the same name get the same index: "a", "b", "a" in a new table resolve to 0, 1 and 0.
// Needs table_, the name and nameEncoding_ to be set.
void VHUserDefinedValueFunctionNode::resolveValueName() {
  const std::string key(valueName_, static_cast<size_t>(valueNameLength_));
  auto found = table_->names.find(key);
  if (found != table_->names.end()) {
    valueIndex_ = found->second;
    // A known name only adds its encoding to the set, which is how checkValueNameArgument notices
    // differing uses.
    table_->values[valueIndex_]->encodings->insert(nameEncoding_);
    return;
  }
  auto* encodings = new std::set<std::int32_t>();
  runcontext_get_object_collector()->add(encodings);
  encodings->insert(nameEncoding_);
  auto* header = static_cast<valueHeader*>(vhgtmef(sizeof(valueHeader)));
  *header = valueHeader{0, nullptr, 0, 0, encodings};
  // The count before the append is the index the new entry will have.
  valueIndex_ = table_->values.count();
  table_->values.append(header);
  table_->names.emplace(key, valueIndex_);
}

// Accepts only a text literal that is not empty, since the name is resolved during analysis and
// not per record.
bool VHUserDefinedValueFunctionNode::checkValueNameArgument(std::int32_t n,
                                                            ValueAttributes* properties,
                                                            const TextPosition* at) {
  nameEncoding_ = 8;
  if (requireTextLiteralArgument(name, n, getArgument(n - 1), at) == 0) {
    properties->valid = 0;
    return false;
  }
  const char* text = nullptr;
  std::int32_t length = 0;
  valuereference_literal_text(getArgument(n - 1), &text, &length, nullptr);
  TokenLocation scratchLocation{};
  if (length <= 0) {
    properties->valid = 0;
    vhperr(kMsgEmptyLiteral, 32, valueMessageLocation(at, &scratchLocation), 2, kInsertText, name,
           static_cast<int>(std::strlen(name)), kInsertInteger, &n, 4);
    return false;
  }
  // The literal's text is kept by pointer, not copied, so it has to live as long as the node and
  // its copies.
  valueName_ = text;
  valueNameLength_ = length;
  nameEncoding_ = getEffectiveFieldEncoding(static_cast<std::int32_t>(properties->dataType),
                                            properties->format);
  resultFormat_ = nullptr;
  makeCharEncodingDescriptor(static_cast<EncodingEnum>(nameEncoding_), &resultFormat_);
  resolveValueName();
  const std::set<std::int32_t>* encodings = table_->values[valueIndex_]->encodings;
  // The set belongs to the table's entry: a name used with encoding 8 and then 9 holds both, so
  // the second use fails and so do later ones. The set is ordered, so the message names the lower
  // code first.
  if (encodings->size() >= 2) {
    auto it = encodings->begin();
    const char* first = CharacterEncodingHelper::getEncodingName(*it++);
    const char* second = CharacterEncodingHelper::getEncodingName(*it);
    vhperr(kMsgTwoEncodings, 32, nullptr, 3, kInsertText, text, length, kInsertText, first,
           static_cast<int>(std::strlen(first)), kInsertText, second,
           static_cast<int>(std::strlen(second)));
    properties->valid = 0;
    return false;
  }
  return true;
}

void VHUserDefinedValueFunctionNode::analyseArguments(const TextPosition* at,
                                                      FieldResolutionContext* context,
                                                      ReferenceSet* references,
                                                      ValueAttributes* result,
                                                      std::int32_t* flag) {
  VHFunctionNode::analyseArguments(at, context, references, result, flag);
  // Added to the flags with "or" after the base's analysis, so that flags already set are kept.
  result->flagWord |= kUserValuesMark;
}

// Mode 0 compares the record's position and mode 1 the address of its data; any other mode
// evaluates again. A reused getter repeats the value it first saw for the record, even if a setter
// has changed the table since.
bool VHUserDefinedValueFunctionNode::reusesValueFor(const RecordInstance* record) const {
  if (info_ == nullptr || info_->valueBlock == nullptr) return false;
  if (info_->mode == 0) return info_->recordPosition == positionOf(record);
  if (info_->mode == 1) return info_->recordAddress == record->data;
  return false;
}

void VHUserDefinedValueFunctionNode::copyIntoBlock(const RecordInstance* record,
                                                   const unsigned char* bytes,
                                                   std::int32_t length, std::int32_t status) {
  // Nodes from the default constructor have no info yet, so it is made here at the first
  // evaluation.
  if (info_ == nullptr) info_ = newEvaluationInfo(userdefinedvalues_registry()->cacheMode);
  info_->recordAddress = record->data;
  info_->recordPosition = positionOf(record);
  if (info_->valueBlock == nullptr) {
    info_->valueBlock = static_cast<valueHeader*>(vhgtmef(sizeof(valueHeader)));
    *info_->valueBlock = valueHeader{0, nullptr, 0, 0, nullptr};
  }
  valueHeader* block = info_->valueBlock;
  // The block only grows. Its old bytes need not be saved, as the new value replaces them
  // completely.
  if (block->capacity < length) {
    if (block->bytes != nullptr) vhfrmef(reinterpret_cast<void**>(&block->bytes));
    block->bytes = static_cast<unsigned char*>(vhgtmef(length + kBlockSlack));
    block->capacity = length + kBlockSlack;
  }
  // An entry that was not set yet has a null pointer and length 0, which must not reach memcpy.
  if (length > 0) std::memcpy(block->bytes, bytes, static_cast<size_t>(length));
  block->length = length;
  // The status is kept with the bytes, so a reused value repeats its failure as well.
  block->status = status;
}

// The table gets the setter's block itself, not a copy, so getters read its bytes directly. With
// several setters of one name, the slot holds the block of the one that stored last.
void VHUserDefinedValueFunctionNode::storeBlockInRegistry() {
  if (info_ == nullptr || info_->valueBlock == nullptr || valueIndex_ < 0) return;
  valueHeader* entry = table_->values[valueIndex_];
  // The block was created without a set of encodings; taking over the entry's keeps later lookups
  // of the name working.
  info_->valueBlock->encodings = entry->encodings;
  table_->values.set(valueIndex_, info_->valueBlock);
}

// ---- GetUserDefinedValue ----

void VHGetUserDefinedValueFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                                        std::int32_t* variable, void** format) {
  *type = 0;
  *length = 0;
  *variable = 1;
  *format = resultFormat_;
}

int VHGetUserDefinedValueFunctionNode::getExpectedArgumentDescription(std::int32_t,
                                                                      const char** text,
                                                                      std::int32_t* length) {
  *text = getTextKindName(true);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

bool VHGetUserDefinedValueFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  *cls = kTypeClassCharacter;
  return true;
}

bool VHGetUserDefinedValueFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                                      const TextPosition* at) {
  return checkValueNameArgument(n, argument, at);
}

int VHGetUserDefinedValueFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState*,
                                                const unsigned char** value,
                                                std::int32_t* bitOffset, std::int32_t* length,
                                                ValueResultFormat*, std::int32_t* status) {
  vhfunction_count_evaluation();
  if (!reusesValueFor(record)) {
    // A name without an index reads as an empty value with status 0.
    const valueHeader* entry = valueIndex_ >= 0 ? table_->values[valueIndex_] : nullptr;
    copyIntoBlock(record, entry != nullptr ? entry->bytes : nullptr,
                  entry != nullptr ? entry->length : 0, entry != nullptr ? entry->status : 0);
  }
  // copyIntoBlock has created info_ and its block by now, or reusesValueFor has found them. The
  // caller gets a pointer into the block, which a later evaluation may overwrite.
  const valueHeader* block = info_->valueBlock;
  *value = block->bytes;
  *bitOffset = 0;
  *length = block->length;
  *status = block->status;
  return 0;
}

// ---- SetUserDefinedValue ----

namespace {

constexpr int kMsgAsciiValue = 2948;      // AEVB
constexpr int kMsgWideValue = 2949;       // SUDV
constexpr int kMsgEbcdicValue = 2951;     // SUDVE
constexpr int kMsgOtherEncoding = 2952;   // UDVD
constexpr int kMsgDateNotLocal = 2953;    // DTTIMENC
constexpr int kMsgForcedAbort = 487;
constexpr std::int32_t kTypeBit = 19;
constexpr std::int32_t kTypeDatetime = 15;

}  // namespace

void VHSetUserDefinedValueFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                                        std::int32_t* variable, void** format) {
  *type = 0;
  *length = valueLength_;
  *variable = valueVariable_;
  *format = resultFormat_;
}

int VHSetUserDefinedValueFunctionNode::getExpectedArgumentDescription(std::int32_t n,
                                                                      const char** text,
                                                                      std::int32_t* length) {
  // Only the name has a fixed expected kind; for the value checkArgument decides itself what it
  // accepts.
  if (n != 1) return 0;
  *text = getTextKindName(true);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

bool VHSetUserDefinedValueFunctionNode::getExpectedArgumentClass(std::int32_t n,
                                                                 std::int32_t* cls) {
  if (n != 1) return false;
  *cls = kTypeClassCharacter;
  return true;
}

bool VHSetUserDefinedValueFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                                      const TextPosition* at) {
  // The name must be checked before the value, because the tests below compare with nameEncoding_
  // and their messages insert valueName_.
  if (n == 1) return checkValueNameArgument(n, argument, at);
  const auto type = static_cast<std::int32_t>(argument->dataType);
  bool valid = true;
  // Bit values are refused, but the encoding tests below still run, so further messages can
  // follow.
  if (type == kTypeBit) {
    const char* names[] = {getTextKindName(false), getNumberKindName(false),
                           getDateKindName(false)};
    const char* kinds = nullptr;
    std::int32_t kindsLength = 0;
    joinKindNames(names, 3, &kinds, &kindsLength);
    reportExpectedKind(2, kinds, kindsLength - 1, at);
    argument->valid = 0;
    valid = false;
  }
  // A number is stored as text: its type becomes the matching text type, and its length the edited
  // length. Type 22 gets length 0, and a length of 0 makes the value variable.
  if (vhdtclas(type) == kTypeClassNumeric) {
    valueType_ = getTextConversionDataType(type);
    valueLength_ = valueType_ == 22 ? 0 : vh_edited_length_of(argument);
    valueVariable_ = valueLength_ == 0 ? 1 : 0;
    valueFormat_ = nullptr;
    return valid;
  }
  const std::int32_t encoding = getFieldEncoding(type, argument->format);
  const char* nameOfName = CharacterEncodingHelper::getEncodingName(
      static_cast<EncodingEnum>(nameEncoding_));
  // Messages given with 2 leave the value accepted; those given with 32 make it invalid.
  if (type == kTypeDatetime) {
    if (nameEncoding_ != kEncodingLocal &&
        DateTimeMaskEncoding(type, argument->format, nameEncoding_) == 0) {
      vhperr(kMsgDateNotLocal, 2, nullptr, 1, kInsertText, valueName_, valueNameLength_);
    }
  } else if (encoding == kEncodingDefaultAscii) {
    if (nameEncoding_ != kEncodingAscii) vhperr(kMsgAsciiValue, 2, nullptr, 0);
  } else if (CharacterEncodingHelper::isEbcdicEncoding(static_cast<EncodingEnum>(encoding))) {
    vhperr(kMsgEbcdicValue, 32, nullptr, 0);
    valid = false;
  } else if (encoding >= kEncodingUtf16 && encoding <= kEncodingUtf32LE) {
    vhperr(kMsgWideValue, 32, nullptr, 0);
    valid = false;
  }
  // This test is separate from the chain above, so a refused value can get this message too when
  // its encoding differs from the name's.
  if (encoding != kEncodingDefaultAscii && encoding != nameEncoding_) {
    const char* nameOfValue =
        CharacterEncodingHelper::getEncodingName(static_cast<EncodingEnum>(encoding));
    vhperr(kMsgOtherEncoding, 2, nullptr, 3, kInsertText, valueName_, valueNameLength_,
           kInsertText, nameOfName, static_cast<int>(std::strlen(nameOfName)), kInsertText,
           nameOfValue, static_cast<int>(std::strlen(nameOfValue)));
  }
  if (!valid) argument->valid = 0;
  valueType_ = type;
  valueLength_ = static_cast<std::int32_t>(argument->length);
  valueVariable_ = fieldproperties_length_open(argument);
  valueFormat_ = argument->format;
  return valid;
}

// Argument 2 is requested in the form checkArgument settled, which is how a number arrives as
// text. valueVariable_ is turned round, since the caller asks whether the length is fixed.
void VHSetUserDefinedValueFunctionNode::getArgumentFormat(std::int32_t n,
                                                          FieldProcessingInfo* argument,
                                                          std::int32_t* type,
                                                          std::int32_t* length,
                                                          std::int32_t* fixed, void** format) {
  if (n != 2) {
    VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
    return;
  }
  *type = valueType_;
  *length = valueLength_;
  *fixed = valueVariable_ != 0 ? 0 : 1;
  *format = valueFormat_;
}

int VHSetUserDefinedValueFunctionNode::evaluate(RecordInstance* record,
                                                ValueEvaluationState* state,
                                                const unsigned char** value,
                                                std::int32_t* bitOffset, std::int32_t* length,
                                                ValueResultFormat* format,
                                                std::int32_t* status) {
  vhfunction_count_evaluation();
  int result = 0;
  // When the value is reused, neither the argument is read nor the table written again, and the
  // result is 0.
  if (!reusesValueFor(record)) {
    const unsigned char* bytes = nullptr;
    std::int32_t size = 0;
    std::int32_t valueStatus = 0;
    // The argument's status goes into a local variable and from there into the block, so that a
    // failed value is stored in the table with its status and getters see the failure too.
    result = readArgument(2, record, state, &bytes, &size, format, &valueStatus);
    copyIntoBlock(record, bytes, size, valueStatus);
    // Must follow copyIntoBlock, which creates the block that is stored here.
    storeBlockInRegistry();
  }
  const valueHeader* block = info_->valueBlock;
  *value = block->bytes;
  *bitOffset = 0;
  *length = block->length;
  *status = block->status;
  return result;
}

// ---- TLVInternalFunctionHD_AbortIfVarSet ----

void VHAbortIfVarSetInternalFunctionNode::getResultFormat(std::int32_t* type,
                                                          std::int32_t* length,
                                                          std::int32_t* variable, void** format) {
  *type = 0;
  *length = 0;
  *variable = 1;
  *format = nullptr;
}

bool VHAbortIfVarSetInternalFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                                        const TextPosition* at) {
  if (n != 1) reportInternalError("VHAbortIfVarSetInternalFunctionNode", __LINE__);
  if (requireTextLiteralArgument(name, 1, getArgument(0), at) == 0) {
    argument->valid = 0;
    return false;
  }
  const char* text = nullptr;
  std::int32_t length = 0;
  valuereference_literal_text(getArgument(0), &text, &length, nullptr);
  // The literal comes as pointer and length, while getenv needs a terminating zero, hence the copy
  // with one byte more.
  auto* copy = static_cast<char*>(vhgtmef(length + 1));
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  variable_ = copy;
  return true;
}

int VHAbortIfVarSetInternalFunctionNode::evaluate(RecordInstance*, ValueEvaluationState*,
                                                  const unsigned char** value,
                                                  std::int32_t* bitOffset, std::int32_t* length,
                                                  ValueResultFormat*, std::int32_t* status) {
  // The result is an empty text; the line feed only gives the value a pointer that is not null.
  static const unsigned char kLineFeed[] = "\n";
  *value = kLineFeed;
  *bitOffset = 0;
  *length = 0;
  *status = 0;
  // Only the presence of the variable counts, not its contents. The environment is asked at each
  // evaluation, so the test is repeated per call.
  if (variable_ != nullptr && std::getenv(variable_) != nullptr) {
    *status = kValueConversionFailed;
    static const char kText[] = "Task forcefully aborted";
    vhperr(kMsgForcedAbort, 1024, nullptr, 1, kInsertText, kText,
           static_cast<int>(sizeof kText - 1));
  }
  return 0;
}
