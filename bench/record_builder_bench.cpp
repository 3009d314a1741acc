// Building and reading the code base's record families, 10M records a pass, each against a
// memcpy of the same bytes in the same run: set-of-values records of 3 fixed and 3 variable
// values built and read back (all values at once through the descriptor's read plan, value by
// value, and both over a buffer of records walked with the descriptor's iterator),
// paired join records, mixed records of two types, and 20-byte values enclosed and reduced
// (each against a copy of what it writes: the enclosed texts, the plain values; reduced also as
// the enclosed field of a delimited record). Every benchmark counts the allocations made
// while it runs (a global operator new that counts): "allocs/record" must stay 0. The ratio to
// the matching memcpy benchmark ("copy ...") is the figure to watch.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "common/FieldHandling/EnclosedFieldScanner.h"
#include "common/FieldHandling/FunctionValue.h"
#include "common/FieldHandling/FunctionValueDescriptorCreator.h"
#include "common/FieldHandling/JoinRecordDescriptor.h"
#include "common/FieldHandling/MixedRecordDescriptor.h"
#include "common/FieldHandling/RecordIterator.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "bench/counting_allocator.h"

namespace {

constexpr int kRecords = 10000000;
constexpr int kInputs = 1024;  // distinct inputs, used in turn
constexpr size_t kArea = 1 << 20;

std::unique_ptr<ValueFormat> charFormat(uint32_t length, bool fixed) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  if (fixed) {
    creator->designateFixedChar(length, kEncodingDefaultAscii);
  } else {
    creator->designateVariableChar(length, kEncodingDefaultAscii);
  }
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

std::string randomText(std::mt19937& random, size_t length) {
  std::string s;
  for (size_t k = 0; k < length; ++k) s.push_back(static_cast<char>('a' + random() % 26));
  return s;
}

void finish(benchmark::State& state, uint64_t allocated, uint64_t bytes) {
  const auto passes = static_cast<int64_t>(state.iterations());
  state.SetItemsProcessed(passes * kRecords);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["allocs/record"] =
      static_cast<double>(allocated) / static_cast<double>(passes * kRecords);
}

// Copies records of the given lengths one after another into the area, as a builder writes them.
void copyRecords(benchmark::State& state, const std::vector<std::string>& inputs) {
  std::vector<unsigned char> area(kArea);
  uint64_t bytes = 0;
  const uint64_t before = bench_allocations.load();
  for (auto _ : state) {
    size_t position = 0;
    for (int i = 0; i < kRecords; ++i) {
      const std::string& input = inputs[static_cast<size_t>(i % kInputs)];
      if (position + input.size() > kArea) position = 0;
      std::memcpy(area.data() + position, input.data(), input.size());
      position += input.size();
      bytes += input.size();
    }
    benchmark::DoNotOptimize(area.data());
  }
  finish(state, bench_allocations.load() - before, bytes);
}

// Set-of-values records of 3 fixed values (4, 8, 2 bytes) and 3 variable ones (up to 20).
struct SetOfValues {
  std::unique_ptr<RecordDescriptor> owner{newSetOfValuesRecordDescriptor()};
  SetOfValuesRecordDescriptor& d = dynamic_cast<SetOfValuesRecordDescriptor&>(*owner);
  std::vector<std::vector<std::string>> values;
  std::vector<std::string> records;  // as built, for the copy and the read

  SetOfValues() {
    const uint32_t lengths[] = {4, 20, 8, 20, 2, 20};
    for (int k = 0; k < 6; ++k) {
      d.addValue(CustomValueId(k), charFormat(lengths[k], k % 2 == 0).get());
    }
    std::mt19937 random(5);
    std::vector<unsigned char> area(256);
    for (int i = 0; i < kInputs; ++i) {
      std::vector<std::string> row;
      for (int k = 0; k < 6; ++k) row.push_back(randomText(random, k % 2 == 0 ? lengths[k] : 5 + random() % 12));
      std::vector<NewFieldValue> v;
      for (const std::string& s : row) {
        v.push_back({reinterpret_cast<const unsigned char*>(s.data()), static_cast<uint32_t>(s.size()), true});
      }
      RecordOutputArea out{area.data(), area.size(), 0};
      d.buildRecord(v.data(), nullptr, nullptr, out);
      records.emplace_back(reinterpret_cast<char*>(area.data()), out.position);
      values.push_back(row);
    }
  }
};

SetOfValues& setOfValues() {
  static SetOfValues s;
  return s;
}

void BM_CopySetOfValuesRecords(benchmark::State& state) { copyRecords(state, setOfValues().records); }

// Builds a record from each row of values in turn.
void buildSetOfValuesRecords(benchmark::State& state,
                             const std::vector<std::vector<NewFieldValue>>& inputs) {
  // Through the descriptor's writer, as a caller building many records takes it once.
  const SetOfValuesRecordWriter writer = setOfValues().d.getRecordWriter();
  std::vector<unsigned char> area(kArea);
  uint64_t bytes = 0;
  const uint64_t before = bench_allocations.load();
  for (auto _ : state) {
    RecordOutputArea out{area.data(), kArea, 0};
    for (int i = 0; i < kRecords; ++i) {
      if (out.position + 256 > kArea) out.position = 0;
      const uint64_t at = out.position;
      writer.build(inputs[static_cast<size_t>(i % kInputs)].data(), out);
      bytes += out.position - at;
    }
    benchmark::DoNotOptimize(area.data());
  }
  finish(state, bench_allocations.load() - before, bytes);
}

void BM_BuildSetOfValuesRecords(benchmark::State& state) {
  SetOfValues& s = setOfValues();
  std::vector<std::vector<NewFieldValue>> inputs;
  for (const auto& row : s.values) {
    std::vector<NewFieldValue> v;
    for (const std::string& t : row) {
      v.push_back({reinterpret_cast<const unsigned char*>(t.data()),
                   static_cast<uint32_t>(t.size()), true});
    }
    inputs.push_back(v);
  }
  buildSetOfValuesRecords(state, inputs);
}

// The same records built from values that lie in one input record each, the fixed ones one after
// another as in the built record (a caller handing in the fields of a record it read).
void BM_BuildSetOfValuesRecordsFromOneRecord(benchmark::State& state) {
  SetOfValues& s = setOfValues();
  std::vector<std::string> sources;
  for (const auto& row : s.values) {
    sources.push_back(row[0] + row[2] + row[4] + row[1] + row[3] + row[5]);
  }
  std::vector<std::vector<NewFieldValue>> inputs;
  for (size_t r = 0; r < sources.size(); ++r) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(sources[r].data());
    std::vector<NewFieldValue> v(6);
    uint32_t at = 0;
    for (size_t k : {0, 2, 4, 1, 3, 5}) {
      const auto n = static_cast<uint32_t>(s.values[r][k].size());
      v[k] = NewFieldValue{bytes + at, n, true};
      at += n;
    }
    inputs.push_back(v);
  }
  buildSetOfValuesRecords(state, inputs);
}

// Reads the built records in turn: read(record, length) answers the lengths of the values it
// found, added up.
template <class Read>
void readRecords(benchmark::State& state, const Read& read) {
  const SetOfValues& s = setOfValues();
  uint64_t bytes = 0;
  uint64_t sum = 0;
  const uint64_t before = bench_allocations.load();
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      const std::string& record = s.records[static_cast<size_t>(i % kInputs)];
      const auto n = static_cast<uint32_t>(record.size());
      sum += read(reinterpret_cast<const unsigned char*>(record.data()), n);
      bytes += n;
    }
  }
  benchmark::DoNotOptimize(sum);
  finish(state, bench_allocations.load() - before, bytes);
}

// The built records one after another in a buffer, walked with the iterator the descriptor hands
// out, as a caller reads a buffer of such records (the XML record writer, for one): read(record,
// length) reads every value of each record and answers their lengths added up.
template <class Read>
void readThroughIterator(benchmark::State& state, const Read& read) {
  SetOfValues& s = setOfValues();
  std::string buffer;
  for (const std::string& record : s.records) buffer += record;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
  const auto size = static_cast<uint32_t>(buffer.size());
  std::unique_ptr<RecordIterator> records(s.d.newRecordIterator());
  uint64_t taken = 0;
  uint64_t sum = 0;
  const uint64_t before = bench_allocations.load();
  for (auto _ : state) {
    int left = kRecords;
    while (left > 0) {
      for (records->start(bytes, size); left > 0 && records->getCurrentRecord() != nullptr;
           records->next(), --left) {
        const uint32_t n = records->getCurrentLength();
        sum += read(records->getCurrentRecord(), n);
        taken += n;
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  finish(state, bench_allocations.load() - before, taken);
}

// Reads the built records, walked one by one from the list (iterated false) or through the
// descriptor's iterator over the buffer of them, with read as readRecords takes it.
template <class Read>
void readBuilt(benchmark::State& state, bool iterated, const Read& read) {
  if (iterated) {
    readThroughIterator(state, read);
  } else {
    readRecords(state, read);
  }
}

// All six values of each record at once, through the plan the descriptor prepared.
void readByPlan(benchmark::State& state, bool iterated) {
  const SetOfValuesReadPlan& plan = setOfValues().d.getReadPlan();
  ValueSlice values[6];
  int answers[6];
  readBuilt(state, iterated, [&](const unsigned char* r, uint32_t n) {
    plan.read(r, n, values, answers);
    uint64_t sum = 0;
    for (const ValueSlice& value : values) sum += value.length;
    return sum;
  });
}

// The same values one by one, each through the value getFieldValue hands out.
void readValueByValue(benchmark::State& state, bool iterated) {
  SetOfValues& s = setOfValues();
  std::vector<const ValueDescriptor*> values;
  for (int k = 0; k < 6; ++k) values.push_back(s.d.getFieldValue(CustomValueId(k)));
  std::unique_ptr<ProcessedRecordInformation> info(s.d.newProcessedRecordInformation());
  unsigned char scratch[64];
  readBuilt(state, iterated, [&](const unsigned char* r, uint32_t n) {
    info->processRecord(r, n);
    uint64_t sum = 0;
    for (const ValueDescriptor* value : values) {
      ValueSlice work{scratch, sizeof scratch};
      ValueSlice out{};
      ValueExtractionInformation extraction{};
      value->extractValue(r, n, info.get(), work, out, extraction);
      sum += out.length;
    }
    return sum;
  });
}

void BM_ReadSetOfValuesRecords(benchmark::State& state) { readByPlan(state, false); }
void BM_ReadSetOfValuesRecordsValueByValue(benchmark::State& state) {
  readValueByValue(state, false);
}
void BM_ReadSetOfValuesRecordsThroughIterator(benchmark::State& state) {
  readValueByValue(state, true);
}
void BM_ReadSetOfValuesRecordsThroughIteratorByPlan(benchmark::State& state) {
  readByPlan(state, true);
}

// Paired join records of a 40-byte left side and a 60-byte right side.
struct Joined {
  UserRecordDescriptorImp left;
  UserRecordDescriptorImp right;
  std::unique_ptr<RecordDescriptor> owner;
  JoinRecordDescriptor* d;
  std::vector<std::string> lefts;
  std::vector<std::string> rights;
  std::vector<std::string> records;

  Joined() {
    left.setMaximumLength(40);
    right.setMaximumLength(60);
    owner.reset(newJoinRecordDescriptor(&left, &right, false));
    d = dynamic_cast<JoinRecordDescriptor*>(owner.get());
    std::mt19937 random(7);
    for (int i = 0; i < kInputs; ++i) {
      lefts.push_back(randomText(random, 40));
      rights.push_back(randomText(random, 60));
      records.push_back(std::string(6, '\0') + lefts.back() + rights.back());
    }
  }
};

Joined& joined() {
  static Joined j;
  return j;
}

void BM_CopyJoinRecords(benchmark::State& state) { copyRecords(state, joined().records); }

void BM_BuildPairedJoinRecords(benchmark::State& state) {
  Joined& j = joined();
  std::vector<unsigned char> area(kArea);
  uint64_t bytes = 0;
  const uint64_t before = bench_allocations.load();
  for (auto _ : state) {
    RecordOutputArea out{area.data(), kArea, 0};
    for (int i = 0; i < kRecords; ++i) {
      if (out.position + 106 > kArea) out.position = 0;
      const auto k = static_cast<size_t>(i % kInputs);
      j.d->buildPairedRecord(reinterpret_cast<const unsigned char*>(j.lefts[k].data()), 40,
                             reinterpret_cast<const unsigned char*>(j.rights[k].data()), 60, out);
      bytes += 106;
    }
    benchmark::DoNotOptimize(area.data());
  }
  finish(state, bench_allocations.load() - before, bytes);
}

// Mixed records of two types, 50 bytes each behind their type index.
void BM_CopyMixedRecords(benchmark::State& state) {
  std::mt19937 random(9);
  std::vector<std::string> inputs;
  for (int i = 0; i < kInputs; ++i) inputs.push_back(randomText(random, 52));
  copyRecords(state, inputs);
}

void BM_BuildMixedRecords(benchmark::State& state) {
  UserRecordDescriptorImp a;
  UserRecordDescriptorImp b;
  std::unique_ptr<RecordDescriptor> owner(newMixedRecordDescriptor());
  auto& d = dynamic_cast<MixedRecordDescriptor&>(*owner);
  d.addRecordDescriptor(&a);
  d.addRecordDescriptor(&b);
  std::mt19937 random(9);
  std::vector<std::string> inputs;
  for (int i = 0; i < kInputs; ++i) inputs.push_back(randomText(random, 50));
  std::vector<unsigned char> area(kArea);
  uint64_t bytes = 0;
  const uint64_t before = bench_allocations.load();
  for (auto _ : state) {
    size_t position = 0;
    for (int i = 0; i < kRecords; ++i) {
      if (position + 52 > kArea) position = 0;
      MixedRecordOutput out{area.data() + position, 52, 0};
      const std::string& input = inputs[static_cast<size_t>(i % kInputs)];
      d.buildMixedRecord(reinterpret_cast<const unsigned char*>(input.data()), 50,
                         static_cast<uint32_t>(i & 1), out);
      position += out.length;
      bytes += out.length;
    }
    benchmark::DoNotOptimize(area.data());
  }
  finish(state, bench_allocations.load() - before, bytes);
}

// 20-byte values with a quote in one of four, enclosed; and the enclosed texts reduced.
std::vector<std::string> plainValues() {
  std::mt19937 random(11);
  std::vector<std::string> inputs;
  for (int i = 0; i < kInputs; ++i) {
    std::string v = randomText(random, 20);
    if (i % 4 == 0) v[random() % 20] = '"';
    inputs.push_back(v);
  }
  return inputs;
}

void extractAll(benchmark::State& state, const ValueDescriptor& value,
                const std::vector<std::string>& inputs, const RecordDescriptor* descriptor) {
  std::unique_ptr<ProcessedRecordInformation> info(
      descriptor != nullptr ? descriptor->newProcessedRecordInformation() : nullptr);
  unsigned char scratch[256];
  uint64_t bytes = 0;
  uint64_t sum = 0;
  const uint64_t before = bench_allocations.load();
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      const std::string& input = inputs[static_cast<size_t>(i % kInputs)];
      const auto* r = reinterpret_cast<const unsigned char*>(input.data());
      const auto n = static_cast<uint32_t>(input.size());
      if (info != nullptr) info->processRecord(r, n);
      ValueSlice work{scratch, sizeof scratch};
      ValueSlice out{};
      EnclosureAnalysis analysis{};
      ValueExtractionInformation extraction{};
      extraction.enclosureAnalysis = &analysis;
      value.extractValue(r, n, info.get(), work, out, extraction);
      sum += out.length;
      bytes += n;
    }
  }
  benchmark::DoNotOptimize(sum);
  finish(state, bench_allocations.load() - before, bytes);
}

// The bytes each builder writes: the enclosed texts for enclose, the plain values for reduce.
std::vector<std::string> enclosedValues() {
  std::vector<std::string> enclosed;
  for (const std::string& v : plainValues()) {
    std::string e = "\"";
    for (char c : v) {
      e.push_back(c);
      if (c == '"') e.push_back('"');
    }
    enclosed.push_back(e + "\"");
  }
  return enclosed;
}

void BM_CopyEnclosedValues20(benchmark::State& state) { copyRecords(state, enclosedValues()); }
void BM_CopyValues20(benchmark::State& state) { copyRecords(state, plainValues()); }

void BM_Enclose20(benchmark::State& state) {
  const auto format = charFormat(100, false);
  std::unique_ptr<Value> whole(newPositionalFieldValue(format.get(), 0));
  std::unique_ptr<FunctionValue> enclose(newEncloseValueFunction(*whole, "\"", "\"", 1, 0, nullptr));
  extractAll(state, *enclose, plainValues(), nullptr);
}

// A field that is one enclosed text, as an enclosed delimited field reports it.
class EnclosedText : public FieldValue {
 public:
  explicit EnclosedText(const ValueFormat* format) : FieldValue(format) {}
  Cloneable* clone() const override { return new EnclosedText(*this); }
  int extractValue(const unsigned char* record, uint32_t length, const ProcessedRecordInformation*,
                   ValueSlice&, ValueSlice& value,
                   ValueExtractionInformation& extraction) const override {
    value = ValueSlice{const_cast<unsigned char*>(record), length};
    EnclosureAnalysis& a = *extraction.enclosureAnalysis;
    a = EnclosureAnalysis{};
    a.enclosed = 1;
    a.opening = reinterpret_cast<const char*>(record);
    a.closing = "\"";
    a.width = 1;
    a.doubled = 1;  // the decoding walk, whether or not a quote is inside
    a.closingOffset = static_cast<int32_t>(length - 1);
    return kFound;
  }
};

void BM_Reduce20(benchmark::State& state) {
  const auto format = charFormat(100, false);
  const EnclosedText field(format.get());
  std::unique_ptr<FunctionValue> reduce(newReduceValueFunction(field, 0, nullptr));
  extractAll(state, *reduce, enclosedValues(), nullptr);
}

// The same texts reduced as the enclosed field of comma-separated records they are, through the
// value the record descriptor hands out for it (what the engine hands a reduce of such a field).
void BM_ReduceEnclosedFields20(benchmark::State& state) {
  const auto format = charFormat(100, false);
  UserRecordDescriptorImp d;
  d.createSeparatorScanner(",", 1, kEncodingAscii, " \t");
  d.addEnclosingCharacters("\"", "\"");
  d.addEnclosedDelimitedField(CustomValueId(1), 1, 0, false, 1, 0, false, format.get());
  std::unique_ptr<FunctionValue> reduce(
      newReduceValueFunction(*d.getFieldValue(CustomValueId(1)), 0, nullptr));
  extractAll(state, *reduce, enclosedValues(), &d);
}

}  // namespace

BENCHMARK(BM_CopySetOfValuesRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSetOfValuesRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSetOfValuesRecordsFromOneRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSetOfValuesRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSetOfValuesRecordsValueByValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSetOfValuesRecordsThroughIterator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSetOfValuesRecordsThroughIteratorByPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyJoinRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPairedJoinRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyMixedRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildMixedRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyEnclosedValues20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Enclose20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyValues20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reduce20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceEnclosedFields20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
