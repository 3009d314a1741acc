// Source and target information: what the run statistics print for each source and target of a
// task (its name, whether it is a file, a database object or an unnamed stream, and a file's
// version, its last modification time). Records and texts come from the invocation's general
// area and are never freed here.
#pragma once

#include <cstdint>
#include <ctime>

#include "common/Generic/Utilities/CountedText.h"

struct DatabaseSourceSpec;
struct DateMaskElement;
struct InputEntry;
struct OutputEntry;

struct SourceTargetInfo {
  int32_t kind;             // 0 named without a file (an unnamed stream), 1 a file, 2 a database object
  CountedText name;         // the printable name
  int32_t isRemote;         // kind 1: the file lives on a server
  int32_t descriptor;       // the open file's descriptor, -1 when none
  CountedText* extraText;   // a source's additional text, or null
};

struct SourceTargetInfoNode {
  SourceTargetInfo* info;
  SourceTargetInfoNode* next;
};

// Formats a moment by a date mask (null: the default mask) into text; its length, 0 on failure.
using MomentFormatter = int (*)(std::time_t moment, const DateMaskElement* mask, char* text,
                                int capacity);

// The record of a source: a file by its name, a database source by its database, table or
// statement and alias (setSourceTargetFromDB), a caller's stream as "Unnamed Infile".
SourceTargetInfo* vhsourcetargetinfo_for_source(InputEntry* source);
// The record of a target: the same with "Unnamed Outfile" and no alias.
SourceTargetInfo* vhsourcetargetinfo_for_target(OutputEntry* target);
// Makes the record a database object (kind 2, no descriptor) named after its specification:
// "Database <type> (Name: <connection>, Authentication: <kind>, User: <user>), table <name>"
// (or "user defined SQL statement"), then "/" and the qualifier's text when it has one; a SAP
// function "SAP connection SAP (System: .., Client: .., User: ..), function module <name>"; a
// specification without a connection "Undefined Database". A user name the connection cannot
// tell is reported under 3135 and left empty.
void setSourceTargetFromDB(SourceTargetInfo* info, const DatabaseSourceSpec* database,
                           const CountedText* qualifier);
// Kind 0, no name, not remote, descriptor -1, no extra text.
SourceTargetInfo* vhsourcetargetinfo_new_empty();
// A deep copy: the name and the extra text are copied.
SourceTargetInfo* vhsourcetargetinfo_copy(const SourceTargetInfo* info);
// A new list of deep copies in the same order.
SourceTargetInfoNode* vhsourcetargetinfo_copy_list(const SourceTargetInfoNode* list);
// A new list over the records in order (not copied).
SourceTargetInfoNode* vhsourcetargetinfo_list_from(SourceTargetInfo* const* infos, int32_t count);
// The printable name: with wantFullPath a local file known by name (no descriptor) gives its
// absolute path (the name itself when it cannot be resolved); otherwise the stored name. Another
// kind stops with an internal error.
const CountedText* vhGetSourceTargetName(const SourceTargetInfo* info, int wantFullPath);
// Null for kinds 0 and 2; for a file its last modification time by the mask, or "**********"
// when it cannot be told (a remote file, a status that cannot be read).
const CountedText* vhGetSourceTargetVersion(const SourceTargetInfo* info,
                                            const DateMaskElement* mask,
                                            MomentFormatter format);
