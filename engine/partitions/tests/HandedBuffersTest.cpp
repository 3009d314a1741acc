// Partitions writing into buffers they are handed: the current partition takes a buffer
// (setCurrentBuffer), the others one each from an array (collectOtherBuffers), and a distribution
// that fills a handed buffer stops so that its holder writes it and offers the same records again.
// The task is set up through the call interface and its target opened as a copy opens it; the
// records are handed to the partitioner in small batches, a holder writing each full buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/api/tests/CallFilesFixture.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/varninternal.h"
#include "engine/api/vhinvstate.h"
#include "engine/fields/RecordInstance.h"
#include "engine/partitions/OutputPartitioner.h"
#include "engine/records/vhcopyout.h"
#include "engine/records/vhofxsi.h"
#include "engine/sort/tests/TestFiles.h"
#include "engine/tasks/vhrpini.h"
#include "talvane/varn.h"

namespace TALVANE_UNITY_ID {

constexpr int kRecordBytes = 5;  // 4 bytes and the line end

class HandedBuffers : public CallFilesTest {
 protected:
  struct Outcome {
    int32_t collected = -1;     // buffers the other partitions took
    int stops = 0;              // full buffers written by their holder
    std::set<int32_t> stoppedIn;  // the partitions whose buffer filled
    std::vector<std::string> faults;
  };

  // Copies the records (4 bytes each) through the scheme into out.txt's partitions, handing the
  // current partition a buffer of bufferBytes and, with collect, the others one each. Every
  // batch of batchSize records is offered until the partitioner takes it; at each stop the
  // full buffer must be the current partition's and hold whole records only; flushAfter
  // batches in, the other partitions' buffers are flushed as around a phase change.
  Outcome run(const std::string& statements, const std::vector<std::string>& records,
              int64_t bufferBytes, bool collect, int32_t batchSize, int flushAfter) {
    Outcome outcome;
    std::string data;
    for (const std::string& r : records) data += r;
    writeFile(dir_ + "/in.dat", data);
    const std::string text = "/INFILE " + dir_ + "/in.dat 4 FIXED\n/FIELDS k 1 CHARACTER 1\n" +
                             statements + "/OUTFILE " + dir_ + "/out.txt STREAM LF PARTITION p\n";
    int handle = 0;
    if (varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                &handle) != 0 ||
        varn_prepare_internal(handle) != 0) {
      ADD_FAILURE() << "the task is refused: " << text;
      return outcome;
    }
    callMapped(
        [&](StateRecord* state) {
          int32_t mode = 0;
          vhrpini(state->task, &mode);
          FileOutputs outputs{};
          vh_open_file_outputs(&outputs, state->task, vhrpini_get_control());
          OutputPartitioner* partitioner = outputs.controls[0]->partitioner;
          ASSERT_NE(partitioner, nullptr);
          const PartitionRecordWriter writer{
              reinterpret_cast<OutputRecordProcedure>(outputs.procedures[0]),
              outputs.processing, outputs.levels[0], &outputs.records[0]};
          // Buffer 0 goes to the current partition, the next ones to the others in their order.
          const int32_t partitions = outputpartitioner_get_partition_count(partitioner);
          const size_t count = static_cast<size_t>(partitions > 0 ? partitions : 1);
          std::vector<std::vector<char>> storage(count, std::vector<char>(bufferBytes));
          std::vector<OutputBuffer> buffers(count);
          for (size_t i = 0; i < count; ++i) {
            buffers[i] = OutputBuffer{storage[i].data(), bufferBytes, storage[i].data(), 0};
          }
          std::map<const OutputBuffer*, int32_t> owner;
          const int32_t first = partitioner->currentIndex();
          outputpartitioner_set_current_buffer(&buffers[0], partitioner);
          owner[&buffers[0]] = first;
          if (collect) {
            outcome.collected = outputpartitioner_collect_other_buffers(
                &buffers[1], static_cast<int32_t>(count) - 1, partitioner);
            for (int32_t i = 0, given = 1; i < partitions; ++i) {
              if (i != first) owner[&buffers[static_cast<size_t>(given++)]] = i;
            }
          }
          std::vector<char*> pointers;
          for (const std::string& r : records) pointers.push_back(const_cast<char*>(r.data()));
          int batches = 0;
          for (size_t at = 0; at < pointers.size(); at += static_cast<size_t>(batchSize)) {
            const auto n = static_cast<int32_t>(
                std::min(pointers.size() - at, static_cast<size_t>(batchSize)));
            while (outputpartitioner_distribute(partitioner, writer, pointers.data() + at,
                                                nullptr, n) == 1) {
              ++outcome.stops;
              outcome.stoppedIn.insert(partitioner->currentIndex());
              OutputFileControl* output = nullptr;
              OutputBuffer* full = nullptr;
              outputpartitioner_get_current_output(&output, &full, partitioner);
              if (full == nullptr || output == nullptr) {
                outcome.faults.push_back("a stop without a current buffer");
                break;
              }
              const std::string held(full->start, static_cast<size_t>(full->length));
              if (collect && owner.count(full) != 0 &&
                  owner[full] != partitioner->currentIndex()) {
                outcome.faults.push_back("partition " +
                                         std::to_string(partitioner->currentIndex()) +
                                         " filled the buffer of partition " +
                                         std::to_string(owner[full]));
              }
              if (held.empty() || held.size() % kRecordBytes != 0 || held.back() != '\n' ||
                  held.size() > static_cast<size_t>(bufferBytes)) {
                outcome.faults.push_back("a buffer of split records: [" + held + "]");
              }
              // Its holder writes the buffer: handed again, what it holds goes to the file.
              outputpartitioner_set_current_buffer(full, partitioner);
            }
            if (++batches == flushAfter) outputpartitioner_flush_other_buffers(partitioner);
          }
          vh_close_file_outputs(&outputs, 1);
          vhctx()->recordProcessing = nullptr;
        },
        StatePair{0, 7}, &handle);
    return outcome;
  }

  std::string file(const std::string& name) const { return readFile(dir_ + "/" + name); }
  bool present(const std::string& name) const { return exists(dir_ + "/" + name); }
};

std::vector<std::string> keyedRecords(int count) {
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "%c%03d", "abc"[i % 7 % 3], i);
    records.emplace_back(text, 4);
  }
  return records;
}

TEST_F(HandedBuffers, EveryPartitionGetsItsRecordsWholeAndInOrder) {
  struct Case {
    const char* what;
    const char* statements;
    bool collect;
    int64_t bufferBytes;
    int32_t batchSize;
    int32_t partitions;
    int (*partitionOf)(int index, const std::string& record);  // 1-based
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"round robin, 3 records a turn, buffers of 2 records",
       "/PARTITION p RANDOM 3 RECORDS PARTITIONCOUNT 3\n/COPY\n", true, 13, 7, 3,
       [](int i, const std::string&) { return i / 3 % 3 + 1; },
       {"out_1.txt", "out_2.txt", "out_3.txt"}},
      {"round robin by bytes: two records a turn, one record a buffer",
       "/PARTITION p RANDOM 12 BYTES PARTITIONCOUNT 2\n/COPY\n", true, 7, 5, 2,
       [](int i, const std::string&) { return i / 2 % 2 + 1; }, {"out_1.txt", "out_2.txt"}},
      {"by condition with a rest partition",
       "/CONDITION c1 k EQ \"a\"\n/CONDITION c2 k EQ \"b\"\n"
       "/PARTITION p BYCONDITION c1, c2 UNSELECTEDRECORDS rest\n/COPY\n",
       true, 13, 9, 3,
       [](int, const std::string& r) { return r[0] == 'a' ? 1 : r[0] == 'b' ? 2 : 3; },
       {"out_c1.txt", "out_c2.txt", "out_rest.txt"}},
      {"by size: one buffer serves the partitions one after another",
       "/PARTITION p RANDOM PARTITIONSIZE 4 RECORDS\n/COPY\n", false, 13, 6, 0,
       [](int i, const std::string&) { return i / 4 + 1; }, {}},
  };
  const std::vector<std::string> records = keyedRecords(61);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(std::system(("rm -f '" + dir_ + "'/out*").c_str()), 0);
    const Outcome outcome =
        run(c.statements, records, c.bufferBytes, c.collect, c.batchSize, 3);
    EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();
    if (c.collect) {
      EXPECT_EQ(outcome.collected, c.partitions - 1);
    }
    std::map<int, std::string> expected;
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
      expected[c.partitionOf(i, records[static_cast<size_t>(i)])] +=
          records[static_cast<size_t>(i)] + "\n";
    }
    std::vector<std::string> names = c.files;
    if (names.empty()) {
      for (const auto& [partition, data] : expected) {
        names.push_back("out_" + std::to_string(partition) + ".txt");
      }
      EXPECT_FALSE(present("out_" + std::to_string(expected.size() + 1) + ".txt"));
    }
    ASSERT_EQ(names.size(), expected.size());
    // Every partition that takes more records than a buffer holds wrote into the buffer handed.
    std::set<int32_t> larger;
    for (const auto& [partition, data] : expected) {
      if (static_cast<int64_t>(data.size()) > c.bufferBytes) larger.insert(partition - 1);
    }
    EXPECT_EQ(outcome.stoppedIn, larger) << outcome.stops << " stops";
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(file(names[i]), expected[static_cast<int>(i) + 1]) << names[i];
    }
  }
}

}  // namespace TALVANE_UNITY_ID
