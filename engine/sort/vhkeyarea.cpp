// Keys built into an area before the record; see vhkeyarea.h.
#include "engine/sort/vhkeyarea.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/fields/vhdelimfld.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhsrtcore.h"
#include "common/MessageFormatting/MessageRecord.h"

namespace {

constexpr int kMsgInternalRecordTooLong = 2269;  // IRECLONG

int32_t roundUp8(int32_t n) { return (n + 7) & ~7; }

// A copied part compares its whole copy: the kinds that stop at the record's end become their
// fixed forms.
int16_t copiedKind(int16_t kind) {
  if (kind == kKeyBytesToEnd) return kKeyBytes;
  if (kind == kKeyRoutineToEnd) return kKeyRoutineFixed;
  return kind;
}

// The key lists whose parts the area serves: the run's (without its hidden parts) and the key
// set of every group. Answers their number.
int32_t areaLists(KeyDescList* keys, KeyDescList** lists, int32_t* userParts, int32_t room) {
  int32_t n = 0;
  lists[n] = keys;
  userParts[n++] = keys->partCount - keys->hiddenPartCount;
  const KeyGroupCompare* groups = keys->groups;
  if (groups == nullptr || groups->groups == nullptr) return n;
  for (int32_t g = 0; g < groups->groupCount; ++g) {
    KeyDescList* set = groups->groups[g].keys;
    if (set == nullptr) continue;
    if (n >= room) vhinterr("VHKEYAREA", 1);
    lists[n] = set;
    userParts[n++] = set->partCount - set->hiddenPartCount;
  }
  return n;
}

// A located part whose value the variable section keeps for each record: built from the fields it
// spans, or kept as the record was read where a summary rewrites its bytes.
int keptInSection(const void* locator) {
  return vh_delimited_key_built(locator) != 0 || vh_delimited_key_kept(locator) != 0 ? 1 : 0;
}

}  // namespace

namespace {

// A part over a value of the variable section kept as a sequence's weights (copy) compared as
// its weights filled with the pad byte's (KeyAreaCopy::filled).
void fillWithPadWeights(KeyPart& part, const KeyAreaCopy& copy, uint8_t pad) {
  if (copy.width < 1 || copy.width > 4) vhinterr("VHKEYAREA", 2);
  auto* weights = static_cast<KeyAreaPadWeights*>(vhgtmef(sizeof(KeyAreaPadWeights)));
  *weights = KeyAreaPadWeights{{}, copy.width};
  std::memcpy(weights->bytes, copy.weights + pad * copy.width, static_cast<size_t>(copy.width));
  part.routine = &vh_compare_variable_filled;
  part.parameter = weights;
}

}  // namespace

KeyAreaPlan* vh_plan_key_area(KeyCompareContext* context, int variable,
                              int32_t sourceNumbered, int32_t carriedBytes) {
  if (context == nullptr || context->keys == nullptr) return nullptr;
  KeyDescList* keys = context->keys;
  KeyGroupCompare* groups = keys->groups;
  const int32_t room = 1 + (groups != nullptr ? groups->groupCount : 0);
  auto** lists = static_cast<KeyDescList**>(vhgtmef(sizeof(KeyDescList*) * room));
  auto* userParts = static_cast<int32_t*>(vhgtmef(sizeof(int32_t) * room));
  const int32_t listCount = areaLists(keys, lists, userParts, room);
  int32_t located = 0;
  int32_t built = 0;
  int32_t prefixes = 0;
  int32_t copyTotal = 0;
  for (int32_t l = 0; l < listCount; ++l) {
    for (int32_t i = 0; i < userParts[l]; ++i) {
      const KeyPart& part = lists[l]->parts[i];
      const KeyCompareRoutine routine = vh_located_key_routine(part.routine, part.parameter);
      if (routine == nullptr) continue;
      if (keptInSection(part.parameter) != 0) {
        ++built;
        continue;
      }
      ++located;
      prefixes += vh_located_key_prefix_bytes(routine, part.parameter);
    }
    copyTotal += lists[l]->copyCount;
  }
  copyTotal += built;
  if (located == 0 && copyTotal == 0 && groups == nullptr && sourceNumbered == 0 &&
      carriedBytes <= 0) {
    vhfrmef(reinterpret_cast<void**>(&lists));
    vhfrmef(reinterpret_cast<void**>(&userParts));
    return nullptr;
  }
  auto* plan = static_cast<KeyAreaPlan*>(vhgtmef(sizeof(KeyAreaPlan)));
  *plan = KeyAreaPlan{};
  plan->slots = static_cast<KeyAreaSlot*>(vhgtmef(sizeof(KeyAreaSlot) * (located > 0 ? located : 1)));
  plan->copies = static_cast<KeyAreaCopySlot*>(
      vhgtmef(sizeof(KeyAreaCopySlot) * (copyTotal > 0 ? copyTotal : 1)));
  plan->padByte = keys->padByte;
  // The group number comes first, then the slots, then the copies, each part's copy at a
  // multiple of 8 bytes, then the bytes a summary carries.
  const bool numbered = groups != nullptr || sourceNumbered != 0;
  const int32_t groupBytes = numbered ? kKeyAreaSlotBytes : 0;
  int32_t length = groupBytes + located * kKeyAreaSlotBytes + prefixes;
  for (int32_t l = 0; l < listCount; ++l) {
    const KeyDescList* list = lists[l];
    for (int32_t k = 0; k < list->copyCount; ++k) {
      if (k == 0 || list->copies[k - 1].part != list->copies[k].part)
        length += roundUp8(list->copies[k].span);
    }
  }
  // The slots of built values follow the copies, then the variable section's length.
  length += built * kKeyAreaSlotBytes;
  int32_t variableCount = built;
  for (int32_t l = 0; l < listCount; ++l) {
    for (int32_t k = 0; k < lists[l]->copyCount; ++k)
      variableCount += lists[l]->copies[k].variable != 0 ? 1 : 0;
  }
  if (variableCount > 0) {
    plan->variableCount = variableCount;
    plan->variableWithin = length;
    length += kKeyAreaSlotBytes;
  }
  const int32_t carriedWithin = length;
  if (carriedBytes > 0) length += roundUp8(1 + carriedBytes);
  plan->length = length;
  plan->valueShift = context->lengthPrefixDistance - context->lengthAdjustment;
  const int32_t lengthWord = variable != 0 ? 2 : 0;
  // The area ends where the length word (or the data) begins.
  const int32_t areaOffset = -(plan->length + lengthWord);
  if (numbered) plan->numberOffset = areaOffset;
  if (carriedBytes > 0) {
    plan->carriedWithin = carriedWithin;
    plan->carriedOffset = areaOffset + carriedWithin;
    plan->carriedLength = carriedBytes;
  }
  plan->sourceNumbered = sourceNumbered != 0 ? 1 : 0;
  if (groups != nullptr) {
    plan->groupNumbered = 1;
    groups->numberOffset = areaOffset;
    // The run's group-number part compares the numbers where they lie.
    if (groups->groups != nullptr && keys->partCount > 0 &&
        keys->parts[0].routine == &vh_compare_key_groups) {
      keys->parts[0].offset = areaOffset;
    }
  }
  // The prefixes follow the slots.
  int32_t prefixAt = groupBytes + located * kKeyAreaSlotBytes;
  for (int32_t l = 0; l < listCount; ++l) {
    for (int32_t i = 0; i < userParts[l]; ++i) {
      KeyPart& part = lists[l]->parts[i];
      const KeyCompareRoutine routine = vh_located_key_routine(part.routine, part.parameter);
      if (routine == nullptr || keptInSection(part.parameter) != 0) continue;
      KeyAreaSlot& slot = plan->slots[plan->slotCount];
      slot = KeyAreaSlot{part.parameter, groupBytes + plan->slotCount * kKeyAreaSlotBytes};
      ++plan->slotCount;
      if (const int32_t bytes = vh_located_key_prefix_bytes(routine, part.parameter)) {
        slot.prefix = prefixAt;
        prefixAt += bytes;
        auto* prefixed = static_cast<KeyAreaPrefixed*>(vhgtmef(sizeof(KeyAreaPrefixed)));
        *prefixed = KeyAreaPrefixed{routine, part.parameter, slot.prefix - slot.slot,
                                    -(areaOffset + slot.slot) - plan->valueShift};
        part.kind = kKeyRoutineFixed;
        part.offset = areaOffset + slot.slot;
        part.length = kKeyAreaSlotBytes;
        part.routine = &vh_compare_prefixed_values;
        part.parameter = prefixed;
        continue;
      }
      // Character values compare as bytes padded with the pad byte, which the sort core does
      // itself (and its distribution sort reads); the others through their located routine.
      const bool bytes =
          vh_located_key_compares_bytes(routine, part.parameter, lists[l]->padByte) != 0;
      part.kind = bytes ? kKeyLocated32 : kKeyRoutine32;
      part.offset = areaOffset + slot.slot;
      part.length = 0;
      part.routine = bytes ? nullptr : routine;
    }
  }
  int32_t next = prefixAt;
  for (int32_t l = 0; l < listCount; ++l) {
    KeyDescList* list = lists[l];
    int32_t start = 0;
    int32_t current = -1;
    for (int32_t k = 0; k < list->copyCount; ++k) {
      const KeyAreaCopy& copy = list->copies[k];
      if (copy.part != current) {
        current = copy.part;
        start = next;
        next += roundUp8(copy.span);
        KeyPart& part = list->parts[copy.part];
        part.kind = copiedKind(part.kind);
        part.offset = areaOffset + start;
        if (copy.variable != 0) {
          const KeyCompareRoutine ownRoutine = part.routine;
          void* const ownParameter = part.parameter;
          // The value's slot, as a located part's: compared by its routine, or, filled with the
          // pad byte, as the sort core compares a located part's bytes.
          const bool filled = copy.filled != 0 && copy.variable == 1 && copy.weights == nullptr &&
                              copy.transform == nullptr && copy.filledWith == nullptr;
          part.kind = filled && copy.caller == nullptr ? kKeyLocated32 : kKeyRoutine32;
          part.length = 0;
          part.routine = filled ? nullptr : &vh_compare_variable_values;
          part.parameter = nullptr;
          if (copy.filled != 0 && copy.variable == 1 && copy.weights != nullptr)
            fillWithPadWeights(part, copy, keys->padByte);
          if (copy.filled != 0 && copy.variable == 1 && copy.filledWith != nullptr) {
            // Filled with a character of two or four bytes.
            part.routine = &vh_compare_variable_filled;
            part.parameter = const_cast<KeyAreaPadWeights*>(copy.filledWith);
          }
          if (copy.byRoutine != 0) {
            // The part's own routine and parameter, as the key list set them.
            part.routine = ownRoutine;
            part.parameter = ownParameter;
          }
          if (copy.byRoutine != 0 && copy.filled != 0 && copy.filledWith != nullptr &&
              ownRoutine != nullptr) {
            // Filled with a character of two or four bytes, compared by that routine.
            auto* filledBy =
                static_cast<KeyAreaFilledRoutine*>(vhgtmef(sizeof(KeyAreaFilledRoutine)));
            *filledBy = KeyAreaFilledRoutine{ownRoutine, ownParameter, *copy.filledWith};
            part.routine = &vh_compare_variable_filled_by_routine;
            part.parameter = filledBy;
          }
          if (copy.caller != nullptr) {
            // A nullable value leads with its null state byte, which the routine does not read.
            part.routine = copy.keptNull != 0 ? &vh_compare_caller_kept_null
                                              : &vh_compare_caller_sequence_padded;
            part.parameter = const_cast<CallerPadding*>(copy.caller);
          }
        }
      }
      plan->copies[plan->copyCount++] =
          KeyAreaCopySlot{copy.source, copy.length, start + copy.within, copy.weights,
                          copy.width,  copy.value,  copy.locale, copy.blank, copy.transform,
                          copy.keptNull, copy.variable};
      plan->copies[plan->copyCount - 1].filledLength = copy.filledLength;
      plan->copies[plan->copyCount - 1].filledByte = copy.filledByte;
      if (copy.value != nullptr) ++plan->computedCount;
    }
  }
  // A built or kept value's slot, as a located part's, over the value in the variable section;
  // the part compares it by its located routine.
  for (int32_t l = 0; built > 0 && l < listCount; ++l) {
    for (int32_t i = 0; i < userParts[l]; ++i) {
      KeyPart& part = lists[l]->parts[i];
      const KeyCompareRoutine routine = vh_located_key_routine(part.routine, part.parameter);
      if (routine == nullptr || keptInSection(part.parameter) == 0) continue;
      KeyAreaCopySlot& copy = plan->copies[plan->copyCount++];
      const int32_t kind = vh_delimited_key_built(part.parameter) != 0 ? kKeyAreaVariableBuilt
                                                                        : kKeyAreaVariableKept;
      copy = KeyAreaCopySlot{0,       0,       next,    nullptr, 1, nullptr,
                             nullptr, nullptr, nullptr, 0,       kind};
      copy.locator = part.parameter;
      next += kKeyAreaSlotBytes;
      part.kind = kKeyRoutine32;
      part.offset = areaOffset + copy.target;
      part.length = 0;
      part.routine = routine;
    }
  }
  // The hidden sequence part leads the stored record.
  for (int32_t i = userParts[0]; i < keys->partCount; ++i) {
    KeyPart& part = keys->parts[i];
    if (part.kind == kKeyBytes && part.length == kSequenceBytes &&
        part.offset == -(kSequenceBytes + lengthWord))
      part.offset = -(kSequenceBytes + plan->length + lengthWord);
  }
  // Each group's key set reads the records as the run stores them.
  if (groups != nullptr && groups->groups != nullptr) {
    for (int32_t g = 0; g < groups->groupCount; ++g) {
      KeyCompareContext& set = groups->groups[g];
      set.lengthPrefixDistance = context->lengthPrefixDistance;
      set.lengthAdjustment = context->lengthAdjustment;
      set.fixedLength = context->fixedLength;
    }
  }
  vhfrmef(reinterpret_cast<void**>(&lists));
  vhfrmef(reinterpret_cast<void**>(&userParts));
  return plan;
}

namespace {

void locateSlots(const KeyAreaPlan* plan, unsigned char* area, const unsigned char* data,
                 int32_t length, uint16_t source) {
  for (int32_t i = 0; i < plan->slotCount; ++i) {
    const KeyAreaSlot& slot = plan->slots[i];
    int32_t pair[2];
    vh_delimited_key_span(slot.locator, data, length, &pair[0], &pair[1], source);
    if (slot.prefix >= 0) vh_located_key_prefix(slot.locator, data + pair[0], pair[1],
                                                area + slot.prefix);
    pair[0] += plan->valueShift;
    std::memcpy(area + slot.slot, pair, sizeof pair);
  }
}

// The text of a value weighed by the locale: filled with the pad byte to length and passed
// through the changes (ignored bytes dropped, the others replaced by their weight), ended by a
// NUL. Answers its length.
int32_t localeText(const CollationTable* changes, int32_t length, const unsigned char* value,
                   int32_t present, uint8_t pad, char* text) {
  int32_t n = 0;
  for (int32_t k = 0; k < length; ++k) {
    const unsigned char c = k < present ? value[k] : pad;
    if (changes == nullptr) {
      text[n++] = static_cast<char>(c);
    } else if (changes->lengths == nullptr || changes->lengths[c] != 0) {
      text[n++] = static_cast<char>(changes->weights[c]);
    }
  }
  text[n] = 0;
  return n;
}

// Weighs a text collated by the locale into its place (KeyAreaLocale): one filled beyond its
// copy's length (filledLength) as its present bytes, the pad character to that length and blanks
// of its encoding behind.
void weighByLocale(const KeyAreaCopySlot& copy, const unsigned char* value, int32_t present,
                   uint8_t pad, unsigned char* to) {
  const int32_t filled = copy.locale->filledLength;
  if (filled <= copy.length) {
    vh_weigh_by_locale(value, present, copy.length, pad, copy.locale->changes,
                       copy.locale->place, to, &copy.locale->wide);
    return;
  }
  thread_local std::vector<unsigned char> text;
  if (text.size() < static_cast<size_t>(filled)) text.resize(static_cast<size_t>(filled));
  const int32_t given = present < copy.length ? present : copy.length;
  if (given > 0) std::memcpy(text.data(), value, static_cast<size_t>(given));
  const int32_t w = copy.locale->wide.width;
  const int32_t low = copy.locale->wide.bigEndian != 0 ? w - 1 : 0;
  // Text of an EBCDIC code page is filled with the code page's characters (the pad byte and the
  // blank as ISO 8859-1 characters), which it is read as.
  const unsigned char* page = copy.locale->wide.fromLatin1;
  const uint8_t padCharacter = page != nullptr ? page[pad] : pad;
  const uint8_t blank = page != nullptr ? page[static_cast<uint8_t>(' ')] : ' ';
  for (int32_t k = given; k < filled; ++k) {
    const int32_t within = (k - given) % w;
    text[k] = within != low ? 0 : k < copy.length ? padCharacter : blank;
  }
  vh_weigh_by_locale(text.data(), filled, filled, pad, copy.locale->changes, copy.locale->place,
                     to, &copy.locale->wide);
}

}  // namespace

void vh_weigh_by_locale(const unsigned char* value, int32_t present, int32_t length, uint8_t pad,
                        const CollationTable* changes, int32_t place, unsigned char* to,
                        const WideLocaleForm* wide) {
  // The text needs a NUL behind it: short ones on the stack, longer ones in the thread's own
  // buffer, which grows to the longest key once.
  constexpr int32_t kStackText = 256;
  char stackText[kStackText];
  thread_local std::vector<char> longText;
  char* text = stackText;
  int32_t n = 0;
  if (wide != nullptr && vh_wide_locale_reads(*wide)) {
    // The value filled with the pad character, read as the locale's characters.
    thread_local std::vector<unsigned char> filled;
    thread_local std::vector<char> characters;
    const int32_t w = wide->width;
    if (filled.size() < static_cast<size_t>(length)) filled.resize(static_cast<size_t>(length));
    const int32_t given = present < length ? present : length;
    if (given > 0) std::memcpy(filled.data(), value, static_cast<size_t>(given));
    // A code page's pad is its own blank (the pad byte as an ISO 8859-1 character).
    const uint8_t padCharacter = wide->fromLatin1 != nullptr ? wide->fromLatin1[pad] : pad;
    for (int32_t k = given; k < length; ++k) {
      const int32_t within = (k - given) % w;
      filled[k] = within == (wide->bigEndian != 0 ? w - 1 : 0) ? padCharacter : 0;
    }
    const auto room = static_cast<size_t>(vh_wide_locale_room(length, w));
    if (characters.size() < room) characters.resize(room);
    text = characters.data();
    WideLocaleForm changed = *wide;
    changed.changes = changes;
    n = vh_wide_locale_text(changed, filled.data(), length, text);
  } else {
    if (length + 1 > kStackText) {
      if (longText.size() < static_cast<size_t>(length) + 1) longText.resize(length + 1);
      text = longText.data();
    }
    n = localeText(changes, length, value, present, pad, text);
  }
  int32_t at = 0;
  for (int32_t part = 0; part <= n;) {
    const char* from = text + part;
    const size_t need = std::strxfrm(reinterpret_cast<char*>(to + at), from,
                                     static_cast<size_t>(place - at));
    if (need >= static_cast<size_t>(place - at)) vhinterr("VHKEYAREA", 1);
    at += static_cast<int32_t>(need);
    part += static_cast<int32_t>(std::strlen(from)) + 1;
    // The next part behind a 0 byte (strxfrm's answer was short of the room: it holds it).
    if (part <= n) to[at++] = 0;
  }
  std::memset(to + at, 0, static_cast<size_t>(place - at));
}

namespace {

// Copies a value as the weights of each of its bytes (width bytes a byte), those of the pad byte
// (of the copy's blank, when it has one) for the bytes of the copy's length it lacks.
void weighBytes(const KeyAreaCopySlot& copy, const unsigned char* value, int32_t present,
                uint8_t pad, unsigned char* to) {
  for (int32_t k = 0; k < copy.length; ++k) {
    // Text of two- or four-byte characters is filled with its encoding's blank.
    uint8_t byte = pad;
    if (k < present) {
      byte = value[k];
    } else if (copy.blank != nullptr) {
      byte = copy.blank->bytes[(k - present) % copy.blank->width];
    }
    const uint8_t* w = copy.weights + byte * copy.width;
    for (int32_t b = 0; b < copy.width; ++b) *to++ = w[b];
  }
}

// Copies a value as the weight strings of a sequence's transform: the value filled with the pad
// byte to the copy's length, weighed over that length.
void weighStrings(const KeyAreaCopySlot& copy, const unsigned char* value, int32_t present,
                  uint8_t pad, unsigned char* to) {
  constexpr int32_t kStackText = 256;
  unsigned char stackText[kStackText];
  thread_local std::vector<unsigned char> longText;
  unsigned char* text = stackText;
  if (copy.length > kStackText) {
    if (longText.size() < static_cast<size_t>(copy.length)) longText.resize(copy.length);
    text = longText.data();
  }
  if (present > 0) std::memcpy(text, value, static_cast<size_t>(present));
  std::memset(text + present, pad, static_cast<size_t>(copy.length - present));
  const int32_t span = copy.length * copy.transform->width;
  const int32_t n = vh_collation_transform(copy.transform, text, copy.length, to, 0);
  if (n < span) std::memset(to + n, 0, static_cast<size_t>(span - n));
}

}  // namespace

int vh_compare_prefixed_values(const unsigned char* slot1, const unsigned char* slot2,
                               const int32_t*, const int32_t*, void** parameter) {
  const auto* prefixed = static_cast<const KeyAreaPrefixed*>(*parameter);
  const unsigned char* prefix1 = slot1 + prefixed->prefixFromSlot;
  const unsigned char* prefix2 = slot2 + prefixed->prefixFromSlot;
  // Both values weighed: their weights first.
  if ((prefix1[0] & prefix2[0]) != 0) {
    const int r = std::memcmp(prefix1 + 1, prefix2 + 1, kLocatedPrefixBytes - 1);
    if (r != 0) return r < 0 ? -1 : 1;
  }
  int32_t pair1[2];
  int32_t pair2[2];
  std::memcpy(pair1, slot1, sizeof pair1);
  std::memcpy(pair2, slot2, sizeof pair2);
  void* locator = prefixed->locator;
  return prefixed->located(slot1 + prefixed->dataFromSlot + pair1[0],
                           slot2 + prefixed->dataFromSlot + pair2[0], &pair1[1], &pair2[1],
                           &locator);
}

void vh_prefixed_value(const unsigned char* record, int32_t offset, const void* parameter,
                       const unsigned char** value, int32_t* length) {
  const auto* prefixed = static_cast<const KeyAreaPrefixed*>(parameter);
  int32_t pair[2];
  std::memcpy(pair, record + offset, sizeof pair);
  *value = record + offset + prefixed->dataFromSlot + pair[0];
  *length = pair[1];
}

int32_t vh_key_area_locale_place(int32_t length, const CollationTable* changes) {
  // The weights of a text are those of its characters, level by level: a text of one byte
  // repeated weighs the most that byte can give a text of this length. Each part after the
  // first adds its 0 byte and the levels' ends.
  std::vector<char> text(static_cast<size_t>(length) + 1);
  size_t longest = 0;
  for (int b = 1; b < 256; ++b) {
    const unsigned char c = changes == nullptr ? static_cast<unsigned char>(b)
                                               : changes->weights[b];
    if (c == 0) continue;
    std::memset(text.data(), c, static_cast<size_t>(length));
    text[length] = 0;
    const size_t need = std::strxfrm(nullptr, text.data(), 0);
    if (need > longest) longest = need;
  }
  // Twice that for a multibyte character's weights against its bytes'.
  const int64_t place =
      2 * static_cast<int64_t>(longest) + 6 * static_cast<int64_t>(length) + 16;
  return static_cast<int32_t>(place > 65535 ? 65535 : place);
}

void vh_locate_key_area(const KeyAreaPlan* plan, unsigned char* area, const unsigned char* data,
                        int32_t length) {
  // The record's source was written into its area when it was stored.
  int32_t source = 0;
  if (plan->sourceNumbered != 0) std::memcpy(&source, area + kKeyAreaSourceWithin, sizeof source);
  locateSlots(plan, area, data, length, static_cast<uint16_t>(source));
}

void vh_build_key_area_values(const KeyAreaPlan* plan, unsigned char* area,
                              const unsigned char* data, int32_t length, uint16_t source,
                              double number) {
  locateSlots(plan, area, data, length, source);
  for (int32_t i = 0; i < plan->copyCount; ++i) {
    const KeyAreaCopySlot& copy = plan->copies[i];
    if (copy.variable != 0) continue;  // staged with the variable section
    if (copy.value != nullptr) {
      // The value as the task computes it for this record, cut or padded to its length.
      const ComparedRecord record{data, length, source, nullptr, number};
      const unsigned char* value = nullptr;
      int32_t valueLength = 0;
      int32_t nullState = 0;
      vhrvfld(copy.value, &record, &value, &valueLength, &nullState);
      if (value == nullptr || valueLength < 0) valueLength = 0;
      unsigned char* target = area + copy.target;
      if (copy.keptNull != 0) {
        // The null state first; a null value's bytes are the pad byte's.
        const bool null = nullState == kValueNull;
        *target++ = null ? 0 : 1;
        if (null) valueLength = 0;
      }
      const int32_t n = valueLength < copy.length ? valueLength : copy.length;
      if (copy.locale != nullptr) {
        weighByLocale(copy, value, n, plan->padByte, target);
        continue;
      }
      if (copy.weights != nullptr) {
        weighBytes(copy, value, n, plan->padByte, target);
        continue;
      }
      if (copy.transform != nullptr) {
        weighStrings(copy, value, n, plan->padByte, target);
        continue;
      }
      if (n > 0) std::memcpy(target, value, static_cast<size_t>(n));
      if (copy.blank != nullptr) {
        for (int32_t k = n; k < copy.length; ++k)
          target[k] = copy.blank->bytes[(k - n) % copy.blank->width];
        continue;
      }
      std::memset(target + n, plan->padByte, static_cast<size_t>(copy.length - n));
      continue;
    }
    int32_t present = length - copy.source;
    if (present < 0) present = 0;
    if (present > copy.length) present = copy.length;
    if (copy.locale != nullptr) {
      weighByLocale(copy, data + copy.source, present, plan->padByte, area + copy.target);
      continue;
    }
    if (copy.weights != nullptr) {
      weighBytes(copy, data + copy.source, present, plan->padByte, area + copy.target);
      continue;
    }
    if (copy.transform != nullptr) {
      weighStrings(copy, data + copy.source, present, plan->padByte, area + copy.target);
      continue;
    }
    std::memcpy(area + copy.target, data + copy.source, static_cast<size_t>(present));
    if (copy.blank != nullptr) {
      for (int32_t k = present; k < copy.length; ++k)
        area[copy.target + k] = copy.blank->bytes[(k - present) % copy.blank->width];
      continue;
    }
    std::memset(area + copy.target + present, plan->padByte,
                static_cast<size_t>(copy.length - present));
  }
}

namespace {

// The values of the variable section last evaluated on this thread: their bytes one after
// another, and each one's start and length.
struct StagedVariableSection {
  std::vector<unsigned char> bytes;
  std::vector<int32_t> pairs;
  int32_t total = 0;
  int32_t used = 0;  // bytes of the values (a kept value's slot length carries marks above them)
};

thread_local StagedVariableSection staged;

// Room in the section for n more bytes from at; it grows only for a record that needs more.
void reserve(StagedVariableSection& section, int32_t at, int64_t n) {
  const auto need = static_cast<size_t>(at + n);
  if (section.bytes.size() < need) section.bytes.resize(2 * need);
}

// Weighs text of length bytes ending in a NUL by the LC_COLLATE locale into the section from at,
// each part between NUL bytes on its own, the parts' weights joined by a 0 byte; answers where
// the weights end.
int32_t weighParts(StagedVariableSection& section, const char* text, int32_t length, int32_t at) {
  for (int32_t part = 0; part <= length;) {
    const char* from = text + part;
    const size_t need = std::strxfrm(nullptr, from, 0);
    reserve(section, at, static_cast<int64_t>(need) + 1);
    std::strxfrm(reinterpret_cast<char*>(section.bytes.data() + at), from, need + 1);
    at += static_cast<int32_t>(need);
    part += static_cast<int32_t>(std::strlen(from)) + 1;
    if (part <= length) section.bytes[at++] = 0;
  }
  return at;
}

// Weighs a value by the LC_COLLATE locale into the section from at, passed through the task's
// changes to the locale's order first (changes, one weight a byte, its ignored bytes dropped;
// none: as it stands), each part between NUL bytes on its own, the parts' weights joined by a 0
// byte; answers where the weights end.
int32_t weighWhole(StagedVariableSection& section, const unsigned char* value, int32_t length,
                   int32_t at, const CollationTable* changes) {
  thread_local std::vector<char> text;
  if (text.size() < static_cast<size_t>(length) + 1) text.resize(static_cast<size_t>(length) + 1);
  if (changes == nullptr) {
    if (length > 0) std::memcpy(text.data(), value, static_cast<size_t>(length));
  } else {
    int32_t n = 0;
    for (int32_t k = 0; k < length; ++k) {
      const unsigned char c = value[k];
      if (changes->lengths == nullptr || changes->lengths[c] != 0)
        text[n++] = static_cast<char>(changes->weights[c]);
    }
    length = n;
  }
  text[length] = 0;
  return weighParts(section, text.data(), length, at);
}

// Weighs a value of two- or four-byte characters (or of an EBCDIC code page) into the variable
// section as weighWhole does, read as the locale's characters (through the task's changes to the
// locale's order where form holds them), filled with blanks of its encoding (the pad byte in each
// character's low byte) to filledLength bytes, the whole such characters beyond that length left
// out.
int32_t weighWideWhole(StagedVariableSection& section, const unsigned char* value,
                       int32_t length, int32_t at, const WideLocaleForm& form,
                       int32_t filledLength, uint8_t pad) {
  thread_local std::vector<unsigned char> filled;
  thread_local std::vector<char> text;
  const int32_t w = form.width;
  const int32_t low = form.bigEndian != 0 ? w - 1 : 0;
  // A code page's pad is its own blank (the pad byte as an ISO 8859-1 character).
  const uint8_t padCharacter = form.fromLatin1 != nullptr ? form.fromLatin1[pad] : pad;
  // (A code page's character weighs as the pad where the task's changes give it the pad's
  // weight, as a one-byte text filled so does.)
  const uint8_t* changed = form.changes != nullptr ? form.changes->weights : nullptr;
  const auto isPad = [&](const unsigned char* c) {
    if (w == 1 && changed != nullptr && form.codePage != nullptr)
      return changed[form.codePage[c[0]]] == changed[form.codePage[padCharacter]];
    for (int32_t b = 0; b < w; ++b) {
      if (c[b] != (b == low ? padCharacter : 0)) return false;
    }
    return true;
  };
  while (filledLength > 0 && length - w >= filledLength && isPad(value + length - w)) length -= w;
  const int32_t full = std::max(length, filledLength);
  if (filled.size() < static_cast<size_t>(full)) filled.resize(static_cast<size_t>(full));
  if (length > 0) std::memcpy(filled.data(), value, static_cast<size_t>(length));
  for (int32_t k = length; k < full; ++k) filled[k] = (k - length) % w == low ? padCharacter : 0;
  const auto room = static_cast<size_t>(vh_wide_locale_room(full, w));
  if (text.size() < room) text.resize(room);
  const int32_t n = vh_wide_locale_text(form, filled.data(), full, text.data());
  return weighParts(section, text.data(), n, at);
}

// Whether a copy kept as its weights under the locale is text of two- or four-byte characters
// or of an EBCDIC code page, read as the locale's characters.
bool wideWeighed(const KeyAreaCopySlot& copy) {
  return copy.variable == kKeyAreaVariableWeighed && copy.locale != nullptr &&
         vh_wide_locale_reads(copy.locale->wide);
}

// A value weighed filled to a length (KeyAreaCopySlot::filledLength): the bytes beyond that
// length that weigh as the pad byte (through changes, when given) left out, a shorter value
// filled to it with the pad byte, into the thread's own buffer, which grows only for a value
// that needs more. Answers the bytes and their number in *length.
const unsigned char* filledValue(const unsigned char* value, int32_t* length, int32_t to,
                                 uint8_t pad, const CollationTable* changes) {
  thread_local std::vector<unsigned char> text;
  const uint8_t* changed = changes != nullptr ? changes->weights : nullptr;
  int32_t n = *length;
  while (n > to && (changed != nullptr ? changed[value[n - 1]] == changed[pad]
                                       : value[n - 1] == pad))
    --n;
  const int32_t full = n > to ? n : to;
  if (text.size() < static_cast<size_t>(full)) text.resize(static_cast<size_t>(full));
  if (n > 0) std::memcpy(text.data(), value, static_cast<size_t>(n));
  std::memset(text.data() + n, pad, static_cast<size_t>(full - n));
  *length = full;
  return text.data();
}

}  // namespace

int32_t vh_stage_key_area_variable(const KeyAreaPlan* plan, const unsigned char* data,
                                   int32_t length, uint16_t source, double number) {
  StagedVariableSection& section = staged;
  if (section.pairs.size() < static_cast<size_t>(2 * plan->variableCount))
    section.pairs.resize(static_cast<size_t>(2 * plan->variableCount));
  const ComparedRecord record{data, length, source, nullptr, number};
  int32_t at = 0;
  int32_t v = 0;
  for (int32_t i = 0; i < plan->copyCount; ++i) {
    const KeyAreaCopySlot& copy = plan->copies[i];
    if (copy.variable == 0) continue;
    const unsigned char* value = nullptr;
    int32_t valueLength = 0;
    int32_t nullState = 0;
    const bool located = copy.variable == kKeyAreaVariableBuilt ||
                         copy.variable == kKeyAreaVariableKept;
    if (!located && copy.value != nullptr) {
      vhrvfld(copy.value, &record, &value, &valueLength, &nullState);
    } else if (!located) {
      // A field of the record running to its end: its bytes as the record holds them.
      valueLength = std::min(std::max(length - copy.source, 0), copy.length);
      value = data + copy.source;
    }
    if (value == nullptr || valueLength < 0) valueLength = 0;
    const int32_t start = at;
    if (copy.keptNull != 0) {
      // The null state first: a null value is that byte alone, before every value (two nulls
      // equal).
      reserve(section, at, 1);
      const bool null = nullState == kValueNull;
      section.bytes[at++] = null ? 0 : 1;
      if (null) {
        section.pairs[2 * v] = start;
        section.pairs[2 * v + 1] = 1;
        ++v;
        continue;
      }
    }
    if (copy.filledLength > 0 && !wideWeighed(copy))
      value = filledValue(value, &valueLength, copy.filledLength,
                          copy.filledByte >= 0 ? static_cast<uint8_t>(copy.filledByte)
                                               : plan->padByte,
                          copy.locale != nullptr ? copy.locale->changes : nullptr);
    if (wideWeighed(copy)) {
      WideLocaleForm changed = copy.locale->wide;
      changed.changes = copy.locale->changes;
      at = weighWideWhole(section, value, valueLength, at, changed, copy.filledLength,
                          plan->padByte);
    } else if (copy.variable == kKeyAreaVariableBuilt) {
      reserve(section, at, vh_built_delimited_key_room(copy.locator, length));
      at += vh_build_delimited_key(copy.locator, data, length, source,
                                   section.bytes.data() + at);
    } else if (copy.variable == kKeyAreaVariableKept) {
      // The value as the record holds it before a total rewrites it; its slot keeps the marks
      // of its located length word.
      reserve(section, at, std::max(length, 0));
      int32_t marks = 0;
      at += vh_keep_delimited_key(copy.locator, data, length, source, section.bytes.data() + at,
                                  &marks);
      section.pairs[2 * v] = start;
      section.pairs[2 * v + 1] = (at - start) | marks;
      ++v;
      continue;
    } else if (copy.variable == kKeyAreaVariableWeighed) {
      at = weighWhole(section, value, valueLength, at,
                      copy.locale != nullptr ? copy.locale->changes : nullptr);
    } else if (copy.weights != nullptr) {
      // A sequence's weights of width bytes for each byte.
      reserve(section, at, static_cast<int64_t>(valueLength) * copy.width);
      unsigned char* to = section.bytes.data() + at;
      for (int32_t k = 0; k < valueLength; ++k) {
        const uint8_t* w = copy.weights + value[k] * copy.width;
        for (int32_t b = 0; b < copy.width; ++b) *to++ = w[b];
      }
      at += valueLength * copy.width;
    } else if (copy.transform != nullptr) {
      // The weight strings of a sequence's transform, level after level, each ended by a 0
      // byte, so that values of different lengths compare byte by byte as their weights do.
      reserve(section, at, vh_level_weights_room(copy.transform, valueLength));
      at += vh_level_weight_string(copy.transform, value, valueLength,
                                   section.bytes.data() + at);
    } else {
      reserve(section, at, valueLength);
      if (valueLength > 0)
        std::memcpy(section.bytes.data() + at, value, static_cast<size_t>(valueLength));
      at += valueLength;
    }
    section.pairs[2 * v] = start;
    section.pairs[2 * v + 1] = at - start;
    ++v;
  }
  section.used = at;
  section.total = roundUp8(at);
  return section.total;
}

void vh_place_key_area_variable(const KeyAreaPlan* plan, unsigned char* area,
                                const unsigned char* data, unsigned char* section) {
  const StagedVariableSection& from = staged;
  const int32_t used = from.total > 0 && plan->variableCount > 0 ? from.used : 0;
  if (used > 0) std::memcpy(section, from.bytes.data(), static_cast<size_t>(used));
  std::memset(section + used, 0, static_cast<size_t>(from.total - used));
  // Slots count as the located kinds count: from the record's data, shifted.
  const auto fromData = static_cast<int32_t>(section - data) + plan->valueShift;
  int32_t v = 0;
  for (int32_t i = 0; i < plan->copyCount; ++i) {
    const KeyAreaCopySlot& copy = plan->copies[i];
    if (copy.variable == 0) continue;
    const int32_t pair[2] = {fromData + from.pairs[2 * v], from.pairs[2 * v + 1]};
    std::memcpy(area + copy.target, pair, sizeof pair);
    ++v;
  }
  std::memcpy(area + plan->variableWithin, &from.total, sizeof from.total);
}

void vh_move_key_area_variable(const KeyAreaPlan* plan, unsigned char* area, int32_t delta) {
  if (plan == nullptr || delta == 0) return;
  for (int32_t i = 0; i < plan->copyCount; ++i) {
    const KeyAreaCopySlot& copy = plan->copies[i];
    if (copy.variable == 0) continue;
    int32_t at;
    std::memcpy(&at, area + copy.target, sizeof at);
    at += delta;
    std::memcpy(area + copy.target, &at, sizeof at);
  }
}

namespace {

// Record bytes no run exceeds (the 2-byte length), and the text a function adds to a value.
constexpr int64_t kLongestAnyRecord = 65535;
constexpr int64_t kAddedText = 256;

// Bytes of a section whose every value takes text bytes as text, kept as its copy keeps it:
// weights under the locale take a few bytes a character, at each of its levels.
int64_t sectionBytes(const KeyAreaPlan* plan, int64_t text) {
  constexpr int64_t kWeightsPerByte = 6;
  int64_t bytes = 0;
  for (int32_t i = 0; i < plan->copyCount; ++i) {
    const KeyAreaCopySlot& copy = plan->copies[i];
    if (copy.variable == 0) continue;
    text = std::max<int64_t>(text, copy.filledLength);
    bytes += copy.variable == kKeyAreaVariableWeighed ? text * kWeightsPerByte
             : copy.weights != nullptr                ? text * copy.width
             : copy.transform != nullptr
                 ? vh_level_weights_room(copy.transform, static_cast<int32_t>(text))
                 : text;
    bytes += copy.keptNull;
  }
  return bytes;
}

}  // namespace

void vh_key_area_variable_set_up(const KeyAreaPlan* plan, int variable, int32_t recordLength,
                                 int32_t* within, int32_t* longest, int32_t* most) {
  *within = 0;
  *longest = 0;
  if (most != nullptr) *most = 0;
  if (plan == nullptr || plan->variableCount == 0) return;
  // The common room: what a record's values take when none is longer than the record and a
  // little more. The most: every value as long as the longest record any run holds, and a
  // little more; kept well within what the section's 32-bit length counts.
  constexpr int64_t kCommonSection = int64_t{1} << 20;
  constexpr int64_t kMostSection = int64_t{1} << 28;
  const int64_t common = std::min(sectionBytes(plan, recordLength + kAddedText), kCommonSection);
  *longest = roundUp8(static_cast<int32_t>(common));
  if (most != nullptr) {
    const int64_t text = std::max<int64_t>(recordLength, kLongestAnyRecord) + kAddedText;
    *most = roundUp8(static_cast<int32_t>(
        std::max(common, std::min(sectionBytes(plan, text), kMostSection))));
  }
  // The area ends where the length word of a variable record (or the data) begins.
  *within = -(plan->length + (variable != 0 ? 2 : 0)) + plan->variableWithin;
}

unsigned char* vh_grow_key_area_slots(unsigned char* slots, int64_t count, int64_t bytes,
                                      int64_t grown) {
  auto* moved = static_cast<unsigned char*>(vhgtmef(count * grown));
  std::memset(moved, 0, static_cast<size_t>(count * grown));
  for (int64_t i = 0; i < count; ++i)
    std::memcpy(moved + i * grown, slots + i * bytes, static_cast<size_t>(bytes));
  vhfrmef(reinterpret_cast<void**>(&slots));
  return moved;
}

void vh_raise_key_area_variable_too_long() {
  static const char kWhat[] =
      "key values the task computes of more bytes than the longest record a run holds (65535) "
      "and 256 more (their weights six times that)";
  vhperr_raise(kMsgInternalRecordTooLong, 1024, 1, kInsertLine, kWhat,
               static_cast<int>(sizeof kWhat - 1));
}

void vh_raise_key_area_variable_beyond_load() {
  static const char kWhat[] =
      "key values the task computes of more bytes than a load of the sort's memory holds";
  vhperr_raise(kMsgInternalRecordTooLong, 1024, 1, kInsertLine, kWhat,
               static_cast<int>(sizeof kWhat - 1));
}

int vh_compare_variable_values(const unsigned char* value1, const unsigned char* value2,
                               const int32_t* length1, const int32_t* length2, void**) {
  const int32_t n = *length1 < *length2 ? *length1 : *length2;
  const int r = n > 0 ? std::memcmp(value1, value2, static_cast<size_t>(n)) : 0;
  if (r != 0) return r < 0 ? -1 : 1;
  return *length1 == *length2 ? 0 : *length1 < *length2 ? -1 : 1;
}

int vh_compare_variable_filled(const unsigned char* value1, const unsigned char* value2,
                               const int32_t* length1, const int32_t* length2,
                               void** parameter) {
  const auto* pad = static_cast<const KeyAreaPadWeights*>(*parameter);
  const int32_t n = *length1 < *length2 ? *length1 : *length2;
  const int r = n > 0 ? std::memcmp(value1, value2, static_cast<size_t>(n)) : 0;
  if (r != 0) return r < 0 ? -1 : 1;
  const bool first = *length1 > *length2;
  const unsigned char* rest = first ? value1 : value2;
  const int32_t longer = first ? *length1 : *length2;
  for (int32_t k = n; k < longer; ++k) {
    const uint8_t weight = pad->bytes[(k - n) % pad->width];
    if (rest[k] != weight) return (rest[k] > weight) == first ? 1 : -1;
  }
  return 0;
}

int vh_compare_variable_filled_by_routine(const unsigned char* value1,
                                          const unsigned char* value2, const int32_t* length1,
                                          const int32_t* length2, void** parameter) {
  const auto* by = static_cast<const KeyAreaFilledRoutine*>(*parameter);
  void* own = by->parameter;
  const bool firstShorter = *length1 < *length2;
  const int32_t shorter = firstShorter ? *length1 : *length2;
  const int32_t longer = firstShorter ? *length2 : *length1;
  if (shorter == longer || by->fill.width <= 0)
    return by->routine(value1, value2, length1, length2, &own);
  // Each thread fills into a buffer of its own, which grows only for a longer value.
  thread_local std::vector<unsigned char> work;
  if (work.size() < static_cast<size_t>(longer)) work.resize(static_cast<size_t>(longer));
  if (shorter > 0)
    std::memcpy(work.data(), firstShorter ? value1 : value2, static_cast<size_t>(shorter));
  for (int32_t at = shorter; at < longer; ++at)
    work[static_cast<size_t>(at)] = by->fill.bytes[(at - shorter) % by->fill.width];
  return firstShorter ? by->routine(work.data(), value2, &longer, length2, &own)
                      : by->routine(value1, work.data(), length1, &longer, &own);
}

namespace {

// 1 when a part of the keys (none: 0) compares a delimited field located in each record whose
// locator answers 1 to test.
int32_t anyLocatedPart(const KeyDescList* keys, int (*test)(const void*)) {
  if (keys == nullptr) return 0;
  for (int32_t i = 0; i < keys->partCount; ++i) {
    const KeyPart& part = keys->parts[i];
    if (vh_located_key_routine(part.routine, part.parameter) != nullptr &&
        test(part.parameter) != 0) {
      return 1;
    }
  }
  return 0;
}

}  // namespace

int32_t vh_keys_find_fields_per_source(const KeyDescList* keys) {
  return anyLocatedPart(keys, &vh_delimited_keys_per_source);
}

int32_t vh_keys_build_values(const KeyDescList* keys) {
  return anyLocatedPart(keys, &keptInSection);
}

int32_t vh_keys_keep_read_values(const KeyDescList* keys) {
  return anyLocatedPart(keys, &vh_delimited_key_kept);
}
