// Binary integer target families; see BinaryIntegerConversion.h.
#include "common/ValueHandling/BinaryIntegerConversion.h"

#include "common/ValueHandling/EditedNumericWriting.h"

// Turns edited numeric text into binary integer bytes and resizes such integers. The text reader
// keeps a wrapped 64-bit value beside a wider magnitude, so it can store the low bits and still
// judge the range. For a target with precision and scale, the text is first rewritten as plain
// scaled digits, which the inner converter then stores. The larger of the two statuses is
// answered, so the numeric order of the status codes matters.
ConversionStatus readBinaryIntegerText(const char* text, uint32_t length,
                                       const EditedNumericDecodingOptions& options,
                                       bool signedKind, uint64_t maximum,
                                       uint64_t minimumMagnitude, uint64_t& value) {
  // Set first, so that the early returns for invalid characters leave 0.
  value = 0;
  uint32_t p = 0;
  while (p < length && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool negative = false;
  if (p < length && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  // The exact magnitude, saturated beyond every range; the stored value wraps modulo 2^64.
  constexpr unsigned __int128 kBeyond = static_cast<unsigned __int128>(1) << 66;
  unsigned __int128 magnitude = 0;
  uint64_t wrapped = 0;
  bool inFraction = false;
  bool firstFraction = true;
  bool roundUp = false;
  bool inexact = false;
  for (; p < length; ++p) {
    const char c = text[p];
    if (c >= '0' && c <= '9') {
      if (!inFraction) {
        wrapped = wrapped * 10 + static_cast<uint64_t>(c - '0');
        // Ten times 2^66 still fits in 128 bits, and a saturated magnitude stays above every
        // 64-bit limit, so a long digit string cannot wrap back into range.
        magnitude = magnitude >= kBeyond ? kBeyond : magnitude * 10 + static_cast<unsigned>(c - '0');
        continue;
      }
      if (firstFraction) {
        // Later digits do not affect rounding: 2.5 becomes 3 and 2.49 stays 2, both inexact.
        roundUp = c > '4';
        firstFraction = false;
      }
      if (c != '0') {
        inexact = true;
        break;  // the rest of the text is not examined
      }
    } else if (c == options.decimalCharacter) {
      if (inFraction) return ConversionInvalid;
      inFraction = true;
    } else if (options.groupingEnabled != 0 && c == options.groupingCharacter) {
      continue;
    } else {
      return ConversionInvalid;
    }
  }
  if (roundUp) {
    ++wrapped;
    ++magnitude;
  }
  // For a signed byte the limit is 128 with a minus sign and 127 otherwise. Rounding is already
  // done, so 127.5 counts as 128 and overflows.
  const uint64_t limit = signedKind && negative ? minimumMagnitude : maximum;
  ConversionStatus status = magnitude > limit ? ConversionOverflow
                                              : inexact ? ConversionInexact : ConversionOk;
  if (signedKind && negative) wrapped = ~wrapped + 1;
  // The magnitude test lets -0 and -0.4 pass for an unsigned kind, while -5 stores 5 and reports
  // the lost sign in place of any range status.
  if (!signedKind && negative && magnitude != 0) status = ConversionSignLost;
  value = wrapped;
  return status;
}

ConversionStatus resizeBinaryInteger(const unsigned char* source, uint32_t sourceLength,
                                     bool sourceSigned, unsigned char* target,
                                     uint32_t targetLength, bool targetSigned) {
  const bool signExtend = sourceSigned && targetSigned;
  if (sourceLength < targetLength) {
    // The fill is taken before the move, which may overwrite the source's top byte.
    const unsigned char fill =
        signExtend && sourceLength > 0 && (source[sourceLength - 1] & 0x80) ? 0xFF : 0x00;
    std::memmove(target, source, sourceLength);
    std::memset(target + sourceLength, fill, targetLength - sourceLength);
    return ConversionOk;
  }
  ConversionStatus status = ConversionOk;
  if (sourceLength > targetLength) {
    const unsigned char fill =
        signExtend && targetLength > 0 && (source[targetLength - 1] & 0x80) ? 0xFF : 0x00;
    // The check also precedes the move because of overlap. Narrowing signed 128 (80 00) to one
    // byte keeps 80, expects FF, finds 00 and reports overflow.
    for (uint32_t k = targetLength; k < sourceLength; ++k) {
      if (source[k] != fill) {
        status = ConversionOverflow;
        break;
      }
    }
  }
  std::memmove(target, source, targetLength);
  return status;
}

ConversionStatus buildScaledDigitText(const char* text, uint32_t length,
                                      const EditedNumericDecodingOptions& options, int32_t scale,
                                      int32_t precision, char* area, uint32_t& start,
                                      uint32_t& textLength) {
  unsigned char local[512];
  WorkBuffer work(local, sizeof local, 0xFFFFFFFFu);
  char sign;
  const char* integer;
  const char* fraction;
  uint32_t integerCount;
  uint32_t fractionCount;
  ConversionStatus status =
      parseEditedNumeric(options.decimalCharacter, options.groupingCharacter,
                         options.groupingEnabled, text, length, work, sign, integer, integerCount,
                         fraction, fractionCount);
  if (status != ConversionOk) return status;
  // Position 0 stays a blank, so that a carry can move the sign one place left.
  area[0] = ' ';
  area[1] = sign;
  uint32_t n = 2;
  const uint32_t s = scale > 0 ? static_cast<uint32_t>(scale) : 0;
  // Precision 5 and scale 2 leave room for three integer digits; a scale equal to or above the
  // precision leaves none.
  const uint32_t keep = precision > scale ? static_cast<uint32_t>(precision - scale) : 0;
  if (integerCount > keep) {
    truncateInteger(keep, integer, integerCount, status);
    while (integerCount > 0 && integer[0] == '0') {
      ++integer;
      --integerCount;
    }
    status = ConversionOverflow;
  }
  for (uint32_t k = 0; k < integerCount; ++k) area[n++] = integer[k];
  if (fractionCount > 0 || integerCount > 0) {
    // Missing fraction digits become zeros, so 12.3 with scale 2 gives 1230.
    for (uint32_t k = 0; k < s; ++k) area[n++] = k < fractionCount ? fraction[k] : '0';
  }
  if (fractionCount > s) {
    bool nonZero = false;
    for (uint32_t k = s; k < fractionCount; ++k) nonZero = nonZero || fraction[k] != '0';
    if (nonZero && status != ConversionOverflow) status = ConversionInexact;
    // With scale 2, 12.345 has put 1234 in the area, and the dropped 5 raises it to 1235. A final
    // 9, or the sign when no digit was written, goes to propagateCarry instead.
    if (fraction[s] >= '5') {
      char& last = area[n - 1];
      if (last >= '0' && last <= '8') {
        ++last;
      } else {
        propagateCarry(area, n, precision, options.decimalCharacter, status);
      }
    }
  }
  start = 0;
  while (start < n && area[start] == ' ') ++start;
  textLength = n - start;
  return status;
}

ConversionStatus EditedNumericToBinaryIntegerWithPSConverter::convert(const void* source,
                                                                      uint32_t& sourceLength,
                                                                      void* target,
                                                                      uint32_t& targetLength) {
  auto* info = static_cast<EditedNumericToBinaryIntegerWithPSConversionInfo*>(getConversionInfo());
  char area[130];
  uint32_t start = 0;
  uint32_t length = 0;
  ConversionStatus status;
  // A precision beyond 63 digits, or a scale beyond the precision's room, has no scaled text.
  if (info->precision > 63 || info->scale > 63 || info->scale < 0) {
    // The source is not parsed in this case: the inner converter receives the text 0, and the
    // overflow status survives the final comparison.
    status = ConversionOverflow;
    area[0] = '0';
    length = 1;
  } else {
    status = buildScaledDigitText(static_cast<const char*>(source), sourceLength, *info,
                                  info->scale, info->precision, area, start, length);
  }
  if (status == ConversionInvalid) {
    // Invalid text never reaches the inner converter, so the zero is written here for these four
    // lengths; a target of another length is left untouched.
    if (targetLength == 1 || targetLength == 2 || targetLength == 4 || targetLength == 8) {
      std::memset(target, 0, targetLength);
    }
    return status;
  }
  ConversionStatus inner = inner_->convert(area + start, length, target, targetLength);
  return inner > status ? inner : status;
}
