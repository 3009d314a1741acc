// The internal-error stop of the engine's class-based modules (report formatter, report data
// types, tape files, output-file objects): they name their own source and a case number rather
// than a source path and line.
#pragma once

#include <cstdint>

// Stops the process with message 20: the text is the first 512 characters at most of the source
// name, then, when a detail is given, " : " and the detail, cut to what remains of the 512.
// Never returns.
[[noreturn]] void report_internal_error_at(const char* detail, int32_t detailLength,
                                           const char* sourceName, int32_t nameLength,
                                           int caseNumber);
