// Runs an input record procedure over a whole input fed in buffers of a chosen size, as the
// block I/O driver does: unconsumed bytes move to the front of the next buffer, the position
// advances by the bytes consumed. Collects the delivered records' bytes.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/fields/RecordInstance.h"
#include "engine/records/vhrecproc.h"

enum class Delivered { Fixed, WithLength, LengthWord };

struct CutResult {
  std::vector<std::string> records;
  std::string left;  // bytes no call consumed at the end of the input
  InputCounters counters;
};

inline CutResult cutRecords(InputRecordProcedure procedure, int32_t code, void* format,
                            const std::string& input, size_t chunk, Delivered form,
                            int32_t fixedLength = 0, int32_t prefix = 0, int32_t room = 1000) {
  InputCounters counters{};
  RecLevelProcInfo info{};
  info.code = code;
  info.format = format;
  info.counters = &counters;
  RecordInstance record{};
  record.sourceName = "input";
  record.sourceNameLength = 5;
  FilePosition position{1, 1};
  CutResult result;
  std::string buffer;
  size_t fed = 0;
  std::vector<char*> pointers(static_cast<size_t>(room));
  std::vector<int32_t> lengths(static_cast<size_t>(room));
  std::vector<RecordPositionEntry> positions(static_cast<size_t>(room));
  for (;;) {
    const size_t more = std::min(chunk, input.size() - fed);
    buffer.append(input, fed, more);
    fed += more;
    size_t offset = 0;
    for (;;) {
      char* cursor = buffer.data() + offset;
      int32_t count = room;
      procedure(&position, &info, &record, nullptr, static_cast<int64_t>(buffer.size() - offset),
                pointers.data(), lengths.data(), positions.data(), &cursor, &count);
      const auto consumed = static_cast<size_t>(cursor - (buffer.data() + offset));
      for (int32_t i = 0; i < count; ++i) {
        const char* p = pointers[static_cast<size_t>(i)];
        switch (form) {
          case Delivered::Fixed: result.records.emplace_back(p + prefix, fixedLength); break;
          case Delivered::WithLength:
            result.records.emplace_back(p, static_cast<size_t>(lengths[static_cast<size_t>(i)]));
            break;
          case Delivered::LengthWord: {
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            result.records.emplace_back(p + 2 + prefix, static_cast<size_t>((u[0] << 8) | u[1]));
            break;
          }
        }
      }
      record.recordsReadBefore = counters.recordsRead;
      vh_advance_position(&position, static_cast<int64_t>(consumed));
      offset += consumed;
      if (count < room) break;
    }
    buffer.erase(0, offset);
    if (fed == input.size() && more == 0) break;
  }
  result.left = buffer;
  result.counters = counters;
  return result;
}
