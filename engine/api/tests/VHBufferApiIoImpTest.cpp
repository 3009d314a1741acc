// Byte I/O over the caller's buffers, readers and writers, driven as the file layer drives it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/VHBufferApiIoImp.h"
#include "engine/api/VarnApiSourceReader.h"
#include "engine/api/vhcallerspec.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhstates.h"
#include "engine/records/EngineFile.h"
#include "talvane/varn_settings.h"

namespace TALVANE_UNITY_ID {

// Whole fixed-length records over a text, copied out as many as fit.
class FixedRecords final : public VarnholtRecordSet {
 public:
  // The text is moved in, so the set owns it and the pointer from data_.data() holds for its whole
  // life. recordLength must not be zero, because copyOut divides by it.
  FixedRecords(std::string data, int64_t recordLength)
      : data_(std::move(data)), recordLength_(recordLength) {}
  // Works like a cursor: a call continues at offset_, and the result turns true on the same call
  // that copies the last byte, so a caller need not ask again to learn of the end.
  bool copyOut(void* destination, int64_t capacity, int64_t* copied) override {
    const int64_t left = static_cast<int64_t>(data_.size()) - offset_;
    // Integer division cuts the room down to whole records: capacity 7 with length 3 gives 7 / 3 *
    // 3 = 6, and capacity 2 gives 0, which copies nothing and leaves offset_ where it was.
    const int64_t n = std::min(left, capacity / recordLength_ * recordLength_);
    if (n > 0) std::memcpy(destination, data_.data() + offset_, static_cast<size_t>(n));
    offset_ += n;
    *copied = n;
    return offset_ == static_cast<int64_t>(data_.size());
  }

 private:
  std::string data_;
  int64_t recordLength_;
  int64_t offset_ = 0;
};

using ByteIo = InvocationTest;

// Status 1 means the source goes on and 4 means it has ended. This source tells of its end one
// read late, with no bytes, unlike the chunk reader further down, whose 4 comes together with the
// last bytes.
TEST_F(ByteIo, SingleSourceBufferDeliversThenEndsOnTheNextRead) {
  const char text[] = "abcdefgh";
  VHSingleSourceBufferApiImp source(text, 8);
  char out[16] = {};
  int received = -1;
  EXPECT_EQ(source.read(out, 5, &received), 1);
  EXPECT_EQ(received, 5);
  EXPECT_EQ(source.read(out + 5, 0, &received), 1);  // nothing wanted: no end even at the end
  // Ten bytes are wanted and three are left, yet the answer is still 1; the short count is the
  // sole sign that the text ran out.
  EXPECT_EQ(source.read(out + 5, 10, &received), 1);
  EXPECT_EQ(received, 3);
  EXPECT_EQ(std::string(out, 8), "abcdefgh");
  EXPECT_EQ(source.read(out, 10, &received), 4);
  EXPECT_EQ(received, 0);
  // The end is not answered to a read of size zero, even after an earlier read has already
  // returned 4.
  EXPECT_EQ(source.read(out, 0, &received), 1);

  // A null address is accepted with length 0, and the very first read then reports the end.
  VHSingleSourceBufferApiImp empty(nullptr, 0);
  EXPECT_EQ(empty.read(out, 4, &received), 4);
  EXPECT_EQ(received, 0);
}

TEST_F(ByteIo, SetupFileBlockLinksTheObjectWithItsDirection) {
  VHSingleSourceBufferApiImp source("x", 1);
  int32_t length = 7;
  char buffer[4];
  VHSingleTargetBufferApiImp target(buffer, 4, &length, 2);
  FileDefinition definition;
  // The fill pattern makes sure that the values checked below, the zero path length among them,
  // were written by the setup call and were not there by chance.
  std::memset(static_cast<void*>(&definition), 0x5a, sizeof definition);
  vhoio_setup_file_block(&definition, &source);
  EXPECT_EQ(definition.objectIo, static_cast<VarnholtObjectIO*>(&source));
  EXPECT_EQ(definition.access, 1);
  EXPECT_EQ(definition.kind, 11);
  EXPECT_EQ(definition.pathLength, 0);
  EXPECT_EQ(definition.descriptorRecord->descriptor, -1);
  EXPECT_EQ(definition.largestTransfer, 4194304);
  // The same block is set up again without clearing it, so the access must be overwritten from 1,
  // for a source, to 2, for a target.
  vhoio_setup_file_block(&definition, &target);
  EXPECT_EQ(definition.objectIo, static_cast<VarnholtObjectIO*>(&target));
  EXPECT_EQ(definition.access, 2);
  // An object opens in its own direction alone: a target answers 0 to an input open and 1 to an
  // output open.
  EXPECT_EQ(vhoio_open_input(&target), 0);
  EXPECT_EQ(vhoio_open_output(&target), 1);
  EXPECT_EQ(vhoio_is_remote(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(vhoio_is_remote(&target, nullptr, nullptr, nullptr), 0);
  // Starts at a value other than 0, so that the zero below has to come from the call.
  int positioned = 9;
  vhoio_take_transfer_request(&source, nullptr, &positioned);
  EXPECT_EQ(positioned, 0);
  EXPECT_FALSE(vhoio_has_remote_error_text(&source));
  EXPECT_FALSE(vhoio_has_remote_error_text(nullptr));
}

// Fills one region with as many records of the given length as fit and commits it.
int64_t fillRegion(VarnholtObjectIO* target, int recordLength, char fill) {
  BufferRegion region{};
  // -1 stands for a refused region and stays apart from 0, which a region too small for one record
  // would give.
  if (vhoio_get_buffer_region(target, &region) == 0) return -1;
  // Only whole records are committed: a region of 4 with records of 3 uses 4 / 3 * 3 = 3 bytes,
  // and the next region starts right behind them.
  region.used = region.size / recordLength * recordLength;
  std::memset(region.start, fill, static_cast<size_t>(region.used));
  vhoio_commit_buffer_region(target, &region);
  return region.used;
}

// Capacity 10 with regions of at most 4 gives regions at offsets 0, 3 and 6. The third reaches 6 +
// 4 = 10, so the buffer counts as full after it, although its record leaves the last byte unused.
TEST_F(ByteIo, TargetBufferIsFilledRegionByRegionAndStoresItsLengthAtClose) {
  char buffer[10] = {};
  int32_t length = 10;  // the capacity, until the object takes it over
  VHSingleTargetBufferApiImp target(buffer, 10, &length, 4);
  // The constructor clears the caller's length, and it stays 0 until the close; reading it earlier
  // tells nothing about the bytes already written.
  EXPECT_EQ(length, 0);
  EXPECT_EQ(target.outputMode(), 3);
  // Regions are cut at the largest region: not full although a record did not fit.
  EXPECT_EQ(fillRegion(&target, 3, 'a'), 3);
  int notFull = -1;
  EXPECT_EQ(vhoio_can_use_buffer(&target, &notFull), 1);
  EXPECT_EQ(notFull, 1);
  EXPECT_EQ(fillRegion(&target, 3, 'b'), 3);
  EXPECT_EQ(fillRegion(&target, 3, 'c'), 3);  // ends at the buffer's end: now full
  EXPECT_EQ(fillRegion(&target, 3, 'd'), -1);
  EXPECT_EQ(vhoio_can_use_buffer(&target, &notFull), 0);
  EXPECT_EQ(notFull, 0);
  BufferRegion region{};
  EXPECT_EQ(vhoio_get_buffer_region(&target, &region), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(vhoio_close(&target, nullptr, nullptr), 1);
  // The stored length is the sum of the committed bytes, 3 + 3 + 3, and not the capacity.
  EXPECT_EQ(length, 9);
  EXPECT_EQ(std::string(buffer, 9), "aaabbbccc");
}

// Even with no room at all the first request succeeds and hands out a region of size 0. The
// refusal comes after that region was committed, so a caller must be ready for an empty region.
TEST_F(ByteIo, TargetOfCapacityZeroIsFullAfterItsFirstRegion) {
  int32_t length = 0;
  VHSingleTargetBufferApiImp target(nullptr, 0, &length, 2097152);
  BufferRegion region{};
  ASSERT_EQ(vhoio_get_buffer_region(&target, &region), 1);
  EXPECT_EQ(region.size, 0);
  int notFull = -1;
  EXPECT_EQ(vhoio_can_use_buffer(&target, &notFull), 0);  // a region is outstanding
  // The two answers differ on purpose of meaning: the result says whether a region can be had now,
  // notFull whether the buffer has been used up. Here the outstanding region blocks the first
  // while the second is still 1.
  EXPECT_EQ(notFull, 1);
  vhoio_commit_buffer_region(&target, &region);
  EXPECT_EQ(vhoio_get_buffer_region(&target, &region), 0);
}

TEST_F(ByteIo, BufferFullWarningReachesTheCaller) {
  int handle = 0;
  int32_t length = 0;
  // The report is made inside a mapped call, and its number is then read from the call's outcome,
  // after the target itself has gone out of scope.
  auto outcome = callMapped(
      [&](StateRecord*) {
        VHSingleTargetBufferApiImp target(nullptr, 0, &length, 16);
        vhoio_report_buffer_full(&target);
      },
      StatePair{0, 7}, &handle);
  EXPECT_EQ(outcome.result.errorNumber, 1172);
  endAllInvocations();
}

// A reader over a list of chunks; counts the routine's calls.
struct Chunks {
  varn_source_reader reader;  // first, so the routine finds the rest from the structure
  // Owns the bytes that the reader structure points to, so the strings must stay unchanged while a
  // source reads them.
  std::vector<std::string> chunks;
  // Index of the chunk the routine hands out next. startChunks sets it to 1 because chunk 0 is
  // placed in the structure directly.
  size_t next = 0;
  int calls = 0;
  int failAt = -1;  // the call that hands a chunk with a length and no address
};

void nextChunk(varn_source_reader* reader) {
  auto* c = reinterpret_cast<Chunks*>(reader);
  // Counted before the comparison, so failAt = 1 means the first call and the default of -1
  // matches none.
  ++c->calls;
  if (c->calls == c->failAt) {
    reader->buffer = nullptr;
    reader->length = 3;
    return;
  }
  // Relies on not being called again once last was set, as next would then lie behind the final
  // chunk.
  std::string& chunk = c->chunks[c->next++];
  reader->buffer = chunk.data();
  reader->length = static_cast<int>(chunk.size());
  // The flag travels with the final chunk itself: of two chunks, the routine's first call raises
  // next to 2, equal to the size, and sets last.
  reader->last = c->next == c->chunks.size() ? 1 : 0;
}

// Needs at least one chunk. The addresses are taken after the move, from the strings that c now
// owns, so c has to outlive the source reading it.
void startChunks(Chunks* c, std::vector<std::string> chunks) {
  c->chunks = std::move(chunks);
  c->reader.next_chunk = nextChunk;
  c->next = 1;
  c->reader.buffer = c->chunks[0].data();
  c->reader.length = static_cast<int>(c->chunks[0].size());
  c->reader.last = c->chunks.size() == 1 ? 1 : 0;
}

// Reads everything with reads of the given size; the statuses and the text received.
std::string readAll(VarnholtObjectIO* source, int size, std::vector<int>* statuses) {
  std::string all;
  std::vector<char> buffer(static_cast<size_t>(size));
  // The bound turns a source that never ends into a failed comparison instead of a test that
  // hangs.
  for (int guard = 0; guard < 100; ++guard) {
    int received = 0;
    int status = vhoio_read(source, buffer.data(), size, &received);
    statuses->push_back(status);
    // Appended before the status is judged, because the final status 4 may come with bytes.
    all.append(buffer.data(), static_cast<size_t>(received));
    if (status != 1) break;
  }
  return all;
}

TEST_F(ByteIo, ReaderWhoseFirstChunkIsLastNeverCallsTheRoutine) {
  Chunks c;
  startChunks(&c, {"only chunk"});
  VarnApiSourceReader adapter(&c.reader);
  VHSourceReaderIoImp source(&adapter);
  std::vector<int> statuses;
  EXPECT_EQ(readAll(&source, 64, &statuses), "only chunk");
  // One read gives both the ten bytes and the end, since the chunk was marked as the last one.
  EXPECT_EQ(statuses, std::vector<int>({4}));
  EXPECT_EQ(c.calls, 0);
  int received = 0;
  char out[4];
  EXPECT_EQ(vhoio_read(&source, out, 4, &received), 4);
  EXPECT_EQ(c.calls, 0);
}

TEST_F(ByteIo, ReaderGoesOverEmptyChunksAndChunkEnds) {
  struct Case {
    std::vector<std::string> chunks;
    int readSize;
    std::vector<int> statuses;
  };
  // Traced for the third case with reads of 4: the first takes "ab" and "cd", fetches "e" and
  // answers 1 because a byte waits; the second takes "e", finds the last chunk used up and answers
  // 4.
  const Case cases[] = {
      // an empty chunk that is not the last is passed over at once
      {{"abc", "", "def"}, 64, {4}},
      // a read that ends exactly at a chunk's end asks for the next chunk before answering
      {{"abc", "def"}, 3, {1, 4}},
      {{"ab", "cd", "e"}, 4, {1, 4}},
  };
  for (const Case& k : cases) {
    Chunks c;
    startChunks(&c, k.chunks);
    VarnApiSourceReader adapter(&c.reader);
    VHSourceReaderIoImp source(&adapter);
    std::vector<int> statuses;
    std::string expected;
    for (const auto& chunk : k.chunks) expected += chunk;
    EXPECT_EQ(readAll(&source, k.readSize, &statuses), expected);
    EXPECT_EQ(statuses, k.statuses) << expected;
  }
}

TEST_F(ByteIo, ReaderFailureIsTheObjectsErrorMessage) {
  Chunks c;
  startChunks(&c, {"abc", "def", "ghi"});
  c.failAt = 1;  // the routine's first call leaves a length without an address
  VarnApiSourceReader adapter(&c.reader);
  VHSourceReaderIoImp source(&adapter);
  char out[3];
  int received = 0;
  // The three bytes are delivered and counted although the answer is 0: the failure belongs to the
  // chunk fetched ahead, not to the data in out.
  EXPECT_EQ(vhoio_read(&source, out, 3, &received), 0);  // full at the chunk's end: asks on
  EXPECT_EQ(received, 3);
  EXPECT_EQ(vhoio_read(&source, out, 3, &received), 0);  // a failure is final
  // The message chain passes to the caller, who has to free it.
  MessageRecord* message = vhoio_error_message(&source);
  EXPECT_EQ(message->number, 1010);
  EXPECT_EQ(message->severity, 1024);
  vhmsg_free_chain(message);
}

// A writer that records what reached its routine.
struct Writer {
  // Must stay the first member, as the routines cast the structure's address back to the Writer.
  varn_target_writer writer;
  std::vector<char> buffer;
  std::string received;
  std::vector<std::pair<int, int>> calls;  // (used, last)
  // Compared with the number of calls after the current one was added, so 0 never matches and 1
  // stops at the first call.
  int stopAt = 0;                          // the call that answers 0
  int grow = 0;                            // capacity given after the first call
};

int bufferFull(varn_target_writer* w, int used, int last) {
  auto* c = reinterpret_cast<Writer*>(w);
  c->calls.emplace_back(used, last);
  // Copied before the stop and grow branches, so the bytes of a stopping call are kept and growing
  // may discard the old contents.
  c->received.append(c->buffer.data(), static_cast<size_t>(used));
  if (static_cast<int>(c->calls.size()) == c->stopAt) return 0;
  if (c->grow > 0) {
    // Assigning can move the storage, so the address in the structure has to be set again
    // afterwards.
    c->buffer.assign(static_cast<size_t>(c->grow), 0);
    w->buffer = c->buffer.data();
    w->capacity = c->grow;
  }
  return 1;
}

void startWriter(Writer* c, int capacity) {
  c->buffer.assign(static_cast<size_t>(capacity), 0);
  c->writer.buffer = c->buffer.data();
  c->writer.capacity = capacity;
  c->writer.buffer_full = bufferFull;
}

TEST_F(ByteIo, WriterReceivesWholeRecordsBufferByBuffer) {
  Writer c;
  startWriter(&c, 7);  // two 3-byte records fit
  VHTargetWriterIoImp target(&c.writer);
  // Twelve bytes through a capacity of 7 go out as 6 and 6. The second buffer is delivered before
  // the write returns, with last still 0; the flag is raised by the close alone, here with no
  // bytes left.
  FixedRecords set("aaabbbcccddd", 3);
  EXPECT_EQ(vhoio_write_record_set(&target, &set), 4);
  EXPECT_EQ(c.received, "aaabbbcccddd");
  EXPECT_EQ(c.calls, (std::vector<std::pair<int, int>>{{6, 0}, {6, 0}}));
  EXPECT_EQ(vhoio_close(&target, nullptr, nullptr), 1);
  EXPECT_EQ(c.calls.back(), std::make_pair(0, 1));
}

TEST_F(ByteIo, WriterThatStopsGetsEmptyCallsAndOneFinalCall) {
  Writer c;
  startWriter(&c, 6);
  c.stopAt = 1;
  VHTargetWriterIoImp target(&c.writer);
  FixedRecords first("aaabbbccc", 3);
  // The routine's 0 after "aaabbb" is no error: the write still answers 4 and "ccc" is dropped.
  EXPECT_EQ(vhoio_write_record_set(&target, &first), 4);
  // bufferFull returns before touching the structure when it stops, so it is the target that
  // cleared the address and the capacity.
  EXPECT_EQ(c.writer.buffer, nullptr);
  EXPECT_EQ(c.writer.capacity, 0);
  c.stopAt = -1;  // from now on answer anything but 1
  auto stop = [](varn_target_writer* w, int used, int last) {
    auto* k = reinterpret_cast<Writer*>(w);
    k->calls.emplace_back(used, last);
    return 0;
  };
  c.writer.buffer_full = stop;
  FixedRecords second("dddeee", 3);
  EXPECT_EQ(vhoio_write_record_set(&target, &second), 4);
  EXPECT_EQ(vhoio_close(&target, nullptr, nullptr), 1);
  // After the stop, the whole second set costs one call with 0 bytes, and the close adds the final
  // one.
  EXPECT_EQ(c.calls, (std::vector<std::pair<int, int>>{{6, 0}, {0, 0}, {0, 1}}));
  EXPECT_EQ(c.received, "aaabbb");
}

TEST_F(ByteIo, WriterFailures) {
  {
    Writer c;
    startWriter(&c, 2);  // a 3-byte record never fits and the routine keeps the capacity
    VHTargetWriterIoImp target(&c.writer);
    FixedRecords set("aaa", 3);
    // copyOut fits 2 / 3 * 3 = 0 bytes, and offering the buffer again brings no more room, so the
    // write fails instead of looping.
    EXPECT_EQ(vhoio_write_record_set(&target, &set), 0);
    MessageRecord* message = vhoio_error_message(&target);
    EXPECT_EQ(message->number, 1008);
    EXPECT_EQ(message->severity, 1024);
    vhmsg_free_chain(message);
  }
  {
    Writer c;
    startWriter(&c, 2);
    c.grow = 8;  // the routine hands a larger buffer: the record goes there
    VHTargetWriterIoImp target(&c.writer);
    FixedRecords set("aaa", 3);
    // The new capacity of 8 has room for 6 bytes of records, and the 3 that exist are taken.
    EXPECT_EQ(vhoio_write_record_set(&target, &set), 4);
    EXPECT_EQ(c.received, "aaa");
  }
  {
    Writer c;
    startWriter(&c, 4);
    c.writer.capacity = -1;
    VHTargetWriterIoImp target(&c.writer);
    FixedRecords set("aaa", 3);
    EXPECT_EQ(vhoio_write_record_set(&target, &set), 0);
    MessageRecord* message = vhoio_error_message(&target);
    EXPECT_EQ(message->number, 212);
    vhmsg_free_chain(message);
    // A negative capacity is refused before the routine is called at all.
    EXPECT_TRUE(c.calls.empty());
  }
}

// A consumer that answers a fixed code.
class Consumer final : public PipedItemOutputInterface<record_set> {
 public:
  explicit Consumer(int answer) : answer_(answer) {}
  int putItem(int timeout, record_set* item) override {
    timeouts.push_back(timeout);
    items.push_back(item);
    return answer_;
  }
  int close(int code) override {
    closed = code;
    return 0;
  }
  std::vector<int> timeouts;
  std::vector<record_set*> items;
  int closed = -1;

 private:
  int answer_;
};

TEST_F(ByteIo, RecordSetWriterMapsTheConsumersAnswers) {
  // Each pair is the consumer's answer and the resulting status: 0 goes on, 1 ends, and 2 to 4 are
  // failures.
  const int answers[][2] = {{0, 1}, {1, 4}, {2, 0}, {3, 0}, {4, 0}};
  for (const auto& pair : answers) {
    Consumer consumer(pair[0]);
    vhRecSetWriterImp target(&consumer);
    FixedRecords set("abc", 3);
    EXPECT_EQ(target.outputMode(), 4);
    EXPECT_EQ(vhoio_pass_record_set(&target, &set, nullptr, nullptr, nullptr, nullptr), pair[1]);
    // The set is handed on once and by address, with a timeout of 0.
    EXPECT_EQ(consumer.items, std::vector<record_set*>{&set});
    EXPECT_EQ(consumer.timeouts, std::vector<int>{0});
    EXPECT_EQ(vhoio_close(&target, nullptr, nullptr), 1);
    // closed starts at -1, so 0 shows that the close reached the consumer, whatever it answered to
    // the item.
    EXPECT_EQ(consumer.closed, 0);
  }
}

TEST_F(ByteIo, FactoriesMakeObjectsOwnedByTheInvocation) {
  int handle = 0;
  char text[] = "xyz";
  char out[8];
  int32_t length = 8;
  auto outcome = callMapped(
      [&](StateRecord*) {
        CallerSourceSpecification source{1, {text, 3}, nullptr};
        VarnholtObjectIO* input = vh_new_caller_source_io(&source);
        int received = 0;
        EXPECT_EQ(vhoio_open_input(input), 1);
        EXPECT_EQ(vhoio_read(input, out, 8, &received), 1);
        EXPECT_EQ(received, 3);
        // The leading 1 picks the single-buffer form: the object has output mode 3, as the
        // directly built buffer target has, and takes over the length on creation.
        CallerTargetSpecification target{1, {out, 8, &length}, nullptr, nullptr};
        VarnholtObjectIO* output = vh_new_caller_target_io(&target);
        EXPECT_EQ(length, 0);
        EXPECT_EQ(vhoio_open_output(output), 1);
        EXPECT_EQ(output->outputMode(), 3);
      },
      StatePair{0, 7}, &handle);
  EXPECT_EQ(outcome.returned, 0);
  endAllInvocations();  // the collector deletes both objects (the sanitizer sees no leak)
}

}  // namespace TALVANE_UNITY_ID
