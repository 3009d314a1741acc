// Sources of stored records and a runner of one output record procedure, shared by the tests of
// the output writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vhoutfmt.h"

// Stored records of one source: fixed records as they are, variable records behind a 2-byte
// big-endian length.
struct StoredSource {
  RecLevelProcInfo info{};
  std::vector<std::string> stored;
  std::vector<char*> pointers;

  static StoredSource fixed(const std::vector<std::string>& records) {
    StoredSource s;
    s.info.code = kLevelInputFixed;
    s.info.recordLength = records.empty() ? 0 : static_cast<int32_t>(records[0].size());
    s.stored = records;
    s.point();
    return s;
  }
  static StoredSource variable(const std::vector<std::string>& records, int32_t prefix = 0) {
    StoredSource s;
    s.info.code = kLevelInputVariable;
    s.info.prefixLength = prefix;
    s.info.dataOffset = prefix;
    for (const std::string& r : records) {
      std::string one;
      one.push_back(static_cast<char>(r.size() >> 8));
      one.push_back(static_cast<char>(r.size() & 0xFF));
      for (int32_t i = 0; i < prefix; ++i) one.push_back(static_cast<char>('P' + i));
      s.stored.push_back(one + r);
    }
    s.point();
    return s;
  }
  void point() {
    pointers.clear();
    for (std::string& r : stored) pointers.push_back(r.data());
  }
};

// What one call of a procedure did.
struct Written {
  std::string bytes;
  int32_t consumed;
};

// Calls the procedure once on the records from first on, with bytesFree bytes of buffer.
inline Written writeOnce(OutputRecordProcedure procedure, StoredSource& source,
                         RecLevelProcInfo& target, RecordInstance& record, int64_t bytesFree,
                         size_t first = 0, const int32_t* indexes = nullptr,
                         RecordAddressTable* addresses = nullptr) {
  std::vector<char> buffer(static_cast<size_t>(bytesFree) + 64, '\x7E');
  char* cursor = buffer.data();
  int32_t count = static_cast<int32_t>(source.pointers.size() - first);
  procedure(&source.info, &target, &record, nullptr, source.pointers.data() + first,
            indexes != nullptr ? indexes + first : nullptr, bytesFree, &count, &cursor,
            addresses);
  for (size_t i = static_cast<size_t>(bytesFree); i < buffer.size(); ++i) {
    if (buffer[i] != '\x7E') ADD_FAILURE() << "byte written beyond the bytes free at " << i;
  }
  return {std::string(buffer.data(), cursor), count};
}

// Calls the procedure until every record is consumed, each call with a buffer of bytesFree
// bytes (the caller's flush between calls), and answers all bytes written.
inline std::string writeAll(OutputRecordProcedure procedure, StoredSource& source,
                            RecLevelProcInfo& target, RecordInstance& record, int64_t bytesFree,
                            const int32_t* indexes = nullptr) {
  std::string all;
  size_t first = 0;
  int calls = 0;
  while (first < source.pointers.size()) {
    Written w = writeOnce(procedure, source, target, record, bytesFree, first, indexes);
    all += w.bytes;
    first += static_cast<size_t>(w.consumed);
    if (++calls > 10000) {
      ADD_FAILURE() << "the procedure makes no progress";
      break;
    }
  }
  return all;
}

// The terminator list of an encoding: the line feed, vertical tab, form feed, carriage return
// and escape of the encoding (width bytes each, in that order).
struct TerminatorsOf {
  TerminatorsOf(const std::string& characters, int32_t width) : bytes(characters) {
    list.entries = reinterpret_cast<const uint8_t*>(bytes.data());
    list.count = 5;
    if (width == 1) {
      for (char c : bytes) list.table[static_cast<uint8_t>(c)] = 1;
    }
  }
  TerminatorsOf(const TerminatorsOf&) = delete;
  TerminatorsOf& operator=(const TerminatorsOf&) = delete;
  std::string bytes;
  TerminatorList list{};
};

inline std::string bytesOf(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}
