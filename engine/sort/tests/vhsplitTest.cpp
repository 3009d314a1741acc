// Partial records between input buffers: the unfinished record at a buffer's end is placed just
// before the next read, which starts on an aligned address, and records cut across any buffer
// size come out whole and in order; a record the input's end cuts short is message 270.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/sort/vhsplit.h"

namespace TALVANE_UNITY_ID {

// An input of bytes read in pieces of at most `piece` bytes.
struct Input {
  std::string data;
  size_t at = 0;
  int64_t piece = 1 << 20;
  std::vector<int64_t> readOffsets;  // where in the buffer each read started
  unsigned char* buffer = nullptr;
};

int readPiece(void* list, unsigned char* at, int64_t room, int64_t* bytes) {
  auto* in = static_cast<Input*>(list);
  in->readOffsets.push_back(at - in->buffer);
  int64_t n = std::min<int64_t>({room, in->piece, static_cast<int64_t>(in->data.size() - in->at)});
  std::memcpy(at, in->data.data() + in->at, static_cast<size_t>(n));
  in->at += static_cast<size_t>(n);
  *bytes = n;
  return in->at < in->data.size() ? 42 : 80;
}

// Records are lines: every whole line is kept.
struct Lines {
  std::vector<std::string> records;
};

int64_t cutLines(void* context, unsigned char* begin, unsigned char* end, int) {
  auto* lines = static_cast<Lines*>(context);
  unsigned char* start = begin;
  for (unsigned char* p = begin; p < end; ++p) {
    if (*p == '\n') {
      lines->records.emplace_back(reinterpret_cast<char*>(start), p - start);
      start = p + 1;
    }
  }
  return end - start;
}

class SplitBuffers : public InvocationTest {
 protected:
  // Reads the input through buffers of the given capacity with a carry area for longest bytes.
  std::vector<std::string> run(Input* in, int64_t capacity, int64_t longest) {
    std::vector<unsigned char> buffer(static_cast<size_t>(capacity));
    in->buffer = buffer.data();
    Lines lines;
    InputReadState state{};
    state.procedure = cutLines;
    state.procedureContext = &lines;
    state.bufferStart = buffer.data();
    state.capacity = capacity;
    state.position = InputPosition{1, 1};
    do {
      vh_start_carry_read(in, &state, longest, readPiece);
      vh_split_buffer(&state);
    } while (state.lastResult == 42);
    // The position stands after the last byte.
    int64_t at = (state.position.sector - 1) * 512 + state.position.offset - 1;
    EXPECT_EQ(at, static_cast<int64_t>(in->data.size()));
    return lines.records;
  }
};

TEST_F(SplitBuffers, RecordsComeOutWholeWhateverTheReadSizes) {
  std::string data;
  std::vector<std::string> expected;
  for (int i = 0; i < 400; ++i) {
    std::string r(static_cast<size_t>(1 + (i * 37) % 300), static_cast<char>('a' + i % 26));
    expected.push_back(r);
    data += r + "\n";
  }
  for (int64_t piece : {1, 7, 300, 512, 5000}) {
    Input in;
    in.data = data;
    in.piece = piece;
    EXPECT_EQ(run(&in, 512 + 4096, 301), expected) << piece;
    // Every read starts at the end of the carry area, on an aligned address.
    for (int64_t offset : in.readOffsets) EXPECT_EQ(offset, 512) << piece;
  }
}

TEST_F(SplitBuffers, APartialRecordIsPlacedJustBeforeTheAlignedRead) {
  // An unfinished record of 60 bytes goes 452 bytes into a buffer read afresh, and the read of
  // the rest starts at 512, on the alignment.
  Input in;
  in.data = std::string(499, 'x') + "\n" + std::string(99, 'y') + "\n";
  in.piece = 600 - 100;
  std::vector<unsigned char> buffer(2048);
  in.buffer = buffer.data();
  Lines lines;
  InputReadState state{};
  state.procedure = cutLines;
  state.procedureContext = &lines;
  state.bufferStart = buffer.data();
  state.capacity = 2048;
  state.position = InputPosition{1, 1};
  vh_start_buffer_read(&in, &state, readPiece);
  EXPECT_EQ(in.readOffsets.back(), 0);  // nothing carried: the read starts at the buffer start
  EXPECT_EQ(vh_split_buffer(&state), 0);
  in.piece = 60;
  // The first 60 bytes of the second line are read and left unfinished.
  vh_start_buffer_read(&in, &state, readPiece);
  EXPECT_EQ(vh_split_buffer(&state), 60);
  in.piece = 1000;
  vh_start_buffer_read(&in, &state, readPiece);
  EXPECT_EQ(state.dataStart - buffer.data(), 512 - 60);
  EXPECT_EQ(in.readOffsets.back(), 512);
  EXPECT_EQ(vh_split_buffer(&state), 0);
  EXPECT_EQ(lines.records, (std::vector<std::string>{std::string(499, 'x'), std::string(99, 'y')}));
}

// Lines that do not start with '#' are kept: the selection a record source makes.
int64_t cutSelectedLines(void* context, unsigned char* begin, unsigned char* end, int ended) {
  auto* lines = static_cast<Lines*>(context);
  const size_t before = lines->records.size();
  const int64_t left = cutLines(context, begin, end, ended);
  auto comment = [](const std::string& r) { return !r.empty() && r[0] == '#'; };
  auto first = lines->records.begin() + static_cast<std::ptrdiff_t>(before);
  lines->records.erase(std::remove_if(first, lines->records.end(), comment), lines->records.end());
  return left;
}

TEST_F(SplitBuffers, SelectingCutsKeepTheSelectedRecordsWholeAndInOrder) {
  std::string data;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    std::string r(static_cast<size_t>(1 + (i * 53) % 200), static_cast<char>('a' + i % 26));
    if (i % 3 == 0) r[0] = '#';
    if (r[0] != '#') expected.push_back(r);
    data += r + "\n";
  }
  for (int64_t piece : {1, 13, 512, 3000}) {
    Input in;
    in.data = data;
    in.piece = piece;
    std::vector<unsigned char> buffer(512 + 2048);
    in.buffer = buffer.data();
    Lines lines;
    InputReadState state{};
    state.procedure = cutSelectedLines;
    state.procedureContext = &lines;
    state.bufferStart = buffer.data();
    state.capacity = static_cast<int64_t>(buffer.size());
    state.position = InputPosition{1, 1};
    vh_start_buffer_read(&in, &state, readPiece);
    int steps = 0;
    while (vh_split_buffer_select(&in, &state, readPiece) != 0) ++steps;
    EXPECT_EQ(lines.records, expected) << piece;
    EXPECT_EQ((state.position.sector - 1) * 512 + state.position.offset - 1,
              static_cast<int64_t>(data.size()));
    // A read of the rest of the buffer follows every cut but the last.
    EXPECT_EQ(static_cast<int64_t>(in.readOffsets.size()), steps + 1) << piece;
  }
}

TEST_F(SplitBuffers, ARecordCutShortByTheEndOfTheInputIsRefused) {
  Input in;
  in.data = "whole\nunfinished";
  EXPECT_EQ(raisedMessageNumber([&] { run(&in, 1024, 64); }), kMsgRecordLength);
}

}  // namespace TALVANE_UNITY_ID
