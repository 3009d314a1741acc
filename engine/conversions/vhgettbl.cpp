// Translation tables between EBCDIC and ASCII/Latin-1.
//
// Code 2 is the table of the dd conversions "ascii" and "ebcdic"; codes 3-12 are the IBM code
// pages 037, 297, 500, 273, 277, 278, 280, 284, 285 and 871 against ISO 8859-1. They are the code
// base's EBCDIC tables, except that the engine keeps IBM's assignment of the two characters that
// those tables exchange on purpose in code pages 278 and 871.
#include "engine/conversions/vhgettbl.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/EbcdicAsciiConverter.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vherrframe.h"

namespace {

constexpr std::array<unsigned char, 256> identityTable() {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
  return table;
}

constexpr std::array<unsigned char, 256> kIdentity = identityTable();

struct TablePair {
  unsigned char toAscii[256];
  unsigned char toEbcdic[256];
};

// The code base's tables of a code page with the characters of two EBCDIC bytes exchanged.
TablePair exchanged(EncodingEnum page, unsigned char first, unsigned char second) {
  TablePair pair;
  std::memcpy(pair.toAscii, ebcdicAsciiTable(page, true), sizeof pair.toAscii);
  std::swap(pair.toAscii[first], pair.toAscii[second]);
  for (int b = 0; b < 256; ++b) pair.toEbcdic[pair.toAscii[b]] = static_cast<unsigned char>(b);
  return pair;
}

}  // namespace

const unsigned char* vhgettbl(int code, int direction) {
  if (code == 1) return kIdentity.data();
  if (code < 2 || code > 12) reportInternalError("VHGETTBL", 1);
  const bool toAscii = direction != 0;
  const auto page = static_cast<EncodingEnum>(kEncodingEbcdic + code - 2);
  if (page == kEncodingCp278Sweden) {
    static const TablePair kCp278 = exchanged(page, 0x71, 0xE0);  // "\" and "É"
    return toAscii ? kCp278.toAscii : kCp278.toEbcdic;
  }
  if (page == kEncodingCp871Iceland) {
    static const TablePair kCp871 = exchanged(page, 0x4A, 0xC0);  // "Þ" and "þ"
    return toAscii ? kCp871.toAscii : kCp871.toEbcdic;
  }
  return ebcdicAsciiTable(page, toAscii);
}

namespace {
constexpr int kMsgEncodingNotDefined = 2306;  // INVENCOD
}  // namespace

bool vh_encoding_is_ebcdic(int encoding) {
  if (encoding < 0 || encoding >= kEncodingCount) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d", encoding);
    vhperr_raise(kMsgEncodingNotDefined, 1024, 1, kInsertText, text, length);
  }
  return CharacterEncodingHelper::isEbcdicEncoding(static_cast<EncodingEnum>(encoding));
}
