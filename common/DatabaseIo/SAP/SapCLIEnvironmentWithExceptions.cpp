// The checked SAP call layer.
#include "common/DatabaseIo/SAP/SapCLIEnvironmentWithExceptions.h"

#include <unistd.h>

#include <memory>

#include "common/DatabaseIo/HalvornEngineExecutionEnvironment.h"
#include "common/Generic/System/FileSystemPath.h"
#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/ConfigurationFileReader.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/Environment.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
// Wraps the SAP call interface so that failures arrive as exceptions and callers deal in local
// text. Environment, connection and statement forward to the library object they wrap and pass the
// error record it returns to checkResult, which throws if there is one. Names and logon values are
// converted to the library's encoding on the way in, and error texts and file names back on the
// way out. The two converters for this are made by initialize, which must run before any text is
// converted. A failed logon is diagnosed further, by looking into the configuration file.
const char kSapCLIEnvironmentWithExceptionsSource[] =
    "HalvornEngine/implementation/DatabaseIo/SAP/SapCLIEnvironmentWithExceptions";
constexpr int kMsgSapError = 2735;            // SAPERR
constexpr int kMsgSapErrorUnconverted = 2739;  // SAPERRCV
constexpr int kMsgNoConversion = 2749;        // SAPNOCNV
constexpr int kMsgNoConfigurationFile = 2844;
constexpr int kMsgSystemNotDefined = 2845;
constexpr int kMsgRfcIniNotSet = 2846;  // SAPERINI
constexpr uint32_t kStackBytes = 512;
constexpr uint32_t kTextFormatLength = 65535;

// The creator is only needed here; the caller owns the format returned.
ValueFormat* variableText(EncodingEnum encoding) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(kTextFormatLength, encoding);
  return creator->getValueFormat();
}
}  // namespace

SapCLIEnvironmentWithExceptions::SapCLIEnvironmentWithExceptions(SapCLIEnvironment* environment,
                                                                 SapEnvironmentRelease release)
    : environment_(environment), release_(release) {}

// An environment that came with a release function is handed back through it and must not be
// deleted here. The converters go before conversions_, the conversion environment they were
// created with.
SapCLIEnvironmentWithExceptions::~SapCLIEnvironmentWithExceptions() {
  if (release_ != nullptr) {
    release_(environment_);
  } else {
    delete environment_;
  }
  delete fromSap_;
  delete toSap_;
  delete conversions_;
}

// May be called again: the converters are then replaced, while conversions_ is kept and updated.
// Without an execution environment the conversions simply get no time stamp or ICU utility from
// here.
void SapCLIEnvironmentWithExceptions::initialize(HalvornEngineExecutionEnvironment* environment) {
  const int32_t encoding = getSapTextEncoding();
  // The library must name a definite encoding of its own; the local one is refused before anything
  // is set up.
  if (encoding == kEncodingLocal) reportInternalError(kSapCLIEnvironmentWithExceptionsSource, 120);
  std::unique_ptr<ValueFormat> sapFormat(variableText(encoding));
  std::unique_ptr<ValueFormat> localFormat(variableText(kEncodingLocal));
  if (conversions_ == nullptr) conversions_ = newValueFormatConversionEnvironment();
  if (environment != nullptr) {
    if (environment->hasCurrentDateTime()) {
      conversions_->setTimeStamp(*environment->getCurrentDateTime());
    }
    conversions_->setICUUtility(environment->getICUUtility());
  }
  delete fromSap_;
  delete toSap_;
  fromSap_ = createValueFormatConverter(conversions_, *sapFormat, *localFormat);
  toSap_ = createValueFormatConverter(conversions_, *localFormat, *sapFormat);
  // Both directions are needed, so a missing converter for either one ends the initialization with
  // 2749.
  if (fromSap_ == nullptr || toSap_ == nullptr) {
    throw ExceptionWithStatus(StatusMessage(kMsgNoConversion, 2));
  }
  if (!environment_->isEnvironmentReady())
    reportInternalError(kSapCLIEnvironmentWithExceptionsSource, 139);
  std::string directory;
  std::string sapDirectory;
  // Comes after the converters are made because convertToSapText uses toSap_. If RFC_INI is unset
  // or cannot be converted, no directory is passed to the library; an error record from setting it
  // is thrown.
  if (getEnvironmentVariable("RFC_INI", directory) && convertToSapText(directory, sapDirectory)) {
    SapCLIErrorReporterWithExceptions::checkResult(
        environment_->setConfigurationDirectory(sapDirectory), *this);
  }
}

int32_t SapCLIEnvironmentWithExceptions::getSapTextEncoding() {
  return environment_->getTextEncoding();
}

// Converts in one pass into a buffer sized for the worst case. With an expansion factor of 4, 100
// bytes need at most 400 and fit the stack buffer, while 200 bytes may need 800 and go to the
// heap.
bool SapCLIEnvironmentWithExceptions::convert(ValueFormatConverter* converter, int32_t from,
                                              int32_t to, const std::string& in,
                                              std::string& out) {
  if (converter == nullptr) reportInternalError(kSapCLIEnvironmentWithExceptionsSource, 171);
  // Multiplied in 64 bits, so that a long text times the factor does not wrap around.
  const uint64_t capacity = static_cast<uint64_t>(in.size()) *
                            static_cast<uint64_t>(CharacterEncodingHelper::getMaximumExpansionFactor(from, to));
  unsigned char stack[kStackBytes];
  std::unique_ptr<unsigned char[]> heap;
  unsigned char* work = stack;
  if (capacity > kStackBytes) {
    heap.reset(new unsigned char[capacity]);
    work = heap.get();
  }
  uint32_t sourceLength = static_cast<uint32_t>(in.size());
  // Goes in as the room in the work buffer and comes back as the length of the result, which is
  // what out is cut to.
  uint32_t targetLength = static_cast<uint32_t>(capacity > kStackBytes ? capacity : kStackBytes);
  const ConversionStatus status = converter->convert(in.data(), sourceLength, work, targetLength);
  // Every status but ConversionOk counts as failure, and out is emptied so that no half-converted
  // text is used.
  if (status != ConversionOk) {
    out.clear();
    return false;
  }
  out.assign(reinterpret_cast<const char*>(work), targetLength);
  return true;
}

bool SapCLIEnvironmentWithExceptions::convertToSapText(const std::string& local,
                                                       std::string& sap) {
  if (!convert(toSap_, kEncodingLocal, getSapTextEncoding(), local, sap)) return false;
  // Two zero bytes end the text for the library. They are part of the string's size: a text of 4
  // converted bytes comes out with 6. A failed conversion returns earlier, with sap empty and no
  // terminator.
  sap.append(2, '\0');
  return true;
}

bool SapCLIEnvironmentWithExceptions::convertFromSapText(const std::string& sap,
                                                         std::string& local) {
  // The terminator of a text the library gives back is not part of it.
  std::string text = sap;
  // Zero bytes are removed in pairs only, since a single one can be half of a character. The bytes
  // 41 00 00 00 become 41 00, and there the loop stops because 41 is not zero.
  while (text.size() >= 2 && text[text.size() - 1] == '\0' && text[text.size() - 2] == '\0') {
    text.resize(text.size() - 2);
  }
  return convert(fromSap_, getSapTextEncoding(), kEncodingLocal, text, local);
}

// An empty name tells the caller that the library's name could not be converted.
void SapCLIEnvironmentWithExceptions::getConfigurationFileName(std::string& name) {
  std::string sap;
  environment_->getConfigurationFileName(sap);
  if (!convertFromSapText(sap, name)) name.clear();
}

// The connection converts texts and reports errors through this environment, which must therefore
// outlive it.
SapCLIConnectionWithExceptions* SapCLIEnvironmentWithExceptions::createConnection() {
  return new SapCLIConnectionWithExceptions(this, environment_->createConnectionObject());
}

void SapCLIConnectionWithExceptions::open() {
  SapCLIErrorReporterWithExceptions::checkResult(connection_->open(), *environment_);
}

void SapCLIConnectionWithExceptions::connect(const std::string& system, const std::string& client,
                                             const std::string& user,
                                             const std::string& password) {
  // The order of both arrays is the order of the library's connect arguments: system, client,
  // user, password. A text that cannot be converted is passed on empty.
  std::string texts[4];
  const std::string* locals[4] = {&system, &client, &user, &password};
  for (int i = 0; i < 4; ++i) {
    if (!environment_->convertToSapText(*locals[i], texts[i])) texts[i].clear();
  }
  // The diagnosis gets the system name in local text, not the converted one, because it compares
  // it with the configuration file and puts it into messages.
  SapCLIErrorReporterWithExceptions::checkResult(
      connection_->connect(texts[0], texts[1], texts[2], texts[3]), *environment_,
      &SapCLIErrorReporterWithExceptions::diagnoseLogonFailure, &system);
}

void SapCLIConnectionWithExceptions::disconnect() {
  SapCLIErrorReporterWithExceptions::checkResult(connection_->disconnect(), *environment_);
}

SapCLIStatementWithExceptions* SapCLIConnectionWithExceptions::createStatement(bool flag) {
  auto* statement = new SapCLIStatementWithExceptions(this, connection_->createFunctionObject(flag));
  // Only false is supported. The statement is deleted first because reporting the internal error
  // does not come back to this point.
  if (flag) {
    delete statement;
    reportInternalError(kSapCLIEnvironmentWithExceptionsSource, 260);
  }
  return statement;
}

// A name that cannot be converted reaches the library as an empty one, and an error record it
// returns for that is thrown like any other.
void SapCLIStatementWithExceptions::setFunctionName(const std::string& name) {
  std::string sap;
  if (!getEnvironment()->convertToSapText(name, sap)) sap.clear();
  SapCLIErrorReporterWithExceptions::checkResult(function_->setFunctionName(sap),
                                                 *getEnvironment());
}

void SapCLIStatementWithExceptions::getParameterDescriptions(
    const std::vector<SapParameterDescription*>*& parameters, int32_t& count) {
  SapCLIErrorReporterWithExceptions::checkResult(
      function_->getParameterDescriptions(parameters, count), *getEnvironment());
}

void SapCLIStatementWithExceptions::defineRowLayout(
    const std::vector<const SapFieldDescription*>& records, const SapRowDescription& row) {
  SapCLIErrorReporterWithExceptions::checkResult(function_->defineRowLayout(records, row),
                                                 *getEnvironment());
}

// Hands back two results: the library's flag as the return value and the row count through count.
// Both mean something only if no exception was thrown.
unsigned char SapCLIStatementWithExceptions::getRowCount(int32_t& count) {
  unsigned char flag = 0;
  SapCLIErrorReporterWithExceptions::checkResult(function_->getRowCount(flag, count),
                                                 *getEnvironment());
  return flag;
}

void SapCLIStatementWithExceptions::callFunction(const SapMemoryLocation* values,
                                                 const SapImportValueInformation* counts) {
  SapCLIErrorReporterWithExceptions::checkResult(function_->callFunction(values, counts),
                                                 *getEnvironment());
}

void SapCLIStatementWithExceptions::endOfRows() {
  SapCLIErrorReporterWithExceptions::checkResult(function_->endOfRows(), *getEnvironment());
}

// Returns the number of rows the library reports for this call, which can differ from freeRows,
// the room offered.
int32_t SapCLIStatementWithExceptions::fetchRows(unsigned char* row, int32_t freeRows) {
  int32_t count = 0;
  SapCLIErrorReporterWithExceptions::checkResult(function_->fetchRows(row, freeRows, count),
                                                 *getEnvironment());
  return count;
}

void SapCLIStatementWithExceptions::endCalls() {
  SapCLIErrorReporterWithExceptions::checkResult(function_->endCalls(), *getEnvironment());
}

// Takes ownership of the record; null means success. Otherwise it always throws, with the message
// from diagnosis if one is given and from createStatusMessage if not. Callers can thus go on after
// the call without testing anything.
void SapCLIErrorReporterWithExceptions::checkResult(SapCLIErrorInformation* record,
                                                    SapCLIEnvironmentWithExceptions& environment,
                                                    SapErrorDiagnosis diagnosis,
                                                    const std::string* context) {
  if (record == nullptr) return;
  std::unique_ptr<SapCLIErrorInformation> owned(record);
  // The message is built while the record still exists, as its text and location come from there.
  // The exception is made from the message object itself, so the pointer can free it as the
  // exception leaves.
  std::unique_ptr<StatusMessage> message(diagnosis != nullptr
                                             ? diagnosis(*record, environment, context)
                                             : createStatusMessage(*record, environment));
  if (message == nullptr) reportInternalError(kSapCLIEnvironmentWithExceptionsSource, 330);
  owned.reset();
  throw ExceptionWithStatus(*message);
}

// An error is reported even when its text cannot be converted: the raw text then goes out under
// 2739 instead of 2735, so the original failure is not lost behind a conversion problem.
StatusMessage* SapCLIErrorReporterWithExceptions::createStatusMessage(
    const SapCLIErrorInformation& record, SapCLIEnvironmentWithExceptions& environment) {
  std::string text;
  if (environment.convertFromSapText(record.getMessage(), text)) {
    return new StatusMessage(kMsgSapError, text, record.getLocation(), 2);
  }
  return new StatusMessage(kMsgSapErrorUnconverted, record.getMessage(), record.getLocation(), 2);
}

// Joins the RFC_INI directory and the library's file name: "/x/rfc" and "a.ini" give
// "/x/rfc/a.ini". False means that RFC_INI is not set, and path is then left as it was. The file
// itself is not looked for here.
bool sap_configuration_file_path(SapCLIEnvironmentWithExceptions& environment,
                                 std::string& path) {
  std::string directory;
  if (!getEnvironmentVariable("RFC_INI", directory)) return false;
  FileSystemPath folder(directory);
  folder.ensureTrailingSeparator();
  std::string name;
  environment.getConfigurationFileName(name);
  path = folder.toString() + name;
  return true;
}

// Looks for the likeliest cause of a failed logon, from the outside in: RFC_INI not set (2846), no
// file at that path (2844), system not defined in it (2845). If the system has its DEST entry, the
// configuration is not to blame and the library's own error is reported.
StatusMessage* SapCLIErrorReporterWithExceptions::diagnoseLogonFailure(
    const SapCLIErrorInformation& record, SapCLIEnvironmentWithExceptions& environment,
    const std::string* systemName) {
  // Errors of another kind say nothing about the configuration, so they keep the library's text.
  if (record.getKind() != SapCLIErrorInformation::kLogonKind) {
    return createStatusMessage(record, environment);
  }
  std::string path;
  if (!sap_configuration_file_path(environment, path)) {
    return new StatusMessage(kMsgRfcIniNotSet, 2);
  }
  if (::access(path.c_str(), F_OK) != 0) {
    return new StatusMessage(kMsgNoConfigurationFile, path, 2);
  }
  // The name is required only from here on; the earlier outcomes do without it.
  if (systemName == nullptr) reportInternalError(kSapCLIEnvironmentWithExceptionsSource, 380);
  ConfigurationFileReader reader(path);
  // Here the key is compared without regard to case, as the library reads the file.
  if (reader.open() && reader.hasEntry("DEST", *systemName)) {
    return createStatusMessage(record, environment);
  }
  return new StatusMessage(kMsgSystemNotDefined, *systemName, path, 2);
}
