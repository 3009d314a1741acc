// Reading a text file line by line into the engine's line buffers.
#pragma once

struct NameRecord;
struct TextLineBuffer;

// Opens the named text file and reads it into 1027-byte line buffers that grow by 1026 bytes as a
// longer line needs (general area), each NUL-terminated with the NUL counted. With checkMark 1 a
// UTF-8 byte-order mark in front of the first line is dropped. 42, 12 when the file cannot be
// opened, 81 on a read error.
int vhfile_read_lines(const NameRecord* name, int mode, TextLineBuffer** first, int checkMark);
