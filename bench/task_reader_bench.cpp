// Task reading and parsing against the size of the text: MB of task text per second for texts of
// many lines, one long line, many /INFILE and /OUTFILE statements, a /KEYS statement of many
// references and many faulty lines. Linear reading keeps the rate flat as the size grows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/language/vhread.h"
#include "engine/sort/vhtextsvc.h"
#include "talvane/varn.h"
#include "talvane/vhutil.h"

namespace {

std::string manyLines(int count) {
  std::string text = "/FIELDS a 1 CHARACTER 4\n";
  for (int i = 0; i < count; ++i) text += "/CHECKSEQUENCE\n";
  return text + "/COPY\n";
}

std::string oneLongLine(int bytes) {
  return "/FIELDS a 1 CHARACTER 4" + std::string(static_cast<size_t>(bytes), ' ') + "\n/COPY\n";
}

std::string manySources(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "/INFILE in" + std::to_string(i) + ".dat\n";
  return text + "/OUTFILE out.dat\n/COPY\n";
}

std::string manyTargets(int count) {
  std::string text = "/INFILE in.dat\n";
  for (int i = 0; i < count; ++i) text += "/OUTFILE out" + std::to_string(i) + ".dat\n";
  return text + "/COPY\n";
}

std::string manyKeyReferences(int count) {
  std::string text = "/INFILE in.dat\n/FIELDS f 1 CHARACTER 4\n/KEYS f";
  for (int i = 1; i < count; ++i) text += ", f";
  return text + "\n/OUTFILE out.dat\n";
}

// Every line after the first repeats an option: one warning (226) per line.
std::string manyFaultyLines(int count) {
  std::string text = "/COPY\n";
  for (int i = 0; i < count; ++i) text += "/CHECKSEQUENCE\n";
  return text;
}

// Defines the text as a program's task on a new invocation and ends it.
void defineText(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    int handle = 0;
    int answer = varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         &handle);
    if (answer != 0) {
      state.SkipWithError("the text was not defined");
      break;
    }
    varn_end(&handle);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_DefineManyLines(benchmark::State& state) {
  defineText(state, manyLines(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DefineManyLines)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

void BM_DefineOneLongLine(benchmark::State& state) {
  defineText(state, oneLongLine(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DefineOneLongLine)
    ->Arg(1 << 20)->Arg(4 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

void BM_DefineManySources(benchmark::State& state) {
  defineText(state, manySources(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DefineManySources)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_DefineManyTargets(benchmark::State& state) {
  defineText(state, manyTargets(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DefineManyTargets)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_DefineManyKeyReferences(benchmark::State& state) {
  defineText(state, manyKeyReferences(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DefineManyKeyReferences)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

void BM_DefineManyFaultyLines(benchmark::State& state) {
  defineText(state, manyFaultyLines(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DefineManyFaultyLines)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The command program's path: the text comes line by line from standard input (here a file),
// read to its end by the task-text reader.
void readStandardInput(benchmark::State& state, const std::string& text) {
  char path[] = "/tmp/task_reader_benchXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    state.SkipWithError("no temporary file");
    return;
  }
  int saved = dup(STDIN_FILENO);
  vhclargi(0, nullptr);
  for (auto _ : state) {
    lseek(fd, 0, SEEK_SET);
    dup2(fd, STDIN_FILENO);
    std::clearerr(stdin);
    // A new invocation each time, as the command program has: its lines go with its memory.
    int handle = 0;
    vhinvocation_attach(&handle);
    vhmsgctl_set_initialiser(vhmsgctl_default_init);
    vhctx_set_run_mode(kRunModeCommand, 2);
    TaskTextReader* reader = vhread_invocation_reader();
    vh_new_child_node(reader, nullptr)->sourceType = kSourcePlaceholder;
    int64_t characters = 0;
    while (vhread_getc(reader) != kEndOfInput) ++characters;
    benchmark::DoNotOptimize(characters);
    vhmem_release_all();
    vhinvocation_free(&handle);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  dup2(saved, STDIN_FILENO);
  close(saved);
  std::clearerr(stdin);
  close(fd);
  std::remove(path);
}

void BM_ReadManyLinesFromStandardInput(benchmark::State& state) {
  readStandardInput(state, manyLines(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ReadManyLinesFromStandardInput)
    ->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

void BM_ReadOneLongLineFromStandardInput(benchmark::State& state) {
  readStandardInput(state, oneLongLine(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ReadOneLongLineFromStandardInput)
    ->Arg(1 << 20)->Arg(4 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
