// A sort-core run over files for the tests: generated fixed-length text records, the run blocks,
// a record source over the input files and GNU sort as the oracle.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/sort/tests/TestFiles.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhswdir.h"

namespace sortcore_test {

using ::readFile;
using ::sortworkFilesIn;
using ::writeFile;

// count records of length bytes ending in a newline: a key of keyLength printable characters
// (no blanks) from a pool of distinct keys, so that many keys repeat, then the record's number.
inline std::string makeRecords(int64_t count, int length, int keyLength, int distinctKeys,
                               unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> keys(static_cast<size_t>(distinctKeys));
  for (auto& k : keys) {
    for (int i = 0; i < keyLength; ++i) k += static_cast<char>('!' + rng() % 94);
  }
  std::string data;
  data.reserve(static_cast<size_t>(count * length));
  char tail[64];
  for (int64_t r = 0; r < count; ++r) {
    std::string rec = keys[rng() % keys.size()];
    std::snprintf(tail, sizeof tail, "%lld", static_cast<long long>(r));
    rec += tail;
    rec.resize(static_cast<size_t>(length - 1), '.');
    rec += '\n';
    data += rec;
  }
  return data;
}

// Runs a shell command; its exit status.
inline int shell(const std::string& command) { return std::system(command.c_str()); }

// The sort blocks and a record source over fixed-length records in files.
struct CoreRun {
  SortMemoryPlan plan{};
  SortworkSet sortwork{};
  RunRecordInfo info{};
  RunModes modes{};
  RecordSourceBlock block{};
  RecordSource source{};
  SortRunState run{};
  std::vector<WorkspaceDirectory> work;
  std::vector<std::string> workPaths;
  std::vector<int> outputs;
  KeyPart key{};

  CoreRun(const std::vector<std::string>& inputs, const std::vector<std::string>& workDirectories,
          int64_t memory, int recordLength, int keyLength) {
    workPaths = workDirectories;
    work.resize(workPaths.size());
    for (size_t i = 0; i < workPaths.size(); ++i) {
      work[i].path = workPaths[i].data();
      work[i].pathLength = static_cast<int32_t>(workPaths[i].size());
      work[i].next = i + 1 < workPaths.size() ? &work[i + 1] : nullptr;
    }
    const SortworkSettings settings{0, work.empty() ? nullptr : work.data(), 0, 2};
    vhswini(&settings, nullptr, nullptr, &sortwork);
    key.kind = kKeyBytes;
    key.offset = 0;
    key.length = keyLength;
    run.context = vh_sort_core_context(&key, 1, 0, recordLength, ' ');
    run.recordLength = recordLength;
    block.fixedLength = recordLength;
    source.kind = kSourceFixed;
    source.block = &block;
    run.source = &source;
    std::vector<const char*> names;
    for (const auto& n : inputs) names.push_back(n.c_str());
    run.inputs = vh_new_file_input_list(names.data(), static_cast<int32_t>(names.size()));
    plan.memory = memory;
    run.plan = &plan;
    run.sortwork = &sortwork;
    run.recordInfo = &info;
    run.modes = &modes;
  }
  ~CoreRun() {
    for (int fd : outputs) close(fd);
  }
  void addOutput(const std::string& path) {
    outputs.push_back(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    run.outputFds = outputs.data();
    run.outputCount = static_cast<int32_t>(outputs.size());
  }
};

}  // namespace sortcore_test
