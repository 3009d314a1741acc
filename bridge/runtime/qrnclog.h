// The common log: one file per host and day, shared by every module of the host that has the
// setting VHCOMMONLOG, in VHPRODIR/logs (or the current directory) as <host>_<yyyymmdd>.log, or
// with a size limit (VHCMSGSIZE, KB) as numbered segments <host>_<yyyymmdd>_<nnn>.log of which the
// newest two of a day are kept. Each line is a fixed-width, bar-separated prefix (time with
// milliseconds, module name, job, second id, process id, message id with class, knowledge-base
// article) and the text of a catalogue line; the classes and articles come from the common
// catalogue qrncmsg.txt beside the message catalogue. Lines come only through msg_print's
// message-log step. Process-wide and unlocked.
#pragma once

#include "bridge/runtime/tessexport.h"

extern "C" {
struct cmsg_entry {
  int number;
  char msg_class;
  char module_id[4];
  char article[8];
  char* text;  // own copy; null: no entry
};

TESS_EXPORT int cmsg_flushlog(void);
// Opens today's file (a new segment when the date changed) and writes its header; seconds is the
// time since the previous file was started (0 at start). 0, or 4 when it cannot be opened.
TESS_EXPORT int cmsg_logfile_init(long seconds);
TESS_EXPORT int cmsg_logfile_path(char* out, int size, int year, int month, int day, int segment);
// The segment to write next from first: the first missing one, or the one before it while that is
// below the size limit.
TESS_EXPORT int cmsg_next_segment(int year, int month, int day, int first);
// Removes the older segments of the day so that the newest keep stay.
TESS_EXPORT int cmsg_remove_logs(int year, int month, int day, int keep);
TESS_EXPORT void cmsg_format_prefix(char* out, int size, const char* module_name, int job, int second, long pid,
                                    const char* msg_module_id, const cmsg_entry* entry);
TESS_EXPORT int cmsg_term(void);
}

namespace tessrt {
// Starts the common log for the catalogue at message_file: the size option, the common catalogue
// and today's file.
void cmsgStart(const char* message_file);
// Whether a common-log file is open.
bool cmsgOpen();
// Writes the text part of one catalogue line (text, with its newline) of number (a system error
// when syserr is set) for module_name, job and the message's module id, when classes holds "*" or
// the common catalogue's class of the number.
void cmsgWriteLine(int number, bool syserr, const char* module_id, int job, const char* module_name,
                   const char* classes, const char* text);
// The host name the common log uses (null: the system's), for tests.
void cmsgSetHost(const char* host);
}  // namespace tessrt
