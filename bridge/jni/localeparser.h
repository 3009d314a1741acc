// CLocaleParser: converts one string member between UTF-8 and the code page its message class
// names, through the Java code-page class (guicodepagehandler: UTF-16LE in and out). Two forms of
// its own: the masked 2-byte form, in which every '?' of the code-page text is followed by the
// four hexadecimal digits of its UTF-16 unit (so characters the code page lacks survive, and a
// real '?' reads back as itself), and the separator mask, which writes '/', '[', '\', ']' and '|'
// as a bar and two hexadecimal digits within each backslash-separated piece.
//
// Every write is checked against its target's capacity; a result that does not fit is refused.
#pragma once

#include <jni.h>

#include <string>

#include "bridge/runtime/tessexport.h"

class TESS_EXPORT CLocaleParser {
 public:
  // Work areas of 4096 (wide) and 1024 (narrow) bytes, capacities 1024, replacement "?".
  CLocaleParser();
  ~CLocaleParser();
  CLocaleParser(const CLocaleParser&) = delete;
  CLocaleParser& operator=(const CLocaleParser&) = delete;

  // The UTF-8 text in the code page (masked when maskFlag is set); the text itself when the code
  // page is UTF-8 (65001, 0, -1) or when the conversion gives nothing.
  std::string convertDataToLocale(JNIEnv* env, const char* text, int length, int codePage, int maskFlag);
  // The code-page text in UTF-8 (read from the masked form when maskFlag is set).
  std::string convertDataToUTF8(JNIEnv* env, const char* text, int length, int codePage, int maskFlag);

  // Code-page bytes to UTF-16 through the code-page class: bytes written, 0 on any failure or
  // when the result does not fit the target.
  short convertToWideChar(JNIEnv* env, int codePage, int unused, unsigned char* source, int length,
                          unsigned char* target, int capacity);
  // UTF-16 to code-page bytes; the replacement flag tells whether the result holds a '?'.
  short convertToMultiByteChar(JNIEnv* env, int codePage, int unused, unsigned char* source, int length,
                               unsigned char* target, int capacity, unsigned char* replacement, int* replaced);

  // UTF-16 to the masked 2-byte form: 0; -1 when the conversion gives nothing or the escapes do not
  // fit; -10 when the work copy cannot be allocated.
  short ms_convert_unicode_to_vhunicode(JNIEnv* env, unsigned char* source, short length, unsigned char* target,
                                        short capacity, short* replaced, int codePage);
  // The masked 2-byte form to UTF-16: bytes written; -1 when a piece converts to nothing, an
  // escape is malformed or the result does not fit.
  short ms_convert_vhunicode_to_unicode(JNIEnv* env, unsigned char* source, short length, unsigned char* target,
                                        short capacity, int codePage);

  // Masks the separators of source into target (capacity bytes, its zero included): 0, -1 for no
  // source, -2 to -7 when the target cannot hold the result. count: characters masked.
  static int ms_gen_separator_mask(const char* source, char* target, int capacity, short* count);
  // Undoes the mask: 0, -1 for no source, -2 when the target cannot hold the result.
  static int ms_gen_separator_unmask(const char* source, char* target, int capacity, short* count);
  // Masks or unmasks each backslash-separated piece of length bytes; count: the total. A piece
  // whose result does not fit the 30720-byte work area is refused: empty text, count -1.
  static std::string mask_unmask(const char* text, int length, bool mask, int& count);

  // Plain heap blocks: null for a size of 0 or less.
  static void* MEM_malloc(int size);
  static void MEM_free(void* block);
  // Shifts count bytes at text distance places right, filling the places left with blanks.
  static void ms_shift_bytes_right(unsigned char* text, short count, short distance);

 private:
  // Grows both work areas to hold n bytes (and clears them).
  bool AllocateMemory(int n);
  // Calls method of the code-page class on the bytes; the result's size, or -1.
  int callCodePage(JNIEnv* env, const char* method, const unsigned char* source, int length, int codePage,
                   unsigned char* target, int capacity);

  unsigned char* wide_;    // UTF-16 from the code-page class; 4 x wideCapacity_ bytes
  unsigned char* narrow_;  // code-page or UTF-8 bytes; narrowCapacity_ bytes
  int wideCapacity_;
  int narrowCapacity_;
  char replacement_[2];
};
