// The capture groups of a match converted from the matching encoding (UTF-8) into a field's
// encoding, each group of a match at most once, into one buffer per group (groups 0 to 9). One
// converter serves one use of a regular-expression replacement on one thread: a worker's copy
// has buffers of its own of the same capacities.
#pragma once

#include <cstdint>

class UnicodeConverterOfVarnholt;
struct FieldEncodingDescriptor;

class RegexGroupEncodingConverter {
 public:
  static constexpr std::int32_t kGroupSlots = 10;
  static constexpr std::int32_t kFirstCapacity = 32;

  RegexGroupEncodingConverter();
  // Empty slots of the other's capacities (its bytes are not copied) and a text converter of
  // the same settings.
  RegexGroupEncodingConverter(const RegexGroupEncodingConverter& other);
  RegexGroupEncodingConverter& operator=(const RegexGroupEncodingConverter&) = delete;
  ~RegexGroupEncodingConverter();

  // Sets up the text converter for character data from source to target and gives every slot
  // a first buffer.
  void setUp(const FieldEncodingDescriptor* source, const FieldEncodingDescriptor* target,
             int flag1, int flag2);
  // Forgets the groups of the last match.
  void reset();
  // Converts group i of the match (PCRE2's offset vector over the subject) unless it already is;
  // the converted length. A group that is empty or took no part gives an empty text; a group
  // that does not convert gives message 83 and *status 2 (length 0).
  std::int32_t convertGroup(const void* offsets, std::int32_t group,
                            const unsigned char* subject, std::int32_t* status);
  // Copies slot i's bytes to destination; the length copied.
  std::int32_t copyGroup(std::int32_t group, unsigned char* destination) const;
  // Slot i's buffer.
  const unsigned char* getGroupData(std::int32_t group) const;
  std::int32_t getGroupCapacity(std::int32_t group) const { return slots_[group].capacity; }
  std::int32_t getGroupLength(std::int32_t group) const { return slots_[group].length; }
  bool isConverted(std::int32_t group) const { return slots_[group].converted != 0; }

 private:
  struct Slot {
    std::int32_t converted;
    unsigned char* buffer;  // the general area
    std::int32_t length;
    std::int32_t capacity;
  };

  UnicodeConverterOfVarnholt* converter_;  // the collector's
  Slot* slots_;                            // kGroupSlots entries, owned
};

// A new converter registered with the invocation's object collector.
RegexGroupEncodingConverter* newRegexGroupEncodingConverter();
// Releases a converter from the collector, which destroys it; none is an internal error.
void releaseRegexGroupEncodingConverter(RegexGroupEncodingConverter* converter);
// A copy registered with the collector.
RegexGroupEncodingConverter* copyRegexGroupEncodingConverter(
    const RegexGroupEncodingConverter* converter);

// The plain entry points of the engine's procedural code.
RegexGroupEncodingConverter* regexgroupconverter_new();
void regexgroupconverter_release(RegexGroupEncodingConverter* converter);
RegexGroupEncodingConverter* regexgroupconverter_copy(const RegexGroupEncodingConverter* converter);
void regexgroupconverter_set_up(RegexGroupEncodingConverter* converter,
                                const FieldEncodingDescriptor* source,
                                const FieldEncodingDescriptor* target, int flag1, int flag2);
void regexgroupconverter_reset(RegexGroupEncodingConverter* converter);
std::int32_t regexgroupconverter_convert_group(RegexGroupEncodingConverter* converter,
                                               const void* offsets, std::int32_t group,
                                               const unsigned char* subject,
                                               std::int32_t* status);
std::int32_t regexgroupconverter_copy_group(const RegexGroupEncodingConverter* converter,
                                            std::int32_t group, unsigned char* destination);
const unsigned char* regexgroupconverter_group_data(const RegexGroupEncodingConverter* converter,
                                                    std::int32_t group);
