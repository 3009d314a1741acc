// The beginning of every message line: the product's issuer and the mnemonic in parentheses.
#pragma once

struct CountedText;

// Writes the prefix format issuer " : (%s) " with its NUL; capacity at least 128. On return
// *length is the issuer length + 9 and *issuerLength the issuer's length.
void vhmsgpre(int productKey, char* buffer, int* length, int* issuerLength);

// Writes the continuation format: blanks for the issuer, then "   (%s) ".
void vhmsgpre_padded(int productKey, char* buffer, int* length);

// Prints a prefix format (at most its first 128 bytes) with the mnemonic as its one argument into
// output; the private formatter's answer (-1 when output is too small for it).
int vhmsgpre_print(const char* prefix, int prefixLength, const char* mnemonic, char* output,
                   int capacity);

// Joins the prefix (printed with the mnemonic; empty when prefixLength is 0), and the raw text
// template of the number into output (NUL-terminated, cut to capacity - 1). Returns the
// characters written; *defined is 1 when the number has a mnemonic and a text.
int vhrtnmsg(int productKey, int number, const char* prefix, int prefixLength, char* output,
             int capacity, int* defined);
