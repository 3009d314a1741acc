// Sorts of fixed-record files whose records stay in a mapping of the files, end to end through the
// command program (VARNHOLT_ULTRA=1234 gives these few megabytes the parallel phase 1, as a large
// input takes it): equal keys keep the input order across several files, against GNU sort -s
// over the files in turn, also where the records are dealt into the loads by key range; a file that is not whole records is read as before; a file cut short
// while its records are written out ends the run with the read error instead of success.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

// count records of `length` bytes: a key of `keyBytes` letters from a small alphabet (so that
// keys repeat often), the file's tag and the record number (so that the order of equal keys
// shows), filler and a line feed. Letters beyond 62 reach bytes above 127.
std::string fixedRecords(int count, int length, int keyBytes, char tag, unsigned seed,
                         int letters = 3) {
  std::mt19937 rng(seed);
  std::string s;
  s.reserve(static_cast<size_t>(count) * length);
  for (int r = 0; r < count; ++r) {
    std::string rec;
    for (int i = 0; i < keyBytes; ++i) {
      rec += static_cast<char>(static_cast<unsigned char>('A' + rng() % letters));
    }
    char number[24];
    std::snprintf(number, sizeof number, " %c%08d ", tag, r);
    rec += number;
    rec.resize(static_cast<size_t>(length - 1), 'x');
    rec += '\n';
    s += rec;
  }
  return s;
}

// count records of `length` bytes whose key is shaped byte by byte: for key byte i, a letter
// of the first shape[i] of the alphabet (1: always 'A'); then the record number and filler.
std::string shapedRecords(int count, int length, const std::vector<int>& shape, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  for (int r = 0; r < count; ++r) {
    std::string rec;
    for (int letters : shape) rec += static_cast<char>('A' + rng() % letters);
    char number[24];
    std::snprintf(number, sizeof number, " %08d ", r);
    rec += number;
    rec.resize(static_cast<size_t>(length - 1), 'x');
    rec += '\n';
    s += rec;
  }
  return s;
}

// The count that follows `label` in the statistics of a run's log (digits in groups of three),
// -1 when the log has none.
int64_t statistic(const std::string& log, const std::string& label) {
  const size_t at = log.find(label);
  if (at == std::string::npos) return -1;
  int64_t count = -1;
  for (size_t i = at + label.size(); i < log.size() && log[i] != '\n'; ++i) {
    if (log[i] >= '0' && log[i] <= '9') {
      count = (count < 0 ? 0 : count * 10) + (log[i] - '0');
    } else if (count >= 0 && log[i] != ',') {
      break;
    }
  }
  return count;
}

class MappedInputFiles : public TalvaneDirectoryTest {
 protected:
  // Runs the task on one CPU worker, two and many: out.dat must be want each time, and the
  // statistics must count every record of the inputs (of 64 bytes) as read.
  void expectOnEveryWorkerCount(const std::string& task, const std::string& want,
                                const std::string& what) {
    for (const char* workers : {"1", "2", "8"}) {
      SCOPED_TRACE(what + ", CPU processes " + workers);
      shell("cd '" + dir_ + "' && rm -f out.dat");
      std::string log;
      ASSERT_EQ(run(task, &log,
                    std::string("VARNHOLT_ULTRA=1234 VARNHOLT_MAXIMUM_CPU_PROCESSES=") + workers),
                0)
          << log;
      EXPECT_TRUE(readFile(dir_ + "/out.dat") == want) << "output differs";
      EXPECT_EQ(statistic(log, "Records read:"), static_cast<int64_t>(want.size()) / 64)
          << log;
      EXPECT_EQ(statistic(log, "Data read (bytes):"), static_cast<int64_t>(want.size())) << log;
    }
  }
};

TEST_F(MappedInputFiles, EqualKeysKeepTheInputOrderAcrossFiles) {
  struct Case {
    const char* what;
    int files;
    const char* keys;     // the task's keys
    const char* gnuKeys;  // the same for GNU sort
  };
  const Case cases[] = {
      {"one file", 1, "/KEYS 1 CHARACTER 4\n", "-k1.1,1.4"},
      {"three files", 3, "/KEYS 1 CHARACTER 4\n", "-k1.1,1.4"},
      {"three files, descending", 3, "/KEYS 1 CHARACTER 4 DESCENDING\n", "-k1.1,1.4r"},
      {"two files, two key parts", 2, "/KEYS 3 CHARACTER 2, 1 CHARACTER 1\n",
       "-k1.3,1.4 -k1.1,1.1"},
  };
  std::string names;
  for (int f = 0; f < 3; ++f) {
    writeFile(dir_ + "/in" + std::to_string(f) + ".dat",
              fixedRecords(100000, 64, 4, static_cast<char>('a' + f), 11 + f));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string task;
    std::string files;
    for (int f = 0; f < c.files; ++f) {
      task += "/INFILE in" + std::to_string(f) + ".dat 64 FIXED\n";
      files += " in" + std::to_string(f) + ".dat";
    }
    task += std::string(c.keys) + "/OUTFILE out.dat 64 FIXED\n";
    shell("cd '" + dir_ + "' && rm -f out.dat");
    std::string log;
    ASSERT_EQ(run(task, &log, "VARNHOLT_ULTRA=1234"), 0) << log;
    const std::string want = gnuSort(c.gnuKeys, files);
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(readFile(dir_ + "/out.dat") == want) << "output differs";
  }
}

// Records dealt into the loads by the leading bytes of their key before the loads are sorted
// (the loads then follow one another and the final pass copies them out, on one CPU worker, two
// or many): the order is GNU sort's stable order whatever the keys, many equal keys, one key for
// every record (no deal: one leading value holds more than a load), descending, keys of two
// parts, a first part of one byte, bytes above 127, and records from three files, also where
// files of a record or two lie between larger ones (the stretches the deal is cut into then
// reach over several files); every record is counted as read.
TEST_F(MappedInputFiles, RecordsDealtByKeyRangeKeepTheStableOrder) {
  struct Case {
    const char* what;
    int letters;          // of the keys' alphabet
    int files;
    const char* keys;     // the task's keys
    const char* gnuKeys;  // the same for GNU sort
    std::vector<int> records = {};  // of each file (none: the files share 200,000 alike)
  };
  const Case cases[] = {
      {"random keys", 26, 1, "/KEYS 1 CHARACTER 10\n", "-k1.1,1.10"},
      {"many equal keys", 3, 1, "/KEYS 1 CHARACTER 4\n", "-k1.1,1.4"},
      {"all keys equal", 1, 1, "/KEYS 1 CHARACTER 10\n", "-k1.1,1.10"},
      {"descending", 26, 1, "/KEYS 1 CHARACTER 10 DESCENDING\n", "-k1.1,1.10r"},
      {"two key parts", 5, 1, "/KEYS 3 CHARACTER 2, 1 CHARACTER 2\n", "-k1.3,1.4 -k1.1,1.2"},
      {"a first part of one byte", 26, 1, "/KEYS 1 CHARACTER 1, 2 CHARACTER 3\n",
       "-k1.1,1.1 -k1.2,1.4"},
      {"bytes above 127, descending", 191, 1, "/KEYS 1 CHARACTER 10 DESCENDING\n",
       "-k1.1,1.10r"},
      {"three files", 26, 3, "/KEYS 1 CHARACTER 10\n", "-k1.1,1.10"},
      {"small files between large ones", 26, 5, "/KEYS 1 CHARACTER 10\n", "-k1.1,1.10",
       {1, 120000, 2, 1, 79996}},
  };
  for (const Case& c : cases) {
    std::string task;
    std::string files;
    for (int f = 0; f < c.files; ++f) {
      const std::string name = "in" + std::to_string(f) + ".dat";
      const int count = c.records.empty() ? 200000 / c.files : c.records[f];
      writeFile(dir_ + "/" + name,
                fixedRecords(count, 64, 10, static_cast<char>('a' + f), 31 + f, c.letters));
      task += "/INFILE " + name + " 64 FIXED\n";
      files += " " + name;
    }
    task += std::string(c.keys) + "/OUTFILE out.dat 64 FIXED\n";
    const std::string want = gnuSort(c.gnuKeys, files);
    ASSERT_FALSE(want.empty());
    expectOnEveryWorkerCount(task, want, c.what);
  }
}

// The loads' sorts carry each key's bytes after its first two beside its entry (the records'
// area of a load is free while they stay in the mapping): the order is still GNU sort's stable
// order where those numbers do not decide: keys shorter than eight bytes after the two, keys
// whose bytes after the two agree for eight bytes and differ later, buckets full of equal keys,
// descending, on one CPU worker, two or many.
TEST_F(MappedInputFiles, CarriedKeyBytesKeepTheStableOrder) {
  struct Case {
    const char* what;
    std::vector<int> shape;  // letters of each key byte (shapedRecords)
    const char* keys;        // the task's keys
    const char* gnuKeys;     // the same for GNU sort
  };
  const std::vector<int> shared = {26, 26, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3};
  const Case cases[] = {
      {"keys of five bytes", {26, 26, 26, 26, 26}, "/KEYS 1 CHARACTER 5\n", "-k1.1,1.5"},
      {"keys of three bytes, descending", {26, 26, 5}, "/KEYS 1 CHARACTER 3 DESCENDING\n",
       "-k1.1,1.3r"},
      {"eight equal bytes after the first two", shared, "/KEYS 1 CHARACTER 14\n", "-k1.1,1.14"},
      {"eight equal bytes, descending", shared, "/KEYS 1 CHARACTER 14 DESCENDING\n",
       "-k1.1,1.14r"},
      {"equal keys in every bucket", {26, 26, 2, 2}, "/KEYS 1 CHARACTER 4\n", "-k1.1,1.4"},
      {"two key parts", {26, 26, 3, 3, 26, 26}, "/KEYS 1 CHARACTER 4, 5 CHARACTER 2 DESCENDING\n",
       "-k1.1,1.4 -k1.5,1.6r"},
  };
  for (const Case& c : cases) {
    writeFile(dir_ + "/in.dat", shapedRecords(200000, 64, c.shape, 41));
    const std::string task =
        "/INFILE in.dat 64 FIXED\n" + std::string(c.keys) + "/OUTFILE out.dat 64 FIXED\n";
    const std::string want = gnuSort(c.gnuKeys, " in.dat");
    ASSERT_FALSE(want.empty());
    expectOnEveryWorkerCount(task, want, c.what);
  }
}

// A file whose size is not a multiple of the record length is read as before, by both phases 1:
// its whole records are sorted, the bytes of the part record at its end are left out with a
// warning (status 1).
TEST_F(MappedInputFiles, AFileOfPartRecordsIsReadAsBefore) {
  writeFile(dir_ + "/whole.dat", fixedRecords(100000, 64, 4, 'a', 5));
  writeFile(dir_ + "/in.dat", readFile(dir_ + "/whole.dat") + "ABC");
  const std::string want = gnuSort("-k1.1,1.4", "whole.dat");
  ASSERT_FALSE(want.empty());
  for (const char* environment : {"VARNHOLT_ULTRA=1234", "VARNHOLT_ULTRA=0"}) {
    SCOPED_TRACE(environment);
    shell("cd '" + dir_ + "' && rm -f out.dat");
    std::string log;
    ASSERT_EQ(run("/INFILE in.dat 64 FIXED\n/KEYS 1 CHARACTER 4\n/OUTFILE out.dat 64 FIXED\n",
                  &log, environment),
              1)
        << log;
    EXPECT_NE(log.find("not a multiple of the record length"), std::string::npos) << log;
    EXPECT_TRUE(readFile(dir_ + "/out.dat") == want) << "output differs";
  }
}

// Sorted fixed records go from the workers straight into a plain file target, range after range
// at its place: the target holds GNU sort's stable order exactly, on one CPU worker, two or many,
// also where equal keys cross from range to range, where the deal leaves a load without records
// (every key but one begins alike), where one key serves every record (no deal: the ranges are
// merged), for a single record, for none, and where the target already holds more bytes than the
// sorted records (it is cut to their length).
TEST_F(MappedInputFiles, RecordsWrittenIntoTheTargetAtTheirPlacesAreGnuSortsOrder) {
  struct Case {
    const char* what;
    int records;
    std::vector<int> shape;  // letters of each key byte (shapedRecords)
    std::string before;      // what out.dat holds before the run (none: it is not there)
  };
  const std::vector<int> random = {26, 26, 26, 26, 26, 26};
  const Case cases[] = {
      {"random keys", 200000, random, ""},
      {"equal keys across the ranges", 200000, {26, 2, 1, 2}, ""},
      {"all keys alike after the first byte", 200000, {2, 1, 1, 26}, ""},
      {"one key", 200000, {1, 1, 1, 1}, ""},
      {"a single record", 1, random, ""},
      {"an empty input", 0, random, ""},
      {"a longer target", 200000, random, std::string(200000 * 64 + 4321, 'z')},
  };
  for (const Case& c : cases) {
    writeFile(dir_ + "/in.dat", shapedRecords(c.records, 64, c.shape, 43));
    const std::string want = gnuSort("-k1.1,1.6", " in.dat");
    ASSERT_EQ(want.size(), static_cast<size_t>(c.records) * 64);
    for (const char* workers : {"1", "2", "8"}) {
      SCOPED_TRACE(std::string(c.what) + ", CPU processes " + workers);
      shell("cd '" + dir_ + "' && rm -f out.dat");
      if (!c.before.empty()) writeFile(dir_ + "/out.dat", c.before);
      std::string log;
      ASSERT_EQ(run("/INFILE in.dat 64 FIXED\n/KEYS 1 CHARACTER 6\n"
                    "/OUTFILE out.dat OVERWRITE 64 FIXED\n",
                    &log,
                    std::string("VARNHOLT_ULTRA=1234 VARNHOLT_MAXIMUM_CPU_PROCESSES=") + workers),
                0)
          << log;
      EXPECT_TRUE(readFile(dir_ + "/out.dat") == want) << "output differs";
      EXPECT_EQ(statistic(log, "Records output:"), c.records) << log;
    }
  }
}

// A target whose write fails ends the run with the target's message and no completion: a device
// that is full (written as before, it is not a plain file) and a plain file that reaches the
// process's file size limit while the ranges are written into it. The run leaves a target that
// was there as it was, removes one it made, and leaves no other file behind.
TEST_F(MappedInputFiles, ATargetThatCannotBeWrittenEndsTheRunWithItsMessage) {
  writeFile(dir_ + "/in.dat", shapedRecords(200000, 64, {26, 26, 26, 26}, 47));
  const std::string before(300000, 'z');
  struct Case {
    const char* what;
    const char* target;
    const char* limit;    // shell commands in front of the program
    const char* message;
    bool there;           // out.dat is there before the run
  };
  const Case cases[] = {
      {"a full device", "/dev/full", "", "(OFEXH)", true},
      {"the file size limit, a new target", "out.dat", "trap '' XFSZ; ulimit -f 4000;",
       "(FSLIM)", false},
      {"the file size limit, a target that was there", "out.dat",
       "trap '' XFSZ; ulimit -f 4000;", "(FSLIM)", true},
  };
  for (const Case& c : cases) {
    for (const char* workers : {"2", "8"}) {
      SCOPED_TRACE(std::string(c.what) + ", CPU processes " + workers);
      shell("cd '" + dir_ + "' && rm -f out.dat");
      if (c.there) writeFile(dir_ + "/out.dat", before);
      std::string log;
      EXPECT_EQ(run("/INFILE in.dat 64 FIXED\n/KEYS 1 CHARACTER 4\n/OUTFILE " +
                        std::string(c.target) + " OVERWRITE 64 FIXED\n",
                    &log,
                    std::string(c.limit) + " VARNHOLT_ULTRA=1234 VARNHOLT_MAXIMUM_CPU_PROCESSES=" +
                        workers),
                2)
          << log;
      EXPECT_NE(log.find(c.message), std::string::npos) << log;
      EXPECT_NE(log.find(c.target), std::string::npos) << log;
      EXPECT_EQ(log.find("(COMPL)"), std::string::npos) << log;
      EXPECT_EQ(exists(dir_ + "/out.dat"), c.there);
      if (c.there) {
        EXPECT_TRUE(readFile(dir_ + "/out.dat") == before) << "out.dat changed";
      }
      // in.dat, out.dat when it was there, the task and the log.
      EXPECT_EQ(shell("test \"$(ls -A '" + dir_ + "' | wc -l)\" -eq " +
                      std::to_string(c.there ? 4 : 3)),
                0)
          << "a file was left behind";
    }
  }
}

// The sorted records go to a pipe that this test reads: once the first bytes have come every
// record is sorted, and the writer waits for the pipe while most records are still to be written
// from the mapping. The input is then cut to nothing: the records written after it would be
// zeros, and the run must end with the read error for the file.
TEST_F(MappedInputFiles, AFileCutShortWhileItsRecordsAreWrittenEndsWithTheReadError) {
  const std::string input = dir_ + "/in.dat";
  // Random keys: the records after the first output lie all over the file.
  writeFile(input, fixedRecords(200000, 100, 10, 'a', 9, 26));
  std::string log;
  int64_t got = 0;
  EXPECT_EQ(runCuttingInput(
                "/INFILE in.dat 100 FIXED\n/KEYS 1 CHARACTER 10\n/OUTFILE out.pipe 100 FIXED\n",
                input, &log, &got),
            2)
      << log;
  EXPECT_NE(log.find("unable to read from file"), std::string::npos) << log;
  EXPECT_NE(log.find("in.dat"), std::string::npos) << log;
  EXPECT_EQ(log.find("has completed"), std::string::npos) << log;
  EXPECT_LE(got, int64_t{200000} * 100);
}

}  // namespace
