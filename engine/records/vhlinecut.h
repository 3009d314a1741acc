// The cut of lines of one terminator byte at the front of a buffer: the common stream input,
// taken by the stream record procedure in a loop of its own. The buffer is scanned once, 64 bytes
// a step into a mask of terminator places, with the widest vector compare the processor offers
// (chosen once a process); every road cuts the same lines. The same scan counts the lines of a
// copy that passes them as they stand.
#pragma once

#include <cstdint>

// What a cut may take and what it took.
struct LineCut {
  uint8_t terminator;
  bool nulsPassed;       // a record may not start with a NUL (passed over by the general road)
  int64_t minLength;
  int64_t maxLength;
  int32_t count;         // lines cut
  int64_t bytes;         // their bytes, without terminators
  int64_t longest;
};

// The ways of building a stretch's mask: byte by byte, 16 bytes a compare (SSE2), 32 bytes a
// compare (AVX2).
enum class LineCutRoad { Bytes, Sse2, Avx2 };

// Cuts whole lines within the lengths from data up to limit, at most room of them, into
// pointers and lengths; answers where the first line not cut starts: a line that starts with a
// NUL to pass over, lies outside the lengths or has no terminator before limit is left to the
// general road. The road the processor serves best.
const uint8_t* vh_cut_lines(LineCut& cut, const uint8_t* data, const uint8_t* limit,
                            char** pointers, int32_t* lengths, int32_t room);

// The same cut by the given road; the caller makes sure the processor has it
// (vh_line_cut_road_available).
const uint8_t* vh_cut_lines_by(LineCutRoad road, LineCut& cut, const uint8_t* data,
                               const uint8_t* limit, char** pointers, int32_t* lengths,
                               int32_t room);

// Whether this build and processor have the road.
bool vh_line_cut_road_available(LineCutRoad road);

// The lines of a text that passes as it stands, counted a piece at a time with the cut's scan:
// the terminators are found as the cut finds them, the line still open at a piece's end is
// carried into the next piece.
struct LineCount {
  uint8_t terminator;
  bool nulFirstStops;  // a line may not start with a NUL (the cut would pass over it)
  int64_t open = 0;    // bytes of the line not yet ended, carried from piece to piece
  int64_t lines = 0;   // lines ended
  int64_t longest = 0;
  int64_t shortest = INT64_MAX;
};

// Counts the lines of the piece from data up to limit into count; answers false, count then
// meaningless, when a line starts with a NUL and nulFirstStops is set. The road the processor
// serves best.
bool vh_count_lines(LineCount& count, const uint8_t* data, const uint8_t* limit);

// The same count by the given road; the caller makes sure the processor has it
// (vh_line_cut_road_available).
bool vh_count_lines_by(LineCutRoad road, LineCount& count, const uint8_t* data,
                       const uint8_t* limit);
