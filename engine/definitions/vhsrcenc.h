// The character encoding the file sources of a task are written in, as the places that read
// their bytes as text need it: a text constant compared with a field of an EBCDIC file is taken
// in the file's code page, and a number written as text in such a file, or in UTF-16 or UTF-32,
// is read as the characters it spells.
#pragma once

#include <cstdint>

struct TaskDefinition;

// The encoding id (EncodingEnum) that every input of the task is written in, when all of them
// are file sources of one encoding; -1 when the task has no inputs, an input is no file, or two
// inputs differ.
int32_t vh_sources_encoding(const TaskDefinition* task);

// True for the encodings whose text is not ASCII byte for byte: the EBCDIC code pages, UTF-16
// and UTF-32 in either byte order.
bool vh_encoding_is_foreign_text(int32_t encoding);
