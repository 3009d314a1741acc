// The GetExternalFunctionValue function; see VHGetExternalFunctionValueFunctionNode.h.
#include "engine/functions/VHGetExternalFunctionValueFunctionNode.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Generic/System/DynamicLoadableLibrarySystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/RecordMessageReport.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhconvdf.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/conversions/vhvalfmt.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/execution/RunContext.h"
#include "engine/fields/RecordInstance.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsavfm.h"
#include "engine/language/vhscan.h"

namespace {

// Lets a task text call a function in a shared library and use its answer as a field value.
// Arguments 1 to 4 give the library, the result format, the function name and a literal meant to
// be empty; after them come pairs of a format literal and a value. The analysis records these in
// the parser's node and resolves the function's address; each run-time copy then gets argument
// lists and a result block of its own. For each record, `evaluate` fills two equal lists, passes
// only the working one to the function, and uses the reference one to detect changes and to print
// the arguments after a failure.
constexpr int kMsgEmptyLiteral = 2075;    // NOEMPSTR
constexpr int kMsgChanged = 2604;         // EFUNINCH
constexpr int kMsgFailed = 2606;          // EFUNERR
constexpr int kMsgDumpBits = 2607;        // EFUNDMPB
constexpr int kMsgDumpNull = 2608;        // EFUNDMPN
constexpr int kMsgConversion = 2609;      // EFUNDCE
constexpr int kMsgBadFormat = 2610;       // EFUNINVF
constexpr int kMsgNotPaired = 2611;       // EFUNARGM
constexpr int kMsgNoLibrary = 2612;       // EFUNLIBE
constexpr int kMsgDump = 2613;            // EFUNDUMP
constexpr int kMsgNotConvertible = 2614;  // EFUNDCIV
constexpr int kMsgNotEmpty = 2616;        // EFUNESTR
constexpr int kMsgArgumentEncoding = 2617;     // EFUNNENC
constexpr int kMsgArgumentNullability = 2618;  // EFUNNNUL
constexpr int kMsgNoFunction = 2619;      // EFUNNFL
constexpr int kMsgResultEncoding = 2637;  // EFUNENCE
constexpr int kMsgPathIgnored = 2670;     // EFUNPERR
// The capacity in bytes of each value whose length varies. For a bit result it is multiplied by 8,
// giving 524280 bits, which still fits the 32-bit length word.
constexpr std::int32_t kLongestValue = 65535;

// The returned pointer is the caller's scratch, so the scratch must outlive the message call that
// uses it. Without a position or a line the result is null, and the message is issued without a
// place.
const TokenLocation* locationOf(const TextPosition* at, TokenLocation* scratch) {
  if (at == nullptr || at->line == nullptr) return nullptr;
  auto* line = const_cast<TaskTextLine*>(at->line);
  *scratch = TokenLocation{line, at->column, line, at->column};
  return scratch;
}

// The copy lies in the general area, so nodes and their copies share the pointer and the
// destructor does not free it. The added NUL lets `std::string` be built from it later.
const char* copyText(const char* text, std::int32_t length) {
  auto* copy = static_cast<char*>(vhgtmef(length + 1));
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

// The bytes that hold a value of the length: bits covered for a bit value.
std::int32_t bytesOf(std::int32_t dataType, std::int32_t length, std::int32_t bitOffset) {
  // Bit values are measured in bits and rounded up to whole bytes: 10 bits starting at bit 7 need
  // (10 + 7 + 7) / 8 = 3 bytes. For other types the length already counts bytes and the offset is
  // ignored.
  return dataType == 19 ? (length + bitOffset + 7) / 8 : length;
}

}  // namespace

// ---- copies ----

VHGetExternalFunctionValueFunctionNode::VHGetExternalFunctionValueFunctionNode(
    const VHGetExternalFunctionValueFunctionNode& source)
    : VHFunctionNode(source),
      libraryName_(source.libraryName_),
      functionName_(source.functionName_),
      result_(source.result_),
      formats_(source.formats_),
      formatCount_(source.formatCount_),
      formatCapacity_(source.formatCapacity_),
      function_(source.function_),
      nullability_(source.nullability_) {
  // The formats are read only after the analysis, in the general area; each copy calls the
  // function with lists and a result block of its own.
  if (source.listsAllocated_ != 0 || source.function_ != nullptr) allocateArgumentLists();
  // The result block and the lists hold pointers into the node itself, so they are rebuilt here
  // and not copied from the source. This must follow the member initialisers, because the sizes
  // come from `result_` and the formats.
  if (scratch != nullptr || source.resultAllocated_ != 0) allocateResultValue();
}

// Frees only the two argument lists. The formats and names stay with the general area, and the
// library object belongs to the object collector.
VHGetExternalFunctionValueFunctionNode::~VHGetExternalFunctionValueFunctionNode() {
  if (listsAllocated_ != 0) {
    freeList(&working_);
    freeList(&reference_);
  }
}

VHFunctionNode* VHGetExternalFunctionValueFunctionNode::clone() const {
  return new VHGetExternalFunctionValueFunctionNode(*this);
}

// ---- description ----

void VHGetExternalFunctionValueFunctionNode::getResultFormat(std::int32_t* type,
                                                             std::int32_t* length,
                                                             std::int32_t* variable,
                                                             void** format) {
  *type = result_.dataType;
  *length = result_.length;
  *variable = result_.variable;
  *format = result_.format;
}

// Only nullability 1 rules a null result out. `applyNullResult` uses the same test, so what is
// announced here matches what evaluation can deliver.
int VHGetExternalFunctionValueFunctionNode::mayBeNull(std::int32_t* flag) {
  *flag = nullability_ != 1 ? 1 : 0;
  return *flag;
}

int VHGetExternalFunctionValueFunctionNode::getExpectedArgumentDescription(std::int32_t,
                                                                           const char** text,
                                                                           std::int32_t* length) {
  *text = getTextKindName(true);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

// Value arguments have no fixed class, because each is checked against the format literal before
// it; every other position must be character text.
bool VHGetExternalFunctionValueFunctionNode::getExpectedArgumentClass(std::int32_t n,
                                                                      std::int32_t* cls) {
  if (isValuePosition(n)) return false;
  *cls = kTypeClassCharacter;
  return true;
}

// The length is in the unit of the result type, so bits for a bit result. A varying result answers
// false with length 0.
bool VHGetExternalFunctionValueFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = result_.variable == 0 ? result_.length : 0;
  return result_.variable == 0;
}

std::int32_t VHGetExternalFunctionValueFunctionNode::capacityOf(
    const ExternalArgumentFormat& format) {
  // The worst start is bit 7: 2 bits can then touch two bytes, and (2 + 7 + 7) / 8 = 2, while 1
  // bit still fits in one. `evaluate` refuses a value that needs more bytes than this.
  if (format.variable != 0) return kLongestValue;
  // A bit value may start at any bit of its first byte.
  return format.dataType == 19 ? (format.length + 7 + 7) / 8 : format.length;
}

// Parses one format literal with a temporary reader over the literal's own text. The encoding
// comes back as 9 and `nullabilityGiven` as 0 unless the parser changes them, which is how the
// caller sees that the literal named either one.
bool VHGetExternalFunctionValueFunctionNode::parseFormat(std::int32_t n, const char* text,
                                                         std::int32_t length,
                                                         ExternalArgumentFormat* format,
                                                         std::int32_t* encoding,
                                                         std::int32_t* nullabilityGiven,
                                                         const TextPosition* at) {
  TaskTextReader reader{};
  TaskTextSource* sources = nullptr;
  vhread_program_text(&reader, &sources, text, length);
  ValueFormatRecord parsed{};
  *encoding = 9;
  *nullabilityGiven = 0;
  const int parsedOk = vhparse_value_format(&reader, &parsed, nullptr, encoding, nullabilityGiven);
  // The reader's lines are released before the result is tested, so the failing path frees them
  // too.
  vhread_free_lines(&reader);
  if (parsedOk == 0) {
    TokenLocation scratchLocation{};
    vhperr(kMsgBadFormat, 32, locationOf(at, &scratchLocation), 3, kInsertText, text, length,
           kInsertInteger, &n, 4, kInsertText, name, static_cast<int>(std::strlen(name)));
    return false;
  }
  format->dataType = parsed.dataType;
  format->length = parsed.length;
  // A format without a length parses as length 0 and means a varying value. This must be set
  // before `capacityOf`, which then answers 65535 instead of 0.
  format->variable = parsed.length == 0 ? 1 : 0;
  format->format = parsed.formatSettings;
  format->capacity = capacityOf(*format);
  // Only the result format, argument 2, may make the function's value nullable; an argument format
  // leaves the node's setting as it was.
  if (parsed.nullability == 4) nullability_ = n == 2 ? 4 : nullability_;
  return true;
}

// ---- analysis ----

bool VHGetExternalFunctionValueFunctionNode::validateArgument(std::int32_t n,
                                                              ValueAttributes* argument,
                                                              FieldResolutionContext*,
                                                              const TextPosition* at) {
  TokenLocation scratchLocation{};
  const int nameLength = static_cast<int>(std::strlen(name));
  if (isValuePosition(n)) {
    const std::int32_t k = (n - 4) / 2;
    // A value whose format has not been recorded has nothing to be compared with, and indexing
    // `formats_` would run past its end. Value 6 belongs to format 1, value 8 to format 2.
    if (k > formatCount_) return true;
    const ExternalArgumentFormat& format = formats_[k - 1];
    // Type 12 asks for no conversion: the value passes here unchecked, and `getArgumentFormat`
    // leaves it in its own form.
    if (format.dataType == 12) return true;
    std::int32_t message = 0;
    if (vhconvdf(static_cast<std::int32_t>(argument->dataType), argument->format,
                 argument->length, format.dataType, format.format, format.length,
                 &message) == 0) {
      vhperr(kMsgNotConvertible, 32, locationOf(at, &scratchLocation), 2, kInsertInteger, &k, 4,
             kInsertText, externalName(), static_cast<int>(std::strlen(externalName())));
      argument->valid = 0;
      return false;
    }
    return true;
  }
  // From here on the argument must be a literal, because its text is needed during the analysis,
  // before any record exists. Positions count from 1, operands from 0.
  if (requireTextLiteralArgument(name, n, getArgument(n - 1), at) == 0) {
    argument->valid = 0;
    return false;
  }
  const char* text = nullptr;
  std::int32_t length = 0;
  valuereference_literal_text(getArgument(n - 1), &text, &length, nullptr);
  // Argument 4 is the one literal that may be empty; it is checked the other way round below.
  if (length <= 0 && n != 4) {
    vhperr(kMsgEmptyLiteral, 32, locationOf(at, &scratchLocation), 2, kInsertText, name,
           nameLength, kInsertInteger, &n, 4);
    argument->valid = 0;
    return false;
  }
  std::int32_t encoding = 9;
  std::int32_t nullabilityGiven = 0;
  switch (n) {
    case 1: {
      // Only the file name counts: the library is found by the loader's rules.
      std::int32_t start = length;
      while (start > 0 && text[start - 1] != '/') --start;
      // A leading path brings only a message of severity 2, and the analysis goes on with the part
      // after the last slash: "lib/x/libf.so" is kept as "libf.so".
      if (start > 0) {
        vhperr(kMsgPathIgnored, 2, locationOf(at, &scratchLocation), 3, kInsertText, text,
               length, kInsertInteger, &n, 4, kInsertText, name, nameLength);
      }
      libraryName_ = copyText(text + start, length - start);
      return true;
    }
    case 2:
      // Starts from not nullable on every check; `parseFormat` raises it to 4 when the literal
      // says so. Setting it after the parse would lose that answer.
      nullability_ = 1;
      if (!parseFormat(n, text, length, &result_, &encoding, &nullabilityGiven, at)) {
        argument->valid = 0;
        return false;
      }
      // The base class uses this size for each copy's node buffer, which receives the function's
      // result. A fixed result of 10 characters gets 20 bytes, a varying one 65535.
      scratchSize = result_.variable != 0 ? result_.capacity : 2 * result_.capacity;
      if (encoding == 1 || encoding == 4) {
        vhperr(kMsgResultEncoding, 32, locationOf(at, &scratchLocation), 3, kInsertText, text,
               length, kInsertInteger, &n, 4, kInsertText, name, nameLength);
        argument->valid = 0;
        return false;
      }
      return true;
    case 3:
      functionName_ = copyText(text, length);
      return true;
    case 4:
      // Text in argument 4 is reported at severity 2 and otherwise ignored, so the argument stays
      // valid.
      if (length > 0) {
        vhperr(kMsgNotEmpty, 2, locationOf(at, &scratchLocation), 2, kInsertText, name,
               nameLength, kInsertInteger, &n, 4);
      }
      return true;
    default: {
      // Format literals stand at the odd positions from 5 on: position 5 gives slot 1, position 7
      // gives slot 2. The value behind each one finds the same slot through (n - 4) / 2.
      const std::int32_t k = (n - 4) / 2 + 1;
      while (formatCount_ < k) {
        if (formatCount_ == formatCapacity_) {
          // Grows by four in the general area; the old slots stay with the area.
          const std::int32_t grown = formatCapacity_ + 4;
          auto* slots = static_cast<ExternalArgumentFormat*>(
              vhgtmef(static_cast<std::int64_t>(sizeof(ExternalArgumentFormat)) * grown));
          // The area hands out raw memory, so every slot is constructed before the old formats are
          // assigned into it.
          for (std::int32_t i = 0; i < grown; ++i) new (&slots[i]) ExternalArgumentFormat();
          for (std::int32_t i = 0; i < formatCount_; ++i) slots[i] = formats_[i];
          formats_ = slots;
          formatCapacity_ = grown;
        }
        formats_[formatCount_++] = ExternalArgumentFormat();
      }
      if (!parseFormat(n, text, length, &formats_[k - 1], &encoding, &nullabilityGiven, at)) {
        argument->valid = 0;
        return false;
      }
      // An argument format may name neither an encoding nor a nullability. When it names both,
      // only the encoding message is issued.
      if (encoding != 9 || nullabilityGiven != 0) {
        vhperr(encoding != 9 ? kMsgArgumentEncoding : kMsgArgumentNullability, 32,
               locationOf(at, &scratchLocation), 2, kInsertInteger, &k, 4, kInsertText,
               externalName(), static_cast<int>(std::strlen(externalName())));
        argument->valid = 0;
        return false;
      }
      return true;
    }
  }
}

void VHGetExternalFunctionValueFunctionNode::analyseArguments(const TextPosition* at,
                                                              FieldResolutionContext* context,
                                                              ReferenceSet* references,
                                                              ValueAttributes* result,
                                                              std::int32_t* flag) {
  // The base checks must come first: they run `validateArgument`, which fills in the names, the
  // formats and the result description that the steps below depend on.
  VHFunctionNode::analyseArguments(at, context, references, result, flag);
  if (result->valid == 0) return;
  TokenLocation scratchLocation{};
  // Four arguments call the function without values. Beyond that the count must be even: 6 is one
  // pair, while 7 leaves a format without its value.
  if (arguments.count() > 4 && arguments.count() % 2 != 0) {
    vhperr(kMsgNotPaired, 32, locationOf(at, &scratchLocation), 1, kInsertText, externalName(),
           static_cast<int>(std::strlen(externalName())));
    result->valid = 0;
    return;
  }
  result->nullIndication = nullability_;
  // The function is resolved during the analysis, so a wrong library or function name is reported
  // before any record is processed.
  if (!loadExternalFunction(at)) {
    result->valid = 0;
    return;
  }
  // The parser's node keeps no buffers: every run-time copy makes its own lists and block.
  listsAllocated_ = 1;
  // The copy constructor reads both flags as a request to allocate. They do not say that this node
  // holds buffers, which is why `allocateArgumentLists` also looks at the list's count pointer.
  resultAllocated_ = 1;
}

// Resolves the function once per node; copies take over the address and need no library object.
// The address stays usable only while the library is loaded.
bool VHGetExternalFunctionValueFunctionNode::loadExternalFunction(const TextPosition* at) {
  if (function_ != nullptr) return true;
  TokenLocation scratchLocation{};
  const int nameLength = static_cast<int>(std::strlen(name));
  const std::string file(libraryName_ != nullptr ? libraryName_ : "");
  if (library_ == nullptr) {
    library_ = DynamicLoadableLibrarySystemObject::create();
    ObjectCollector* collector = runcontext_get_object_collector();
    if (collector == nullptr) reportInternalError("VHGetExternalFunctionValueFunctionNode", 1);
    // The collector owns the library object from here on, so the node must not delete it.
    collector->add(library_);
  }
  library_->setLibraryPath(file);
  if (!library_->load()) {
    // The second attempt gives the same text as a library name instead of a path. Only when this
    // fails too is the loader's last error reported.
    library_->setLibraryName(file);
    if (!library_->load()) {
      std::string error;
      int number = 0;
      library_->getLastError(error, number);
      vhperr(kMsgNoLibrary, 32, locationOf(at, &scratchLocation), 3, kInsertText, file.data(),
             static_cast<int>(file.size()), kInsertText, name, nameLength, kInsertText,
             error.data(), static_cast<int>(error.size()));
      return false;
    }
  }
  const std::string symbol(functionName_ != nullptr ? functionName_ : "");
  void* address = library_->getSymbol(symbol);
  if (address == nullptr) {
    std::string error;
    int number = 0;
    library_->getLastError(error, number);
    vhperr(kMsgNoFunction, 32, locationOf(at, &scratchLocation), 3, kInsertText, symbol.data(),
           static_cast<int>(symbol.size()), kInsertText, file.data(),
           static_cast<int>(file.size()), kInsertText, error.data(),
           static_cast<int>(error.size()));
    return false;
  }
  // The loader knows only the symbol's address, so nothing checks the signature. The external
  // function must take the argument list and the result block and return an int.
  function_ = reinterpret_cast<ExternalFunction>(address);
  return true;
}

void VHGetExternalFunctionValueFunctionNode::getArgumentFormat(std::int32_t n,
                                                               FieldProcessingInfo* argument,
                                                               std::int32_t* type,
                                                               std::int32_t* length,
                                                               std::int32_t* fixed,
                                                               void** format) {
  // The base fills in the argument's own form first; this stays in force for the literals, for
  // type 12 and for a value without a recorded format.
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  if (!isValuePosition(n)) return;
  const std::int32_t k = (n - 4) / 2;
  if (k > formatCount_ || formats_[k - 1].dataType == 12) return;
  const ExternalArgumentFormat& declared = formats_[k - 1];
  *type = declared.dataType;
  *length = declared.length;
  *fixed = declared.variable == 0 ? 1 : 0;
  // A text keeps its own encoding.
  if (declared.dataType != 0) *format = declared.format;
}

// ---- lists and result block ----

void VHGetExternalFunctionValueFunctionNode::makeList(ArgumentStorage* storage) {
  // Builds one list from the recorded formats. The list's count pointer is set even when there are
  // no arguments, and other methods take a non-null one as the sign that the list was built.
  const std::int32_t count = formatCount_;
  storage->count = count;
  storage->list.count = &storage->count;
  if (count == 0) {
    storage->list.data = nullptr;
    storage->list.lengths = nullptr;
    storage->list.nulls = nullptr;
    storage->list.reserved = nullptr;
    return;
  }
  const auto n = static_cast<size_t>(count);
  // The pointer arrays are what the external function sees; `buffers`, `lengthWords` and
  // `nullWords` are the storage behind them. Keeping them apart lets a replaced pointer be noticed
  // and the buffers still be freed.
  storage->data = static_cast<void**>(std::calloc(n, sizeof(void*)));
  storage->lengths = static_cast<std::int32_t**>(std::calloc(n, sizeof(std::int32_t*)));
  storage->nulls = static_cast<std::int32_t**>(std::calloc(n, sizeof(std::int32_t*)));
  storage->reserved = static_cast<std::uint64_t*>(std::calloc(n, sizeof(std::uint64_t)));
  storage->buffers = static_cast<unsigned char**>(std::calloc(n, sizeof(unsigned char*)));
  storage->lengthWords = static_cast<std::int32_t*>(std::calloc(n, sizeof(std::int32_t)));
  storage->nullWords = static_cast<std::int32_t*>(std::calloc(n, sizeof(std::int32_t)));
  if (storage->data == nullptr || storage->lengths == nullptr || storage->nulls == nullptr ||
      storage->reserved == nullptr || storage->buffers == nullptr ||
      storage->lengthWords == nullptr || storage->nullWords == nullptr) {
    vhperr_raise(84, 1024, 0);
  }
  for (std::int32_t i = 0; i < count; ++i) {
    // At least one byte is requested, because `calloc` may answer null for size 0 and that would
    // be taken for lack of memory. A varying argument costs 65535 bytes in each of the two lists.
    const auto capacity = static_cast<size_t>(formats_[i].capacity > 0 ? formats_[i].capacity : 1);
    storage->buffers[i] = static_cast<unsigned char*>(std::calloc(capacity, 1));
    if (storage->buffers[i] == nullptr) vhperr_raise(84, 1024, 0);
  }
  resetList(storage);
}

// Points the list and its slots back at the storage's own arrays, buffers and words. The values
// are left alone, since `evaluate` writes them for the next record.
void VHGetExternalFunctionValueFunctionNode::resetList(ArgumentStorage* storage) {
  storage->count = storage->count;
  storage->list.count = &storage->count;
  if (storage->data == nullptr) return;
  storage->list.data = storage->data;
  storage->list.lengths = storage->lengths;
  storage->list.nulls = storage->nulls;
  storage->list.reserved = storage->reserved;
  for (std::int32_t i = 0; i < storage->count; ++i) {
    storage->data[i] = storage->buffers[i];
    storage->lengths[i] = &storage->lengthWords[i];
    storage->nulls[i] = &storage->nullWords[i];
    storage->reserved[i] = 0;
  }
}

void VHGetExternalFunctionValueFunctionNode::freeList(ArgumentStorage* storage) {
  // Frees through `buffers`, not through `data`, whose entries the external function can
  // overwrite. The buffers must go before the array that holds their addresses.
  for (std::int32_t i = 0; storage->buffers != nullptr && i < storage->count; ++i) {
    std::free(storage->buffers[i]);
  }
  std::free(storage->buffers);
  std::free(storage->data);
  std::free(storage->lengths);
  std::free(storage->nulls);
  std::free(storage->reserved);
  std::free(storage->lengthWords);
  std::free(storage->nullWords);
  *storage = ArgumentStorage();
}

void VHGetExternalFunctionValueFunctionNode::allocateArgumentLists() {
  // The flag alone is not enough, because the analysis sets it without building lists.
  if (listsAllocated_ != 0 && working_.list.count != nullptr) return;
  makeList(&working_);
  makeList(&reference_);
  listsAllocated_ = 1;
}

void VHGetExternalFunctionValueFunctionNode::allocateResultValue() {
  // A buffer that the base copy already made is kept; one is allocated only when it is absent and
  // the result has a size.
  if (scratch == nullptr && scratchSize > 0) {
    scratch = new unsigned char[static_cast<size_t>(scratchSize)];
  }
  resultBlock_.data = scratch;
  resultBlock_.length = &resultLengthWord_;
  resultBlock_.null = &resultNullWord_;
  resultBlock_.reserved = 0;
  resultLengthWord_ = result_.dataType == 19 ? result_.capacity * 8 : result_.capacity;
  resultNullWord_ = 0;
  resultAllocated_ = 1;
}

int VHGetExternalFunctionValueFunctionNode::callExternalFunction() {
  // A return value other than 0 means failure to `evaluate`. The reference list is not passed, so
  // it keeps the values as they were before the call.
  return function_(&working_.list, &resultBlock_);
}

bool VHGetExternalFunctionValueFunctionNode::haveArgumentsChanged() const {
  // The counts are compared before anything else, because `working_.count` bounds the loop below
  // and the function can write to it through the list.
  if (working_.list.count != &working_.count || working_.count != reference_.count) return true;
  if (working_.count == 0) return false;
  if (working_.list.data != working_.data || working_.list.lengths != working_.lengths ||
      working_.list.nulls != working_.nulls) {
    return true;
  }
  for (std::int32_t i = 0; i < working_.count; ++i) {
    // Pointers are compared before contents, and the contents are read through the node's own
    // buffers, so a replaced pointer is never followed.
    if (working_.data[i] != working_.buffers[i] || working_.lengths[i] != &working_.lengthWords[i] ||
        working_.nulls[i] != &working_.nullWords[i]) {
      return true;
    }
    const std::int32_t length = working_.lengthWords[i];
    if (length != reference_.lengthWords[i] || working_.nullWords[i] != reference_.nullWords[i]) {
      return true;
    }
    const std::int32_t bytes = bytesOf(formats_[i].dataType, length, 0);
    // A null argument has length 0 in both lists, so its stale buffer contents are not compared.
    if (bytes > 0 && bytes <= formats_[i].capacity &&
        std::memcmp(working_.buffers[i], reference_.buffers[i], static_cast<size_t>(bytes)) != 0) {
      return true;
    }
  }
  return false;
}

bool VHGetExternalFunctionValueFunctionNode::applyNullResult(std::int32_t* status,
                                                             std::int32_t* length) {
  // For a result declared not nullable the function's null word is ignored and its value is used.
  if (nullability_ == 1 || resultNullWord_ == 0) return false;
  *status = kValueNull;
  *length = result_.length;
  const std::int32_t bytes = bytesOf(result_.dataType, result_.length, 0);
  // A null result still gets defined bytes: zeros for bits, the space character otherwise, so ten
  // spaces for a fixed text of 10. If the function pointed the block at other storage, nothing is
  // filled.
  if (resultBlock_.data == scratch && bytes <= scratchSize) {
    if (result_.dataType == 19) std::memset(scratch, 0, static_cast<size_t>(bytes));
    else fillWithSpace(bytes);
  }
  return true;
}

// ---- evaluation ----

void VHGetExternalFunctionValueFunctionNode::reportFailure(RecordInstance* record) {
  static const char kDigits[] = "0123456789ABCDEF";
  const char* external = externalName();
  MessageRecord* head = vhmsg_new_record(kMsgFailed, 32, 1, kInsertText, external,
                                         static_cast<int>(std::strlen(external)));
  MessageRecord* tail = head;
  std::string text;
  // Prints from the reference list, since the function may have altered the working one before it
  // failed. The messages are chained behind the head and attached to the record together.
  for (std::int32_t i = 0; i < reference_.count; ++i) {
    std::int32_t k = i + 1;
    MessageRecord* message = nullptr;
    if (reference_.nullWords[i] != 0) {
      message = vhmsg_new_record(kMsgDumpNull, 32, 1, kInsertInteger, &k, 4);
    } else {
      std::int32_t size = reference_.lengthWords[i];
      const bool bits = formats_[i].dataType == 19;
      std::int32_t bytes = bytesOf(formats_[i].dataType, size, 0);
      if (bytes > formats_[i].capacity) bytes = formats_[i].capacity;
      const unsigned char* data = reference_.buffers[i];
      bool printable = !bits;
      // One byte outside 32 to 126 turns the whole value into hexadecimal: the bytes 41 42 print
      // as "AB", but 41 0A as "410A". Bit values are always written in hexadecimal.
      for (std::int32_t b = 0; printable && b < bytes; ++b) printable = data[b] >= 32 && data[b] <= 126;
      text.clear();
      for (std::int32_t b = 0; b < bytes; ++b) {
        if (printable) {
          text += static_cast<char>(data[b]);
        } else {
          text += kDigits[data[b] >> 4];
          text += kDigits[data[b] & 0x0F];
        }
      }
      message = vhmsg_new_record(bits ? kMsgDumpBits : kMsgDump, 32, 3, kInsertInteger, &k, 4,
                                 kInsertText, text.data(), static_cast<int>(text.size()),
                                 kInsertInteger, &size, 4);
    }
    tail->next = message;
    tail = message;
  }
  record_message_attach_record(record->data, record->length, vhmsgctl_show_record(), 0, head);
}

int VHGetExternalFunctionValueFunctionNode::evaluate(RecordInstance* record,
                                                     ValueEvaluationState* state,
                                                     const unsigned char** value,
                                                     std::int32_t* bitOffset,
                                                     std::int32_t* length,
                                                     ValueResultFormat* format,
                                                     std::int32_t* status) {
  vhfunction_count_evaluation();
  // Only a run-time copy of an analysed node meets all three conditions; a node without its lists
  // or result block must not be evaluated.
  if (function_ == nullptr || working_.list.count == nullptr || resultBlock_.length == nullptr) {
    reportInternalError("VHGetExternalFunctionValueFunctionNode", 2);
  }
  *format = vh_empty_result_format();
  *bitOffset = 0;
  *status = 0;
  const char* external = externalName();
  const int externalLength = static_cast<int>(std::strlen(external));
  for (std::int32_t k = 1; k <= formatCount_; ++k) {
    // Value k stands at position 2k + 4, so the first is argument 6 and the second argument 8; the
    // format literals between them are skipped.
    const std::int32_t p = 2 * k + 4;
    if (p > argumentValues.count()) break;
    ProcessingDescriptor* argument = argumentValues[p - 1];
    const unsigned char* bytes = nullptr;
    std::int32_t size = 0;
    std::int32_t offset = 0;
    std::int32_t argumentStatus = 0;
    // A constant is read directly from its descriptor and starts at bit 0, so the offset keeps its
    // initial value.
    if (argument->kind == kDescConstant) {
      bytes = static_cast<const unsigned char*>(argument->slot[kConstSlotBytes].pointer);
      size = static_cast<std::int32_t>(argument->slot[kConstSlotLength].word);
      argumentStatus = static_cast<std::int32_t>(argument->slot[kConstSlotState].word);
    } else {
      ValueResultFormat argumentFormat = vh_empty_result_format();
      vhrvfld(argument, record, state, &bytes, &offset, &size, &argumentFormat, &argumentStatus);
    }
    const std::int32_t i = k - 1;
    if (argumentStatus == kValueNull) {
      // Both lists get the same length and null flag; otherwise the comparison after the call
      // would report a change the function never made.
      working_.lengthWords[i] = reference_.lengthWords[i] = 0;
      working_.nullWords[i] = reference_.nullWords[i] = 1;
      continue;
    }
    const std::int32_t count = bytesOf(formats_[i].dataType, size, offset);
    // A failed fetch or a value larger than its buffer ends the evaluation before the function is
    // called. The failure travels in the status; the returned 0 is only the secondary result.
    if (argumentStatus != 0 || count < 0 || count > formats_[i].capacity) {
      record_message_report(record->data, record->length, vhmsgctl_show_record(), 0,
                            kMsgConversion, 32, 2, kInsertInteger, &k, 4, kInsertText, external,
                            externalLength);
      *status = kValueConversionFailed;
      *value = static_cast<const unsigned char*>(resultBlock_.data);
      *length = 0;
      return 0;
    }
    if (count > 0) {
      std::memcpy(working_.buffers[i], bytes, static_cast<size_t>(count));
      std::memcpy(reference_.buffers[i], bytes, static_cast<size_t>(count));
    }
    // The length is passed on in the value's own unit, so a 10-bit value that filled 3 bytes is
    // announced as 10.
    working_.lengthWords[i] = reference_.lengthWords[i] = size;
    working_.nullWords[i] = reference_.nullWords[i] = 0;
  }
  // Every call starts from a full-capacity result and a clear null flag.
  resultLengthWord_ = result_.dataType == 19 ? result_.capacity * 8 : result_.capacity;
  resultNullWord_ = 0;
  if (callExternalFunction() != 0) {
    reportFailure(record);
    *status = kValueConversionFailed;
    *value = static_cast<const unsigned char*>(resultBlock_.data);
    *length = 0;
    return 0;
  }
  // Changed arguments bring only a message of severity 2, and the result is still used. The list
  // is pointed back at its own storage before the next record is filled in.
  if (haveArgumentsChanged()) {
    record_message_report(record->data, record->length, vhmsgctl_show_record(), 0, kMsgChanged,
                          2, 1, kInsertText, external, externalLength);
    resetList(&working_);
  }
  *value = static_cast<const unsigned char*>(resultBlock_.data);
  *length = resultLengthWord_;
  // The null test comes before the length test, so the length word left by a function that answers
  // null is not judged; the declared length replaces it.
  if (applyNullResult(status, length)) return 0;
  // A length the function made up fails the record: the engine would read past the result.
  const std::int32_t limit = result_.dataType == 19 ? result_.capacity * 8 : result_.capacity;
  // For a fixed text of 10 the largest accepted length is 10, although its buffer has 20 bytes. A
  // null data pointer is refused here as well.
  if (resultLengthWord_ < 0 || resultLengthWord_ > limit || resultBlock_.data == nullptr) {
    reportFailure(record);
    *status = kValueConversionFailed;
    *length = 0;
    return 0;
  }
  return 0;
}
