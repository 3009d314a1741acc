// The output record set over a file: records gathered as record sets give them into an unnamed
// file and mapped back as one set, and a file in the caller's return form listed from a byte
// offset on; variable and fixed records, with and without their inputs' numbers.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/sort/vhOutputRecordSet.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhworker.h"

namespace TALVANE_UNITY_ID {

class FileOutputSets : public InvocationTest {};

// Records as the caller's return holds them: each behind its input's number when sourced, then
// behind its 2-byte big-endian length when variable. offsets[i]: where record i starts.
struct ReturnImage {
  std::vector<std::string> records;
  std::vector<uint16_t> sources;
  std::string bytes;
  std::vector<size_t> offsets;
};

ReturnImage makeImage(int32_t count, int32_t variable, int32_t recordLength, int32_t sourced,
                      unsigned seed) {
  std::mt19937 rng(seed);
  ReturnImage image;
  for (int32_t i = 0; i < count; ++i) {
    // Lengths up to 300 bytes (an empty record among them), every byte value.
    std::string r(variable != 0 ? rng() % 301 : static_cast<size_t>(recordLength), '\0');
    for (char& ch : r) ch = static_cast<char>(rng());
    const auto source = static_cast<uint16_t>(rng());
    image.offsets.push_back(image.bytes.size());
    if (sourced != 0) image.bytes.append(reinterpret_cast<const char*>(&source), 2);
    if (variable != 0) {
      image.bytes += static_cast<char>(r.size() >> 8);
      image.bytes += static_cast<char>(r.size());
    }
    image.bytes += r;
    image.records.push_back(r);
    image.sources.push_back(source);
  }
  image.offsets.push_back(image.bytes.size());
  return image;
}

// The set's records from the image's record first on: their data and numbers.
void expectSetHolds(const FileOutputSet& set, const ReturnImage& image, size_t first,
                    int32_t variable, int32_t sourced) {
  ASSERT_EQ(static_cast<size_t>(set.count), image.records.size() - first);
  EXPECT_EQ(set.sources != nullptr, sourced != 0 && set.count > 0);
  for (int32_t i = 0; i < set.count; ++i) {
    const auto* at = reinterpret_cast<const unsigned char*>(set.records[i]);
    const std::string& want = image.records[first + i];
    const size_t length = variable != 0 ? static_cast<size_t>(at[0] << 8 | at[1]) : want.size();
    const std::string got(reinterpret_cast<const char*>(at) + (variable != 0 ? 2 : 0), length);
    ASSERT_EQ(got, want) << "record " << first + i;
    if (sourced != 0) ASSERT_EQ(set.sources[i], image.sources[first + i]) << "record " << first + i;
  }
}

TEST_F(FileOutputSets, GatheredSetsComeBackAsOneSetFromAnyRecordOn) {
  struct Case {
    const char* what;
    int32_t variable;
    int32_t recordLength;
    int32_t sourced;
  };
  const Case cases[] = {
      {"variable, numbered", 1, 0, 1},
      {"variable", 1, 0, 0},
      {"fixed, numbered", 0, 17, 1},
      {"fixed", 0, 17, 0},
  };
  // More than the gathering buffer holds (1 MiB): the file is written in several pieces.
  const int32_t count = 20000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReturnImage image = makeImage(count, c.variable, c.recordLength, c.sourced, 44);
    // Given as sets give records: each address where the record starts in its own form.
    std::vector<std::string> given;
    for (const std::string& r : image.records) {
      std::string form = c.variable != 0 ? std::string{static_cast<char>(r.size() >> 8),
                                                       static_cast<char>(r.size())}
                                         : std::string();
      given.push_back(form + r);
    }
    std::vector<char*> addresses;
    for (std::string& g : given) addresses.push_back(g.data());
    OutputSetFile file{};
    vh_output_set_file_open(&file, c.variable, c.recordLength, c.sourced);
    for (int32_t at = 0; at < count; at += 777) {
      const int32_t n = std::min(777, count - at);
      vh_output_set_file_add(&file, addresses.data() + at, n, c.variable != 0 ? 2 : 0,
                             c.sourced != 0 ? image.sources.data() + at : nullptr);
    }
    FileOutputSet set{};
    EXPECT_EQ(vh_output_set_file_map(&file, OutputSetRoom{}, &set), count);
    EXPECT_EQ(file.fd, -1) << "the file is closed once mapped";
    expectSetHolds(set, image, 0, c.variable, c.sourced);
    vh_output_set_of_file_release(&set);
    EXPECT_EQ(set.count, 0);
    EXPECT_EQ(set.records, nullptr);

    // The same records in a file, listed from the start of any record on.
    const int fd = vh_output_set_unnamed_file();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, image.bytes.data(), image.bytes.size()),
              static_cast<ssize_t>(image.bytes.size()));
    const auto size = static_cast<int64_t>(image.bytes.size());
    for (size_t first : {size_t{0}, size_t{1}, size_t{count / 2}, size_t{count - 1},
                         size_t{count}}) {
      SCOPED_TRACE(first);
      const int32_t n =
          vh_output_set_of_file(fd, size, static_cast<int64_t>(image.offsets[first]), c.variable,
                                c.recordLength, c.sourced, OutputSetRoom{}, &set);
      EXPECT_EQ(n, count - static_cast<int32_t>(first));
      expectSetHolds(set, image, first, c.variable, c.sourced);
      vh_output_set_of_file_release(&set);
    }
    // A last record cut short is not what the return wrote: message 369, nothing left mapped.
    EXPECT_EQ(raisedMessageNumber([&] {
                vh_output_set_of_file(fd, size - 1, 0, c.variable, c.recordLength, c.sourced,
                                      OutputSetRoom{}, &set);
              }),
              369);
    EXPECT_EQ(set.mapping, nullptr);
    // The list of the set (8 bytes a record, 10 with the inputs' numbers) within the run's
    // memory: a list exactly as large fits, one a byte larger ends the run with the room's
    // message and leaves nothing mapped.
    const int64_t list = int64_t{count} * (c.sourced != 0 ? 10 : 8);
    EXPECT_EQ(vh_output_set_of_file(fd, size, 0, c.variable, c.recordLength, c.sourced,
                                    OutputSetRoom{list, 71}, &set),
              count);
    expectSetHolds(set, image, 0, c.variable, c.sourced);
    vh_output_set_of_file_release(&set);
    EXPECT_EQ(raisedMessageNumber([&] {
                vh_output_set_of_file(fd, size, 0, c.variable, c.recordLength, c.sourced,
                                      OutputSetRoom{list - 1, 341}, &set);
              }),
              341);
    EXPECT_EQ(set.mapping, nullptr);
    EXPECT_EQ(set.records, nullptr);
    // Records from the middle on need only their own list.
    EXPECT_EQ(vh_output_set_of_file(fd, size, static_cast<int64_t>(image.offsets[count / 2]),
                                    c.variable, c.recordLength, c.sourced,
                                    OutputSetRoom{list / 2, 71}, &set),
              count / 2);
    vh_output_set_of_file_release(&set);
    close(fd);
  }
}

// The kept loads of a run merged into one table: strings of in-memory pieces (some pieces and
// whole strings empty, one string alone holding records) give every record once, in key order
// and then by input sequence; with the key alone (no hidden sequence part) equal keys keep the
// strings' order and each string's own. Keys come from three values, so most compares tie.
TEST_F(FileOutputSets, KeptLoadsMergeIntoOneTableInKeyOrder) {
  struct Case {
    int32_t strings;
    int32_t records;
    int32_t sequenced;  // the run's key ends in the hidden sequence part
  };
  // The last two are merged in key ranges, one a step (the records of the key alone tie across
  // the ranges' bounds).
  const Case cases[] = {{1, 50, 1},  {2, 1, 1},   {3, 200, 1}, {7, 500, 1},     {16, 900, 1},
                        {5, 300, 0}, {9, 700, 0}, {4, 0, 1},   {6, 300000, 1}, {5, 300000, 0}};
  std::mt19937 rng(53);
  for (const Case& c : cases) {
    SCOPED_TRACE("strings " + std::to_string(c.strings) + ", records " +
                 std::to_string(c.records) + (c.sequenced != 0 ? "" : ", key alone"));
    // A record: its 8-byte sequence in front of its data, a 1-byte key, then its number.
    constexpr int32_t kLength = 5;
    std::vector<std::unique_ptr<unsigned char[]>> storage;
    std::vector<KeyAddress> records;
    for (int32_t i = 0; i < c.records; ++i) {
      auto block = std::make_unique<unsigned char[]>(kSequenceBytes + kLength);
      for (int k = 0; k < kSequenceBytes; ++k) {
        block[k] = static_cast<unsigned char>(static_cast<uint64_t>(i) >> (8 * (7 - k)));
      }
      unsigned char* data = block.get() + kSequenceBytes;
      data[0] = static_cast<unsigned char>('a' + rng() % 3);
      std::memcpy(data + 1, &i, sizeof i);
      records.push_back(data);
      storage.push_back(std::move(block));
    }
    KeyPart key{};
    key.kind = kKeyBytes;
    key.offset = 0;
    key.length = 1;
    SortRunState run{};
    run.context = vh_sort_core_context(&key, 1, 0, kLength, ' ');
    KeyDescList visible = *run.context->keys;
    KeyCompareContext keyAlone = *run.context;
    if (c.sequenced == 0) {
      --visible.partCount;
      visible.hiddenPartCount = 0;
      keyAlone.keys = &visible;
      run.context = &keyAlone;
    }
    run.variable = 0;
    run.recordLength = kLength;
    // The records in input order cut into strings, each in key order (stable), each cut into
    // pieces of up to 40 records with empty pieces between; the last string stays empty.
    auto keyOf = [](KeyAddress r) { return r[0]; };
    auto byKey = [&](KeyAddress a, KeyAddress b) { return keyOf(a) < keyOf(b); };
    std::vector<std::vector<KeyAddress>> tables;
    std::vector<std::unique_ptr<RecordStorageArea>> areas;
    std::vector<std::unique_ptr<StringPiece>> pieces;
    std::vector<std::unique_ptr<SortString>> strings;
    tables.reserve(static_cast<size_t>(c.records) + 64);
    const int32_t filledStrings = std::max(c.strings - 1, 1);
    size_t at = 0;
    SortString** link = &run.firstString;
    std::vector<KeyAddress> expected;
    for (int32_t s = 0; s < c.strings; ++s) {
      const size_t end = s + 1 < filledStrings ? at + records.size() / filledStrings
                                                : (s < filledStrings ? records.size() : at);
      std::vector<KeyAddress> string(records.begin() + static_cast<long>(at),
                                     records.begin() + static_cast<long>(end));
      at = end;
      std::stable_sort(string.begin(), string.end(), byKey);
      strings.push_back(std::make_unique<SortString>());
      SortString* owner = strings.back().get();
      *link = owner;
      link = &owner->next;
      StringPiece** pieceLink = &owner->firstPiece;
      for (size_t from = 0; from <= string.size();) {
        const size_t take = std::min<size_t>(rng() % 41, string.size() - from);
        tables.emplace_back(string.begin() + static_cast<long>(from),
                            string.begin() + static_cast<long>(from + take));
        areas.push_back(std::make_unique<RecordStorageArea>());
        RecordStorageArea* area = areas.back().get();
        area->tableStart = tables.back().data();
        area->entryCount = static_cast<int32_t>(take);
        area->tableCapacity = static_cast<int32_t>(take);
        pieces.push_back(std::make_unique<StringPiece>());
        StringPiece* piece = pieces.back().get();
        piece->state = kPieceInMemory;
        piece->area = area;
        piece->owner = owner;
        *pieceLink = piece;
        pieceLink = &piece->next;
        ++owner->pieceCount;
        from += take;
        if (take == 0 && from == string.size()) break;
      }
      expected.insert(expected.end(), string.begin(), string.end());
    }
    // Key order; ties by input sequence, or with the key alone by string, then by place.
    if (c.sequenced != 0) {
      std::sort(expected.begin(), expected.end(), [&](KeyAddress a, KeyAddress b) {
        return keyOf(a) != keyOf(b) ? keyOf(a) < keyOf(b) : std::memcmp(a - 8, b - 8, 8) < 0;
      });
    } else {
      std::stable_sort(expected.begin(), expected.end(), byKey);
    }
    KeyAddress* table = nullptr;
    ASSERT_EQ(vh_output_set_of_kept_loads(&run, &table), c.records);
    std::vector<KeyAddress> got(table, table + c.records);
    EXPECT_EQ(got, expected);
  }
  // The ranges' steps started CPU workers, which a run ends with its sort core.
  vh_workers_end();
}

}  // namespace TALVANE_UNITY_ID
