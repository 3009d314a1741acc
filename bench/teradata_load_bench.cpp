// Packs 10,000,000 records of 8 columns (INTEGER x3, SMALLINT, DECIMAL(9,2), FLOAT, CHAR(10),
// VARCHAR(20)) into rows of the Teradata load format through the write statement's
// fillBindBuffer, with a scripted in-process wrapper that takes each filled buffer (sendRows)
// without looking at it. In the same program a loop copies the same record bytes record by
// record into a buffer of the same size. Counters: records per second of each, and allocations
// per 1,000 records of the packing (what remains is per buffer).
//   teradata_load_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/counting_allocator.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/DatabaseIo/Teradata/TeradataWriteSqlStatement.h"
#include "common/DatabaseIo/Teradata/tests/FakeTeradata.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/StageController/ColumnValueId.h"
#include "common/StageController/HalvornUserRecordId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {

constexpr size_t kRecords = 10000000;
constexpr size_t kBlock = 65536;  // records in one stage buffer

struct Column {
  const char* name;
  int32_t code;
  int32_t length;
  int32_t precision;
  int32_t scale;
};

const Column kColumns[] = {{"a", 10, 4, 0, 0},  {"b", 10, 4, 0, 0},  {"c", 10, 4, 0, 0},
                           {"d", 11, 2, 0, 0},  {"e", 12, 4, 9, 2},  {"f", 13, 8, 0, 0},
                           {"g", 15, 10, 0, 0}, {"h", 14, 20, 0, 0}};

// The field formats: those of the columns, the VARCHAR's field a fixed text of its length.
ValueFormat* fieldFormat(const Column& column) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  switch (column.code) {
    case 10: creator->designateBinaryInteger(4, true, 0, 0); break;
    case 11: creator->designateBinaryInteger(2, true, 0, 0); break;
    case 12: creator->designateBinaryInteger(4, true, column.scale, column.precision); break;
    case 13: creator->designateBinaryFloat(8); break;
    default: creator->designateFixedChar(static_cast<uint32_t>(column.length), 7); break;
  }
  return creator->getValueFormat();
}

struct Setup {
  Setup() : harness() {
    for (const Column& column : kColumns) {
      TeradataColumnDescription description;
      description.name = column.name;
      description.typeCode = column.code;
      description.length = column.length;
      description.characterLength = column.code >= 14 ? column.length : 0;
      description.precision = column.precision;
      description.scale = column.scale;
      harness.script.columns.push_back(description);
    }
    harness.script.answers = {{"select count(*)", {"0"}}, {"select database", {"sales"}}};
    harness.connect();
    descriptor.reset(newSetOfValuesRecordDescriptor());
    auto* values = dynamic_cast<SetOfValuesRecordDescriptor*>(descriptor.get());
    RecordLayout layout;
    std::vector<std::string> names;
    for (const Column& column : kColumns) {
      std::unique_ptr<ValueFormat> format(fieldFormat(column));
      FieldInformation field;
      const ColumnValueId id(column.name);
      field.setValueId(id);
      field.setColumnName(column.name);
      field.setValueFormat(*format);
      layout.addField(field);
      values->addValue(id, layout.getField(layout.getNumberOfFields()).getValueFormat());
      values->addRecordValueComponent(id);
      names.push_back(column.name);
    }
    values->setRecordValueId(HalvornUserRecordId());
    statement.reset(static_cast<TeradataWriteSqlStatement*>(
        harness.connection.createStatementToWrite(0, 1)));
    statement->setRecordDescriptor(descriptor.get());
    statement->setRecordLayout(layout);
    statement->setTableNameAndColumns("sales.wide", names);
    statement->setCommitModeAndInterval(0, 0);
    statement->execute(harness.writer);
    recordLength = 4 + 4 + 4 + 2 + 4 + 8 + 10 + 20;
    records.assign(kBlock * recordLength, 0);
    for (size_t r = 0; r < kBlock; ++r) {
      unsigned char* at = &records[r * recordLength];
      const int32_t a = static_cast<int32_t>(r);
      std::memcpy(at, &a, 4);
      std::memcpy(at + 4, &a, 4);
      std::memcpy(at + 8, &a, 4);
      const int16_t d = static_cast<int16_t>(r % 1000);
      std::memcpy(at + 12, &d, 2);
      const int32_t e = static_cast<int32_t>(r * 7 % 100000);
      std::memcpy(at + 14, &e, 4);
      const double f = static_cast<double>(r) / 3;
      std::memcpy(at + 18, &f, 8);
      std::memset(at + 26, 'A' + static_cast<int>(r % 26), 10);
      std::memset(at + 36, ' ', 20);
      std::memset(at + 36, 'a' + static_cast<int>(r % 26), 4 + r % 16);
    }
  }
  fakeTeradata::Harness harness;
  std::unique_ptr<RecordDescriptor> descriptor;
  std::unique_ptr<TeradataWriteSqlStatement> statement;
  uint32_t recordLength = 0;
  std::vector<unsigned char> records;
};

Setup& setup() {
  static Setup instance;
  return instance;
}

void BM_FillBindBuffer(benchmark::State& state) {
  Setup& s = setup();
  SilentMessageWriter silent;
  uint64_t packed = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = bench_allocations.load();
    for (size_t done = 0; done < kRecords;) {
      const unsigned char* data = s.records.data();
      uint32_t length = static_cast<uint32_t>(std::min(kBlock, kRecords - done) * s.recordLength);
      while (length > 0) {
        uint32_t consumed = 0;
        const unsigned char* rows = nullptr;
        uint32_t bytes = 0;
        uint32_t built = 0;
        s.statement->fillBindBuffer(data, length, consumed, rows, bytes, built, silent);
        s.statement->executeRows(const_cast<unsigned char*>(rows), 0, built, data, length,
                                 silent);
        packed += built;
        done += consumed / s.recordLength;
        data += consumed;
        length -= consumed;
      }
    }
    allocations += bench_allocations.load() - before;
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(packed), benchmark::Counter::kIsRate);
  state.counters["allocs/1000"] = 1000.0 * static_cast<double>(allocations) /
                                  static_cast<double>(packed);
}
BENCHMARK(BM_FillBindBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyLoop(benchmark::State& state) {
  Setup& s = setup();
  std::vector<unsigned char> target(static_cast<size_t>(s.statement->getMaximumRowLength()) *
                                    s.statement->getBindingBufferRecordCount());
  uint64_t copied = 0;
  for (auto _ : state) {
    for (size_t done = 0; done < kRecords;) {
      const size_t block = std::min(kBlock, kRecords - done);
      size_t used = 0;
      for (size_t r = 0; r < block; ++r) {
        if (used + s.recordLength > target.size()) used = 0;  // the next buffer
        std::memcpy(target.data() + used, &s.records[r * s.recordLength], s.recordLength);
        used += s.recordLength;
      }
      benchmark::DoNotOptimize(target.data());
      benchmark::ClobberMemory();
      copied += block;
      done += block;
    }
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(copied), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopyLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
