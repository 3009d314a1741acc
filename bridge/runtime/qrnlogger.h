// The central logger: the logging module "vhlogger", reached by one datagram per catalogue line
// (sent to the communication agent's port on the logger's host, which hands it on) and by a
// request-reply exchange for mail to an operator. Lines are sent as emsg_log messages built in the
// hosting program's message buffer msgsp..msgep; classes outside the accepted ones are refused and
// repetitions of job 0 are held back by the repeat lists. Process-wide and unlocked.
#pragma once

#include "bridge/runtime/tessexport.h"

extern "C" {
// The datagram socket (65535: none).
TESS_EXPORT extern int logsd;
// The message buffer a hosting program provides; this library never sets it.
TESS_EXPORT extern char* msgsp;
TESS_EXPORT extern char* msgep;

// Opens the datagram socket to the logger on host; 0 or the first failing communication code.
TESS_EXPORT int msg_logger_init(const char* host);
// Mails text to address through the logger on host. 0; a communication code; -2 for a reply that
// is not a request_status; the logger's non-zero result.
TESS_EXPORT int mail_msg_print(const char* host, const char* address, const char* unused1, const char* unused2,
                               const char* drive_id, const char* unused3, const char* text);
// Mails the tape-mount request for node, tape, drive and drive name.
TESS_EXPORT int msg_printm(const char* unused, const char* host, const char* address, const char* node,
                           const char* tape, const char* drive, const char* drive_name);
}

namespace tessrt {
// The central-logger step of one line of class cls, number and job (line with its newline, length
// without the zero): accepted classes (empty: F, S, E, W, J and O), repeat reduction when reduce is
// set, then the datagram.
void loggerSendLine(char cls, int number, int job, const char* line, int length, char* accepted, bool reduce);
}  // namespace tessrt
