// Text files read as line lists: a file that a task text pulls in (a referenced parameter file, a
// file whose contents stand for a symbolic reference), local or on a remote server, read whole
// into NUL-terminated lines, which the task-text reader then reads like task text.
//
// Local lines start in 1027-byte buffers that grow by 1026 bytes as a longer line needs; remote
// lines get buffers of exactly their length + 1. Every buffer comes from the general area.
#pragma once

#include <cstdint>

struct NameRecord;
struct TextLineBuffer;

// A remote file as the line lists read it (the connection's file object).
class RemoteTextFile {
 public:
  virtual ~RemoteTextFile() = default;
  // Opens the path: 42 done, 184 failed.
  virtual int open(const char* path) = 0;
  // Reads up to room bytes: 1 while more data may follow (with *got bytes, possibly 0), 0 at the
  // end of the file (no bytes), a negative number on a read error.
  virtual int read(char* buffer, int32_t room, int32_t* got) = 0;
  virtual void close() = 0;
};

// The file a list is read from: its name, and the remote file object of its server when the
// name refers to one (none for local names).
struct TextFileReference {
  int32_t length;
  const char* name;
  RemoteTextFile* remote;
};

constexpr int kTextFileDone = 42;      // SUCES
constexpr int kTextFileEnd = 80;       // SUEOF
constexpr int kTextFileReadError = 81; // EREAD
constexpr int kTextFileOpenFailed = 184;  // NTSUC

// Reads the whole file into line nodes (*first; none on failure): 42 when done, 184 when it
// cannot be opened, 81 on a read error. An empty file gives one empty line; with stripMark 1 the
// first line loses a UTF-8 byte-order mark.
int vhtextfile_read_lines(const TextFileReference* file, int mode, int flags,
                          TextLineBuffer** first, int stripMark);

// Opens a file: 42 done, 184 failed. A local file's stream goes to *local.
int vhtextfile_open(bool remote, const char* path, RemoteTextFile* object, void** local);

// Reads a remote file whole into *buffer (from the general area, starting at 8192 bytes, grown to
// twice what it must hold when a piece does not fit), its length in *length: 42 when read to its
// end, 81 on a read error.
int vhtextfile_read_all(RemoteTextFile* file, char** buffer, int32_t* length);

// Cuts the first line off a text: a node with the line (a carriage return before the newline
// dropped) and a NUL; returns the bytes consumed, the newline included.
int32_t vhtextfile_split_line(const char* text, int32_t length, TextLineBuffer** node);

// Reads a remote file and splits it into line nodes (an empty file: one empty node); the read's
// status.
int vhtextfile_read_remote_lines(RemoteTextFile* file, TextLineBuffer** first, int stripMark);

// Closes a file opened by vhtextfile_open.
void vhtextfile_close(bool remote, RemoteTextFile* object, void* local);

// Frees a list of line nodes.
void vhtextfile_free_lines(TextLineBuffer* first);

// The local form the task-text reader uses: the named file's lines (42, 12 when the file cannot
// be opened, 81 on a read error). With checkMark 1 a UTF-8 byte-order mark in front of the first
// line is dropped. An empty file gives one empty line.
int vhfile_read_lines(const NameRecord* name, int mode, TextLineBuffer** first, int checkMark);
