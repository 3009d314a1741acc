// Records, key lists and an outside oracle (GNU sort) for the tests of the in-memory sort.
//
// Every record is its own heap block (so the address sanitizer sees a key read past a record),
// stored as a 2-byte big-endian length followed by the data; the key address is the data
// address. Each key carries a 4-byte big-endian sequence number as its single hidden part, so
// the expected order is that of a stable sort by the user key.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhkeycmp.h"

namespace inmem_test {

constexpr int32_t kPrefix = 2;  // length-prefix distance of the test records

// Layouts of the test records.
enum class Layout {
  kFixed,       // [key][seq]: part kind 0 at 0, hidden part at keyLength
  kNullable,    // [key][indicator][seq]: nullable first part, indicator byte after the key
  kVar16,       // [header 16][seq][data]: kind 21 (pad 0) or 24 through a 16-bit header
  kVar32,       // [header 32][seq][data]: kind 19 or 23 through a 32-bit header
  kArea32,      // [header 32][seq] before the key address, the data at it: a part located
                // when the record was stored, its header in the key area before the record
  kTranslated,  // [key][seq]: kind 26 compared by the collating-table routine
};

class Records {
 public:
  // Stores a record with the given data; returns its key address, keyAt bytes into the data.
  KeyAddress add(const std::vector<unsigned char>& data, size_t keyAt = 0) {
    auto block = std::make_unique<unsigned char[]>(data.size() + kPrefix);
    block[0] = static_cast<unsigned char>(data.size() >> 8);
    block[1] = static_cast<unsigned char>(data.size());
    std::memcpy(block.get() + kPrefix, data.data(), data.size());
    KeyAddress key = block.get() + kPrefix + keyAt;
    blocks_.push_back(std::move(block));
    entries.push_back(key);
    return key;
  }
  std::vector<KeyAddress> entries;

 private:
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
};

inline void putSeq(std::vector<unsigned char>& data, size_t at, uint32_t seq) {
  data[at] = static_cast<unsigned char>(seq >> 24);
  data[at + 1] = static_cast<unsigned char>(seq >> 16);
  data[at + 2] = static_cast<unsigned char>(seq >> 8);
  data[at + 3] = static_cast<unsigned char>(seq);
}

inline uint32_t getSeq(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A key list and context over one layout; the context owns no distribution state until the
// test gives it one.
struct KeySetup {
  Layout layout = Layout::kFixed;
  int32_t keyLength = 10;  // fixed layouts
  KeyPart parts[2]{};
  KeyDescList keys{};
  KeyCompareContext context{};

  KeySetup(Layout l, int16_t kind, bool descending, int32_t length = 10)
      : layout(l), keyLength(length) {
    keys.padByte = 0;
    keys.partCount = 2;
    keys.hiddenPartCount = 1;
    keys.parts = parts;
    parts[0].kind = kind;
    parts[0].descending = descending ? 1 : 0;
    parts[0].offset = 0;
    parts[1].kind = kKeyBytes;
    switch (layout) {
      case Layout::kFixed:
      case Layout::kTranslated:
        parts[0].length = keyLength;
        parts[1].offset = keyLength;
        break;
      case Layout::kNullable:
        parts[0].length = keyLength;
        parts[0].nullIndicatorKind = 1;
        parts[0].nullIndicatorOffset = keyLength;
        keys.nullablePartCount = 1;
        parts[1].offset = keyLength + 1;
        break;
      case Layout::kVar16:
        parts[0].length = kind == kKeyLengthFirst16 ? 0 : -1;
        parts[1].offset = 4;
        break;
      case Layout::kVar32:
        parts[0].length = -1;
        parts[1].offset = 8;
        break;
      case Layout::kArea32:
        parts[0].length = -1;
        parts[0].offset = -kAreaBytes;
        parts[1].offset = -4;
        break;
    }
    parts[1].length = 4;
    context.keys = &keys;
    context.lengthPrefixDistance = kPrefix;
    context.lengthAdjustment = 0;
    context.distributionPlanned = 1;
  }

  // Bytes of the kArea32 layout before the key address: the header and the sequence number.
  static constexpr int32_t kAreaBytes = 12;

  // Where the key address lies in the data of a record of the layout.
  size_t keyAt() const { return layout == Layout::kArea32 ? kAreaBytes : 0; }

  // Builds the record of one key text (and null flag for the nullable layout).
  std::vector<unsigned char> record(const std::string& key, uint32_t seq, bool null = false) const {
    std::vector<unsigned char> data;
    switch (layout) {
      case Layout::kFixed:
      case Layout::kTranslated:
        data.assign(key.begin(), key.end());
        data.resize(keyLength + 4);
        putSeq(data, keyLength, seq);
        break;
      case Layout::kNullable:
        data.assign(key.begin(), key.end());
        data.resize(keyLength + 5);
        data[keyLength] = null ? 0 : 1;
        putSeq(data, keyLength + 1, seq);
        break;
      case Layout::kVar16: {
        data.resize(8 + key.size());
        const uint16_t header[2] = {static_cast<uint16_t>(kPrefix + 8),
                                    static_cast<uint16_t>(key.size())};
        std::memcpy(data.data(), header, 4);
        putSeq(data, 4, seq);
        std::memcpy(data.data() + 8, key.data(), key.size());
        break;
      }
      case Layout::kVar32: {
        data.resize(12 + key.size());
        const int32_t header[2] = {kPrefix + 12, static_cast<int32_t>(key.size())};
        std::memcpy(data.data(), header, 8);
        putSeq(data, 8, seq);
        std::memcpy(data.data() + 12, key.data(), key.size());
        break;
      }
      case Layout::kArea32: {
        // The value starts at the key address, kPrefix bytes after the base it counts from.
        data.resize(kAreaBytes + key.size());
        const int32_t header[2] = {kPrefix, static_cast<int32_t>(key.size())};
        std::memcpy(data.data(), header, 8);
        putSeq(data, 8, seq);
        std::memcpy(data.data() + kAreaBytes, key.data(), key.size());
        break;
      }
    }
    return data;
  }

  // The key text and sequence number of a stored record.
  std::string keyOf(KeyAddress key) const {
    switch (layout) {
      case Layout::kVar16: {
        uint16_t header[2];
        std::memcpy(header, key, 4);
        return std::string(reinterpret_cast<const char*>(key - kPrefix + header[0]), header[1]);
      }
      case Layout::kVar32:
      case Layout::kArea32: {
        int32_t header[2];
        std::memcpy(header, key + parts[0].offset, 8);
        return std::string(reinterpret_cast<const char*>(key - kPrefix + header[0]),
                           static_cast<size_t>(header[1]));
      }
      default:
        return std::string(reinterpret_cast<const char*>(key), static_cast<size_t>(keyLength));
    }
  }
  uint32_t seqOf(KeyAddress key) const { return getSeq(key + parts[1].offset); }
};

// The lines "key<TAB>seq" of the entries in their order.
inline std::vector<std::string> lines(const KeySetup& setup, const std::vector<KeyAddress>& run) {
  std::vector<std::string> out;
  out.reserve(run.size());
  for (KeyAddress e : run) out.push_back(setup.keyOf(e) + "\t" + std::to_string(setup.seqOf(e)));
  return out;
}

// GNU sort's stable order of the lines by their first field ("LC_ALL=C sort -s"), with extra
// options (-r, -f).
inline std::vector<std::string> gnuSort(const std::vector<std::string>& input,
                                        const std::string& options) {
  char path[] = "/tmp/inmsrtXXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  FILE* file = fdopen(fd, "w");
  for (const std::string& line : input) std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
  const std::string command = "LC_ALL=C sort -s -t '\t' -k1,1 " + options + " " + std::string(path);
  FILE* pipe = popen(command.c_str(), "r");
  std::vector<std::string> out;
  char buffer[4096];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    out.push_back(line);
  }
  if (pipe != nullptr) pclose(pipe);
  unlink(path);
  return out;
}

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() { unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
};

}  // namespace inmem_test
