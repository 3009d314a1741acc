// Keys built into an area before the record: the key parts over delimited fields are located
// once, when a record is stored, instead of in every comparison, and the values the key set-up
// copies into the key (a key sharing bytes with a field the summary rewrites, a value read by
// its routine that may not be compared where it lies) are copied there.
//
// Stored record form of a run with a key area (memory loads, sortwork strings and the merge's
// slots alike): the 8-byte sequence number, the key area, the 2-byte length of a variable record,
// the data. The area holds one slot of two host-order int32 numbers per located part: where the
// field's value starts (counted as the sort core's located kinds count, see
// vh_key_located_value) and its length. A located part compares as kind 20 (kKeyRoutine32) over
// its slot, with the routine that compares two values of its field. The record's data address
// stays its key address, so the phases that move records by their prefix carry the area along;
// whoever rebuilds a stored record's data locates its slots again (vh_locate_key_area) and keeps
// its copies: they hold the values the record was read with.
//
// Copied values follow the slots. A copied part compares its copy as it would compare the value
// where it lies, over the whole copy: the bytes a short record lacks are copied as the key's pad
// byte.
//
// A value the task computes without a length it keeps within (a function of a delimited field)
// has no copy of its own length: it goes to the record's variable section, which follows the
// record's data (behind its key padding), and the area holds its slot, of the same (offset,
// length) pair as a located part's, and the variable section's length, in 32 bits. Such a part
// compares its values byte by byte, a value that is the start of the other first (the order of
// `sort` over plain text), or, where its key asks for it (a join key paired with one delimited,
// at a fixed place or of one length), kept as it stands as a located part's bytes filled with
// the pad byte (with the fill character of records of two- or four-byte characters), kept as a
// sequence's weights of each byte as those weights filled with the pad byte's, weighed as a whole
// over the value filled with the pad byte to the partner's length, or handed to a caller's
// routine filled to the length the join gives the pair; a stored record's span counts its
// variable section.
#pragma once

#include <cstdint>

#include "engine/conversions/vhwideloc.h"

struct CallerPadding;
struct CollationTable;
struct KeyCompareContext;
struct KeyAreaPadWeights;
struct KeyDescList;
struct ProcessingDescriptor;

// A text copied as its weights under the LC_COLLATE locale (strxfrm): the value, filled with the
// pad byte to its length and passed through the task's changes to the locale's order (changes;
// none: as it stands), each part between NUL bytes weighed on its own, the parts' weights joined
// by a 0 byte and followed by 0 bytes up to the place's end. The weights then compare byte by
// byte as the locale orders the texts. The place's bytes (set up for the longest weights the
// locale gives a value of that length) are too few for a value's weights: internal error.
// A text of two- or four-byte characters or of an EBCDIC code page (wide:
// vh_wide_locale_reads) is weighed as the locale's characters it holds (vhwideloc.h), changed by
// changes as those characters, filled with the pad byte as a character of its encoding.
struct KeyAreaLocale {
  const CollationTable* changes;
  int32_t place;
  WideLocaleForm wide;
  // A value of two- or four-byte characters weighed filled with blanks of its encoding beyond its
  // copy's length to this length (a join key shorter than its partner); 0: at its own length.
  int32_t filledLength = 0;
};

// One located part: its field's locator (the parameter of its routine) and the slot's offset
// within the area; a value that takes a prefix of its weights (vh_located_key_prefix_bytes):
// the prefix's offset within the area, else -1.
struct KeyAreaSlot {
  const void* locator;
  int32_t slot;
  int32_t prefix = -1;
};

// A located part whose values take a prefix of their weights compares as kind 26
// (kKeyRoutineFixed) over its slot with vh_compare_prefixed_values, this its parameter: the
// prefixes first, the values by their located routine where the prefixes are equal.
struct KeyAreaPrefixed {
  int (*located)(const unsigned char*, const unsigned char*, const int32_t*, const int32_t*,
                 void**);
  void* locator;
  int32_t prefixFromSlot;  // the prefix's offset from the slot
  int32_t dataFromSlot;    // the located kinds' base from the slot (a slot's start counts from it)
};
int vh_compare_prefixed_values(const unsigned char* slot1, const unsigned char* slot2,
                               const int32_t* length1, const int32_t* length2, void** parameter);

// The value of such a part in a record (by its data address), as the located kinds give theirs.
void vh_prefixed_value(const unsigned char* record, int32_t offset, const void* parameter,
                       const unsigned char** value, int32_t* length);

// The blank of an encoding whose blank is not the byte ' ' (UTF-16, UTF-32, an EBCDIC code
// page): a value in that encoding shorter than its copy is filled with it, one blank
// after another, where the pad byte would stand.
struct KeyAreaBlank {
  uint8_t bytes[4];
  int32_t width;
};

// One value copied into the key: length bytes of the record from source (counted from the
// data) into the copy of part (its index in the key list), within bytes into that copy, whose
// bytes are span. A value collated by a weight table is copied as its weights: width bytes of
// weight per byte of the record or of the computed value (none: the bytes as they are). A value
// the task computes (a derived field, a converted text) is evaluated for the record and its
// length bytes copied (source unused). A
// text collated by the locale is copied as its weights (locale), span bytes of them. A computed
// value or a copied text in an encoding with a blank of its own (blank) is filled with it. A
// computed text collated by a sequence whose weights are not one string a byte is filled with
// the pad byte to its length and copied as the weight strings of that sequence's transform.
// A computed value whose null state the key keeps (keptNull 1) is preceded in its copy by a
// byte that is 0 when the record's value is null, 1 otherwise; span counts that byte.
struct KeyAreaCopy {
  int32_t part;
  int32_t source;
  int32_t length;
  int32_t within;
  int32_t span;
  const uint8_t* weights = nullptr;
  int32_t width = 1;
  const ProcessingDescriptor* value = nullptr;
  const KeyAreaLocale* locale = nullptr;
  const KeyAreaBlank* blank = nullptr;
  const CollationTable* transform = nullptr;
  int32_t keptNull = 0;
  // 1: a value without a length of its own, kept in the record's variable section (length 0,
  // span its 8-byte slot in the area): as it stands, as the weights of each of its bytes
  // (weights, width bytes a byte), or as the weight strings of transform, level after level,
  // each ended by a 0 byte (vh_level_weight_string); kKeyAreaVariableWeighed: kept there as its
  // weights under the LC_COLLATE locale (strxfrm, each part between NUL bytes on its own, joined
  // by a 0 byte), passed through the task's changes to the locale's order first where locale
  // holds them (locale->changes, one weight a byte). With keptNull its null state byte leads it there; a null value is that byte
  // alone.
  int32_t variable = 0;
  // 1: such a value kept as it stands compares as bytes filled with the pad byte to the longer
  // one's length, as the sort core compares a located part (kKeyLocated32), kept as the weights
  // of a sequence's table as weights filled with the pad byte's (vh_compare_variable_filled);
  // 0: byte by byte at their own lengths, the one that is the start of the other first.
  // Kept as it stands in records of two- or four-byte characters (filledWith), it compares filled
  // with the fill character's bytes (vh_compare_variable_filled).
  int32_t filled = 0;
  const KeyAreaPadWeights* filledWith = nullptr;
  // Such a value kept as it stands compared by a caller's routine: handed to it filled to the
  // padding's length as vh_compare_caller_sequence_padded hands values on.
  const CallerPadding* caller = nullptr;
  // 1: such a value kept as it stands compares by its part's own routine (the collating routine
  // of its encoding, or the locale's) at its own length; with filled and filledWith, the shorter
  // filled with that character to the longer's length (vh_compare_variable_filled_by_routine).
  int32_t byRoutine = 0;
  // Such a value weighed as a whole (kKeyAreaVariableWeighed, or through transform) is weighed
  // filled with the pad byte to this length, the bytes beyond it that weigh as the pad byte
  // (through the locale's changes, when given) left out; 0: at its own length.
  int32_t filledLength = 0;
  // The byte it is so filled with where it is not the pad byte (text of the records' EBCDIC code
  // page filled with its blank); -1: the pad byte.
  int32_t filledByte = -1;
};

constexpr int32_t kKeyAreaVariableWeighed = 2;
// A value of a delimited key part built from the fields it spans (vh_delimited_key_built), kept
// in the variable section as built; its part compares it by its located routine.
constexpr int32_t kKeyAreaVariableBuilt = 3;
// A value of a delimited key part over a field whose bytes a summary rewrites
// (vh_delimited_key_kept), kept in the variable section as the record was read; its part compares
// it by its located routine.
constexpr int32_t kKeyAreaVariableKept = 4;

// One copy as a record's area is built: where it goes within the area.
struct KeyAreaCopySlot {
  int32_t source;
  int32_t length;
  int32_t target;
  const uint8_t* weights;
  int32_t width;
  const ProcessingDescriptor* value;
  const KeyAreaLocale* locale;
  const KeyAreaBlank* blank;
  const CollationTable* transform;
  int32_t keptNull;  // 1: the null-state byte at target, the value after it
  int32_t variable;  // 1: a value of the variable section, its slot at target
  // kKeyAreaVariableBuilt: the delimited key part's locator that builds the value.
  const void* locator = nullptr;
  int32_t filledLength = 0;  // KeyAreaCopy::filledLength
  int32_t filledByte = -1;   // KeyAreaCopy::filledByte
};

// What a run needs to build the area of each stored record.
struct KeyAreaPlan {
  int32_t length;        // bytes of the area: 8 per located part, their prefixes, the copies
  int32_t slotCount;
  int32_t valueShift;    // added to a value's offset from the data: the located kinds' base
  KeyAreaSlot* slots;
  int32_t copyCount;
  uint8_t padByte;       // stands for the bytes a short record lacks in a copy
  KeyAreaCopySlot* copies;
  int32_t computedCount; // copies of computed values: their nodes keep their results, so the
                         // areas are built by one thread
  int32_t groupNumbered; // 1: the record's group number leads the area (4 bytes of an 8-byte
                         // slot); 0: records carry none
  int32_t sourceNumbered; // 1: the number of the source the record came from follows it in the
                          // slot's other 4 bytes (a target tests it); 0: records carry none
  int32_t numberOffset;   // the leading slot's offset from the data (both numbers), when there
  // Bytes a summary carries with each record it folded (engine/tasks/vhsum.h): a byte that is 1
  // when the record carries them, then carriedLength bytes; the byte is cleared as each record is
  // stored. carriedWithin is the byte's offset within the area (-1: records carry none),
  // carriedOffset its offset from the data.
  int32_t carriedWithin = -1;
  int32_t carriedOffset = 0;
  int32_t carriedLength = 0;
  // Values of the record's variable section (copies marked variable): how many, and where the
  // section's length (32 bits) lies within the area (-1: records have none).
  int32_t variableCount = 0;
  int32_t variableWithin = -1;
};

// Bytes of one part's slot in the area.
constexpr int32_t kKeyAreaSlotBytes = 8;

// Turns the parts of the context (a run's, with its hidden sequence part last) that compare a
// delimited field by finding it in each record into parts over slots of a key area (a part
// whose values are built from the fields they span over a value of the variable section), the parts
// of the key list's copies into parts over their copies, and moves the hidden part in front of
// the area. variable: records carry the 2-byte length. Records of groups (KeyDescList::groups)
// get their group number first in the area, and the parts of every group's key set are planned
// with the run's, each group's context taking the run's record form. Answers the plan, or none
// (the context unchanged) when no part can be located, nothing is copied and records carry no
// group number: every other kind of part stays as it is. sourceNumbered: records carry the
// number of their source as well (the leading slot is made for it alone if need be).
// carriedBytes: records have room for that many bytes a summary carries with them, behind a byte
// that says whether they hold any (the area's last slot; a plan is made for it alone if need be).
KeyAreaPlan* vh_plan_key_area(KeyCompareContext* context, int variable,
                              int32_t sourceNumbered = 0, int32_t carriedBytes = 0);

// Writes the record's group number into its area (nothing when records carry none).
inline void vh_key_area_set_group(const KeyAreaPlan* plan, unsigned char* area, int32_t group) {
  if (plan->groupNumbered != 0) __builtin_memcpy(area, &group, sizeof group);
}

// Bytes from the leading slot to the source number in it.
constexpr int32_t kKeyAreaSourceWithin = 4;

// Writes the number of the record's source into its area (nothing when records carry none).
inline void vh_key_area_set_source(const KeyAreaPlan* plan, unsigned char* area,
                                   uint16_t source) {
  if (plan->sourceNumbered == 0) return;
  const int32_t number = source;
  __builtin_memcpy(area + kKeyAreaSourceWithin, &number, sizeof number);
}

// Locates the slots and fills the copies of a record's area (vh_build_key_area's work when the
// plan has any).
void vh_build_key_area_values(const KeyAreaPlan* plan, unsigned char* area,
                              const unsigned char* data, int32_t length, uint16_t source,
                              double number);

// The most bytes of weights the LC_COLLATE locale gives a text of length bytes, passed through
// changes (none: as it stands), with room for the 0 bytes that join its parts: a copy's place.
int32_t vh_key_area_locale_place(int32_t length, const CollationTable* changes);

// Weighs a text under the LC_COLLATE locale into place bytes at to, as KeyAreaLocale says: the
// value (its first present bytes, the rest of length the pad byte) passed through changes. The
// place (vh_key_area_locale_place for length and changes) too few for its weights: internal
// error. With wide (vh_wide_locale_reads) the text's characters are weighed as the locale's (changes
// over the characters the locale writes as one byte), the pad byte a character of their
// encoding.
void vh_weigh_by_locale(const unsigned char* value, int32_t present, int32_t length, uint8_t pad,
                        const CollationTable* changes, int32_t place, unsigned char* to,
                        const WideLocaleForm* wide = nullptr);

// Builds the area of a record whose data (length bytes) is given: area is where the area
// starts. Allocates nothing. A computed value is evaluated over the record as it is given.
// source: the number of the input the record came from, whose delimiters find its fields when
// the inputs' differ; number: the record's number for messages about it (0 not known). A record
// just stored carries nothing for a summary. An area that holds only the record's numbers
// (written by vh_key_area_set_group and vh_key_area_set_source) has nothing else to build: no
// call is made.
inline void vh_build_key_area(const KeyAreaPlan* plan, unsigned char* area,
                              const unsigned char* data, int32_t length, uint16_t source = 0,
                              double number = 0) {
  if (plan->carriedWithin >= 0) area[plan->carriedWithin] = 0;
  if (plan->slotCount == 0 && plan->copyCount == 0) return;
  vh_build_key_area_values(plan, area, data, length, source, number);
}

// The variable section of a record (plan->variableCount > 0): evaluates its values for the
// record (data, length bytes; source and number as vh_build_key_area takes them) into the
// thread's own buffer, which grows only for a record that needs more, and answers the section's
// bytes (a multiple of 8). vh_build_key_area then leaves these values alone, and
// vh_place_key_area_variable writes them behind the stored data.
int32_t vh_stage_key_area_variable(const KeyAreaPlan* plan, const unsigned char* data,
                                   int32_t length, uint16_t source = 0, double number = 0);

// Writes the values the last vh_stage_key_area_variable of this thread evaluated at section (the
// bytes behind the record's stored data at data), their slots and the section's length into
// the record's area. valueShift: the plan's.
void vh_place_key_area_variable(const KeyAreaPlan* plan, unsigned char* area,
                                const unsigned char* data, unsigned char* section);

// Where the variable section's length lies from a stored record's data address (*within), the
// bytes a record's section takes in common (*longest): each value as long as the longest record
// (recordLength) and a little more, for the texts a function adds; and the most it may take
// (*most, when asked): each value as long as the longest record a run holds (65535 bytes, or
// recordLength when that is more) and as much more, its weights six times that. All 0 when the
// plan's records have none. The rooms that hold a stored record are made for the common
// section and grow for a record whose section takes more (vh_key_area_variable_room).
// variable: records carry the 2-byte length (records of one length carry none: the section's
// length in the area tells where a stored record ends).
void vh_key_area_variable_set_up(const KeyAreaPlan* plan, int variable, int32_t recordLength,
                                 int32_t* within, int32_t* longest, int32_t* most = nullptr);

// Stops the run with 2269: a record's key values without a length of their own take more than
// the most its variable section may hold.
[[noreturn]] void vh_raise_key_area_variable_too_long();

// Stops the run with 2269: a record's key values without a length of their own take more than an
// empty load of the sort's memory holds with the record.
[[noreturn]] void vh_raise_key_area_variable_beyond_load();

// The room for stored records whose variable sections took at most room bytes so far, once a
// record's section of section bytes is to be held: room when the section fits it, else the
// section's bytes; a section of more than most bytes stops the run
// (vh_raise_key_area_variable_too_long).
inline int32_t vh_key_area_variable_room(int32_t section, int32_t room, int32_t most) {
  if (section <= room) return room;
  if (section > most) vh_raise_key_area_variable_too_long();
  return section;
}

// The room staging slots made for variable sections of room bytes take once a record's section
// of section bytes (more than room) is to be staged: section's, and at least twice room (up to
// most, beyond which the run stops as vh_key_area_variable_room stops it).
inline int32_t vh_key_area_variable_grown(int32_t section, int32_t room, int32_t most) {
  const int32_t doubled = 2 * room < most ? 2 * room : most;
  const int32_t needed = vh_key_area_variable_room(section, room, most);
  return needed > doubled ? needed : doubled;
}

// Moves count staging slots of bytes bytes each into new slots of grown bytes each, each slot's
// bytes whole at its start (a staged record's slots count from its data) and the rest zeroed;
// answers the new slots, the old ones freed.
unsigned char* vh_grow_key_area_slots(unsigned char* slots, int64_t count, int64_t bytes,
                                      int64_t grown);

// Moves the slots of a record's variable section by delta bytes: the section was moved so, as
// its data grew or shrank.
void vh_move_key_area_variable(const KeyAreaPlan* plan, unsigned char* area, int32_t delta);

// The length of a stored record's variable section: the 32-bit word at within bytes from its
// data address.
inline int32_t vh_key_area_variable_bytes(const unsigned char* data, int32_t within) {
  int32_t n;
  __builtin_memcpy(&n, data + within, sizeof n);
  return n;
}

// The order of two values of the variable section: byte by byte, the one that is the start of
// the other first.
int vh_compare_variable_values(const unsigned char* value1, const unsigned char* value2,
                               const int32_t* length1, const int32_t* length2, void** parameter);

// The weights of the pad byte a value of the variable section kept as a sequence's weights is
// filled with: width bytes (at most 4).
struct KeyAreaPadWeights {
  uint8_t bytes[4];
  int32_t width;
};

// The order of two such values compared filled: the common length byte by byte, then the rest of
// the longer against the pad byte's weights (the parameter, a KeyAreaPadWeights), one weight
// after another, as a delimited field weighed by the same table compares.
int vh_compare_variable_filled(const unsigned char* value1, const unsigned char* value2,
                               const int32_t* length1, const int32_t* length2, void** parameter);

// Such values compared by their encoding's collating routine, the shorter filled with the fill
// character (of two or four bytes) to the longer's length: the parameter, a
// KeyAreaFilledRoutine. A join key the task computes without a length of Unicode text of an
// encoding of its own whose partner lies at a fixed place is ordered so, as the pairing compares
// them ("ab" with "ab" and blanks).
struct KeyAreaFilledRoutine {
  int (*routine)(const unsigned char*, const unsigned char*, const int32_t*, const int32_t*,
                 void**);
  void* parameter;
  KeyAreaPadWeights fill;
};
int vh_compare_variable_filled_by_routine(const unsigned char* value1,
                                          const unsigned char* value2, const int32_t* length1,
                                          const int32_t* length2, void** parameter);

// Locates the slots of a record's area again over its rebuilt data (by the source number in the
// area, when records carry one); the copies and the bytes a summary carries stay.
void vh_locate_key_area(const KeyAreaPlan* plan, unsigned char* area, const unsigned char* data,
                        int32_t length);

// 1 when a part of the keys (none: 0) finds a delimited field by each record's input, which
// only a key area located as the records are stored can compare (vh_delimited_keys_per_source).
int32_t vh_keys_find_fields_per_source(const KeyDescList* keys);

// 1 when a part of the keys (none: 0) compares values built from the delimited fields they span
// (vh_delimited_key_built), which a key area keeps built once per record, or values kept as the
// records were read (vh_delimited_key_kept).
int32_t vh_keys_build_values(const KeyDescList* keys);

// 1 when a part of the keys (none: 0) compares delimited values kept as the records were read,
// before a summary's totals rewrote them (vh_delimited_key_kept).
int32_t vh_keys_keep_read_values(const KeyDescList* keys);
