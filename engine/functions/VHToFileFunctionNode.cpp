// ToFile; see VHToFileFunctionNode.h.
#include "engine/functions/VHToFileFunctionNode.h"

#include <cstring>

#include "common/Generic/System/FileSystemPath.h"
#include "common/Generic/System/LOBObject.h"
#include "common/Generic/Utilities/Environment.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhtaskcur.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/execution/RunContext.h"
#include "engine/fields/RecordInstance.h"
#include "engine/files/FileLOBObject.h"
#include "engine/files/VarnholtLobFileCopier.h"
#include "engine/language/vhscan.h"

namespace {

// Copies a large object into a separate file for a record and returns the new file's locator.
// Argument checking leaves the converters, the constant name and a clone of the source object in
// the node; accepting argument 2 then settles the target object, the result length and the copier,
// so argument 1 has to be checked first. Evaluation reads and converts the arguments and hands
// them to that copier. Run-time copies of the node work on their own clones of the objects.
constexpr int kMsgTooLong = 2750;     // CLENLOBL
constexpr int kMsgNoFile = 182;       // FNFND
constexpr int kMsgCopyFailed = 2807;  // UCLO
// Room for the value of TLVDataDirectory; when getenv_into_buffer does not answer 1, settleTarget
// falls back on the workspace directory.
constexpr int kBaseLimit = 256;

// The large object a value's format record carries, or none.
const LOBObject* objectOf(const void* format) {
  if (format == nullptr) return nullptr;
  const LOBObject* object = nullptr;
  // The object's address is the first thing in the format record; settleTarget writes its own
  // record the same way, so both places must change together.
  std::memcpy(&object, format, sizeof object);
  return object;
}

// Null means either that there is no object or that it is not kept in a file; a clone of another
// kind is deleted here. The caller has to own or register the result.
FileLOBObject* fileClone(const LOBObject* object) {
  if (object == nullptr) return nullptr;
  LOBObject* copy = object->clone();
  auto* file = dynamic_cast<FileLOBObject*>(copy);
  if (file == nullptr) delete copy;
  return file;
}

}  // namespace

// The name and the format record are shared by pointer, while the source, target, copier and
// converters are cloned, so that copies do not work on the same objects.
VHToFileFunctionNode::VHToFileFunctionNode(const VHToFileFunctionNode& source)
    : VHFunctionNode(source),
      fileName_(source.fileName_),
      fileNameLength_(source.fileNameLength_),
      constantName_(source.constantName_),
      resultLength_(source.resultLength_),
      fixedLength_(source.fixedLength_),
      argumentFixed_(source.argumentFixed_),
      argumentLength_(source.argumentLength_),
      source_(fileClone(source.source_)),
      target_(fileClone(source.target_)),
      ownsObjects_(true),
      resultFormat_(source.resultFormat_) {
  if (source.copier_ != nullptr) copier_ = source.copier_->clone();
  // A converter that analysis did not need stays null, which evaluate takes to mean that the bytes
  // are used unchanged.
  for (int i = 0; i < 2; ++i) {
    if (source.converters_[i] != nullptr) converters_[i] = unicode_converter_copy(source.converters_[i]);
  }
}

// The analysed node's objects were handed to the collector, so deleting them here as well would
// release them twice.
VHToFileFunctionNode::~VHToFileFunctionNode() {
  if (!ownsObjects_) return;
  delete source_;
  delete target_;
}

// The test flag is taken before a relative name gives up its own directory for the base. Thus
// "sub/img" without a base returns an empty directory but still asks for the test.
std::string VHToFileFunctionNode::targetDirectory(const std::string& name,
                                                  const std::string& base, bool* test) {
  const FileSystemPath path(name);
  std::string directory = name;
  if (!path.getFileName().empty()) {
    std::string file;
    directory.clear();
    path.split(directory, file);
  }
  *test = !directory.empty() || !base.empty();
  // A relative name lies in the base directory; without one, in the working directory. The
  // name's own directory part stays in the prefix of the generated names.
  if (path.isRelative()) directory = base;
  // With the base "/data" the name "img" gives "/data" and a test; without a base it gives an
  // empty directory and no test.
  return directory;
}

void VHToFileFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                           std::int32_t* variable, void** format) {
  *type = 21;
  *length = resultLength_;
  *variable = fixedLength_ ? 0 : 1;
  *format = resultFormat_;
}

// Argument numbers count from 1 here, while getArgument and converters_ are indexed from 0.
bool VHToFileFunctionNode::getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) {
  if (n < 1 || n > 2) reportInternalError("VHToFileFunctionNode", 1);
  *cls = n == 1 ? kTypeClassLargeObject : kTypeClassCharacter;
  return true;
}

int VHToFileFunctionNode::getExpectedArgumentDescription(std::int32_t n, const char** text,
                                                         std::int32_t* length) {
  if (n < 1 || n > 2) reportInternalError("VHToFileFunctionNode", 2);
  *text = n == 1 ? getLargeObjectKindName(true) : getTextKindName(false);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

// Fills in what settleTarget and evaluate use later; on failure the argument is marked invalid and
// false is returned.
bool VHToFileFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                         const TextPosition* at) {
  if (n < 1 || n > 2) reportInternalError("VHToFileFunctionNode", 3);
  TokenLocation where{};
  const auto type = static_cast<std::int32_t>(argument->dataType);
  const EncodingEnum encoding = getEffectiveFieldEncoding(type, argument->format);
  if (encoding != kEncodingLocal) {
    // Only an argument outside the local character set gets a converter. Type 21, this function's
    // own result type, is passed as 0 because evaluate converts the locator as plain text.
    converters_[n - 1] = unicode_converter_new();
    if (!converters_[n - 1]->setUpWithCheck(encoding, type == 21 ? 0 : type, kEncodingLocal, 0,
                                            argument->length, argument->length != 0, 0, false,
                                            messageLocation(at, &where))) {
      argument->valid = 0;
      return false;
    }
  }
  if (n == 2) {
    // A fixed name length can become the result's length in settleTarget, so both a stated length
    // and an occurrence of 1 are required.
    argumentFixed_ = argument->length != 0 && argument->occurrence == 1;
    argumentLength_ = argument->length;
    const ValueSpec* operand = getArgument(1);
    // For another kind of operand constantName_ stays false, and evaluate reads the name for each
    // record.
    if (operand == nullptr || operand->valueKind != 1) return true;
    constantName_ = true;
    const char* text = nullptr;
    std::int32_t length = 0;
    if (!getConstantTextArgument(2, at, &text, &length)) {
      argument->valid = 0;
      return false;
    }
    if (converters_[1] != nullptr) {
      const char* converted = nullptr;
      std::int32_t convertedLength = 0;
      if (!converters_[1]->convert(text, length, &converted, &convertedLength)) {
        argument->valid = 0;
        return false;
      }
      text = converted;
      length = convertedLength;
    }
    // The name gets storage of its own with a terminating zero; an empty name becomes an empty
    // string and skips the copy.
    auto* copy = static_cast<char*>(vhgtmef(length + 1));
    if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
    fileName_ = copy;
    fileNameLength_ = length;
    return true;
  }
  const auto* holder = static_cast<const LargeObjectHolder*>(argument->format);
  if (holder == nullptr) reportInternalError("VHToFileFunctionNode", 4);
  const LOBObject* object = objectOf(holder);
  // The values of a source's large-object field have no object to copy from yet.
  if (object == nullptr) vh_raise_not_built("not built: large-object values of a source");
  // An object that is not in a file still passes the check with a null source_; settleTarget then
  // makes no copier and evaluate reports 2807.
  source_ = fileClone(object);
  if (source_ != nullptr) runcontext_get_object_collector()->add(source_);
  return true;
}

// Settling waits for argument 2 because it needs the name as well as the source object left by
// argument 1.
bool VHToFileFunctionNode::validateArgument(std::int32_t n, ValueAttributes* argument,
                                            FieldResolutionContext* context,
                                            const TextPosition* at) {
  if (!checkArgument(n, argument, at)) return false;
  if (n == 1) return true;
  if (context == nullptr) reportInternalError("VHToFileFunctionNode", 5);
  if (!settleTarget(context, at)) {
    argument->valid = 0;
    return false;
  }
  return true;
}

// Both directory checks run before the return, so one call can give both messages. The result
// length and format are set even then; only the copier is held back.
bool VHToFileFunctionNode::settleTarget(FieldResolutionContext*, const TextPosition* at) {
  // The base directory: TLVDataDirectory when set, not empty and short enough, else the
  // task's first workspace directory. (The resolution context carries no large-object
  // directory of its own.)
  std::string base;
  char value[kBaseLimit];
  int valueLength = static_cast<int>(sizeof value);
  const char kVariable[] = "TLVDataDirectory";
  // valueLength goes in as the size of the buffer and comes back as the length of the value.
  if (getenv_into_buffer(kVariable, static_cast<int>(sizeof kVariable - 1), value, &valueLength) ==
          1 &&
      valueLength > 0) {
    base.assign(value, static_cast<size_t>(valueLength));
  } else if (TaskDefinition* task = vhtask_current();
             task != nullptr && task->workspaceDirectories != nullptr) {
    base.assign(task->workspaceDirectories->path,
                static_cast<size_t>(task->workspaceDirectories->pathLength));
  }
  bool test = false;
  // A name taken per record is unknown here, so an empty one stands in and the directory follows
  // from the base.
  const std::string name =
      constantName_ ? std::string(fileName_, static_cast<size_t>(fileNameLength_)) : std::string();
  const std::string directory = targetDirectory(name, base, &test);
  target_ = FileLOBObject::create(directory, nullptr);
  runcontext_get_object_collector()->add(target_);
  target_->setEncoding(kEncodingLocal);
  target_->setCopyAlways(true);
  target_->setGenerateNames(constantName_, name);
  target_->setOverwrite(0);
  bool result = true;
  TokenLocation where{};
  if (!target_->fitsPathLimit()) {
    vhperr(kMsgTooLong, 32, messageLocation(at, &where), 0);
    result = false;
  }
  // Without a directory in the name or a base there is nothing to look for, and the test is
  // skipped.
  if (test && !target_->generatedNamesDirectoryExists()) {
    const std::string missing = target_->getGeneratedNamesDirectory();
    vhperr(kMsgNoFile, 32, messageLocation(at, &where), 1, kInsertText, missing.c_str(),
           static_cast<int>(missing.size()));
    result = false;
  }
  // Generated names have a number of constant width, so their locator length is known now. A
  // per-record name of fixed length 40 gives a fixed result of 40, but with a converter the result
  // is variable, since conversion may change the length.
  if (constantName_) {
    resultLength_ = target_->getLocatorLength();
    fixedLength_ = true;
  } else if (argumentFixed_ && converters_[1] == nullptr) {
    resultLength_ = argumentLength_;
    fixedLength_ = true;
  } else {
    resultLength_ = 0;
    fixedLength_ = false;
  }
  if (fixedLength_ && resultLength_ < 1) reportInternalError("VHToFileFunctionNode", 6);
  // The result's format record carries the target object.
  auto* record = static_cast<FieldEncodingDescriptor*>(vhgtmef(sizeof(FieldEncodingDescriptor)));
  // Going through a LOBObject pointer first matters: objectOf reads the bytes back as that type,
  // and a derived pointer need not have the same address.
  const LOBObject* object = target_;
  std::memcpy(static_cast<void*>(record), &object, sizeof object);
  resultFormat_ = record;
  // The copier exists only for a source kept in a file and a target that passed both checks; a
  // variable result is announced to it with length 0.
  if (source_ != nullptr && result) {
    copier_ = VarnholtLobFileCopier::create();
    copier_->prepare(source_, target_, fixedLength_ ? resultLength_ : 0, fixedLength_);
  }
  return result;
}

void VHToFileFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                             std::int32_t* type, std::int32_t* length,
                                             std::int32_t* fixed, void** format) {
  if (n < 1 || n > 2) reportInternalError("VHToFileFunctionNode", 7);
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
}

// Failures are reported through *status while the return value stays 0; an early exit leaves a
// null value of length 0.
int VHToFileFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                   const unsigned char** value, std::int32_t* bitOffset,
                                   std::int32_t* length, ValueResultFormat* format,
                                   std::int32_t* status) {
  *bitOffset = 0;
  *length = 0;
  *value = nullptr;
  const unsigned char* locator = nullptr;
  std::int32_t locatorLength = 0;
  readArgument(1, record, state, &locator, &locatorLength, format, status);
  if (*status != 0) return 0;
  const char* source = reinterpret_cast<const char*>(locator);
  if (converters_[0] != nullptr &&
      !converters_[0]->convert(source, locatorLength, &source, &locatorLength)) {
    *status = kValueConversionFailed;
    return 0;
  }
  const char* name = nullptr;
  std::int32_t nameLength = 0;
  // With a constant name, name stays null and the length 0, as the target object generates the
  // names.
  if (!constantName_) {
    const unsigned char* text = nullptr;
    // The name's format goes into a scratch record, so that the caller's format keeps what reading
    // argument 1 left in it.
    ValueResultFormat ignored = vh_empty_result_format();
    readArgument(2, record, state, &text, &nameLength, &ignored, status);
    if (*status != 0) return 0;
    name = reinterpret_cast<const char*>(text);
    if (converters_[1] != nullptr &&
        !converters_[1]->convert(name, nameLength, &name, &nameLength)) {
      *status = kValueConversionFailed;
      return 0;
    }
  }
  if (copier_ == nullptr) {
    // A large object that is not kept in a file (a database's) has no file to copy.
    const std::string to = target_ != nullptr ? target_->getFullPath() : std::string();
    const char kReason[] = "the large object is not kept in a file";
    reportWithRecord(record, kMsgCopyFailed, 3, kInsertText, source, locatorLength, kInsertText,
                     to.c_str(), static_cast<int>(to.size()), kInsertText, kReason,
                     static_cast<int>(sizeof kReason - 1));
    *status = kValueConversionFailed;
    return 0;
  }
  const char* output = nullptr;
  std::int32_t outputLength = 0;
  int conversionStatus = 0;
  // After a failed copy the value and length are still passed on; they stay null and 0 unless the
  // copier filled them in.
  if (!copier_->copyValue(record, state, source, locatorLength, name, nameLength, &output,
                          &outputLength, &conversionStatus)) {
    *status = conversionStatus;
  }
  *value = reinterpret_cast<const unsigned char*>(output);
  *length = outputLength;
  return 0;
}
