// Trim sets of fields and the preparation routines of values read from delimited fields with
// enclosing characters: character values lose leading and trailing trim characters, numeric
// texts become canonical, and the enclosing characters stay around the result.
#pragma once

#include <cstdint>

// The character width class of an encoding id: 2 for UTF-16 of a given byte order (2, 3), 4 for
// UTF-32 of a given byte order (5, 6), 1 for every other encoding.
int32_t vh_char_width_class(int32_t encoding);

// One character of a trim set in the field's encoding.
struct TrimCharacter {
  unsigned char bytes[4];
  int32_t length;
};

// A field's trim set: an explicit list of characters, or the five control characters (line feed,
// vertical tab, form feed, carriage return, escape) in the field's encoding.
struct TrimSet {
  int32_t kind;                 // 5 explicit characters, else the default
  int32_t widthClass;
  const unsigned char* explicitBytes;
  int32_t explicitLength;
  int32_t count;                // 5 for the default
  TrimCharacter characters[5];
  const unsigned char* table;   // width class 1: the control table they came from
};

// Builds the trim set of a field of the encoding id: explicit characters (kind 5, given in
// ASCII) converted into EBCDIC or Unicode encodings, else the default set.
void vhcstrmi(int32_t kind, const char* characters, int32_t length, int32_t* outKind,
              TrimSet* set, int32_t encoding);

// What a preparation routine trims: width 1 uses a 256-byte membership table (the invocation's
// white-space table when none is given); wider widths a set of characters of that width.
struct TrimSpecification {
  int32_t width;
  const unsigned char* table;
  const unsigned char* characters;  // count characters of width bytes each
  int32_t count;
};

// Where the enclosing characters of a delimited value lie: a value enclosed by one character at
// each end of enclosingLength bytes.
struct Enclosure {
  int32_t enclosed;
  int32_t enclosingLength;
};

// Character values: leading and trailing trim characters dropped (inside the enclosing
// characters when the value is enclosed; the result then goes to work). Always 42.
int vhcprech_trim(const unsigned char* value, int32_t length, const TrimSpecification* trim,
                  const Enclosure* enclosure, unsigned char* work, int32_t workLength,
                  const unsigned char** out, int32_t* outLength);

// Edited numerics and scientific notation: the canonical text; enclosed values are reduced
// between their enclosing characters, which stay. Always 42.
int vhcprech_edited(const unsigned char* value, int32_t length, const Enclosure* enclosure,
                    unsigned char* work, int32_t workLength, const unsigned char** out,
                    int32_t* outLength);
int vhcprech_scientific(const unsigned char* value, int32_t length, const Enclosure* enclosure,
                        unsigned char* work, int32_t workLength, const unsigned char** out,
                        int32_t* outLength);
