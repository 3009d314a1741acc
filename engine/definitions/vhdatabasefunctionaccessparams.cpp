// Function-module access parameters of SAP sources; see vhdatabasefunctionaccessparams.h.
#include "engine/definitions/vhdatabasefunctionaccessparams.h"

#include <algorithm>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/Generic/Utilities/CountedTextString.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/api/vherrframe.h"
#include "engine/conversions/vhctvini.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhParameterFileReader.h"
#include "engine/fields/FieldResolution.h"
#include "engine/language/vhsymref.h"

namespace {

constexpr int kMsgNoFunctionName = 2734;      // FUNCNMIV
constexpr int kMsgNoParameterFile = 2826;     // FMNOPFIL
constexpr int kMsgParameterFileNotFound = 2818;  // FMPARFIL
constexpr int kMsgFieldInCallOnce = 2819;     // FMPARFLD
constexpr int32_t kImportConstant = 1;
constexpr int32_t kImportField = 3;
constexpr int32_t kCallRepeatedly = 1;
constexpr int32_t kLongestRecord = 65535;

std::string joined(const std::vector<std::string>& path) {
  std::string text;
  for (const std::string& part : path) {
    if (!text.empty()) text += '.';
    text += part;
  }
  return text;
}

// The layout field at a fixed place a checked value names, or none.
FieldDefinition* fixedPlaceField(const ValueSpec* value) {
  constexpr int32_t kLayoutField = 2;
  constexpr int32_t kPositional = 1;
  if (value == nullptr || value->valueKind != 0 || value->node == nullptr) return nullptr;
  auto* field = static_cast<FieldDefinition*>(static_cast<const ValueNode*>(value->node)->target);
  while (field != nullptr && field->kind == 5) field = field->aliased;
  if (field == nullptr || field->kind != kLayoutField || field->layout.positionPart == nullptr ||
      field->layout.positionPart->subKind != kPositional ||
      field->layout.positionPart->positional.startPosition < 1) {
    return nullptr;
  }
  return field;
}

}  // namespace

std::vector<std::string> vhsapfunction_name_path(const NameReference* name) {
  std::vector<std::string> parts;
  for (const NameReference* part = name; part != nullptr; part = part->next) {
    if (part->text == nullptr || part->length <= 0) continue;
    parts.emplace_back(part->text, static_cast<size_t>(part->length));
  }
  // Qualified names come innermost first.
  std::reverse(parts.begin(), parts.end());
  std::vector<std::string> path;
  for (const std::string& part : parts) {
    std::string::size_type start = 0;
    for (;;) {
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

bool TDatabaseFunctionAccessParams::bindParameterFile(SapFunction* function) {
  // The task text binds the parameter file to a source of the task when it is read; a name it
  // could not bind is reported here as well, once the task is complete.
  if (function->parameterFileLocated == 1 && function->parameterFileFirst != nullptr) return true;
  vhck_report(function->parameterFile == nullptr ? kMsgNoParameterFile
                                                 : kMsgParameterFileNotFound,
              32, &function->functionLocation);
  return false;
}

bool TDatabaseFunctionAccessParams::addImportParameter(SapImportParameter* parameter,
                                                       FieldResolutionContext* context) {
  if (parameter->kind != kImportConstant && parameter->kind != kImportField) {
    vh_raise_not_built("not built: tables of values given to function module import parameters");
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
    descriptor_->addConstantValue(*field->getValueId(), field->getValueFormat(),
                                  static_cast<const unsigned char*>(bytes),
                                  static_cast<uint32_t>(length));
  } else {
    // The field is read where it lies in the parameter file's records.
    FieldDefinition* source = fixedPlaceField(parameter->value);
    if (source == nullptr) {
      vh_raise_not_built("not built: parameter-file values other than fields at a fixed place");
    }
    const auto offset =
        static_cast<uint32_t>(source->layout.positionPart->positional.startPosition - 1);
    descriptor_->addPositionalField(*field->getValueId(), offset, field->getValueFormat());
    recordLength_ = std::max(recordLength_, offset + field->getValueFormat()->getByteLength());
    fileFields_.push_back(source);
  }
  importPaths_.push_back(std::move(path));
  importFields_.push_back(std::move(field));
  return true;
}

bool TDatabaseFunctionAccessParams::setUp(DatabaseSourceSpec& spec, int32_t forTarget) {
  function_ = static_cast<SapFunction*>(spec.detail);
  if (function_ == nullptr) vhinterr("vhdatabasefunctionaccessparams", 1);
  if (function_->functionName.length <= 0 || function_->functionName.data == nullptr) {
    vhck_report(kMsgNoFunctionName, 32, &function_->functionLocation);
    return false;
  }
  if (!TDatabaseAccessParams::setUp(spec, forTarget)) return false;
  functionName_ = countedtext_to_string(function_->functionName);
  const bool repeatedly = function_->callMode == kCallRepeatedly;
  bool result = true;
  if (repeatedly && !bindParameterFile(function_)) result = false;
  if (result) {
    FieldResolutionContext context;
    fieldresolutioncontext_init(&context);
    context.task = task_;
    static const int32_t kLengths[3] = {kLongestRecord, kLongestRecord, kLongestRecord};
    context.recordLengths = kLengths;
    descriptor_.reset(newUserRecordDescriptor());
    dynamic_cast<UserRecordDescriptor&>(*descriptor_).createDefaultScanner();
    for (SapImportParameter* parameter = function_->importFirst; parameter != nullptr;
         parameter = parameter->next) {
      if (!addImportParameter(parameter, &context)) {
        result = false;
        break;
      }
    }
  }
  if (result && repeatedly) {
    // With constants only the module is still called once per parameter-file record.
    reader_ = new ParameterFileReader();
    objectcollector_current()->add(reader_);
    reader_->prepare(function_->parameterFileFirst, function_->parameterFileLast,
                     static_cast<int32_t>(recordLength_));
  } else if (result && !fileFields_.empty()) {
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
  parameterPaths = importPaths_;
  fields.clear();
  for (const auto& field : importFields_) fields.push_back(field.get());
  given = descriptor_ != nullptr;
  return given;
}

void* TDatabaseFunctionAccessParams::getParameterFileReader() const {
  return reader_ != nullptr ? static_cast<ImportParameterReader*>(reader_) : nullptr;
}
