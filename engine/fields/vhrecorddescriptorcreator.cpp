// Record descriptors of task files; see vhrecorddescriptorcreator.h.
#include "engine/fields/vhrecorddescriptorcreator.h"

#include <cstring>
#include <memory>

#include "common/FieldHandling/ExtendedSetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/JoinRecordDescriptor.h"
#include "common/FieldHandling/MixedRecordDescriptor.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"
#include "engine/api/InvocationContext.h"
#include "engine/definitions/vhcmpnod.h"
#include "engine/definitions/vhcndin.h"
#include "engine/definitions/vhfldesc.h"
#include "engine/execution/RunContext.h"
#include "engine/files/FileNameToMetadataGeneratorMap.h"
#include "engine/fields/vhrvecfl.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/fields/CorvanelValueId.h"
#include "engine/fields/FieldEncodingText.h"

// Builds the descriptors that tell how records are cut into fields, and the conditions that test
// which source a record came from. One file gets a user descriptor with a scanner, its lengths and
// a constant source number; a chain shares one descriptor when its files are alike and otherwise
// gets a mixed descriptor with one member per file; a join combines two existing ones. A
// descriptor that is already there is reused and just gains a source number under another id. The
// conditions later look these numbers up by the same ids and compare them with a range.
void* vhrecorddescriptorcreator_for_file(InputEntry* entry, int, int) {
  // No part of a run reads a file's records through a descriptor yet: the input procedures cut
  // them in the file's encoding (whole wide characters for UTF-16 and UTF-32) and the record
  // lengths come from the file definition, so every file source goes on without one.
  (void)entry;
  return nullptr;
}

namespace {

constexpr int32_t kTypeUnsignedInteger = 9;
constexpr int32_t kCreatorAscii = 8;
constexpr int32_t kDefaultAscii = 9;
constexpr int32_t kLongestRecord = 65535;

// Hands a new descriptor to the current object collector and passes it through, so a creation can
// be wrapped in place. Without a current collector the object is returned unregistered.
template <typename T>
T* collected(T* object) {
  if (ObjectCollector* collector = objectcollector_current()) collector->add(object);
  return object;
}

// The default code 9 counts as ASCII's code 8, so a file with the default encoding and one that
// names ASCII compare as alike.
int32_t encodingOf(int32_t code) { return code == kDefaultAscii ? kCreatorAscii : code; }

bool sameOptions(const DescribedFile* a, const DescribedFile* b) {
  if (a->optionsState != b->optionsState) return false;
  if (a->options.kind != b->options.kind || a->options.length != b->options.length ||
      encodingOf(a->options.encoding) != encodingOf(b->options.encoding)) {
    return false;
  }
  // The lengths are known to be equal here, so one length bounds both buffers; an empty separator
  // is not compared at all.
  if (a->options.length > 0 &&
      std::memcmp(a->options.bytes, b->options.bytes, static_cast<size_t>(a->options.length)) != 0) {
    return false;
  }
  // Pairs are compared in list order, so the same pairs in another order count as different. A
  // pair without a second text closes with its opening character, which makes a lone quote equal
  // to a quote given twice.
  const TextListNode* p = a->enclosing;
  const TextListNode* q = b->enclosing;
  for (; p != nullptr && q != nullptr; p = p->next, q = q->next) {
    const char closeP = p->secondText != nullptr ? p->secondText[0] : p->text[0];
    const char closeQ = q->secondText != nullptr ? q->secondText[0] : q->text[0];
    if (p->text[0] != q->text[0] || closeP != closeQ) return false;
  }
  // Both lists must end together; a list that merely starts with the other is not the same.
  return p == nullptr && q == nullptr;
}

}  // namespace

// Chooses the longest and shortest record from the file's or the definition's figures. A file that
// is not plain takes both from the definition; a plain one starts with the file's length and the
// definition's minimum, which the record format may then change.
void vhrecorddescriptorcreator_record_lengths(int32_t plainFile, int32_t recordFormat,
                                              int32_t fileLength, int32_t fileMinimum,
                                              int32_t definitionSize,
                                              int32_t definitionMinimum, int32_t* maximum,
                                              int32_t* minimum) {
  if (plainFile == 0) {
    *maximum = definitionSize;
    *minimum = definitionMinimum;
    return;
  }
  *maximum = fileLength;
  *minimum = definitionMinimum;
  switch (recordFormat) {
    // These formats have records of one length, so the minimum is raised to the file's length
    // whatever the definition says.
    case 1:
    case 7:
    case 15:
      *minimum = *maximum;
      break;
    case 8:
      // Here the definition's size wins over the file's length when it is given, and the file's
      // minimum fills in for a missing one.
      if (definitionSize > 0) *maximum = definitionSize;
      if (definitionMinimum <= 0) *minimum = fileMinimum;
      break;
    // The maximum is four bytes below the file's length: 259 gives 255. The minimum stays the
    // definition's.
    case 9:
    case 11:
      *maximum = fileLength - 4;
      break;
    default:
      break;
  }
}

// Gives the descriptor a constant 2-byte source number under the id. An id that already has a
// value keeps it, so calling again with another number changes nothing.
void recorddescriptor_add_source_number(RecordDescriptor* descriptor, int32_t sourceNumber,
                                        int32_t idNumber) {
  const CorvanelSourceNumberId id(idNumber);
  if (descriptor->getFieldValue(id) != nullptr) return;
  // The number is stored as 16 bits in the machine's byte order, the form in which
  // vhsourcenumber_in_range reads it back; 65535 is the largest that fits.
  const auto number = static_cast<uint16_t>(sourceNumber);
  unsigned char bytes[2];
  std::memcpy(bytes, &number, 2);
  std::unique_ptr<ValueFormat> format(
      createValueFormatForDataType(kTypeUnsignedInteger, nullptr, 2, true));
  descriptor->addConstantValue(id, format.get(), bytes, 2);
}

// Picks one of three scanners: the default one when no options were given, one for an explicit
// separator, or one that splits at blanks. Separator, blanks and enclosing characters are first
// put into the records' encoding, because they are matched against the record's own bytes.
void vhrecorddescriptorcreator_set_scanner(UserRecordDescriptor* user, int32_t optionsState,
                                           const ChainDelimiterOptions* options,
                                           const TextListNode* enclosing) {
  int32_t encoding = kCreatorAscii;
  if (optionsState != kOptionsGiven || options == nullptr) {
    user->createDefaultScanner();
  } else {
    encoding = encodingOf(options->encoding);
    FieldEncodingText blanks(" \t", 2, encoding);
    if (options->kind == kOptionsExplicit && options->length > 0) {
      FieldEncodingText separator(options->bytes, options->length, encoding);
      user->createSeparatorScanner(separator.data(), separator.length(),
                                   static_cast<EncodingEnum>(encoding), blanks.data());
    } else {
      user->createBlankSeparatedScanner(blanks.data(), static_cast<EncodingEnum>(encoding));
    }
  }
  for (const TextListNode* pair = enclosing; pair != nullptr; pair = pair->next) {
    // A pair without an opening character is skipped. Of longer texts just the first character
    // counts, and a pair without a second text closes with the character that opened it.
    if (pair->text == nullptr || pair->length < 1) continue;
    const char closing = pair->secondText != nullptr ? pair->secondText[0] : pair->text[0];
    FieldEncodingText open(pair->text, 1, encoding);
    FieldEncodingText close(&closing, 1, encoding);
    user->addEnclosingCharacters(open.data(), close.data());
  }
}

// Makes a user descriptor from scratch. The scanner is set through the derived class, which is why
// the new object must prove to be one before anything else is done with it.
RecordDescriptor* vhrecorddescriptorcreator_new_user(int32_t sourceNumber, int32_t idNumber,
                                                     int32_t optionsState,
                                                     const ChainDelimiterOptions* options,
                                                     const TextListNode* enclosing,
                                                     int32_t maximumLength,
                                                     int32_t minimumLength) {
  RecordDescriptor* made = newUserRecordDescriptor();
  auto* user = dynamic_cast<UserRecordDescriptor*>(made);
  if (user == nullptr) reportInternalError("VHRecordDescriptorCreator", 180);
  vhrecorddescriptorcreator_set_scanner(user, optionsState, options, enclosing);
  recorddescriptor_add_source_number(made, sourceNumber, idNumber);
  // Negative lengths become 0 before the cast; -1 would otherwise turn into 4294967295.
  user->setMaximumLength(static_cast<uint32_t>(maximumLength > 0 ? maximumLength : 0));
  user->setMinimumLength(static_cast<uint32_t>(minimumLength > 0 ? minimumLength : 0));
  made->setRecordValueId(CorvanelUserRecordId());
  return collected(made);
}

// A file that already has a descriptor keeps it: its options and lengths are not looked at again,
// and just the source number is added. The new descriptor is not stored in the file, so a caller
// that wants it reused must do that.
RecordDescriptor* vhrecorddescriptorcreator_for_file(DescribedFile* file, int32_t sourceNumber,
                                                     int32_t idNumber) {
  if (file->descriptor != nullptr) {
    recorddescriptor_add_source_number(file->descriptor, sourceNumber, idNumber);
    return file->descriptor;
  }
  return vhrecorddescriptorcreator_new_user(sourceNumber, idNumber, file->optionsState,
                                            &file->options, file->enclosing,
                                            file->maximumLength, file->minimumLength);
}

// Describes a single input entry and leaves the descriptor in it. A later call for the same entry
// therefore gets the same object, with one more source number if the id is new.
RecordDescriptor* vhrecorddescriptorcreator_for_source(InputEntry* entry, int32_t sourceNumber,
                                                       int32_t idNumber) {
  if (entry == nullptr) reportInternalError("VHRecordDescriptorCreator", 311);
  DescribedFile file{};
  file.descriptor = static_cast<RecordDescriptor*>(entry->recordDescriptor);
  vhdelimiteroptions_of_chain_with_enclosing(entry, entry, &file.optionsState, &file.options,
                                             &file.enclosing);
  // An entry without a maximum may have records of up to 65535 bytes, and one without a minimum
  // may have empty records.
  file.maximumLength = entry->maxRecordLength > 0 ? entry->maxRecordLength : kLongestRecord;
  file.minimumLength = entry->minRecordLength > 0 ? entry->minRecordLength : 0;
  RecordDescriptor* made = vhrecorddescriptorcreator_for_file(&file, sourceNumber, idNumber);
  entry->recordDescriptor = made;
  return made;
}

// Tells whether one descriptor can serve the whole chain. Each file is compared with the first,
// which is enough since the test is equality. With oneKindPerFile the answer is no, and a chain of
// fewer than two files is then an internal error.
bool vhrecorddescriptorcreator_files_alike(const DescribedFile* chain, bool oneKindPerFile) {
  if (oneKindPerFile) {
    if (chain == nullptr || chain->next == nullptr) {
      reportInternalError("VHRecordDescriptorCreator", 249);
    }
    return false;
  }
  for (const DescribedFile* file = chain; file != nullptr; file = file->next) {
    // A file with its own descriptor rules out sharing, even if its lengths and options match.
    if (file->descriptor != nullptr) return false;
    if (file != chain &&
        (file->maximumLength != chain->maximumLength ||
         file->minimumLength != chain->minimumLength || !sameOptions(chain, file))) {
      return false;
    }
  }
  return true;
}

RecordDescriptor* vhrecorddescriptorcreator_for_chain(DescribedFile* chain, int32_t firstSource,
                                                      int32_t idNumber, bool oneKindPerFile) {
  if (chain == nullptr) reportInternalError("VHRecordDescriptorCreator", 230);
  // A single file is handled before the alike test, which would refuse it under oneKindPerFile.
  if (chain->next == nullptr) {
    return vhrecorddescriptorcreator_for_file(chain, firstSource, idNumber);
  }
  if (vhrecorddescriptorcreator_files_alike(chain, oneKindPerFile)) {
    // One descriptor holds one constant per id and cannot tell the files apart, so it gets 0
    // instead of a file's number.
    return vhrecorddescriptorcreator_for_file(chain, 0, idNumber);
  }
  // Found in a pass of its own, before any descriptor is made: a file standing ahead of the one
  // that had a descriptor must have its new one stored too.
  bool someHadOne = false;
  for (const DescribedFile* file = chain; file != nullptr; file = file->next) {
    if (file->descriptor != nullptr) someHadOne = true;
  }
  RecordDescriptor* made = collected(newMixedRecordDescriptor());
  made->setRecordValueId(CorvanelUserRecordId());
  MixedRecordDescriptor* mixed = vhrecorddescriptorcreator_as_mixed(made);
  int32_t source = firstSource;
  for (DescribedFile* file = chain; file != nullptr; file = file->next) {
    // Files are numbered in chain order from firstSource, so three files starting at 2 get 2, 3
    // and 4. A file whose descriptor already has this id keeps its earlier number.
    RecordDescriptor* type = vhrecorddescriptorcreator_for_file(file, source++, idNumber);
    mixed->addRecordDescriptor(type);
    if (someHadOne) file->descriptor = type;
  }
  return made;
}

// The sides keep their own source numbers; none is added to the joined descriptor itself.
RecordDescriptor* vhrecorddescriptorcreator_for_join(RecordDescriptor* left,
                                                     RecordDescriptor* right, bool fixedSides) {
  RecordDescriptor* made = collected(newJoinRecordDescriptor(left, right, fixedSides));
  made->setRecordValueId(CorvanelUserRecordId());
  return made;
}

// Answers null for a descriptor of another class, so callers can use it as a test.
MixedRecordDescriptor* vhrecorddescriptorcreator_as_mixed(RecordDescriptor* descriptor) {
  return dynamic_cast<MixedRecordDescriptor*>(descriptor);
}

RecordDescriptor* vhrecorddescriptorcreator_mixed_to_base(MixedRecordDescriptor* descriptor) {
  return descriptor;
}

RecordDescriptor* vhrecorddescriptorcreator_derived_to_base(
    SetOfValuesRecordDescriptor* descriptor) {
  return descriptor;
}

SetOfValuesRecordDescriptor* vhrecorddescriptorcreator_as_set_of_values(
    RecordDescriptor* descriptor) {
  return dynamic_cast<SetOfValuesRecordDescriptor*>(descriptor);
}

ExtendedSetOfValuesRecordDescriptor* vhrecorddescriptorcreator_as_extended_set_of_values(
    RecordDescriptor* descriptor) {
  return dynamic_cast<ExtendedSetOfValuesRecordDescriptor*>(descriptor);
}

// Both ends belong to the range: 2 to 4 accepts 4 and refuses 5. A value that is missing or not 2
// bytes long is an internal error here, as is a flag of 0.
bool vhsourcenumber_in_range(const unsigned char* value, int32_t length,
                             const SourceNumberRange* range, int32_t flag) {
  if (length == 0) reportInternalError("VHSourceNumber", 86);
  if (length != 2) reportInternalError("VHSourceNumber", 87);
  if (flag == 0) reportInternalError("VHSourceNumber", 88);
  uint16_t number = 0;
  std::memcpy(&number, value, 2);
  return range->low <= number && number <= range->high;
}

// The flag chooses the question. With 0 the answer is true just for a missing value (length 0);
// otherwise a missing value gives false and a present one is tested against the range.
bool vhsourcenumber_in_range_or_missing(const unsigned char* value, int32_t length,
                                        const SourceNumberRange* range, int32_t flag) {
  if (length == 0) return flag == 0;
  if (flag != 0) return vhsourcenumber_in_range(value, length, range, flag);
  return false;
}

namespace {

// The comparison routine of a source-number test: the record's 2-byte source number against
// the node's range.
int sourceNumberRangeRoutine(const void* number, int32_t length, const void* range, int32_t) {
  // The flag is fixed at 1, so a record without a number ends in internal error 86 instead of
  // failing the test.
  return vhsourcenumber_in_range(static_cast<const unsigned char*>(number), length,
                                 static_cast<const SourceNumberRange*>(range), 1)
             ? 1
             : 0;
}

}  // namespace

namespace {

constexpr uint32_t kOpContains = 9;
constexpr uint32_t kOpNotContains = 10;

// The routine of a descriptor's source number: a record without the value is in no range.
int sourceNumberOrMissingRoutine(const void* number, int32_t length, const void* range, int32_t) {
  // With flag 1 a missing value answers 0. Under the negated operator such a record therefore
  // passes.
  return vhsourcenumber_in_range_or_missing(static_cast<const unsigned char*>(number), length,
                                            static_cast<const SourceNumberRange*>(range), 1)
             ? 1
             : 0;
}

// Sets the node up as a test of the left side's 2-byte number against the range.
void setUpRangeTest(ComparisonNode* node, SourceNumberRange range, uint32_t op, uint32_t leftKind,
                    const void* leftValue, void* routine) {
  if (op != kOpContains && op != kOpNotContains) reportInternalError("VHSourceNumber", 120);
  // The node keeps a pointer to the range, and the parameter is gone when this returns, so the
  // range is copied into allocated memory first.
  auto* kept = static_cast<SourceNumberRange*>(vhgtmef(sizeof(SourceNumberRange)));
  *kept = range;
  node->op = op;  // the routine's truth value, or its negation
  node->mode = 1;
  node->routine = routine;
  node->leftKind = leftKind;
  node->leftValue = leftValue;
  node->leftLength = 2;
  node->rightKind = kSideConstant;
  node->rightValue = kept;
  node->rightLength = sizeof(SourceNumberRange);
}

}  // namespace

// Fills in a node the caller already has. The left side is the record's own source number, named
// by its kind alone, so no left value is needed.
void vhsourcenumber_condition_for_record(ComparisonNode* node, SourceNumberRange range,
                                         uint32_t op) {
  setUpRangeTest(node, range, op, kSideSourceNumber, nullptr,
                 reinterpret_cast<void*>(&sourceNumberRangeRoutine));
}

// The descriptor must already have a source number under this id;
// recorddescriptor_add_source_number puts it there. The test reads that value from the record.
ConditionEvalNode* vhsourcenumber_condition_for_descriptor(SourceNumberRange range, uint32_t op,
                                                           RecordDescriptor* descriptor,
                                                           int32_t idNumber) {
  if (descriptor == nullptr) reportInternalError("VHSourceNumber", 140);
  const ValueDescriptor* value = descriptor->getFieldValue(CorvanelSourceNumberId(idNumber));
  if (value == nullptr) reportInternalError("VHSourceNumber", 141);
  ComparisonNode* test = vh_new_comparison_node();
  setUpRangeTest(test, range, op, kSideExtracted, valuerecord_from_function_value(value),
                 reinterpret_cast<void*>(&sourceNumberOrMissingRoutine));
  return vh_new_condition_eval_node(kEvalLeaf, test, nullptr);
}

// Tests the source numbers with ids 1 to count together, as in a joined record. Each id must have
// a value in the descriptor.
ConditionEvalNode* vhsourcenumber_condition_for_sources(SourceNumberRange range, uint32_t op,
                                                        RecordDescriptor* descriptor,
                                                        int32_t count) {
  if (count < 1) reportInternalError("VHSourceNumber", 150);
  ConditionEvalNode* chain = nullptr;
  // Built from the last id back, so that id 1 stands first: three ids give 1, then (2, then 3). A
  // single id stays a plain leaf.
  for (int32_t id = count; id >= 1; --id) {
    ConditionEvalNode* test = vhsourcenumber_condition_for_descriptor(range, op, descriptor, id);
    // "Contains" holds when one number is in the range, so the tests are joined by or. Its
    // negation must hold for all of them, hence and: with range 3 to 5, numbers 2 and 4 pass the
    // first and fail the second.
    chain = chain == nullptr ? test
                             : vh_new_condition_eval_node(op == kOpContains ? kEvalOr : kEvalAnd,
                                                          test, chain);
  }
  return chain;
}

// Tests a source number that stands in the record as a 2-byte unsigned field. Positions count from
// 1 while the descriptor counts from 0, so position 5 becomes 4.
ConditionEvalNode* vhsourcenumber_condition_for_field(int32_t position, SourceNumberRange range,
                                                      uint32_t op) {
  if (position < 1) reportInternalError("VHSourceNumber", 160);
  ComparisonNode* test = vh_new_comparison_node();
  ProcessingDescriptor* field =
      vh_new_field_descriptor(position - 1, 0, 2, 1, 0, kTypeUnsignedInteger, nullptr, 0);
  setUpRangeTest(test, range, op, kSideExtracted, field,
                 reinterpret_cast<void*>(&sourceNumberRangeRoutine));
  return vh_new_condition_eval_node(kEvalLeaf, test, nullptr);
}

FileNameToFileAttributeMap* filenametofileattributemap_get() {
  return FileNameToFileAttributeMap::get();
}

// Does nothing when there is no run or no map. The map is destroyed through the run's definition
// collector, and clearing the pointer makes a second call harmless.
void filenametofileattributemap_drop() {
  RunContext* run = vhctx()->runContext;
  if (run == nullptr || run->fileAttributes == nullptr) return;
  if (run->definitionCollector == nullptr) reportInternalError("VHRecordDescriptorCreator", 330);
  run->definitionCollector->destroy(run->fileAttributes);
  run->fileAttributes = nullptr;
}
