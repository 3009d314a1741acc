// The one place where the result record of an ODBC or DB2 wrapper operation becomes a return
// code or an exception. Every caller of the wrapper's objects passes the record it received
// here at once; the record is deleted whatever the outcome.
#pragma once

#include <cstdint>

struct CLIErrorInformation;

class CLIErrorReporterWithExceptions {
 public:
  // No record: 0. throwOnError false: the record's result code, unexamined. Otherwise a status
  // record of code 1 answers 1, of code 2 throws ExceptionWithStatus with the record's message
  // number and argument (severity 2); an unexpected-condition record throws
  // RuntimeExceptionWithStatus 1326 naming the wrapper's file and line. Anything else is an
  // internal error.
  static uint32_t checkResult(CLIErrorInformation* record, bool throwOnError = true);
};
