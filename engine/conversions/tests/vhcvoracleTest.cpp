// The decimal and binary conversions checked against GnuCOBOL: a program compiled by cobc moves
// each value into packed (COMP-3), trailing and leading embedded sign, leading and trailing
// separate sign and native binary (COMP-5) fields and writes their bytes; the engine must make
// the same bytes from the value's leading separate sign text, and read each field back to that
// text. Skipped where cobc is not installed.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/conversions/tests/ConversionCases.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhcvfix.h"

namespace {

// Field layout of the program's record: code, length and offset of each field.
struct Field {
  int32_t code, length, offset;
};
constexpr Field kFields[] = {{6, 4, 0},  {7, 7, 4},  {18, 7, 11},
                             {2, 8, 18}, {4, 8, 26}, {8, 4, 34}};
constexpr int32_t kRecordLength = 38;

const char kProgramHead[] =
    "       IDENTIFICATION DIVISION.\n"
    "       PROGRAM-ID. ORACLE.\n"
    "       ENVIRONMENT DIVISION.\n"
    "       INPUT-OUTPUT SECTION.\n"
    "       FILE-CONTROL.\n"
    "           SELECT OUT-FILE ASSIGN TO \"out.bin\"\n"
    "               ORGANIZATION IS SEQUENTIAL.\n"
    "       DATA DIVISION.\n"
    "       FILE SECTION.\n"
    "       FD OUT-FILE.\n"
    "       01 OUT-REC.\n"
    "          05 F-PACKED  PIC S9(7) COMP-3.\n"
    "          05 F-TRAIL   PIC S9(7).\n"
    "          05 F-LEAD    PIC S9(7) SIGN LEADING.\n"
    "          05 F-LSEP    PIC S9(7) SIGN LEADING SEPARATE.\n"
    "          05 F-TSEP    PIC S9(7) SIGN TRAILING SEPARATE.\n"
    "          05 F-BIN     PIC S9(9) COMP-5.\n"
    "       WORKING-STORAGE SECTION.\n"
    "       01 W-VAL PIC S9(7) SIGN LEADING SEPARATE.\n"
    "       PROCEDURE DIVISION.\n"
    "           OPEN OUTPUT OUT-FILE.\n";

const char kProgramTail[] =
    "           CLOSE OUT-FILE.\n"
    "           STOP RUN.\n"
    "       PUT-VALUE.\n"
    "           MOVE W-VAL TO F-PACKED F-TRAIL F-LEAD F-LSEP F-TSEP F-BIN.\n"
    "           WRITE OUT-REC.\n";

bool haveCobc() { return std::system("cobc --version > /dev/null 2>&1") == 0; }

std::string separateText(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  return std::string(value < 0 ? "-" : "+") + std::string(7 - digits.size(), '0') + digits;
}

}  // namespace

using CobolOracle = DefinitionsTest;

TEST_F(CobolOracle, DecimalAndBinaryFieldsMatchGnuCobol) {
  if (!haveCobc()) GTEST_SKIP() << "cobc is not installed";
  std::vector<int64_t> values = {0, 1, -1, 9999999, -9999999, 10, -10, 1000000, -5};
  std::mt19937_64 random(17);
  while (values.size() < 200) {
    values.push_back(static_cast<int64_t>(random() % 19999999) - 9999999);
  }

  char directory[] = "/tmp/talvane-cobol-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string dir = directory;
  {
    std::ofstream program(dir + "/oracle.cob");
    program << kProgramHead;
    for (int64_t value : values) {
      program << "           MOVE " << value << " TO W-VAL. PERFORM PUT-VALUE.\n";
    }
    program << kProgramTail;
  }
  const std::string build =
      "cd " + dir + " && cobc -x -o oracle oracle.cob > cobc.log 2>&1 && ./oracle";
  ASSERT_EQ(std::system(build.c_str()), 0) << "see " << dir << "/cobc.log";
  std::ifstream in(dir + "/out.bin", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), values.size() * kRecordLength);

  for (size_t i = 0; i < values.size(); ++i) {
    const std::string text = separateText(values[i]);
    for (const Field& field : kFields) {
      const std::string cobol = bytes.substr(i * kRecordLength + field.offset,
                                             static_cast<size_t>(field.length));
      ConversionOutcome made = convertQuietly(2, text, field.code, field.length);
      EXPECT_EQ(made.code, 42) << text << " -> " << field.code;
      EXPECT_EQ(hexOf(made.target), hexOf(cobol)) << text << " -> " << field.code;
      ConversionOutcome back = convertQuietly(field.code, cobol, 2, 8);
      EXPECT_EQ(back.code, 42) << field.code << " " << hexOf(cobol);
      EXPECT_EQ(back.target, text) << field.code << " " << hexOf(cobol);
    }
  }
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}
