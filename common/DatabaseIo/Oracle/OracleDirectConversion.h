// The select reader's direct conversions: the common Oracle columns written straight from the
// fetched row into their record places by plain functions chosen once per statement, instead
// of a virtual converter call per value. A NUMBER into an edited numeric field, a DATE's 7
// bytes into a character date and a VARCHAR2 (2-byte length and text) into a fixed character
// field each have a step of their own for the values they take in a few instructions (whole
// numbers, valid dates 1000-9999, texts that fit); every other value of such a column goes
// through the converter's own body, so the bytes are always the converter's.
#pragma once

struct DirectConversion;
class ValueFormatConverter;

// Fills conversion with the steps of converter (one value and a block of rows) and its state;
// false for any other converter, whose values then go through the converter.
bool findOracleDirectConversion(ValueFormatConverter* converter, DirectConversion& conversion);
