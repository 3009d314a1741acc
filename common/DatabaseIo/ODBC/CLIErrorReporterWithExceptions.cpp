// Turning the wrapper's result records into codes and exceptions.
#include "common/DatabaseIo/ODBC/CLIErrorReporterWithExceptions.h"

#include <memory>
#include <string>

#include "common/DatabaseIo/ODBC/CLIObjects.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Takes over a result record and maps its kind and code to a return value or an exception. The
// unique_ptr frees the record on every path, so a caller must not use its pointer after the call.
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/ODBC/CLIErrorReporterWithExceptions";
}

uint32_t CLIErrorReporterWithExceptions::checkResult(CLIErrorInformation* record,
                                                     bool throwOnError) {
  if (record == nullptr) return 0;
  std::unique_ptr<CLIErrorInformation> owned(record);
  if (!throwOnError) return static_cast<uint32_t>(owned->resultCode);
  if (owned->kind == 0 && owned->resultCode == 1) return 1;
  if (owned->kind == 0 && owned->resultCode == 2) {
    // The message has to be built before the reset, which frees the fields it is built from.
    const StatusMessage message(owned->messageNumber, owned->messageArgument, 2);
    owned.reset();
    throw ExceptionWithStatus(message);
  }
  if (owned->kind == 1) {
    // Copied because the pointers passed to the throw would otherwise lead into the freed record.
    const std::string file = owned->sourceFile;
    const std::string line = std::to_string(owned->line);
    owned.reset();
    throwRuntimeExceptionWithStatus("unexpected condition", file.c_str(), line.c_str());
  }
  // Reached, for example, by kind 0 with code 0 or 3.
  reportInternalError(kSource, 59);
}
