// Key texts and file description texts of the by-address entries; see vhkeytxt.h.
#include "engine/definitions/vhkeytxt.h"

#include <cstring>

namespace {

// The type word and the length a key of this type is given in the "/fields" text.
void typeWordAndLength(int64_t key, std::string* text) {
  int type = static_cast<int>((key >> 25) & 0x3F);
  int64_t length = key & 0xFF;
  switch (type) {
    case 0:
      *text += "character ";
      break;
    // Types 1 to 7 and 9 to 11 have a size of their own, which replaces the length in bits 0-7;
    // type 12 keeps the encoded length, as type 0 does.
    case 1:
    case 4:
      *text += "integer ";
      length = 4;
      break;
    case 5:
      *text += "integer ";
      length = 8;
      break;
    case 2:
    case 6:
      *text += "float ";
      length = 4;
      break;
    case 3:
    case 7:
      *text += "dfloat ";
      length = 8;
      break;
    case 9:
      *text += "pd ";
      length = 4;
      break;
    case 10:
      *text += "pd ";
      length = 8;
      break;
    case 11:
      *text += "pd ";
      length = 16;
      break;
    case 12:
      *text += "pd ";
      break;
    // A type not listed, such as 8, adds no type word, only its length.
    default:
      break;
  }
  *text += std::to_string(length);
}

}  // namespace

int vhkey_text_build(const int64_t* keys, std::string* fieldsText, std::string* keysText) {
  int64_t count = keys[0];
  if (count < 0) return -1;
  std::string fields = "/fields ";
  std::string order = "/padkey X\"00\" /keys ";
  for (int64_t i = 1; i <= count; ++i) {
    int64_t key = keys[i];
    // Names count from f0, and both texts use the same name, which ties each /keys entry to its
    // /fields entry.
    std::string name = "f";
    name += std::to_string(i - 1);
    name += ' ';
    if (i > 1) {
      fields += ", ";
      order += ", ";
    }
    // The position is stored less 1: with 9 in bits 12-23, type 0 and length 4, the first key's
    // entry reads "f0 10 character 4 ".
    fields += name + std::to_string(((key >> 12) & 0xFFF) + 1) + " ";
    typeWordAndLength(key, &fields);
    fields += " ";
    order += name;
    // Ascending adds no word; a clear bit 24 is what marks a descending key.
    if ((key & (int64_t{1} << 24)) == 0) order += "descending ";
  }
  *fieldsText = std::move(fields);
  *keysText = std::move(order);
  return 0;
}

std::string vhfile_description_text(const void* description, int64_t recordLength) {
  UnitDescriptor unit;
  // Copying the bytes avoids reading 64-bit members through a pointer that may not be aligned for
  // them.
  std::memcpy(&unit, description, sizeof unit);
  const int64_t flags = unit.unitFlags;
  // The length field is a 64-bit value and is written as one.
  std::string length = std::to_string(unit.unitRecordLength);
  std::string text = std::to_string(unit.unitNumber) + " open ";
  bool formatGiven = (flags & 0x20) != 0;
  bool lengthGiven = (flags & 0x10) != 0;
  if (!formatGiven) {
    text += "stlf ";
    // For unit 5 with unit length 80, flags 0x10 give "5 open stlf 80 80 "; without 0x10 and with
    // recordLength 100 the text is "5 open stlf 100 ".
    text += lengthGiven ? length + " " + length + " " : std::to_string(recordLength) + " ";
  } else if (lengthGiven) {
    text += "fixed " + length + " ";
  } else {
    text += "variable " + std::to_string(recordLength) + " ";
  }
  return text;
}
