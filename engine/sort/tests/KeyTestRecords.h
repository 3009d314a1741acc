// Records and key lists for the key comparison and sort kernel tests. Each record is stored
// behind a 2-byte big-endian length that counts itself (length-prefix distance 2, adjustment 0),
// so a part's bytes to the record's end are the data length minus its offset, and a located
// value's stored offset counts from the length prefix.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/sort/vhkeycmp.h"

class KeyTestRecords {
 public:
  // Stores a record and answers its data address.
  KeyAddress add(const std::string& data) {
    std::vector<unsigned char>& r = store_.emplace_back(data.size() + 2);
    uint32_t total = static_cast<uint32_t>(data.size() + 2);
    r[0] = static_cast<unsigned char>(total >> 8);
    r[1] = static_cast<unsigned char>(total);
    if (!data.empty()) std::memcpy(r.data() + 2, data.data(), data.size());
    return r.data() + 2;
  }

  // A record of variable parts: their 4-byte (16-bit) or 8-byte (32-bit) headers one after
  // another from offset 0, then the fixed bytes, then the values.
  KeyAddress addLocated(const std::vector<std::string>& values, bool wide = false,
                        const std::string& fixed = std::string()) {
    const size_t headerSize = wide ? 8 : 4;
    std::string data(values.size() * headerSize, '\0');
    data += fixed;
    for (size_t i = 0; i < values.size(); ++i) {
      const size_t where = data.size() + 2;  // from the length prefix
      if (wide) {
        int32_t pair[2] = {static_cast<int32_t>(where), static_cast<int32_t>(values[i].size())};
        std::memcpy(&data[i * headerSize], pair, sizeof pair);
      } else {
        uint16_t pair[2] = {static_cast<uint16_t>(where), static_cast<uint16_t>(values[i].size())};
        std::memcpy(&data[i * headerSize], pair, sizeof pair);
      }
      data += values[i];
    }
    return add(data);
  }

 private:
  std::deque<std::vector<unsigned char>> store_;
};

inline KeyPart keyPart(int16_t kind, int32_t offset, int32_t length, bool descending = false) {
  KeyPart part{};
  part.kind = kind;
  part.descending = descending ? 1 : 0;
  part.offset = offset;
  part.length = length;
  return part;
}

// A key list with its comparison context, kept together so the pointers stay valid.
struct KeyTestKey {
  explicit KeyTestKey(std::vector<KeyPart> keyParts, int16_t hidden = 0, uint8_t pad = ' ')
      : parts(std::move(keyParts)) {
    list.padByte = pad;
    list.partCount = static_cast<int16_t>(parts.size());
    list.hiddenPartCount = hidden;
    for (const KeyPart& p : parts)
      if (p.nullIndicatorKind != 0) ++list.nullablePartCount;
    list.parts = parts.data();
    context.keys = &list;
    context.lengthPrefixDistance = 2;
  }
  KeyTestKey(const KeyTestKey&) = delete;
  KeyTestKey& operator=(const KeyTestKey&) = delete;

  std::vector<KeyPart> parts;
  KeyDescList list{};
  KeyCompareContext context{};
};

inline int signOf(int64_t v) { return (v > 0) - (v < 0); }
