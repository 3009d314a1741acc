// Collating sequences as weight transforms; see vhcolseq.h.
#include "engine/conversions/vhcolseq.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhaltseq.h"
#include "engine/conversions/vhstdsq.h"
#include "engine/sort/vh2to2.h"

namespace {

// Kinds of a change record. The builders apply the records in list order, so a later change can
// build on the weights the earlier ones left.
constexpr int32_t kChangeModify = 0;
constexpr int32_t kChangeIgnore = 1;
constexpr int32_t kChangeFold = 2;
constexpr int32_t kBaseExplicit = 0;
constexpr int32_t kBaseAscii = 1;
constexpr int32_t kBaseEbcdic = 2;
constexpr int32_t kBaseMultinational = 3;
constexpr int32_t kBaseLocale = 4;
constexpr int kMsgMultibyteNullCharacters = 508;  // NONULL_LOCAL

void* zeroed(int64_t size) {
  void* p = vhgtmef(size);
  std::memset(p, 0, static_cast<size_t>(size));
  return p;
}

// These three give the weight routines the one signature of CollationTable::transform. The address
// of this one also serves vh_collation_not_bytewise as the test for a byte-for-byte table.
int32_t oneToOne(const CollationTable* t, const uint8_t* in, int32_t n, uint8_t* out, uint8_t fill) {
  return vh_weight_1to1(t->weights, t->lengths, in, n, out, fill);
}
int32_t oneToTwo(const CollationTable* t, const uint8_t* in, int32_t n, uint8_t* out, uint8_t fill) {
  return vh_weight_1to2(t->weights, t->lengths, in, n, out, fill);
}
int32_t twoToTwo(const CollationTable* t, const uint8_t* in, int32_t n, uint8_t* out, uint8_t fill) {
  return vh_weight_2to2(t->twoToTwo, in, n, out, fill);
}

// One shared array of lengths for tables whose bytes all count. It must not be written, as every
// table using it would change; newTable hands out separate arrays, which the builders may change.
const uint8_t* allOnes() {
  static const auto* ones = [] {
    static uint8_t t[256];
    std::memset(t, 1, sizeof t);
    return t;
  }();
  return ones;
}

// Width is the number of output bytes allowed per input byte: 1, 2 or 4. Comparison buffers are
// sized from it.
CollationTable* newTable(int32_t width) {
  auto* table = static_cast<CollationTable*>(zeroed(sizeof(CollationTable)));
  table->width = width;
  if (width == 4) {
    table->twoToTwo = vh_2to2_new();
    table->transform = twoToTwo;
    return table;
  }
  table->weights = static_cast<uint8_t*>(zeroed(256 * width));
  auto* lengths = static_cast<uint8_t*>(zeroed(256));
  std::memset(lengths, 1, 256);
  table->lengths = lengths;
  table->transform = width == 1 ? oneToOne : oneToTwo;
  return table;
}

uint8_t* mutableWeights(const CollationTable* t) { return const_cast<uint8_t*>(t->weights); }
uint8_t* mutableLengths(const CollationTable* t) { return const_cast<uint8_t*>(t->lengths); }

// The lower-case letters of ASCII and Latin-1 with their capitals 32 below.
bool isLowerLetter(int b) { return (b >= 'a' && b <= 'z') || (b >= 224 && b <= 254 && b != 247); }

// The multinational sequence: level 1 base letters (accents and case ignored), level 2 accents
// (case ignored), level 3 case (a lower-case letter one below its capital).
int baseLetter(int b) {
  static const char latin1[] = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYPS";  // 192-223
  if (b >= 'a' && b <= 'z') return b - 32;
  // Accented small letters drop to their capitals first: 233 becomes 201, entry 9 of latin1, an E.
  if (b >= 224 && b <= 254 && b != 247) b -= 32;
  if (b >= 192 && b <= 222 && b != 215) return latin1[b - 192];
  if (b == 255) return 'Y';
  return b;
}

// Built once per process in static storage: the tables outlive every invocation (memory of an
// invocation's areas would be freed when it ends while the process keeps using the tables).
const CollationTable* multinational() {
  static const CollationTable* composite = [] {
    static uint8_t weights1[512], lengths1[256], weights2[256], weights3[256];
    static CollationTable l1, l2, l3, c;
    for (int b = 0; b < 256; ++b) {
      uint8_t* w = weights1 + 2 * b;
      w[0] = static_cast<uint8_t>(baseLetter(b));
      lengths1[b] = 1;
      if (b == 223) {  // sharp s weighs as "SS"
        w[0] = 'S';
        w[1] = 'S';
        lengths1[b] = 2;
      } else if (b == 215 || b == 247) {
        w[1] = 1;
        lengths1[b] = 2;
      }
      // Level 2 still tells accented letters apart because it weighs the capital's own code, while
      // level 1 has reduced them to the base letter.
      int upper = isLowerLetter(b) ? b - 32 : b;
      weights2[b] = static_cast<uint8_t>(upper);
      // Decides when levels 1 and 2 tie: a against A is equal there, then 1 against 2 puts the
      // small letter first.
      weights3[b] = static_cast<uint8_t>(isLowerLetter(b) ? 1 : 2);
    }
    l1.width = 2;
    l1.weights = weights1;
    l1.lengths = lengths1;
    l1.transform = oneToTwo;
    l2.width = 1;
    l2.weights = weights2;
    l2.lengths = allOnes();
    l2.transform = oneToOne;
    l3.width = 1;
    l3.weights = weights3;
    l3.lengths = allOnes();
    l3.transform = oneToOne;
    // 2 + 1 + 1 bytes per input byte for the three levels; a smaller width would let vhatbrk
    // overrun buffers sized from it.
    c.width = 4;
    c.transform = vhatbrk;
    c.levelCount = 3;
    c.levels[0] = &l1;
    c.levels[1] = &l2;
    c.levels[2] = &l3;
    return &c;
  }();
  return composite;
}

// The one-byte weights of a base: ASCII identity, EBCDIC the standard table, locale identity.
void baseWeights(int32_t base, bool folded, uint8_t* weights) {
  switch (base) {
    case kBaseAscii:
    case kBaseLocale:
      for (int b = 0; b < 256; ++b) {
        weights[b] = static_cast<uint8_t>(
            folded ? (base == kBaseLocale ? std::toupper(b) : (isLowerLetter(b) ? b - 32 : b))
                   : b);
      }
      return;
    case kBaseEbcdic: {
      const uint8_t* t = nullptr;
      int32_t width = 0;
      // Sequences 2 and 4 serve as the plain and the folded form. Their weights are copied out
      // because the builders go on to change them.
      vhstdsq(folded ? 4 : 2, &t, &width);
      std::memcpy(weights, t, 256);
      return;
    }
    default:
      // The explicit and multinational bases have no weights here; the builders handle them before
      // calling.
      vhinterr("VHI1TO1", 1);
  }
}

}  // namespace

void vh_mark_dictionary_characters(int32_t option, int32_t base, int32_t mode, uint8_t* table) {
  if (option != 1 && option != 2) return;
  const bool locale = base == kBaseLocale;
  // In a locale of multibyte characters neither option can act on single bytes.
  if (locale && MB_CUR_MAX > 1) {
    vhperr(kMsgMultibyteNullCharacters, 2, nullptr, 0);
    return;
  }
  // The character classes are LC_CTYPE's; the invocation's categories are set through vhlocale.
  const bool nativeClasses = vhlocale_is_native("LC_CTYPE") != 0;
  // With a native locale as base, blank and tab lose their place among the dictionary characters,
  // so NONDICTIONARY names them as well; otherwise they are kept.
  const bool native = locale && (nativeClasses || vhlocale_is_native("LC_COLLATE") != 0);
  for (int b = 0; b < 256; ++b) {
    const bool printable = std::isprint(b) != 0;
    const bool dictionary = std::isalnum(b) != 0 || (!native && (b == ' ' || b == '\t'));
    // Selected bytes are set to 1 in mode 2 and to 0 otherwise, so the table can be a set of marks
    // or an array of lengths; the other entries stay unchanged.
    if (option == 1 ? !printable : !dictionary) table[b] = mode == 2 ? 1 : 0;
  }
}

namespace {

// The bytes an ignore record names: those of its NONPRINTABLE or NONDICTIONARY option, then the
// characters it lists.
template <typename Visit>
void ignoredBytes(const CollatingChange* change, int32_t base, Visit visit) {
  uint8_t named[256] = {};
  vh_mark_dictionary_characters(change->nullCode, base, 2, named);
  for (int b = 0; b < 256; ++b) {
    if (named[b] != 0) visit(b);
  }
  for (const SequenceCharacter* c = change->characters; c != nullptr; c = c->next) {
    if (c->kind == 2) {
      // The range includes its end, and the int counter can pass 255 where a byte would wrap. A
      // byte may be visited twice, which changes nothing as the visitors just set a length to 0.
      for (int b = c->bytes[0]; b <= c->to; ++b) visit(b);
    } else {
      visit(c->bytes[0]);
    }
  }
}

// Explicit character order (base 0): the listed characters weigh 0, 1, ... in order and the
// others follow in byte order (or come first for LOW).
void explicitOrder(const AlternateSequence* d, uint8_t* weights) {
  // Listing C then A gives C 0 and A 1, and the unlisted bytes take 2 to 255 from byte 0 up. For
  // LOW the unlisted take 0 to 253, C 254 and A 255.
  bool listed[256] = {};
  int32_t order[256];
  int32_t count = 0;
  for (const SequenceCharacter* c = d->baseCharacters; c != nullptr; c = c->next) {
    const int from = c->bytes[0];
    const int to = c->kind == 2 ? c->to : from;
    for (int b = from; b <= to; ++b) {
      if (!listed[b]) {
        listed[b] = true;
        order[count++] = b;
      }
    }
  }
  // Each byte takes one number, so next ends at 256 and no weight exceeds the byte it is cast to.
  int32_t next = 0;
  auto unlisted = [&] {
    for (int b = 0; b < 256; ++b) {
      if (!listed[b]) weights[b] = static_cast<uint8_t>(next++);
    }
  };
  if (d->highLow == 2) unlisted();
  for (int32_t i = 0; i < count; ++i) weights[order[i]] = static_cast<uint8_t>(next++);
  if (d->highLow != 2) unlisted();
}

CollationTable* buildOneToOne(const AlternateSequence* d, bool ignoring) {
  CollationTable* table = newTable(1);
  uint8_t* w = mutableWeights(table);
  uint8_t* len = mutableLengths(table);
  if (d->baseCode == kBaseExplicit) {
    explicitOrder(d, w);
  } else {
    baseWeights(d->baseCode, false, w);
  }
  for (const CollatingChange* c = d->changes; c != nullptr; c = c->next) {
    switch (c->kind) {
      case kChangeIgnore:
        // Length 0 makes the weight routine leave the byte out; its weight is kept but unused.
        if (ignoring) ignoredBytes(c, d->baseCode, [&](int b) { len[b] = 0; });
        break;
      case kChangeFold:
        if (d->baseCode == kBaseEbcdic || d->baseCode == kBaseLocale) {
          uint8_t folded[256];
          baseWeights(d->baseCode, true, folded);
          for (int b = 0; b < 256; ++b) {
            if (isLowerLetter(b) || (d->baseCode == kBaseLocale && std::toupper(b) != b)) {
              w[b] = folded[b];
            }
          }
        } else {
          for (int b = 0; b < 256; ++b) {
            if (isLowerLetter(b)) w[b] = w[b - 32];
          }
        }
        break;
      case kChangeModify:
        if (d->baseCode == kBaseLocale) vhperr_raise(514, 1024, 0);
        for (const SequenceChangeElement* e = c->elements; e != nullptr; e = e->next) {
          if (e->relation != 0 || e->firstKind != 0 || e->secondTwoBytes != 0) {
            vhinterr("VHI1TO1", 2);
          }
          // The first character takes over the second's weight: with ASCII, making A equal to B
          // gives both 66.
          w[e->first[0]] = w[e->second[0]];
          // Copying the length too means a character equated with an ignored one is ignored as
          // well.
          len[e->first[0]] = len[e->second[0]];
        }
        break;
      default:
        vhinterr("VHI1TO1", 2);
    }
  }
  return table;
}

CollationTable* buildOneToTwo(const AlternateSequence* d, bool ignoring) {
  // The process-wide table is handed out as it is, so callers must treat it as read-only.
  if (d->baseCode == kBaseMultinational && !ignoring) return const_cast<CollationTable*>(multinational()->levels[0]);
  CollationTable* table = newTable(2);
  uint8_t* w = mutableWeights(table);
  uint8_t* len = mutableLengths(table);
  if (d->baseCode == kBaseMultinational) {
    // Copied into the new table, since the changes below write there and the original serves the
    // whole process.
    const CollationTable* l1 = multinational()->levels[0];
    std::memcpy(w, l1->weights, 512);
    std::memcpy(len, l1->lengths, 256);
  } else {
    uint8_t one[256];
    if (d->baseCode == kBaseExplicit) explicitOrder(d, one);
    else baseWeights(d->baseCode, false, one);
    for (int b = 0; b < 256; ++b) w[2 * b] = one[b];
  }
  for (const CollatingChange* c = d->changes; c != nullptr; c = c->next) {
    switch (c->kind) {
      case kChangeIgnore:
        if (ignoring) ignoredBytes(c, d->baseCode, [&](int b) { len[b] = 0; });
        break;
      case kChangeFold:
        for (int b = 0; b < 256; ++b) {
          if (isLowerLetter(b)) {
            w[2 * b] = w[2 * (b - 32)];
            w[2 * b + 1] = w[2 * (b - 32) + 1];
            len[b] = len[b - 32];
          }
        }
        break;
      case kChangeModify:
        if (d->baseCode == kBaseLocale) vhperr_raise(514, 1024, 0);
        for (const SequenceChangeElement* e = c->elements; e != nullptr; e = e->next) {
          if (e->relation != 0 || e->firstKind != 0) vhinterr("VHI1TO2", 2);
          const int p = e->first[0];
          const int q = e->second[0];
          if (e->secondTwoBytes == 0) {
            w[2 * p] = w[2 * q];
            w[2 * p + 1] = w[2 * q + 1];
            len[p] = len[q];
            continue;
          }
          const int r = e->second[1];
          // A table of width 2 has room for two weight bytes: S plus S fits, but the sharp s of
          // the multinational base already has two, so pairing it with another weighted byte gives
          // at least 3 and raises 397.
          if (len[q] + len[r] > 2) vhperr_raise(397, 1024, 0);
          uint8_t joined[4];
          // Joined apart from the table because the first character may itself be one of the two
          // on the right.
          std::memcpy(joined, w + 2 * q, len[q]);
          std::memcpy(joined + len[q], w + 2 * r, len[r]);
          std::memcpy(w + 2 * p, joined, 2);
          len[p] = static_cast<uint8_t>(len[q] + len[r]);
        }
        break;
      default:
        vhinterr("VHI1TO2", 2);
    }
  }
  return table;
}

void putWeight(TwoToTwoTable* t, const uint8_t* key, int32_t keyLength, uint16_t w, int mark) {
  // High byte first, so that comparing the bytes with memcmp orders the weights by value.
  const uint8_t bytes[2] = {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xFF)};
  vh_2to2_put(t, key, keyLength, bytes, 2, mark);
}

uint16_t twoByteWeight(const TwoToTwoTable* t, const uint8_t* key, int32_t keyLength) {
  uint8_t w[8];
  int32_t n = 0;
  int mark = 0;
  vh_2to2_get(t, key, keyLength, w, &n, &mark);
  return n >= 2 ? static_cast<uint16_t>((w[0] << 8) | w[1]) : 0;
}

CollationTable* buildTwoToTwo(const AlternateSequence* d, bool ignoring) {
  CollationTable* table = newTable(4);
  TwoToTwoTable* t = table->twoToTwo;
  uint8_t one[256];
  if (d->baseCode == kBaseExplicit) {
    // Every byte gets its own code as weight first. These lie below 0x0101, so with highLow 0 the
    // unlisted bytes, left as they are, come before the listed ones.
    for (int b = 0; b < 256; ++b) {
      const uint8_t key = static_cast<uint8_t>(b);
      putWeight(t, &key, 1, static_cast<uint16_t>(b), 0);
    }
    // The listed elements take ascending weights from (1, 1) on.
    uint32_t next = 0x0101;
    bool listed[256] = {};
    int32_t pairCount = 0;
    const SequenceCharacter* pairs[256];
    uint16_t pairWeights[256];
    for (const SequenceCharacter* c = d->baseCharacters; c != nullptr; c = c->next) {
      const int from = c->bytes[0];
      const int to = c->kind == 2 ? c->to : from;
      // A pair takes its number in list order though it is stored later: C, CH, D get 0x0101,
      // 0x0102, 0x0103.
      if (c->kind == 1) {
        if (pairCount == 256) vhperr_raise(177, 1024, 0);
        // Stored once every single byte has its weight: storing a byte drops its contractions.
        if (next > 0xFFFF) vhperr_raise(177, 1024, 0);
        pairs[pairCount] = c;
        pairWeights[pairCount++] = static_cast<uint16_t>(next++);
        continue;
      }
      for (int b = from; b <= to; ++b) {
        // next is wider than a weight, so running out shows as a value above 0xFFFF instead of
        // wrapping to 0.
        if (next > 0xFFFF) vhperr_raise(177, 1024, 0);
        const uint8_t key = static_cast<uint8_t>(b);
        putWeight(t, &key, 1, static_cast<uint16_t>(next++), 0);
        listed[b] = true;
      }
    }
    for (int b = 0; b < 256; ++b) {
      if (listed[b] || d->highLow == 0) continue;
      const uint8_t key = static_cast<uint8_t>(b);
      if (d->highLow == 1) {
        if (next > 0xFFFF) vhperr_raise(177, 1024, 0);
        putWeight(t, &key, 1, static_cast<uint16_t>(next++), 0);
      } else {
        // Here the unlisted bytes share one weight just below the first listed one, so they
        // compare equal to each other.
        putWeight(t, &key, 1, 0x0100, 0);
      }
    }
    for (int32_t i = 0; i < pairCount; ++i) putWeight(t, pairs[i]->bytes, 2, pairWeights[i], 1);
  } else if (d->baseCode == kBaseMultinational) {
    const CollationTable* l1 = multinational()->levels[0];
    for (int b = 0; b < 256; ++b) {
      // Each one-byte weight is widened with a zero high byte: sharp s, weighing S and S, becomes
      // 00 53 00 53 with length 4.
      uint8_t w[4] = {0, l1->weights[2 * b], 0, l1->weights[2 * b + 1]};
      const uint8_t key = static_cast<uint8_t>(b);
      vh_2to2_put(t, &key, 1, w, 2 * l1->lengths[b], 0);
    }
  } else {
    baseWeights(d->baseCode, false, one);
    for (int b = 0; b < 256; ++b) {
      const uint8_t key = static_cast<uint8_t>(b);
      putWeight(t, &key, 1, one[b], 0);
    }
  }
  for (const CollatingChange* c = d->changes; c != nullptr; c = c->next) {
    switch (c->kind) {
      case kChangeIgnore:
        if (!ignoring) break;
        ignoredBytes(c, d->baseCode, [&](int b) {
          const uint8_t key = static_cast<uint8_t>(b);
          const uint8_t none[1] = {0};
          vh_2to2_put(t, &key, 1, none, 0, 0);
        });
        break;
      case kChangeFold:
        // Single letters come before the pairs below, because storing a byte drops its
        // contractions and would take the folded pairs with it.
        for (int b = 0; b < 256; ++b) {
          if (!isLowerLetter(b)) continue;
          uint8_t w[8];
          int32_t n = 0;
          int mark = 0;
          const uint8_t upper = static_cast<uint8_t>(b - 32);
          vh_2to2_get(t, &upper, 1, w, &n, &mark);
          const uint8_t key = static_cast<uint8_t>(b);
          vh_2to2_put(t, &key, 1, w, n, 0);
        }
        for (int b = 'A'; b <= 'Z'; ++b) {
          // Pairs of capitals A-Z are repeated in their three other case forms: CH also becomes
          // ch, Ch and cH with the same weight.
          const ContractionList* list = t->entries[b].list;
          for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
            const uint8_t second = list->second[i];
            // Also skips the pairs this loop adds itself, such as Ch, so it ends although the list
            // grows.
            if (second < 'A' || second > 'Z') continue;
            uint8_t w[4];
            const int32_t n = list->lengths[i] & k2to2LengthMask;
            std::memcpy(w, list->weights[i], 4);
            const uint8_t forms[3][2] = {{static_cast<uint8_t>(b + 32), static_cast<uint8_t>(second + 32)},
                                         {static_cast<uint8_t>(b), static_cast<uint8_t>(second + 32)},
                                         {static_cast<uint8_t>(b + 32), second}};
            for (const auto& f : forms) vh_2to2_put(t, f, 2, w, n, 1);
            // The form that keeps the capital first was added to this same list, so the pointer is
            // read again before the next turn. The weight was copied out before the puts for the
            // same reason.
            list = t->entries[b].list;
          }
        }
        break;
      case kChangeModify:
        if (d->baseCode == kBaseLocale) vhperr_raise(514, 1024, 0);
        for (const SequenceChangeElement* e = c->elements; e != nullptr; e = e->next) {
          const int32_t pLength = e->firstKind == 1 ? 2 : 1;
          const int32_t qLength = e->secondTwoBytes != 0 ? 2 : 1;
          uint8_t w[8];
          int32_t n = 0;
          int mark = 0;
          vh_2to2_get(t, e->second, qLength, w, &n, &mark);
          if (e->relation == 0) {
            vh_2to2_put(t, e->first, pLength, w, n, pLength == 2 ? 1 : 0);
            continue;
          }
          // A new weight just after (GT) or at (LT) the other's, the following ones moved up.
          const uint16_t base = twoByteWeight(t, e->second, qLength);
          // With B at 0x0042, placing A after B gives 0x0043; placing it before gives 0x0042, and
          // B is moved up.
          const uint16_t placed = e->relation == 2 ? static_cast<uint16_t>(base + 1) : base;
          // base + 1 would wrap to 0 and sort the character first.
          if (e->relation == 2 && base == 0xFFFF) vhperr_raise(177, 1024, 0);
          // Has to come before the put, or the new weight, lying at placed, would be moved with
          // the others.
          vh_2to2_renumber(t, placed, 0, 2);
          putWeight(t, e->first, pLength, placed, pLength == 2 ? 1 : 0);
        }
        break;
      default:
        vhinterr("VHI2TO2", 2);
    }
  }
  vh_2to2_clear_marks(t);
  return table;
}

}  // namespace

// The output is as long as the input whatever is ignored: the remaining weights close up and the
// fill goes at the end, so A-B with the hyphen ignored gives the weights of A and B and one fill
// byte.
int32_t vh_weight_1to1(const uint8_t* weights, const uint8_t* lengths, const uint8_t* input,
                       int32_t length, uint8_t* output, uint8_t fill) {
  int32_t n = 0;
  for (int32_t i = 0; i < length; ++i) {
    const uint8_t b = input[i];
    if (lengths[b] != 0) output[n++] = weights[b];
  }
  if (n < length) std::memset(output + n, fill, static_cast<size_t>(length - n));
  return length;
}

// The weights run together without gaps and the padding comes at the end, not after each
// character: two characters weighing one and two bytes give three weight bytes and one fill byte.
int32_t vh_weight_1to2(const uint8_t* weights, const uint8_t* lengths, const uint8_t* input,
                       int32_t length, uint8_t* output, uint8_t fill) {
  int32_t n = 0;
  for (int32_t i = 0; i < length; ++i) {
    const uint8_t b = input[i];
    const int32_t k = lengths[b];
    if (k > 0) output[n++] = weights[2 * b];
    if (k > 1) output[n++] = weights[2 * b + 1];
  }
  if (n < 2 * length) std::memset(output + n, fill, static_cast<size_t>(2 * length - n));
  return 2 * length;
}

int32_t vh_weight_2to2(const TwoToTwoTable* table, const uint8_t* input, int32_t length,
                       uint8_t* output, uint8_t fill) {
  int32_t n = 0;
  for (int32_t i = 0; i < length;) {
    const uint8_t b = input[i];
    const ContractionList* list = table->entries[b].list;
    // A pair needs a following byte, so the last byte of the input uses its own weight. A pair
    // takes precedence over the single weights of its two bytes.
    if (list != nullptr && i + 1 < length) {
      const uint8_t c = input[i + 1];
      int32_t at = -1;
      for (int32_t k = 0; k < list->count; ++k) {
        if (list->second[k] == c) {
          at = k;
          break;
        }
      }
      if (at >= 0) {
        const int32_t m = list->lengths[at] & k2to2LengthMask;
        std::memcpy(output + n, list->weights[at], static_cast<size_t>(m));
        n += m;
        i += 2;
        continue;
      }
    }
    const int32_t m = table->lengths[b] & k2to2LengthMask;
    std::memcpy(output + n, table->entries[b].weight, static_cast<size_t>(m));
    n += m;
    ++i;
  }
  // Padding is written as whole two-byte weights with the fill in the low byte. CHA, with CH as a
  // pair and two-byte weights, gives 4 weight bytes and 8 of padding.
  while (n + 1 < 4 * length) {
    output[n++] = 0;
    output[n++] = fill;
  }
  return 4 * length;
}

int32_t vhatbrk(const CollationTable* table, const uint8_t* input, int32_t length, uint8_t* output,
                uint8_t fill) {
  int32_t n = 0;
  // Each level writes its own padded block after the previous one, so for inputs of equal length
  // memcmp decides on level 1 first and reaches the next level on a tie. For 5 bytes the
  // multinational blocks take 10, 5 and 5.
  for (int32_t level = 0; level < table->levelCount; ++level) {
    const CollationTable* t = table->levels[level];
    switch (t->width) {
      case 1: n += vh_weight_1to1(t->weights, t->lengths, input, length, output + n, fill); break;
      case 2: n += vh_weight_1to2(t->weights, t->lengths, input, length, output + n, fill); break;
      case 4: n += vh_weight_2to2(t->twoToTwo, input, length, output + n, fill); break;
      default: vhinterr("VHATBRK", 1);
    }
  }
  return n;
}

int32_t vh_collation_transform(const CollationTable* table, const uint8_t* input, int32_t length,
                               uint8_t* output, uint8_t fill) {
  return table->transform(table, input, length, output, fill);
}

// Gives 0 when each input byte yields exactly one weight byte in the same position, or when there
// is no descriptor. Once there is one, either flag forces a 1.
int vh_collation_not_bytewise(const CollationDescriptor* descriptor, int flag1, int flag2) {
  if (descriptor == nullptr) return 0;
  if (flag1 != 0 || flag2 != 0) return 1;
  if (descriptor->tableBased == 0) return 1;
  const CollationTable* t = descriptor->table;
  if (t == nullptr) return 0;
  if (t->transform != oneToOne) return 1;
  // One ignored byte is enough for a 1, since it shifts the weights of the bytes after it.
  for (int b = 0; b < 256; ++b) {
    if (t->lengths[b] != 1) return 1;
  }
  return 0;
}

const CollationTable* vh_standard_collation(int32_t number) {
  switch (number) {
    case 1:
      return nullptr;
    case 2: case 3: case 4: {
      // Filled on first request and kept in static storage, so the same pointer is returned from
      // then on.
      static const CollationTable* tables[3] = {};
      const CollationTable*& slot = tables[number - 2];
      if (slot == nullptr) {
        static CollationTable made[3];
        CollationTable& t = made[number - 2];
        const uint8_t* weights = nullptr;
        int32_t width = 0;
        vhstdsq(number, &weights, &width);
        t.width = 1;
        t.weights = weights;
        t.lengths = allOnes();
        t.transform = oneToOne;
        slot = &t;
      }
      return slot;
    }
    case 5:
      return multinational();
    default:
      reportInternalError("VHSTDSQ", 1);
  }
}

int32_t vh_collation_width_class(const AlternateSequence* d) {
  if (d->baseCode == kBaseLocale) return 0;
  int32_t widthClass = d->baseCode == kBaseMultinational ? 1 : 0;
  for (const SequenceCharacter* c = d->baseCharacters; c != nullptr; c = c->next) {
    // A pair needs contractions, and no later finding can raise the class above 2.
    if (c->kind == 1) return 2;
  }
  for (const CollatingChange* c = d->changes; c != nullptr; c = c->next) {
    if (c->kind == kChangeModify) {
      for (const SequenceChangeElement* e = c->elements; e != nullptr; e = e->next) {
        if (e->firstKind == 1 || e->relation != 0) return 2;
        // One character set equal to two, as in A = BC, needs two weight bytes. The search goes
        // on, since a later element may still call for class 2.
        if (e->secondTwoBytes != 0 && widthClass < 1) widthClass = 1;
      }
    } else if (c->kind == kChangeIgnore) {
      for (const SequenceCharacter* s = c->characters; s != nullptr; s = s->next) {
        if (s->kind == 1) return 2;
      }
    }
  }
  return widthClass;
}

void vhastbl(const AlternateSequence* definition, int32_t level, const CollationTable** table,
             int32_t* twoCharacter, int32_t* width) {
  // Ignore changes take effect at level 0; at other levels the bytes keep their weights.
  const bool ignoring = level == 0;
  switch (vh_collation_width_class(definition)) {
    case 0:
      *table = buildOneToOne(definition, ignoring);
      *twoCharacter = 0;
      *width = 1;
      return;
    case 1:
      *table = buildOneToTwo(definition, ignoring);
      *twoCharacter = 0;
      *width = 2;
      return;
    case 2:
      *table = buildTwoToTwo(definition, ignoring);
      *twoCharacter = 1;
      *width = 4;
      return;
    default:
      vhinterr("VHASTBL", 1);
  }
}

CollationDescriptor* vhasini(const AlternateSequence* definition) {
  auto* d = static_cast<CollationDescriptor*>(zeroed(sizeof(CollationDescriptor)));
  d->tableBased = 1;
  d->folded = definition->baseCode == kBaseLocale ? 1 : 0;
  // The table stays null and the width 0, which vh_collation_compare takes as a direct comparison
  // of the values.
  if ((definition->baseCode == kBaseAscii || definition->baseCode == kBaseLocale) &&
      definition->changes == nullptr) {
    return d;  // plain byte order
  }
  int32_t twoCharacter = 0;
  vhastbl(definition, 0, &d->table, &twoCharacter, &d->width);
  return d;
}

CollationDescriptor* vhtrini(int32_t kind, const uint8_t* table) {
  if (kind != 2) vhinterr("VHTRINI", 7);
  auto* t = static_cast<CollationTable*>(zeroed(sizeof(CollationTable)));
  t->width = 1;
  // The caller's 256 weights are referenced, not copied, and must outlive the descriptor.
  t->weights = table;
  t->lengths = allOnes();
  t->transform = oneToOne;
  auto* d = static_cast<CollationDescriptor*>(zeroed(sizeof(CollationDescriptor)));
  d->tableBased = 1;
  d->table = t;
  d->width = 1;
  return d;
}

CollationDescriptor* vh_collation_get_or_add(TaskDefinition* task, const FieldDefinition* field,
                                             int32_t sequenceNumber,
                                             const AlternateSequence* alternate) {
  auto** head = reinterpret_cast<CollationDescriptor**>(&task->collationDescriptors);
  for (CollationDescriptor* d = *head; d != nullptr; d = d->next) {
    // Field and number are the whole key; alternate is looked at just when a new descriptor is
    // made.
    if (d->field == field && d->sequenceNumber == sequenceNumber) return d;
  }
  CollationDescriptor* d;
  if (sequenceNumber > 0) {
    d = static_cast<CollationDescriptor*>(zeroed(sizeof(CollationDescriptor)));
    d->tableBased = 1;
    d->table = vh_standard_collation(sequenceNumber);
    d->width = d->table != nullptr ? d->table->width : 0;
  } else {
    // A number of 0 or less stands for an alternate sequence, which must then be given.
    if (alternate == nullptr) reportInternalError("vhcolseq", __LINE__);
    d = vhasini(alternate);
  }
  d->field = field;
  d->sequenceNumber = sequenceNumber;
  d->next = *head;
  *head = d;
  return d;
}

// Length must cover the longest value that will be compared, as vh_collation_compare refuses a
// longer one when there is a table.
CollationInstance* vh_collation_instance(const CollationDescriptor* descriptor, int32_t length) {
  auto* instance = static_cast<CollationInstance*>(zeroed(sizeof(CollationInstance)));
  instance->descriptor = descriptor;
  if (descriptor->tableBased != 0 && descriptor->table != nullptr) {
    const int32_t capacity = length * descriptor->table->width;
    instance->first = static_cast<uint8_t*>(zeroed(capacity > 0 ? capacity : 1));
    instance->second = static_cast<uint8_t*>(zeroed(capacity > 0 ? capacity : 1));
    instance->capacity = capacity;
  }
  return instance;
}

int vh_collation_compare(const uint8_t* a, int32_t aLength, const uint8_t* b, int32_t bLength,
                         CollationInstance* instance) {
  const CollationDescriptor* d = instance->descriptor;
  if (d->tableBased == 0) return d->routine(d->routineData, a, aLength, b, bLength);
  const uint8_t* x = a;
  const uint8_t* y = b;
  int32_t xn = aLength;
  int32_t yn = bLength;
  if (d->table != nullptr) {
    const int32_t width = d->table->width;
    // Checked first because the transforms write width bytes for each input byte without a bound
    // of their own.
    if (aLength * width > instance->capacity || bLength * width > instance->capacity) {
      reportInternalError("vhcolseq", __LINE__);
    }
    xn = vh_collation_transform(d->table, a, aLength, instance->first, 0);
    yn = vh_collation_transform(d->table, b, bLength, instance->second, 0);
    x = instance->first;
    y = instance->second;
  }
  const int32_t n = xn < yn ? xn : yn;
  const int c = n > 0 ? std::memcmp(x, y, static_cast<size_t>(n)) : 0;
  if (c != 0) return c;
  // Equal over the common part: the shorter one comes first, so AB is below ABC.
  return xn < yn ? -1 : (xn > yn ? 1 : 0);
}
