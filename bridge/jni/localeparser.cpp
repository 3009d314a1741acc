// Locale and code-page conversion of string members (see localeparser.h).
#include "bridge/jni/localeparser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge/jni/tessjniwrapper.h"

namespace {
// Carries string members between UTF-8 and a code page by way of UTF-16: one step fills wide_, the
// next fills narrow_, and both reach a Java class through callCodePage. With maskFlag set,
// characters the code page lacks travel as hexadecimal escapes, and the separators are masked last
// on the way out and unmasked first on the way back. The work areas belong to the parser object
// and are reused by its conversions, so AllocateMemory must succeed before either is filled, and
// one object must not convert on two threads at once. Results are strings of their own that do not
// point into the work areas.
constexpr int kUtf8 = 65001;
constexpr int kMaskArea = 30720;

// Folds 0 and -1 into 65001, so the callers need a single comparison to find out that no
// conversion is needed.
int normalise(int codePage) { return codePage == 0 || codePage == -1 ? kUtf8 : codePage; }

struct Mask {
  char c;
  const char* code;
  int error;
};
// The bar is in the table itself: a literal '|' becomes "|7C", so unmasking can tell it from the
// bar that opens a mask. The digits are the character's ASCII code, and the negative number is
// what ms_gen_separator_mask returns when that character's mask no longer fits.
constexpr Mask kMasks[] = {{'|', "7C", -3}, {'/', "2F", -4}, {'\\', "5C", -5}, {'[', "5B", -6}, {']', "5D", -7}};

// Takes both letter cases and gives -1 for anything else, which ms_convert_vhunicode_to_unicode
// uses to refuse a malformed escape.
int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Copies up to the first zero byte, or the whole capacity when there is none, so the area need not
// be terminated.
std::string upTo0(const unsigned char* area, int capacity) {
  const void* z = std::memchr(area, 0, static_cast<size_t>(capacity));
  size_t n = z ? static_cast<size_t>(static_cast<const unsigned char*>(z) - area) : static_cast<size_t>(capacity);
  return std::string(reinterpret_cast<const char*>(area), n);
}
}  // namespace

// The capacity of wide_ is counted in units of 4 bytes, that of narrow_ in bytes: 1024 stands for
// 4096 and 1024 bytes. Code that passes the size of wide_ on has to multiply by 4.
CLocaleParser::CLocaleParser()
    : wide_(static_cast<unsigned char*>(std::calloc(4096, 1))),
      narrow_(static_cast<unsigned char*>(std::calloc(1024, 1))),
      wideCapacity_(1024),
      narrowCapacity_(1024),
      replacement_{'?', 0} {}

CLocaleParser::~CLocaleParser() {
  std::free(wide_);
  std::free(narrow_);
}

void* CLocaleParser::MEM_malloc(int size) { return size <= 0 ? nullptr : std::malloc(static_cast<size_t>(size)); }

void CLocaleParser::MEM_free(void* block) {
  if (block) std::free(block);
}

// Copies from the last byte to the first because the two ranges overlap; going upwards would
// overwrite bytes not yet moved. The caller must own count + distance bytes. At most count places
// are blanked, so with count 1 and distance 4 the places 1 to 3 keep their old bytes.
void CLocaleParser::ms_shift_bytes_right(unsigned char* text, short count, short distance) {
  for (int i = count - 1; i >= 0; --i) text[i + distance] = text[i];
  for (int i = 0; i < distance && i < count; ++i) text[i] = ' ';
}

bool CLocaleParser::AllocateMemory(int n) {
  // Keeps at least 1024 bytes beyond n for growth. A new parser has capacity 1024, so its first
  // call with a positive n always reallocates: n = 100 gives 1252, and later texts of up to 228
  // bytes reuse the areas. The old contents are not kept.
  if (n > narrowCapacity_ - 1024) {
    std::free(wide_);
    std::free(narrow_);
    int capacity = n + 1152;
    wide_ = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(capacity) * 4));
    narrow_ = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(capacity)));
    wideCapacity_ = narrowCapacity_ = capacity;
    if (!wide_ || !narrow_) {
      std::free(wide_);
      std::free(narrow_);
      // The null pointers and zero capacities keep the object usable after a failure: the
      // destructor frees nothing twice, and the next call is sure to allocate again.
      wide_ = narrow_ = nullptr;
      wideCapacity_ = narrowCapacity_ = 0;
      return false;
    }
  }
  std::memset(wide_, 0, static_cast<size_t>(wideCapacity_) * 4);
  std::memset(narrow_, 0, static_cast<size_t>(narrowCapacity_));
  return true;
}

// Makes a new handler object for each call and passes it the bytes, their length and the code
// page. Each failing JNI step clears its exception before returning -1, since further JNI calls
// must not be made with one pending and the callers go on with a fallback.
int CLocaleParser::callCodePage(JNIEnv* env, const char* method, const unsigned char* source, int length,
                                int codePage, unsigned char* target, int capacity) {
  tessjni::LocalFrame frame(env, 8);
  jclass cls = env->FindClass(tessjni::kCodePageHandler);
  if (cls == nullptr) {
    env->ExceptionClear();
    return -1;
  }
  if (length <= 0) return -1;
  jbyteArray in = env->NewByteArray(length);
  if (in == nullptr) {
    env->ExceptionClear();
    return -1;
  }
  env->SetByteArrayRegion(in, 0, length, reinterpret_cast<const jbyte*>(source));
  jmethodID init = env->GetMethodID(cls, "<init>", "()V");
  // A failed constructor lookup leaves an exception pending, so the second lookup is skipped and
  // the null test below covers both.
  jmethodID convert = init ? env->GetMethodID(cls, method, "([BII)[B") : nullptr;
  if (convert == nullptr) {
    env->ExceptionClear();
    return -1;
  }
  jobject handler = env->NewObject(cls, init);
  if (handler == nullptr) {
    env->ExceptionClear();
    return -1;
  }
  auto out = static_cast<jbyteArray>(env->CallObjectMethod(handler, convert, in, length, codePage));
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return -1;
  }
  if (out == nullptr) return -1;
  jsize n = env->GetArrayLength(out);
  // The callers return the size as a short, so 32767 bytes is the limit whatever the target holds.
  // For UTF-16 that is 16383 units: 20000 ASCII characters would need 40000 bytes and are refused.
  if (n > capacity || n > 32767) return -1;  // the result must fit the target and a 16-bit count
  env->GetByteArrayRegion(out, 0, n, reinterpret_cast<jbyte*>(target));
  return n;
}

short CLocaleParser::convertToWideChar(JNIEnv* env, int codePage, int, unsigned char* source, int length,
                                       unsigned char* target, int capacity) {
  int n = callCodePage(env, "convertMultiByteToWideChar", source, length, codePage, target, capacity);
  return static_cast<short>(n < 0 ? 0 : n);
}

short CLocaleParser::convertToMultiByteChar(JNIEnv* env, int codePage, int, unsigned char* source, int length,
                                            unsigned char* target, int capacity, unsigned char*, int* replaced) {
  int n = callCodePage(env, "convertWideCharToMutibyte", source, length, codePage, target, capacity);
  if (n < 0) return 0;
  // The flag is set for a '?' that stood in the text as well as for a replaced character, and it
  // is left as it was when the conversion fails.
  if (replaced) *replaced = std::memchr(target, '?', static_cast<size_t>(n)) != nullptr;
  return static_cast<short>(n);
}

// Length and capacity count bytes. The target needs one byte beyond capacity, because the closing
// zero goes to target[end] and a conversion without any '?' may fill the capacity exactly. A null
// source gives an empty target and 0, an empty one gives -1.
short CLocaleParser::ms_convert_unicode_to_vhunicode(JNIEnv* env, unsigned char* source, short length,
                                                     unsigned char* target, short capacity, short* replaced,
                                                     int codePage) {
  if (replaced) *replaced = 0;
  if (source == nullptr || length <= 0) {
    if (target && capacity > 0) target[0] = 0;
    return source == nullptr ? 0 : -1;
  }
  auto* copy = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(2 * length + 10), 1));
  if (copy == nullptr) return -10;
  std::memcpy(copy, source, static_cast<size_t>(length));
  int used = 0;
  short n = convertToMultiByteChar(env, codePage, 0, copy, length, target, capacity, nullptr, &used);
  if (n <= 0) {
    std::free(copy);
    return -1;
  }
  if (replaced) *replaced = static_cast<short>(used);
  // Every '?' is an escape for the reader, so every '?' gets the digits of its UTF-16 unit: the
  // replacement ones and the text's own (which decode to '?' again).
  int end = n;
  int k = 0;
  // i walks the target and k counts its bytes without the inserted digits; the digits for byte k
  // come from bytes 2k and 2k + 1 of the copy. With 61 00 AC 20 62 00 converted to "a?b", the '?'
  // is found at i = 1, k = 1 and the result is "a?AC20b", low byte first.
  for (int i = 0; i < end; ++i, ++k) {
    if (target[i] != '?') continue;
    // Tested before the shift, so that neither the four moved places nor the closing zero leave
    // the target and the unit read lies within the source.
    if (end + 4 >= capacity || 2 * k + 1 >= length) {
      std::free(copy);
      return -1;
    }
    ms_shift_bytes_right(target + i + 1, static_cast<short>(end - i - 1), 4);
    char digits[5];
    std::snprintf(digits, sizeof digits, "%.2X%.2X", copy[2 * k], copy[2 * k + 1]);
    std::memcpy(target + i + 1, digits, 4);  // the shifted bytes follow at once
    end += 4;
    // Steps over the digits just written; the loop's own increment then lands on the first shifted
    // byte.
    i += 4;
  }
  target[end] = 0;
  std::free(copy);
  return 0;
}

// Converts each run between two escapes with its own call and puts the two bytes of each escape
// directly behind it. "a?AC20b" gives 61 00 from "a", AC 20 from the digits and 62 00 from "b", so
// 6 is returned. An empty source gives 0.
short CLocaleParser::ms_convert_vhunicode_to_unicode(JNIEnv* env, unsigned char* source, short length,
                                                     unsigned char* target, short capacity, int codePage) {
  int written = 0;
  int i = 0;
  while (i < length) {
    const void* q = std::memchr(source + i, '?', static_cast<size_t>(length - i));
    int stop = q ? static_cast<int>(static_cast<const unsigned char*>(q) - source) : length;
    if (stop > i) {
      short n = convertToWideChar(env, codePage, 0, source + i, stop - i, target + written, capacity - written);
      // A run is never empty here, so a 0 from convertToWideChar means failure or a full target,
      // not an empty result.
      if (n <= 0) return -1;
      written += n;
    }
    if (!q) break;
    // The digits stand at stop + 1 to stop + 4, so stop + 4 must still be an index within length.
    if (stop + 5 > length) return -1;  // an escape cut by the end
    int d[4];
    for (int j = 0; j < 4; ++j) d[j] = hexValue(source[stop + 1 + j]);
    if (d[0] < 0 || d[1] < 0 || d[2] < 0 || d[3] < 0 || written + 2 > capacity) return -1;
    target[written++] = static_cast<unsigned char>(d[0] * 16 + d[1]);
    target[written++] = static_cast<unsigned char>(d[2] * 16 + d[3]);
    i = stop + 5;
  }
  return static_cast<short>(written);
}

int CLocaleParser::ms_gen_separator_mask(const char* source, char* target, int capacity, short* count) {
  if (count) *count = 0;
  if (source == nullptr) return -1;
  // The closing zero is counted in and copied by the same loop, which leaves a finished target
  // terminated without a separate step.
  int length = static_cast<int>(std::strlen(source)) + 1;
  if (length > capacity) return -2;
  int out = 0;
  for (int i = 0; i < length; ++i) {
    const Mask* m = nullptr;
    for (const Mask& k : kMasks)
      if (source[i] == k.c && source[i] != 0) m = &k;
    // What is left of the source must still fit behind what is written.
    int need = (m ? 3 : 1) + (length - i - 1);
    // "a/b" needs 6 bytes as "a|2Fb" with its zero. At the '/' one byte is written, the mask takes
    // 3 and 2 source bytes remain, so a capacity of 6 passes and 5 returns -4. On such a return
    // the target is incomplete and count holds the masks made so far.
    if (out + need > capacity) return m ? m->error : -2;
    if (m) {
      target[out++] = '|';
      target[out++] = m->code[0];
      target[out++] = m->code[1];
      if (count) ++*count;
    } else {
      target[out++] = source[i];
    }
  }
  return 0;
}

int CLocaleParser::ms_gen_separator_unmask(const char* source, char* target, int capacity, short* count) {
  if (count) *count = 0;
  if (source == nullptr) return -1;
  int length = static_cast<int>(std::strlen(source)) + 1;
  if (length > capacity) return -2;  // the result is never longer than the source
  int out = 0;
  for (int i = 0; i < length; ++i) {
    const Mask* m = nullptr;
    // The tests run left to right, so source[i + 2] is read only when source[i + 1] is not the
    // closing zero. A bar without a known pair of digits behind it is copied as it stands, and so
    // is "|2f", because only the upper-case digits of the table match.
    if (source[i] == '|' && source[i + 1] && source[i + 2])
      for (const Mask& k : kMasks)
        if (source[i + 1] == k.code[0] && source[i + 2] == k.code[1]) m = &k;
    if (m) {
      target[out++] = m->c;
      i += 2;
      if (count) ++*count;
    } else {
      target[out++] = source[i];
    }
  }
  return 0;
}

// Backslashes divide the text and pass through unmasked: "a/b\c[d" becomes "a|2Fb\c|5Bd" with a
// count of 2. Empty pieces add nothing, but their backslashes stay. A zero byte ends its piece
// early, since the pieces are handled as C strings.
std::string CLocaleParser::mask_unmask(const char* text, int length, bool mask, int& count) {
  count = 0;
  std::string result;
  if (text == nullptr || length <= 0) return result;
  std::string work(kMaskArea, '\0');
  int start = 0;
  // Runs one step past the end so that the last piece, which no backslash closes, is handled like
  // the others.
  for (int i = 0; i <= length; ++i) {
    if (i < length && text[i] != '\\') continue;
    if (i > start) {
      std::string piece(text + start, static_cast<size_t>(i - start));
      short n = 0;
      int code = mask ? ms_gen_separator_mask(piece.c_str(), work.data(), kMaskArea, &n)
                      : ms_gen_separator_unmask(piece.c_str(), work.data(), kMaskArea, &n);
      if (code != 0) {
        count = -1;
        return std::string();
      }
      result += work.c_str();
      count += n;
    }
    if (i < length) result += '\\';
    start = i + 1;
  }
  return result;
}

std::string CLocaleParser::convertDataToLocale(JNIEnv* env, const char* text, int length, int codePage,
                                               int maskFlag) {
  if (text == nullptr || length <= 0) return std::string();
  codePage = normalise(codePage);
  if (codePage == kUtf8) return std::string(text, static_cast<size_t>(length));
  if (!AllocateMemory(length)) return std::string(text, static_cast<size_t>(length));
  std::memcpy(narrow_, text, static_cast<size_t>(length));
  // The -1 selects UTF-8 as the source. Holding back 2 bytes leaves room for the zero unit written
  // behind the result.
  short wide = convertToWideChar(env, -1, 0, narrow_, length, wide_, wideCapacity_ * 4 - 2);
  std::fputs("to locale \n", stderr);
  if (wide <= 0) return std::string(text, static_cast<size_t>(length));
  wide_[wide] = 0;
  wide_[wide + 1] = 0;
  // narrow_ still holds the input text and is about to take the output, so it is cleared once the
  // UTF-16 form is safely in wide_.
  std::memset(narrow_, 0, static_cast<size_t>(narrowCapacity_));
  if (!maskFlag) {
    int used = 0;
    short n = convertToMultiByteChar(env, codePage, 0, wide_, wide, narrow_, narrowCapacity_ - 1, nullptr, &used);
    if (n <= 0) return std::string(text, static_cast<size_t>(length));
    return upTo0(narrow_, n);
  }
  short replaced = 0;
  // The capacity travels as a short, hence the cut at 32767. The byte held back from narrow_ takes
  // the closing zero of ms_convert_unicode_to_vhunicode.
  short capacity = static_cast<short>(narrowCapacity_ - 1 > 32767 ? 32767 : narrowCapacity_ - 1);
  if (ms_convert_unicode_to_vhunicode(env, wide_, wide, narrow_, capacity, &replaced, codePage) != 0)
    return std::string(text, static_cast<size_t>(length));
  std::string masked = upTo0(narrow_, narrowCapacity_);
  int count = 0;
  return mask_unmask(masked.c_str(), static_cast<int>(masked.size()), true, count);
}

// The unmasked path falls back to the given text when a step fails, while the masked path returns
// an empty string, so callers cannot treat both failures alike.
std::string CLocaleParser::convertDataToUTF8(JNIEnv* env, const char* text, int length, int codePage,
                                             int maskFlag) {
  if (text == nullptr || length <= 0) return std::string();
  codePage = normalise(codePage);
  if (codePage == kUtf8) return std::string(text, static_cast<size_t>(length));
  if (!maskFlag) {
    if (!AllocateMemory(length)) return std::string(text, static_cast<size_t>(length));
    std::memcpy(narrow_, text, static_cast<size_t>(length));
    short wide = convertToWideChar(env, codePage, 0, narrow_, length, wide_, wideCapacity_ * 4 - 2);
    if (wide <= 0) return std::string(text, static_cast<size_t>(length));
    std::memset(narrow_, 0, static_cast<size_t>(narrowCapacity_));
    short n = convertToMultiByteChar(env, -1, 0, wide_, wide, narrow_, narrowCapacity_ - 1, nullptr, nullptr);
    if (n <= 0) return std::string(text, static_cast<size_t>(length));
    return upTo0(narrow_, n);
  }
  int count = 0;
  std::string unmasked = mask_unmask(text, length, false, count);
  int n = static_cast<int>(unmasked.size());
  // A refused piece makes mask_unmask return empty text, so this test covers its count of -1 too.
  // The limit of 32767 protects the cast to short below.
  if (n <= 0 || !AllocateMemory(n) || n > 32767) return std::string();
  short wideCapacity = static_cast<short>(wideCapacity_ * 4 > 32767 ? 32767 : wideCapacity_ * 4);
  short wide = ms_convert_vhunicode_to_unicode(env, reinterpret_cast<unsigned char*>(unmasked.data()),
                                               static_cast<short>(n), wide_, wideCapacity, codePage);
  if (wide <= 0) return std::string();
  std::memset(narrow_, 0, static_cast<size_t>(narrowCapacity_));
  short out = convertToMultiByteChar(env, -1, 0, wide_, wide, narrow_, narrowCapacity_ - 1, nullptr, nullptr);
  if (out <= 0) return std::string();
  return upTo0(narrow_, out);
}
