// Header layouts of delimited sources: a source that names a /HEADER with a names record takes
// its field names from that record of its file. Before the run the record is read, split into
// names with the source's separator and enclosing characters, and a delimited record layout of
// the header's layout name is defined with one field per name, so that the task refers to the
// fields by name. Two sources may share a header layout only when their headers agree. The
// header's records are not data: the source passes over them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FieldDefinition;
struct FileSourcePart;
struct InputEntry;
struct TaskDefinition;

// Defines the source's header layout once (nothing when the source names no header, when the
// header has no names record, or when the record cannot be read).
void setUpHeaderLayout(TaskDefinition* task, InputEntry* source, int32_t index);
// True when the source's file names a header.
bool hasHeaderLayout(const InputEntry* source);
// Reads record number (1-based) of the source's file into buffer (room bytes); *length receives
// its length without its terminator, and the source's reading still delivers every record (a
// pipe's bytes are kept for it). Stream and fixed-length records are read so, compressed or not,
// local, on a server or through a pipe; a compressed source's records are its uncompressed
// data's; records of two or four bytes a character or in EBCDIC end in the terminator written
// in their encoding, and a byte-order mark is passed. False when the file has fewer records or
// cannot be read, or its records are of another format.
bool readHeaderRecord(InputEntry* source, int32_t number, char* buffer, int32_t room,
                      int32_t* length);
// The names in the record from field skip+1 on: each field freed of its enclosing characters
// (doubled closing characters made single), converted from the source's encoding into the
// locale's, blanks and tabs trimmed from both ends. A separator that ends the record opens no
// further field. The fields are found by the separator and enclosing characters of delimiters
// (none: the source's own).
void splitHeaderRecord(const char* record, int32_t length, int32_t skip, const InputEntry* source,
                       std::vector<std::string>* names, const InputEntry* delimiters = nullptr);
// The layout's fields: the record (level 1, as many delimited fields as names), then one field
// per name (level 2), numbered from 1 and marked as made from a header. No names: 2484
// (severity 32) and false, *chain holding the record alone.
bool makeHeaderLayoutFields(const std::string& layoutName, const std::vector<std::string>& names,
                            FieldDefinition** chain, const InputEntry* source);
// *use receives the layout to use: an equal one another source's header made (*reuse true), or
// the new chain. False with 2416 (severity 32) when the existing one differs.
bool findExistingHeaderLayout(TaskDefinition* task, FieldDefinition* chain, FieldDefinition** use,
                              const InputEntry* source, bool* reuse);
// 1 when the chains' field names differ (in count, order or bytes).
int headerLayoutsDiffer(const FieldDefinition* existing, const FieldDefinition* chain);
// Appends the chain to the task's layout fields; false when a name is already a layout field of
// the task outside header layouts (475, severity 32).
bool registerHeaderLayout(TaskDefinition* task, FieldDefinition* chain, const InputEntry* source);
// In a task of several sources: binds each field of a newly defined header layout to the
// source (number index), so that the name is read at its own header's place in that source's
// records, and adds the fields to the source's record descriptor under CorvanelValueId(field,
// index). A field already bound to another source is marked as shared by several sources.
void bindHeaderLayoutValues(TaskDefinition* task, FieldDefinition* chain, InputEntry* source,
                            int32_t index);
// Up to size bytes of the start of the source's file without consuming them; the count read. A
// file that can be read again is read at its start and left as it was; a pipe is read only with
// stream set, and keeps the bytes for the source's reading, which delivers them first. A file
// that cannot be opened raises 12 (2260 through a remote connection) at severity 1024.
int64_t peekFileHead(FileSourcePart* file, int stream, char* buffer, int64_t size);
