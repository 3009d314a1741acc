// The character encoding the file sources of a task are written in, as the places that read
// their bytes as text need it: a text constant compared with a field of an EBCDIC file is taken
// in the file's code page, and a number written as text in such a file, or in UTF-16 or UTF-32,
// is read as the characters it spells.
#pragma once

#include <cstdint>

struct PositionPart;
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
// own when it names one other than its records' UTF-16 or UTF-32 (vh_holds_records_encoding);
// else the EBCDIC code page every file source of the task is written in (records of one byte a
// character, whose fields hold the files' bytes); 9 otherwise.
int32_t vh_field_text_encoding(const TaskDefinition* task, int32_t fieldEncoding);

// vh_field_text_encoding for a character field whose format settings are format (its
// FieldEncodingDescriptor, or none): UTF-16 or UTF-32 naming no byte order is answered in the
// byte order the field's text is read in (its descriptor's: the machine's, or its file's where
// that settled it), as the run's keys and the conversions of its values read it.
int32_t vh_field_text_encoding_settled(const TaskDefinition* task, int32_t fieldEncoding,
                                       const void* format);

// The encoding a character field of the task's file sources that names none of its own is read
// in (its file's, vhfileencodingspec_override_field_encoding: the first file source's, its byte
// order settled) when that is an EBCDIC code page, UTF-16 or UTF-32; 9 for an encoding that
// writes ASCII as it stands. Without a task, the invocation's first.
int32_t vh_records_text_encoding(const TaskDefinition* task);

// Whether a character field of the encoding id (9 none) holds its records' own text: it names no
// encoding, or names the one a field naming none is given (vh_records_text_encoding). The places
// that read the records' text in their file's encoding on their own (keys collated by the locale,
// aggregation labels, hierarchies) take such a field as one naming none; the others read it in
// that encoding.
bool vh_holds_records_encoding(const TaskDefinition* task, int32_t encoding);

// The same for a character field's encoding descriptor (none: no encoding named).
bool vh_holds_records_text(const TaskDefinition* task, const void* descriptor);

// A copy of a positional or delimited field's place that names the encoding (id; descriptor,
// none for text naming none).
PositionPart* vh_place_in_encoding(const PositionPart* part, void* descriptor, int32_t encoding);

// A layout field's place as the places that read the records' text on their own see it: that of
// a character field of its records' own encoding (vh_holds_records_text) as one naming none (a
// copy without its encoding); any other place as it is.
const PositionPart* vh_records_text_place(const TaskDefinition* task, const PositionPart* part);
