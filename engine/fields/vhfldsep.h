// Field-separator descriptions of delimited records and the re-separation of a record's fields
// to another separator. A record's fields are the runs of bytes between occurrences of its
// separator; re-separation writes the same fields with the target's separator between them. A
// field that opens with an enclosing character (after blanks and tabs) runs to its closing
// character, a doubled closing character standing for one data character: the separators inside
// it are data and stay as they are.
#pragma once

#include <cstdint>

struct FieldSeparatorDescription {
  int32_t present;          // 1 when the records are delimited
  const char* bytes;        // the separator; may be null with length 0 (present but empty)
  int32_t length;
  int32_t unspecified;      // 1: the separator was not given (a default)
  int32_t firstFieldOffset; // bytes in front of the first field
  void* scanner;            // the field scanner of enclosed fields, or null
  // Enclosed fields: by each byte, the character that closes an enclosure it opens (0: it opens
  // none); null when the fields are not enclosed. A separator inside an enclosure is data.
  const unsigned char* closing;
  // Records of two or four bytes a character (UTF-16, UTF-32; 0 or 1: a byte a character): the
  // separator is found only where a character starts, and closing is indexed by the code of a
  // character below 256, read in the byte order below.
  int32_t width;
  int32_t bigEndian;
  // The blank and tab that may stand before an enclosed field, as characters of the records'
  // encoding (0: ASCII's).
  uint8_t blank;
  uint8_t tab;
};

// Puts a description given in ASCII into the records' encoding: the separator's bytes as the
// encoding writes them; for two or four bytes a character the width and byte order (the enclosing
// characters keep their codes); for an EBCDIC code page the enclosing characters, blank and tab
// as its bytes. ASCII-compatible encodings leave it as it is. A separator the encoding cannot
// write ends the run (2425).
void vh_encode_separator(FieldSeparatorDescription* d, int32_t encoding);

// The length of the record once every source separator is replaced by the target separator.
int64_t vh_reseparated_length(const char* data, int64_t length,
                              const FieldSeparatorDescription* source, const char* target,
                              int32_t targetLength);

// Copies the record re-separated to target, writing at most room bytes; answers the length of
// the whole re-separated record (more than room when it was cut).
int64_t vh_reseparate_copy(const char* data, int64_t length,
                           const FieldSeparatorDescription* source, const char* target,
                           int32_t targetLength, char* out, int64_t room);

// Replaces, in place, every source separator by the target separator of the same length.
void vh_reseparate_in_place(char* data, int64_t length, const FieldSeparatorDescription* source,
                            const char* target);

// 1 when the target's records must be re-separated from the source's: the target is delimited
// and the source has several layouts (sourceSingle null) with a target separator that was given,
// or a source separator without bytes, or separators whose bytes differ.
int vh_reseparation_needed(const FieldSeparatorDescription* sourceSingle,
                           const FieldSeparatorDescription* target);
// 1 when re-separating a record from the source's separator into one of targetLength bytes may
// change its length, so each record is measured: several layouts (sourceSingle null), a source
// separator without bytes, or separators of different lengths.
inline int vh_reseparation_changes_length(const FieldSeparatorDescription* sourceSingle,
                                          int32_t targetLength) {
  return sourceSingle == nullptr || sourceSingle->bytes == nullptr ||
                 sourceSingle->length != targetLength
             ? 1
             : 0;
}
