// Records of a tag sort read back by their tags. A tag tells where its record lies in its input
// file: its 512-byte unit counted from 1 (4 bytes, big-endian) and the record's offset in that
// unit (2 bytes, big-endian), then, when the sort has two or more inputs, the input's number (1
// byte); the record's length is the 2-byte big-endian number in front of the tag.
#pragma once

#include <cstdint>

struct EngineFile;
struct RecLevelProcInfo;

constexpr int32_t kTagLength = 6;
constexpr int32_t kTagLengthWithInput = 7;

struct TagInput {
  EngineFile* file;
  RecLevelProcInfo* info;  // the input's organisation, for a record the file ends inside
  uint64_t readEnd;        // the bytes the sort read from the input before it wrote any record
};

// Writes the tag of a record (its length, 512-byte unit, offset and input) at tag - 2.
void vh_write_tag(unsigned char* tag, int32_t tagLength, int32_t length, uint64_t byteOffset,
                  int32_t input);

// Reads the tag's record from its input into destination (room for the record); *length is its
// length. A record the file ends inside is completed by the input's organisation (repair); when
// nothing can be completed, an internal error "VHRRCTG" 1 (the tags come from the same files).
// A read that ends before the bytes the sort read from the input (the file was cut since) raises
// 1407 with the input's name: the record is not there any more.
void vhrrctg(const unsigned char* tag, int32_t tagLength, TagInput* inputs, int32_t inputCount,
             char* destination, int32_t* length);
