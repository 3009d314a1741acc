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

// The encoding a number written as text in a field of the task's records is read in (an edited
// numeric, a display decimal with a sign), given the field's own encoding id (9 none): the
// field's own when its text is not ASCII bytes, none (-1) when the field says it is ASCII (an
// XML document's numbers), else the encoding of the task's file sources when their text is not
// ASCII bytes and none of them is an XML document (whose records hold its numbers in ASCII,
// whatever the document's encoding); -1 otherwise.
int32_t vh_number_text_encoding(const TaskDefinition* task, int32_t fieldEncoding);

// The encoding a character field's text is in, given the field's own encoding id (9 none): its
// own when it names one; else the EBCDIC code page every file source of the task is written in
// (records of one byte a character, whose fields hold the files' bytes); 9 otherwise.
int32_t vh_field_text_encoding(const TaskDefinition* task, int32_t fieldEncoding);
