// Reads 10,000,000 rows of (NUMBER(10), VARCHAR2(20), DATE) through the Oracle select reader
// into stage buffers of 1 MiB that a consumer thread empties. The wrapper object is a stand-in
// of this program whose fetch copies rows from prepared fetch buffers (22-byte numbers, 2-byte
// length texts, 7-byte dates, one block of 1,000 rows) into the reader's row-wise bind buffer,
// as the client would; the reader unloads each bind buffer into records (the number as an
// edited number, the text blank-padded, the date as YYYYMMDD), pipelined as the statement reads
// and serially. In the same program a loop copies the same row bytes row by row into the same
// stage buffers. Counters: rows per second, and allocations per 1,000 rows (what remains is per
// bind buffer and per stage buffer). The stand-in's fetches are also timed alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "bench/counting_allocator.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/Oci8ReadSqlStatement.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/tests/FakeOciWrapper.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormatCreator.h"

// The stand-in DBMS of the database layer's tests, compiled into this program (stage buffers
// and the run environment).
#define TALVANE_UNITY_ID oracle_read_bench_standin
#include "common/DatabaseIo/tests/StandInDbms.cpp"

namespace {

constexpr size_t kRows = 10000000;
constexpr size_t kCycle = 1000;
constexpr uint32_t kStageBufferSize = 1 << 20;
const char kQuery[] = "select EMPNO, ENAME, HIREDATE from EMP";

struct PreparedColumn {
  uint16_t type;
  uint16_t size;
  int16_t precision;
  int8_t scale;
  uint8_t form;
  const char* name;
  uint32_t slot;  // bytes of one value in the prepared buffer
};

const PreparedColumn kColumns[] = {{2, 22, 10, 0, 0, "EMPNO", 22},
                                   {1, 20, 0, 0, 1, "ENAME", 22},
                                   {12, 7, 0, 0, 0, "DATE", 7}};

// One block of prepared rows per column, in the client's external formats.
struct PreparedRows {
  PreparedRows() {
    for (const PreparedColumn& column : kColumns) {
      columns.emplace_back(kCycle * column.slot, 0);
    }
    for (size_t row = 0; row < kCycle; ++row) {
      unsigned char* number = &columns[0][row * 22];
      // 1000000 + row as an Oracle number: exponent 3 (base 100), digits 1, 0, row/100, row%100.
      number[0] = 5;
      number[1] = 0xC4;
      number[2] = 2;
      number[3] = 1;
      number[4] = static_cast<unsigned char>(row / 100 + 1);
      number[5] = static_cast<unsigned char>(row % 100 + 1);
      unsigned char* text = &columns[1][row * 22];
      const uint16_t length = static_cast<uint16_t>(8 + row % 12);
      std::memcpy(text, &length, 2);
      for (uint16_t k = 0; k < length; ++k) text[2 + k] = static_cast<unsigned char>('a' + (row + k) % 26);
      unsigned char* date = &columns[2][row * 7];
      const unsigned char value[7] = {120, 124, static_cast<unsigned char>(1 + row % 12),
                                      static_cast<unsigned char>(1 + row % 28), 1, 1, 1};
      std::memcpy(date, value, 7);
    }
  }
  std::vector<std::vector<unsigned char>> columns;
};

const PreparedRows& preparedRows() {
  static const PreparedRows rows;
  return rows;
}

// The wrapper's describe, defines and array fetch over the prepared rows.
class PreparedFetchWrapper : public oratest::FakeOciWrapper {
 public:
  struct Define {
    unsigned char* value = nullptr;
    unsigned char* indicator = nullptr;
    uint32_t valueSkip = 0;
    uint32_t indicatorSkip = 0;
  };

  int32_t OCIParamGet(const void*, uint32_t, void*, void** parameter, uint32_t position) override {
    *parameter = const_cast<PreparedColumn*>(&kColumns[position - 1]);
    return 0;
  }
  int32_t OCIAttrGet(const void* handle, uint32_t type, void* value, uint32_t* size,
                     uint32_t attribute, void*) override {
    if (type == 4) {
      const uint32_t n = attribute == 18 ? 3 : static_cast<uint32_t>(fetched);
      std::memcpy(value, &n, 4);
      return 0;
    }
    const auto* column = static_cast<const PreparedColumn*>(handle);
    switch (attribute) {
      case 4:
        *static_cast<const char**>(value) = column->name;
        *size = static_cast<uint32_t>(std::strlen(column->name));
        return 0;
      case 2:
        std::memcpy(value, &column->type, 2);
        return 0;
      case 32:
        std::memcpy(value, &column->form, 1);
        return 0;
      case 31: {
        const uint16_t id = 0;
        std::memcpy(value, &id, 2);
        return 0;
      }
      case 7: {
        const uint8_t nullable = 1;
        std::memcpy(value, &nullable, 1);
        return 0;
      }
      case 1:
        std::memcpy(value, &column->size, 2);
        return 0;
      case 5:
        std::memcpy(value, &column->precision, 2);
        return 0;
      case 6:
        std::memcpy(value, &column->scale, 1);
        return 0;
      default:
        return -1;
    }
  }
  int32_t OCIStmtExecute(void*, void*, void*, uint32_t, uint32_t, const void*, void*,
                         uint32_t mode) override {
    if (mode == 0) fetched = 0;
    return 0;
  }
  int32_t OCIDefineByPos(void*, void** define, void*, uint32_t position, void* value, int32_t,
                         uint16_t, void* indicator, uint16_t*, uint16_t*, uint32_t) override {
    defines[position - 1].value = static_cast<unsigned char*>(value);
    defines[position - 1].indicator = static_cast<unsigned char*>(indicator);
    *define = &defines[position - 1];
    return 0;
  }
  int32_t OCIDefineArrayOfStruct(void* define, void*, uint32_t valueSkip, uint32_t indicatorSkip,
                                 uint32_t, uint32_t) override {
    static_cast<Define*>(define)->valueSkip = valueSkip;
    static_cast<Define*>(define)->indicatorSkip = indicatorSkip;
    return 0;
  }
  // Column by column over the rows up to the end of the prepared block, each value a copy of
  // its column's fixed slot size, as a client moves the values of a received row array.
  int32_t OCIStmtFetch(void*, void*, uint32_t rows, uint16_t, uint32_t) override {
    const PreparedRows& prepared = preparedRows();
    uint32_t done = 0;
    while (done < rows && fetched < kRows) {
      const size_t row = fetched % kCycle;
      const uint32_t count = static_cast<uint32_t>(
          std::min<size_t>({rows - done, kRows - fetched, kCycle - row}));
      fetchColumn<22>(defines[0], done, prepared.columns[0].data() + row * 22, count);
      fetchColumn<22>(defines[1], done, prepared.columns[1].data() + row * 22, count);
      fetchColumn<7>(defines[2], done, prepared.columns[2].data() + row * 7, count);
      done += count;
      fetched += count;
    }
    return done < rows ? 100 : 0;
  }

  Define defines[3];
  size_t fetched = 0;

 private:
  // count values of Slot bytes from from into the define's rows from row first on.
  template <uint32_t Slot>
  static void fetchColumn(const Define& define, uint32_t first, const unsigned char* from,
                          uint32_t count) {
    unsigned char* value = define.value + static_cast<size_t>(first) * define.valueSkip;
    unsigned char* indicator = define.indicator + static_cast<size_t>(first) * define.indicatorSkip;
    const size_t valueSkip = define.valueSkip;
    const size_t indicatorSkip = define.indicatorSkip;
    constexpr uint16_t kPresent = 0;
    for (uint32_t k = 0; k < count; ++k) {
      std::memcpy(value, from, Slot);
      std::memcpy(indicator, &kPresent, 2);
      from += Slot;
      value += valueSkip;
      indicator += indicatorSkip;
    }
  }
};

RecordLayout layout() {
  RecordLayout result;
  auto add = [&](const char* name, const std::function<void(ValueFormatCreator&)>& designate) {
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    designate(*creator);
    std::unique_ptr<ValueFormat> format(creator->getValueFormat());
    FieldInformation field;
    field.setValueId(ColumnValueId(name));
    field.setColumnName(name);
    field.setValueFormat(*format);
    result.addField(field);
  };
  add("EMPNO", [](ValueFormatCreator& c) {
    std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
    options->setDecimalPoint(".");
    options->setThousandsSeparator("");
    c.designateFixedEditedNumeric(*options, 11, 2, static_cast<EncodingEnum>(7));
  });
  add("ENAME", [](ValueFormatCreator& c) { c.designateFixedChar(20, static_cast<EncodingEnum>(7)); });
  add("HIREDATE", [](ValueFormatCreator& c) {
    DatePattern pattern;
    pattern.addYear(false);
    pattern.addMonth(false, false);
    pattern.addDay(false, false);
    c.designateCharDate(pattern, 8, nullptr, nullptr, static_cast<EncodingEnum>(7));
  });
  return result;
}

// Empties stage buffers as fast as they come.
class Consumer {
 public:
  explicit Consumer(StageBufferManager* manager)
      : thread_([manager] {
          for (;;) {
            DataBuffer* buffer = manager->getFilledBuffer();
            if (buffer == nullptr) return;
            const bool last = buffer->isLastBuffer();
            buffer->reset();
            manager->putFreeBuffer(buffer);
            if (last) return;
          }
        }) {}
  ~Consumer() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

void report(benchmark::State& state, uint64_t allocations) {
  const double rows = static_cast<double>(kRows) * state.iterations();
  state.counters["rows/s"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
  state.counters["allocs/1000rows"] = static_cast<double>(allocations) * 1000.0 / rows;
}

// The select reader reading serially: each bind buffer fetched, then unloaded, on one thread.
class SerialSelectReader : public Oci8ReadSqlStatement {
 public:
  using Oci8ReadSqlStatement::Oci8ReadSqlStatement;

 protected:
  bool usesPipelinedRead() override { return false; }
};

// Pipelined (the statement's own way: fetches overlap with the unloading activities) or serial.
template <class Reader>
void readRows(benchmark::State& state) {
  PreparedFetchWrapper wrapper;
  standin::RunEnvironment run;
  SilentMessageWriter writer;
  Oci8DatabaseConnection connection(new OciServiceContext(&wrapper));
  connection.setExecutionEnvironment(run.get());
  uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Reader statement(&connection, false);
    statement.setExecutionEnvironment(run.get());
    statement.setSqlText(kQuery);
    statement.setRecordLayout(layout());
    statement.execute(writer);
    standin::StageBuffers stage(4, kStageBufferSize);
    state.ResumeTiming();
    const uint64_t before = bench_allocations.load();
    {
      Consumer consumer(stage.manager());
      statement.read(stage.manager(), writer);
      consumer.join();
    }
    allocations += bench_allocations.load() - before;
  }
  report(state, allocations);
}

void BM_OracleSelectReader(benchmark::State& state) { readRows<Oci8ReadSqlStatement>(state); }
void BM_OracleSelectReaderSerial(benchmark::State& state) {
  readRows<SerialSelectReader>(state);
}

// The stand-in's fetches alone, into a row-wise buffer of the reader's layout (three 2-byte
// indicators, then the 22-, 22- and 7-byte slots, 58 bytes a row) of 32767 rows: the part of
// the reader's time that is the client's, which no unloading can save.
void BM_StandInFetchAlone(benchmark::State& state) {
  constexpr uint32_t kRowLength = 58;
  constexpr uint32_t kFetchRows = 32767;
  const uint32_t offsets[3] = {6, 28, 50};
  std::vector<unsigned char> rows(static_cast<size_t>(kFetchRows) * kRowLength);
  PreparedFetchWrapper wrapper;
  for (uint32_t c = 0; c < 3; ++c) {
    void* define = nullptr;
    wrapper.OCIDefineByPos(nullptr, &define, nullptr, c + 1, rows.data() + offsets[c], 0, 0,
                           rows.data() + 2 * c, nullptr, nullptr, 0);
    wrapper.OCIDefineArrayOfStruct(define, nullptr, kRowLength, kRowLength, 0, 0);
  }
  uint64_t allocations = 0;
  for (auto _ : state) {
    wrapper.OCIStmtExecute(nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 0);
    const uint64_t before = bench_allocations.load();
    while (wrapper.OCIStmtFetch(nullptr, nullptr, kFetchRows, 0, 0) == 0) {
    }
    benchmark::DoNotOptimize(rows.data());
    allocations += bench_allocations.load() - before;
  }
  report(state, allocations);
}

// The same fetched row bytes (indicators and slots, 58 bytes) copied row by row.
void BM_RowCopyLoop(benchmark::State& state) {
  const PreparedRows& prepared = preparedRows();
  constexpr uint32_t kRowLength = 58;
  uint64_t allocations = 0;
  for (auto _ : state) {
    standin::StageBuffers stage(4, kStageBufferSize);
    const uint64_t before = bench_allocations.load();
    {
      Consumer consumer(stage.manager());
      DataBuffer* buffer = stage.manager()->getFreeBuffer();
      uint32_t used = 0;
      for (size_t row = 0; row < kRows; ++row) {
        if (used + kRowLength > kStageBufferSize) {
          buffer->setFilledSize(static_cast<int32_t>(used));
          stage.manager()->putFilledBuffer(buffer);
          buffer = stage.manager()->getFreeBuffer();
          used = 0;
        }
        unsigned char* out = buffer->getBuffer() + used;
        const size_t r = row % kCycle;
        std::memset(out, 0, 6);
        std::memcpy(out + 6, &prepared.columns[0][r * 22], 22);
        std::memcpy(out + 28, &prepared.columns[1][r * 22], 22);
        std::memcpy(out + 50, &prepared.columns[2][r * 7], 7);
        used += kRowLength;
      }
      buffer->setFilledSize(static_cast<int32_t>(used));
      buffer->setLastBuffer(true);
      stage.manager()->putFilledBuffer(buffer);
      consumer.join();
    }
    allocations += bench_allocations.load() - before;
  }
  report(state, allocations);
}

}  // namespace

BENCHMARK(BM_RowCopyLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_StandInFetchAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OracleSelectReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OracleSelectReaderSerial)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_MAIN();
