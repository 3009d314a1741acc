// Insertion of thousands separators into a digit string.
#pragma once

// Writes the digitCount digits into output with the separator before every group of three
// digits counted from the right, then fills output up to outputSize with blanks. Stores the
// byte length (digits + separatorLength x separators) and the character count (digits +
// separators). A digit count of 0, or an output too small for the text, stores 0 and 0 and
// writes nothing. output may start at the same address as digits. A separator length of 0
// with digits to write is an internal error.
void vhithsep(const char* digits, int digitCount, const char* separator, int separatorLength,
              char* output, int outputSize, int* byteLength, int* characterCount);
