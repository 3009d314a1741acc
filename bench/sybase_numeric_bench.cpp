// NUMERIC(10,2) values written through the Sybase bind layer's converter against a bare
// cs_convert loop over the same texts, both through FreeTDS in the same run:
//   build/rel/bench/sybase_numeric_bench --benchmark_repetitions=3
// The converter is the one the bind layer makes for a field of 12-character edited numerics
// (its inner converter first makes the client text); the bare loop hands the client the text.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "common/DatabaseIo/Sybase/SybaseBindFieldInformation.h"
#include "common/DatabaseIo/Sybase/SybaseColumnFormat.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseDriver.h"
#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"
#include "common/ValueHandling/ValueFormatConverter.h"

namespace {

constexpr size_t kValues = 10000000;
constexpr size_t kWidth = 12;

struct Client {
  Client() {
    library = dlopen("libVHSybase15xDriver_64.so", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      std::fprintf(stderr, "%s\n", dlerror());
      std::abort();
    }
    auto entry = reinterpret_cast<GetSybaseServiceWrapperObject>(
        dlsym(library, "getSybaseServiceWrapperObject"));
    wrapper = entry();
    auto* context = new SybaseContext(wrapper);
    context->initialize();
    connection = std::make_unique<SybaseDatabaseConnection>(context);
    // The same values for both loops: right-aligned texts of 12 characters.
    texts.resize(kValues * kWidth);
    for (size_t i = 0; i < kValues; ++i) {
      char text[32];
      const long long cents = static_cast<long long>((i * 7919) % 9999999999ULL);
      std::snprintf(text, sizeof text, "%*lld.%02lld", static_cast<int>(kWidth - 3),
                    (i % 2 ? -1 : 1) * (cents / 100), cents % 100);
      std::memcpy(&texts[i * kWidth], text, kWidth);
    }
  }
  void* library = nullptr;
  SybaseServiceWrapper* wrapper = nullptr;
  std::unique_ptr<SybaseDatabaseConnection> connection;
  std::vector<char> texts;
};

Client& client() {
  static Client c;
  return c;
}

void BM_BindLayerConverter(benchmark::State& state) {
  Client& c = client();
  ColumnList columns;
  columns.addColumn(ColumnInformation(
      "N", "T", new SybaseColumnFormat(new SybaseDataType(16, "NUMERIC"), 12, 10, 2), true));
  FieldInformation input;
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
  creator->designateFixedEditedNumeric(*options, kWidth, 2, static_cast<EncodingEnum>(9));
  std::unique_ptr<ValueFormat> format(creator->getValueFormat());
  input.setValueFormat(*format);
  SybaseBindFieldInformation field(nullptr, c.connection.get());
  field.setUpForWrite(input, columns.getColumnInformation(1), false);
  ValueFormatConverter* converter = field.getConverter();
  unsigned char target[35];
  size_t failed = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < kValues; ++i) {
      uint32_t sourceLength = kWidth;
      uint32_t targetLength = 35;
      failed += converter->convert(&c.texts[i * kWidth], sourceLength, target, targetLength) != 0;
    }
    benchmark::DoNotOptimize(target);
  }
  state.counters["failed"] = static_cast<double>(failed);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}

void BM_BareCsConvert(benchmark::State& state) {
  Client& c = client();
  SybaseDataFormat from;
  std::memset(&from, 0, sizeof from);
  from.dataType = sybase::kChar;
  SybaseDataFormat to;
  std::memset(&to, 0, sizeof to);
  to.dataType = sybase::kNumeric;
  to.format = sybase::kUnused;
  to.maximumLength = 35;
  to.precision = 10;
  to.scale = 2;
  void* context = c.connection->getContext()->getContextHandle();
  unsigned char target[35];
  size_t failed = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < kValues; ++i) {
      // The client is given the text without the padding the field carries, as the converter's
      // inner step gives it.
      const char* text = &c.texts[i * kWidth];
      size_t skip = 0;
      while (skip < kWidth && text[skip] == ' ') ++skip;
      from.maximumLength = static_cast<int32_t>(kWidth - skip);
      failed += c.wrapper->convert(context, &from, text + skip, &to, target, nullptr) != 1;
    }
    benchmark::DoNotOptimize(target);
  }
  state.counters["failed"] = static_cast<double>(failed);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}

}  // namespace

BENCHMARK(BM_BareCsConvert)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BindLayerConverter)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
