// The cut of lines of one terminator byte: every road this processor has cuts what a plain
// byte-by-byte reading cuts, wherever the terminators fall in the scanned stretches, and stops
// where that reading stops (a NUL-led line, a line outside the lengths, no room, no terminator).
#include "engine/records/vhlinecut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace TALVANE_UNITY_ID {

struct LineCutResult {
  std::vector<int64_t> starts;  // from the data's first byte
  std::vector<int32_t> lengths;
  int64_t stop = 0;
  int64_t bytes = 0;
  int64_t longest = 0;
  bool operator==(const LineCutResult&) const = default;
};

// The cut read byte by byte, as the general road reads lines.
LineCutResult cutByReading(const LineCut& limits, const std::string& text, size_t from,
                           int32_t room) {
  LineCutResult r;
  size_t next = from;
  while (static_cast<int32_t>(r.starts.size()) < room && next < text.size()) {
    if (limits.nulsPassed && text[next] == '\0') break;
    const size_t end = text.find(static_cast<char>(limits.terminator), next);
    if (end == std::string::npos) break;
    const auto length = static_cast<int64_t>(end - next);
    if (length > limits.maxLength || length < limits.minLength) break;
    r.starts.push_back(static_cast<int64_t>(next - from));
    r.lengths.push_back(static_cast<int32_t>(length));
    r.bytes += length;
    r.longest = std::max(r.longest, length);
    next = end + 1;
  }
  r.stop = static_cast<int64_t>(next - from);
  return r;
}

LineCutResult cutByRoad(LineCutRoad road, LineCut cut, const std::string& text, size_t from,
                        int32_t room) {
  std::vector<char*> pointers(static_cast<size_t>(room) + 1);
  std::vector<int32_t> lengths(static_cast<size_t>(room) + 1);
  const auto* data = reinterpret_cast<const uint8_t*>(text.data()) + from;
  const auto* limit = reinterpret_cast<const uint8_t*>(text.data()) + text.size();
  const uint8_t* stop = vh_cut_lines_by(road, cut, data, limit, pointers.data(), lengths.data(),
                                        room);
  LineCutResult r;
  for (int32_t i = 0; i < cut.count; ++i) {
    r.starts.push_back(reinterpret_cast<const uint8_t*>(pointers[static_cast<size_t>(i)]) - data);
    r.lengths.push_back(lengths[static_cast<size_t>(i)]);
  }
  r.stop = stop - data;
  r.bytes = cut.bytes;
  r.longest = cut.longest;
  return r;
}

// Lines of the given lengths, each of filler bytes (never the terminator) and its terminator.
std::string linesOf(const std::vector<int>& lengths, uint8_t terminator, uint8_t filler) {
  std::string text;
  for (int length : lengths) {
    text.append(static_cast<size_t>(length), static_cast<char>(filler));
    text.push_back(static_cast<char>(terminator));
  }
  return text;
}

// The roads this build and processor have.
std::vector<LineCutRoad> availableRoads() {
  std::vector<LineCutRoad> roads;
  for (LineCutRoad road : {LineCutRoad::Bytes, LineCutRoad::Sse2, LineCutRoad::Avx2}) {
    if (vh_line_cut_road_available(road)) roads.push_back(road);
  }
  return roads;
}

TEST(LineCut, EveryRoadCutsWhatAByteByByteReadingCuts) {
  const std::vector<LineCutRoad> roads = availableRoads();
  ASSERT_FALSE(roads.empty());

  // Lengths that put terminators at every place of a 64-byte stretch and of its two halves:
  // runs of empty lines (a stretch of terminators only), lines of 0-130 bytes, lines across
  // several stretches, and a last line without its terminator.
  std::vector<int> mixed;
  uint32_t seed = 11;
  for (int i = 0; i < 400; ++i) {
    seed = seed * 1103515245u + 12345u;
    mixed.push_back(i % 40 < 3 ? 0 : static_cast<int>((seed >> 16) % 131));
  }
  std::vector<int> everyPlace;
  for (int length = 0; length < 70; ++length) everyPlace.push_back(length);
  for (int length = 70; length > 0; length -= 3) everyPlace.push_back(length);
  // Every length from a minimum of 5 up to a maximum of 69 and back, then one under the minimum.
  std::vector<int> bounded;
  for (int length = 5; length <= 69; ++length) bounded.push_back(length);
  for (int length = 69; length >= 4; --length) bounded.push_back(length);
  const std::vector<int> empties(200, 0);
  const std::vector<int> long_ = {300, 31, 32, 33, 63, 64, 65, 1000, 0, 127, 128};

  struct Case {
    const char* what;
    std::vector<int> lengths;
    uint8_t terminator;
    uint8_t filler;
    int64_t minLength;
    int64_t maxLength;
    bool nulsPassed;
    std::string tail;    // after the lines
    std::string middle;  // amid them, where stretches are scanned ahead of it
  };
  const std::vector<Case> cases = {
      {"mixed lines", mixed, '\n', 'a', 0, 1 << 20, true, "", ""},
      {"mixed lines, last unended", mixed, '\n', 'a', 0, 1 << 20, true, std::string(90, 'z'), ""},
      {"terminator at every place", everyPlace, '\n', 'q', 0, 1 << 20, true, "x", ""},
      {"empty lines only", empties, '\n', 'a', 0, 1 << 20, true, "", ""},
      {"long lines", long_, '\n', 'b', 0, 1 << 20, true, "", ""},
      {"a terminator with its high bit", mixed, 0xff, 0x7f, 0, 1 << 20, true, "", ""},
      {"filler with its high bit", everyPlace, '\n', 0xfe, 0, 1 << 20, true, "", ""},
      {"NUL as terminator", everyPlace, 0, 'c', 0, 1 << 20, false, "", ""},
      {"a line over the maximum", mixed, '\n', 'a', 0, 120, true, "", ""},
      {"a line under the minimum", mixed, '\n', 'a', 1, 1 << 20, true, "", ""},
      {"lines at the minimum and the maximum", bounded, '\n', 'a', 5, 69, true, "", ""},
      {"a minimum below zero", mixed, '\n', 'a', -5, 120, true, "", ""},
      {"a minimum above the maximum", mixed, '\n', 'a', 10, 5, true, "", ""},
      {"a NUL-led line", everyPlace, '\n', 'a', 0, 1 << 20, true, "", std::string("\0x\n", 3)},
      {"a NUL-led line kept", everyPlace, '\n', 'a', 0, 1 << 20, false, "",
       std::string("\0x\n", 3)},
  };
  for (const Case& c : cases) {
    const std::string lines = linesOf(c.lengths, c.terminator, c.filler);
    const size_t half = c.middle.empty() ? lines.size() : lines.find('\n', lines.size() / 2) + 1;
    const std::string text = lines.substr(0, half) + c.middle + lines.substr(half) + c.tail;
    LineCut limits{};
    limits.terminator = c.terminator;
    limits.nulsPassed = c.nulsPassed;
    limits.minLength = c.minLength;
    limits.maxLength = c.maxLength;
    // Starts around the places where a stretch and its halves begin, and rooms that end the cut
    // inside a stretch.
    for (int start : {0, 1, 5, 17, 31, 32, 33, 47, 63, 64, 65}) {
      const auto from = static_cast<size_t>(start);
      for (int32_t room : {100000, 37, 1}) {
        const LineCutResult expected = cutByReading(limits, text, from, room);
        for (LineCutRoad road : roads) {
          EXPECT_EQ(cutByRoad(road, limits, text, from, room), expected)
              << c.what << ", road " << static_cast<int>(road) << ", from " << from
              << ", room " << room << ", expected " << expected.starts.size() << " lines";
        }
      }
    }
  }
}

// What a byte-by-byte reading of the whole text counts: lines ended, their longest and
// shortest, the bytes of the line left open; false when a line starts with a NUL and that stops.
struct LineCountResult {
  bool passed = true;
  int64_t lines = 0;
  int64_t longest = 0;
  int64_t shortest = INT64_MAX;
  int64_t open = 0;
  bool operator==(const LineCountResult&) const = default;
};

LineCountResult countByReading(const std::string& text, uint8_t terminator, bool nulFirstStops) {
  LineCountResult r;
  for (char ch : text) {
    if (nulFirstStops && r.open == 0 && ch == '\0') return LineCountResult{false, 0, 0, 0, 0};
    if (static_cast<uint8_t>(ch) != terminator) {
      ++r.open;
      continue;
    }
    ++r.lines;
    r.longest = std::max(r.longest, r.open);
    r.shortest = std::min(r.shortest, r.open);
    r.open = 0;
  }
  return r;
}

// The text counted by the road in pieces of the given size, as a copy reads it step by step.
LineCountResult countByRoad(LineCutRoad road, const std::string& text, size_t piece,
                            uint8_t terminator, bool nulFirstStops) {
  LineCount count{};
  count.terminator = terminator;
  count.nulFirstStops = nulFirstStops;
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size(); at += piece) {
    const size_t n = std::min(piece, text.size() - at);
    if (!vh_count_lines_by(road, count, data + at, data + at + n)) {
      return LineCountResult{false, 0, 0, 0, 0};
    }
  }
  return LineCountResult{true, count.lines, count.longest, count.shortest, count.open};
}

TEST(LineCount, EveryRoadCountsWhatAByteByByteReadingCountsInPiecesOfEverySize) {
  const std::vector<LineCutRoad> roads = availableRoads();
  ASSERT_FALSE(roads.empty());
  std::vector<int> mixed;
  uint32_t seed = 29;
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1103515245u + 12345u;
    mixed.push_back(i % 30 < 2 ? 0 : static_cast<int>((seed >> 16) % 200));
  }
  std::vector<int> everyPlace;
  for (int length = 0; length < 130; ++length) everyPlace.push_back(length);
  const std::string lines = linesOf(mixed, '\n', 'a');
  const std::string places = linesOf(everyPlace, '\n', 0xfe);
  // A NUL first on a line that starts a 64-byte stretch, one that starts a piece of 64 bytes and
  // one amid a stretch; NUL characters inside lines and at a line's end.
  std::string nulAtStretch = std::string(63, 'x') + "\n" + std::string("\0y\n", 3) + places;
  std::string nulInside = places + std::string("ab\0\0\n", 5) + places;
  std::string nulFirstLate = places + std::string("\0\n", 2);
  struct Case {
    const char* what;
    std::string text;
    uint8_t terminator;
  };
  const std::vector<Case> cases = {
      {"mixed lines", lines, '\n'},
      {"mixed lines, last open", lines + std::string(150, 'z'), '\n'},
      {"terminator at every place", places, '\n'},
      {"terminators only", std::string(300, '\n'), '\n'},
      {"one open line", std::string(200, 'q'), '\n'},
      {"empty", "", '\n'},
      {"a terminator with its high bit", linesOf(mixed, 0xff, 0x7f), 0xff},
      {"a NUL-led line at a stretch's start", nulAtStretch, '\n'},
      {"NULs inside lines", nulInside, '\n'},
      {"a NUL-led last line", nulFirstLate, '\n'},
      {"a NUL-led first line", std::string("\0a\n", 3) + lines, '\n'},
  };
  for (const Case& c : cases) {
    for (bool nulFirstStops : {false, true}) {
      const LineCountResult expected = countByReading(c.text, c.terminator, nulFirstStops);
      for (size_t piece : {size_t{1}, size_t{7}, size_t{63}, size_t{64}, size_t{65},
                           size_t{100}, size_t{128}, size_t{1} << 20}) {
        for (LineCutRoad road : roads) {
          EXPECT_EQ(countByRoad(road, c.text, piece, c.terminator, nulFirstStops), expected)
              << c.what << ", road " << static_cast<int>(road) << ", pieces of " << piece
              << (nulFirstStops ? ", NUL first stops" : "");
        }
      }
    }
  }
}

}  // namespace TALVANE_UNITY_ID
