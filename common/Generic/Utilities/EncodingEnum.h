// The system's character encodings: a plain integer id 0-20, named by the table of
// CharacterEncodingHelper::getEncodingName.
#pragma once

typedef int EncodingEnum;

// Ids with a fixed meaning throughout the code base.
enum : EncodingEnum {
  kEncodingUtf8 = 0,
  kEncodingUtf16 = 1,
  kEncodingUtf16BE = 2,
  kEncodingUtf16LE = 3,
  kEncodingUtf32 = 4,
  kEncodingUtf32BE = 5,
  kEncodingUtf32LE = 6,
  kEncodingLocal = 7,
  kEncodingAscii = 8,
  kEncodingDefaultAscii = 9,
  kEncodingEbcdic = 10,
  kEncodingCp37Usa = 11,
  kEncodingCp297France = 12,
  kEncodingCp500Global = 13,
  kEncodingCp273Germany = 14,
  kEncodingCp277Denmark = 15,
  kEncodingCp278Sweden = 16,
  kEncodingCp280Italy = 17,
  kEncodingCp284Spain = 18,
  kEncodingCp285Uk = 19,
  kEncodingCp871Iceland = 20,
  kEncodingCount = 21,
};

// The EBCDIC code pages: the generic one and the national ones after it.
inline constexpr bool isEbcdicCodePage(int id) {
  return id >= kEncodingEbcdic && id <= kEncodingCp871Iceland;
}
