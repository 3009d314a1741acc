// Texts of varying length without a declared length (a derived text of a function) compared in
// conditions, end to end through the command program: each record's value is compared whole,
// the shorter side filled with blanks, against constants shorter and longer than the value and
// against a field of the record, and searched (CT, NC). The same text given a declared length
// longer than any value selects the same records, and a few cases are spelled out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/definitions/tests/TargetTable.h"

namespace {

class VaryingTextConditions : public TargetTableTest {
 protected:
  // The records of in.csv each condition over w (ToUpper of the first field, declared as given)
  // selects, all conditions in one run, which must end normally.
  std::vector<std::string> selected(const std::string& declared,
                                    const std::vector<std::string>& conditions) {
    std::vector<std::string> outputs;
    std::string log;
    EXPECT_EQ(runTargets("/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n"
                         "/FIELDS x 1: CHARACTER, y 2: CHARACTER\n"
                         "/DERIVEDFIELD w FUNCTIONCALL ToUpper(x)" + declared + "\n" +
                             conditionsOf(conditions) + "/COPY\n",
                         includesOf(conditions.size()), "STREAM LF", &outputs, &log),
              0)
        << log;
    return outputs;
  }
};

TEST_F(VaryingTextConditions, AValueWithoutADeclaredLengthIsComparedWholeAndPadded) {
  writeFile(dir_ + "/in.csv", "ab,AB\nabc,AB\nb,B\na,ZZ\nab ,AB \n,A\n");
  struct Case {
    const char* condition;
    const char* records;
  };
  const Case cases[] = {
      {"w EQ 'AB'", "ab,AB\nab ,AB \n"},
      {"w EQ 'AB '", "ab,AB\nab ,AB \n"},
      {"w LT 'AB '", "a,ZZ\n,A\n"},
      {"w GT 'AB '", "abc,AB\nb,B\n"},
      {"w LT 'ABC'", "ab,AB\na,ZZ\nab ,AB \n,A\n"},
      {"w GE 'ABC'", "abc,AB\nb,B\n"},
      {"w EQ ''", ",A\n"},
      {"'ABC' GT w", "ab,AB\na,ZZ\nab ,AB \n,A\n"},
      {"w EQ y", "ab,AB\nb,B\nab ,AB \n"},
      {"w GT y", "abc,AB\n"},
      {"y GT w", "a,ZZ\n,A\n"},
      {"w CT 'B'", "ab,AB\nabc,AB\nb,B\nab ,AB \n"},
      {"w NC 'B'", "a,ZZ\n,A\n"},
  };
  std::vector<std::string> conditions;
  for (const Case& c : cases) conditions.push_back(c.condition);
  const std::vector<std::string> records = selected("", conditions);
  for (size_t i = 0; i < conditions.size(); ++i) {
    EXPECT_EQ(records[i], cases[i].records) << conditions[i];
  }
}

TEST_F(VaryingTextConditions, SelectsAsTheSameTextWithALongerDeclaredLength) {
  // Every text of up to three letters a, b and a blank, beside a second field of the same kind.
  std::vector<std::string> texts{""};
  for (size_t from = 0; from < texts.size() && texts.size() < 40; ++from) {
    for (const char* letter : {"a", "b", " "}) texts.push_back(texts[from] + letter);
  }
  std::string records;
  for (size_t i = 0; i < texts.size(); ++i) {
    records += texts[i] + "," + texts[(i * 7 + 3) % texts.size()] + "\n";
  }
  writeFile(dir_ + "/in.csv", records);
  const std::vector<std::string> conditions{
      "w EQ 'AB'", "w NE 'A '",  "w LT 'B'", "w GT 'A A'", "w LE ' B'", "w GE 'BBB'",
      "w LT 'AAAA'", "w EQ ''", "w GT ''",  "w EQ y",     "w LT y",    "y GE w"};
  const std::vector<std::string> declared = selected(" 8 CHARACTER", conditions);
  const std::vector<std::string> undeclared = selected("", conditions);
  for (size_t i = 0; i < conditions.size(); ++i) {
    EXPECT_NE(declared[i], kMissing) << conditions[i];
    EXPECT_NE(declared[i], records) << conditions[i];  // each condition leaves some records out
    EXPECT_EQ(undeclared[i], declared[i]) << conditions[i];
  }
}

// The same text in UTF-8 against constants, compared in its Unicode form. Against a field of the
// record, or in UTF-16, whose blank is not the byte that fills a value, the run stops as not
// built rather than select wrongly.
TEST_F(VaryingTextConditions, EncodedTextsWithoutADeclaredLength) {
  const char* const texts[] = {"ab", "abc", "b", "a", "ab ", ""};
  std::string utf8;
  std::string utf16;
  for (int i = 0; i < 6; ++i) {
    const std::string text = (std::string(texts[i]) + "    ").substr(0, 4);
    const std::string number = "0" + std::to_string(i);
    utf8 += text + number;
    for (char c : text) utf16 += std::string{c, '\0'};
    utf16 += number;
  }
  writeFile(dir_ + "/u8.dat", utf8);
  writeFile(dir_ + "/u16.dat", utf16);
  // The task up to its targets; a task of one condition with its own target.
  auto head = [](const char* encoding, int length, const std::string& conditions) {
    return std::string("/RECORDLAYOUT r { a CHARACTER ") + std::to_string(length) +
           " ENCODING " + encoding + ", n CHARACTER 2 }\n/INFILE " +
           (length == 4 ? "u8.dat" : "u16.dat") + " FIXED " + std::to_string(length + 2) +
           "\n/DERIVEDFIELD w FUNCTIONCALL ToUpper(r.a)\n" + conditions + "/COPY\n";
  };
  auto task = [&head](const char* encoding, int length, const char* condition) {
    return head(encoding, length, std::string("/CONDITION pick ") + condition + "\n") +
           "/OUTFILE out FIXED " + std::to_string(length + 2) + "\n/INCLUDE pick\n";
  };
  // The line numbers of the records of an output.
  auto numbers = [](const std::string& out) {
    std::string picked;
    for (size_t at = 4; at + 2 <= out.size(); at += 6) picked += out.substr(at, 2) + " ";
    return picked;
  };
  struct Case {
    const char* condition;
    const char* numbers;
  };
  const Case cases[] = {
      {"w EQ 'AB'", "00 04 "},      {"w GT 'AB'", "01 02 "}, {"w EQ ''", "05 "},
      {"w NE 'A'", "00 01 02 04 05 "}, {"w LT 'ABC'", "00 03 04 05 "},
  };
  std::vector<std::string> conditions;
  for (const Case& c : cases) conditions.push_back(c.condition);
  std::vector<std::string> outputs;
  std::string log;
  EXPECT_EQ(runTargets(head("UTF-8", 4, conditionsOf(conditions)), includesOf(conditions.size()),
                       "FIXED 6", &outputs, &log),
            0)
      << log;
  for (size_t i = 0; i < conditions.size(); ++i) {
    EXPECT_NE(outputs[i], kMissing) << conditions[i];
    EXPECT_EQ(numbers(outputs[i]), cases[i].numbers) << conditions[i];
  }
  // Against a field, or in UTF-16, the run stops.
  const std::string stops[] = {task("UTF-8", 4, "w EQ r.a"), task("UTF-16LE", 8, "w EQ 'AB'")};
  for (const std::string& stopped : stops) {
    EXPECT_NE(run(stopped, &log), 0);
    EXPECT_NE(log.find("not built: texts without a declared length compared in Unicode or "
                       "EBCDIC, except with a UTF-8 constant"),
              std::string::npos)
        << log;
  }
}

}  // namespace
