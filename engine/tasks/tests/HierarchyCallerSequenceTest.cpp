// Hierarchy dimensions of text collated by a sequence the caller defines with its own compare
// routine (through the call interface, in the same process): a record's value matches the leaf
// the routine calls equal to it, and the grouping sets group the values the routine calls equal
// (values of other bytes among them), in a table that holds them all and in one that spills to
// its work file, against a GROUP BY computed here by the routine's classes. Records at a fixed
// place, delimited records (values of other lengths than the routine reads among them), and
// records of UTF-16 and of code page 37 at a fixed place and delimited (handed to the routine
// as they hold their text, the elements converted into it); a delimited dimension without
// hierarchies, sorted by the run's keys, groups so too.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/api/tests/CallFilesFixture.h"
#include "engine/sort/tests/TestFiles.h"
#include "include/talvane/varn.h"
#include "include/talvane/varn_statistics.h"

namespace TALVANE_UNITY_ID {

// Three bytes from where each value starts, letters of either case alike.
int caseBlind(const void* a, const void* b) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (int i = 0; i < 3; ++i) {
    const int c = std::toupper(x[i]);
    const int d = std::toupper(y[i]);
    if (c != d) return c < d ? -1 : 1;
  }
  return 0;
}

// The 200 bytes of a long city, letters of either case alike.
constexpr int kLongCity = 200;
int caseBlindLong(const void* a, const void* b) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (int i = 0; i < kLongCity; ++i) {
    const int c = std::toupper(x[i]);
    const int d = std::toupper(y[i]);
    if (c != d) return c < d ? -1 : 1;
  }
  return 0;
}

// The same over three characters of UTF-16BE (six bytes).
int caseBlindWide(const void* a, const void* b) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (int i = 0; i < 3; ++i) {
    const int c = x[2 * i] << 8 | std::toupper(x[2 * i + 1]);
    const int d = y[2 * i] << 8 | std::toupper(y[2 * i + 1]);
    if (c != d) return c < d ? -1 : 1;
  }
  return 0;
}

// The same over three bytes of code page 37, whose small letters lie 0x40 below the capitals.
int caseBlindEbcdic(const void* a, const void* b) {
  const auto capital = [](int c) {
    const bool small = (c >= 0x81 && c <= 0x89) || (c >= 0x91 && c <= 0x99) ||
                       (c >= 0xA2 && c <= 0xA9);
    return small ? c + 0x40 : c;
  };
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (int i = 0; i < 3; ++i) {
    const int c = capital(x[i]);
    const int d = capital(y[i]);
    if (c != d) return c < d ? -1 : 1;
  }
  return 0;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The routine's class of a value: its first three characters (blanks after a shorter one), of
// either case alike.
std::string classOf(const std::string& value) { return upper((value + "   ").substr(0, 3)); }

// ASCII text as UTF-16BE, and back (every character ASCII).
std::string wide(const std::string& text) {
  std::string out;
  for (char c : text) out += std::string(1, '\0') + c;
  return out;
}
std::string narrow(const std::string& text) {
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    EXPECT_EQ(text[i], '\0') << i;
    out += text[i + 1];
  }
  return out;
}

// ASCII letters, digits, blank, comma, asterisk and newline in code page 37, and back (as
// python3's cp037 codec writes them).
std::string ebcdic(const std::string& text, bool back = false) {
  static const std::map<char, unsigned char> table = [] {
    std::map<char, unsigned char> t{{' ', 0x40}, {',', 0x6B}, {'*', 0x5C}, {'\n', 0x25}};
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<unsigned char>(0xF0 + i);
    const char* const rows[] = {"abcdefghi", "jklmnopqr", "stuvwxyz"};
    const unsigned char starts[] = {0x81, 0x91, 0xA2};
    for (int r = 0; r < 3; ++r) {
      for (int i = 0; rows[r][i] != 0; ++i) {
        t[rows[r][i]] = static_cast<unsigned char>(starts[r] + i);
        t[static_cast<char>(std::toupper(rows[r][i]))] = static_cast<unsigned char>(starts[r] + i + 0x40);
      }
    }
    return t;
  }();
  std::string out;
  for (char c : text) {
    if (!back) {
      out += static_cast<char>(table.at(c));
      continue;
    }
    char found = '?';
    for (const auto& [from, to] : table) {
      if (to == static_cast<unsigned char>(c)) found = from;
    }
    out += found;
  }
  return out;
}

// How the records hold their fields: at a fixed place (city 3 characters, key, amount 9),
// delimited by commas (city, key, amount), either so in UTF-16BE or in code page 37.
enum class Form { kFixed, kDelimited, kWide, kEbcdic, kFixedWide, kFixedEbcdic };

bool fixedForm(Form form) {
  return form == Form::kFixed || form == Form::kFixedWide || form == Form::kFixedEbcdic;
}
bool wideForm(Form form) { return form == Form::kWide || form == Form::kFixedWide; }
bool ebcdicForm(Form form) { return form == Form::kEbcdic || form == Form::kFixedEbcdic; }

// Cities under regions under the world; RIO is no leaf. The leaf 'eur' is one value with its
// parent to the routine: a record of it and the element above it are one group.
const char* const kHierarchy =
    " /HIERARCHY G PARENT 'WLD' OFFSPRING 'EUR', OFFSPRING 'USA'"
    " PARENT 'EUR' OFFSPRING 'par', OFFSPRING 'Ber', OFFSPRING 'eur' PARENT 'USA' OFFSPRING 'NYC'";

// The elements of a city in the routine's classes, leaf first; the orphans' group for others.
std::vector<std::string> levelsOf(const std::string& city) {
  const std::string c = classOf(city);
  if (c == "PAR" || c == "BER" || c == "EUR") return {c, "EUR", "WLD"};
  if (c == "NYC") return {c, "USA", "WLD"};
  return {"orphan"};
}

// A city written by the run as the routine's class it stands for (its elements above the
// leaves and the label as written).
std::string writtenAs(const std::string& city) {
  if (city == "EUR" || city == "USA" || city == "WLD" || city == "***") return city;
  const std::string c = classOf(city);
  return c == "PAR" || c == "BER" || c == "NYC" || c == "EUR" ? c : "orphan";
}

using Group = std::tuple<std::string, std::string, long>;

class HierarchyCallerSequence : public CallFilesTest {
 protected:
  // Defines the sequence, then the aggregation over the records of the form (in.dat; a key of
  // keyLength bytes at a fixed place) with the options given and cities under the hierarchy, and
  // runs it; the run's error number (its messages in log_).
  int aggregate(int keyLength, const std::string& options,
                const std::string& hierarchy = kHierarchy, Form form = Form::kFixed,
                const std::string& dimensions =
                    "ROLLUP (c HIERARCHY G, k) ALLVALUELABELS c '***' k '*'"
                    " ORPHANVALUES G INCLUDE NOWARN") {
    int handle = 0;
    int type = 1;
    char name[6];
    const auto routine = cityLength_ == kLongCity ? &caseBlindLong
                         : wideForm(form)         ? &caseBlindWide
                         : ebcdicForm(form)       ? &caseBlindEbcdic
                                                  : &caseBlind;
    EXPECT_EQ(varn_define_sequence(&type, reinterpret_cast<const void*>(routine), name, &handle),
              0);
    const std::string sequence(name, 6);
    std::string fields = fields_;
    for (size_t at = fields.find("{sequence}"); at != std::string::npos;
         at = fields.find("{sequence}"))
      fields.replace(at, 10, sequence);
    const std::string encoding = wideForm(form)     ? " ENCODING UTF-16BE"
                                 : ebcdicForm(form) ? " ENCODING CP37USA"
                                                    : "";
    if (!fields_.empty()) {
    } else if (fixedForm(form) && nullIfEmpty_) {
      const int c = cityLength_;
      fields = "/INFILE " + dir_ + "/in.dat " + std::to_string(c + keyLength + 10) +
               " /RECORDLAYOUT r { c CHARACTER " + std::to_string(c) + " " + sequence +
               " NULLIFEMPTY, k CHARACTER " + std::to_string(keyLength) + ", amt EN 9 }";
    } else if (fixedForm(form)) {
      // Places and lengths in bytes: two a character in UTF-16.
      const int w = wideForm(form) ? 2 : 1;
      const int c = cityLength_ * w;
      const int k = keyLength * w;
      fields = "/INFILE " + dir_ + "/in.dat " + std::to_string(c + k + 10 * w) + encoding +
               " /FIELDS c 1 CHARACTER " + std::to_string(c) + " " + sequence + ", k " +
               std::to_string(c + 1) + " CHARACTER " + std::to_string(k) + ", amt " +
               std::to_string(c + k + 1) + " EN " + std::to_string(9 * w);
    } else if (nullIfEmpty_) {
      fields = "/INFILE " + dir_ + "/in.dat STREAM LF FIELDSEPARATOR ','" + encoding +
               " /DELIMITEDRECORDLAYOUT d { c CHARACTER " + sequence +
               " NULLIFEMPTY, k CHARACTER, amt EN }";
    } else {
      fields = "/INFILE " + dir_ + "/in.dat STREAM LF FIELDSEPARATOR ','" + encoding +
               " /FIELDS c 1: - 1: CHARACTER " + sequence +
               ", k 2: - 2: CHARACTER, amt 3: - 3: EN";
    }
    const std::string text =
        fields + hierarchy + " " + options + " /DIMENSIONSET S " + dimensions +
        " /GROUPBY S /SUMMARIZE TOTAL amt /OUTFILE " +
        dir_ + "/out.dat OVERWRITE";
    const std::string log = dir_ + "/log.txt";
    EXPECT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), log.data(),
                                      static_cast<int>(log.size()), &handle),
              0);
    const int errorNumber = varn_run(handle) == 0 ? 0 : varn_get_error_number();
    workspace_ = -1;
    if (errorNumber == 0) {
      EXPECT_EQ(varn_get_statistic(12, &workspace_, 1, handle), 0);
    }
    varn_end(&handle);
    log_ = readFile(log);
    std::remove(log.c_str());
    return errorNumber;
  }

  // Writes count records of the spellings and keys of keyLength bytes drawn from keys values, in
  // the form; the ROLLUP (c, k) the records make, as a multiset of groups. Delimited records
  // spell cities longer than the routine reads too (one of them the leaf's first three letters
  // and more), and shorter ones.
  std::map<Group, int> writeRecords(int count, int keys, int keyLength, unsigned seed,
                                    Form form = Form::kFixed) {
    std::vector<std::string> spellings =
        fixedForm(form)
            ? std::vector<std::string>{"PAR", "par", "Par", "pAR", "BER", "ber", "nyc", "Nyc",
                                       "rio", "RIO", "zz ", "Eur", "eUR"}
            : std::vector<std::string>{"PAR", "par", "Paris", "pAR",    "BER", "Berlin",
                                       "ber", "nyc", "Nyc",   "NYCity", "pa",  "rio",
                                       "RIO", "zz",  "Be",    "Eurasia", "eur"};
    // Cities null when empty: blanks and tabs (none in a delimited record), each an orphan.
    if (nullIfEmpty_) {
      for (const char* blank : {"   ", " \t ", "\t\t\t", "", " ", "\t"})
        if (fixedForm(form) == (std::string(blank).size() == 3)) spellings.emplace_back(blank);
    }
    std::mt19937 rng(seed);
    std::string data;
    std::map<std::tuple<int, std::string, std::string>, long> totals;
    for (int i = 0; i < count; ++i) {
      const std::string city = spellings[rng() % spellings.size()];
      char key[16];
      std::snprintf(key, sizeof key, "%0*u", keyLength, static_cast<unsigned>(rng() % keys));
      const long amount = static_cast<long>(rng() % 100);
      char line[64];
      if (fixedForm(form)) {
        std::snprintf(line, sizeof line, "%s%s%09ld\n", city.c_str(), key, amount);
      } else {
        std::snprintf(line, sizeof line, "%s,%s,%ld\n", city.c_str(), key, amount);
      }
      data += wideForm(form) ? wide(line) : ebcdicForm(form) ? ebcdic(line) : line;
      for (const std::string& element : levelsOf(city)) totals[{2, element, key}] += amount;
      // A set that drops the key counts the record once per element; one dropping both, once.
      for (const std::string& element : levelsOf(city)) totals[{1, element, "*"}] += amount;
      totals[{0, "***", "*"}] += amount;
    }
    writeFile(dir_ + "/in.dat", data);
    std::map<Group, int> groups;
    for (const auto& [key, total] : totals)
      ++groups[{std::get<1>(key), std::get<2>(key), total}];
    return groups;
  }

  // The groups out.dat holds, its cities as writtenAs reads them.
  std::map<Group, int> written(int keyLength, Form form = Form::kFixed) const {
    std::string out = readFile(dir_ + "/out.dat");
    std::map<Group, int> groups;
    if (wideForm(form)) out = narrow(out);
    if (ebcdicForm(form)) out = ebcdic(out, true);
    if (!fixedForm(form)) {
      size_t at = 0;
      for (size_t end = out.find('\n'); end != std::string::npos;
           at = end + 1, end = out.find('\n', at)) {
        const std::string line = out.substr(at, end - at);
        const size_t first = line.find(',');
        const size_t second = line.find(',', first + 1);
        EXPECT_NE(second, std::string::npos) << line;
        if (second == std::string::npos) continue;
        const std::string city = line.substr(0, first);
        ++groups[{cities_ != nullptr ? cities_(city) : writtenAs(city),
                  line.substr(first + 1, second - first - 1),
                  std::stol(line.substr(second + 1))}];
      }
      EXPECT_EQ(at, out.size());
      return groups;
    }
    const auto city = static_cast<size_t>(cityLength_);
    const auto length = city + static_cast<size_t>(keyLength + 9 + 1);
    EXPECT_EQ(out.size() % length, 0u);
    for (size_t at = 0; at + length <= out.size(); at += length) {
      const std::string record = out.substr(at, length);
      std::string key = record.substr(city, static_cast<size_t>(keyLength));
      key = key.substr(0, key.find_last_not_of(' ') + 1);
      std::string value = record.substr(0, city);
      value = value.substr(0, value.find_last_not_of(' ') + 1);
      ++groups[{writtenAs(value), key,
                std::stol(record.substr(city + static_cast<size_t>(keyLength), 9))}];
    }
    return groups;
  }

  std::string log_;
  bool nullIfEmpty_ = false;  // the city is null when empty (one-byte records)
  double workspace_ = -1;  // the work space the last run used, in bytes
  int cityLength_ = 3;     // of a city at a fixed place (kLongCity: compared whole)
  std::string (*cities_)(const std::string&) = nullptr;  // reads a written city, or writtenAs
  // The records' file and fields in place of the form's ({sequence}: the sequence's name).
  std::string fields_;
};

TEST_F(HierarchyCallerSequence, ValuesTheRoutineCallsEqualMatchOneLeafAndGroupAsOne) {
  struct Case {
    const char* what;
    int count;
    int keys;
    int keyLength;
    const char* options;
  };
  // Few groups held in the table; groups enough that their rollup spills to a work file, whose
  // runs are merged by the routine (spilling in the middle of records' expansions, whose values
  // and elements the routine calls equal while their bytes differ).
  for (const Form form : {Form::kFixed, Form::kDelimited, Form::kWide, Form::kEbcdic,
                          Form::kFixedWide, Form::kFixedEbcdic}) {
    for (const Case& c : {Case{"held", 4000, 5, 2, ""},
                          Case{"spilled", 60000, 20000, 5, "/MEMORY 1 MEGABYTES /WORKSPACE ."}}) {
      SCOPED_TRACE(std::string(c.what) + " form " + std::to_string(static_cast<int>(form)));
      const std::map<Group, int> want = writeRecords(c.count, c.keys, c.keyLength, 5472, form);
      std::string options = c.options;
      const size_t space = options.find("/WORKSPACE .");
      if (space != std::string::npos) options.replace(space + 11, 1, dir_);
      ASSERT_EQ(aggregate(c.keyLength, options, kHierarchy, form), 0) << log_;
      EXPECT_EQ(written(c.keyLength, form), want);
      EXPECT_EQ(workspace_ > 0, std::string(c.what) == "spilled") << workspace_;
    }
  }
}

TEST_F(HierarchyCallerSequence, CitiesNullWhenEmptyAreOrphansWrittenAsNulls) {
  // A city null when empty (blanks and tabs alike) matches no leaf: it is folded with the
  // orphans, and a null standing for their group is written as a null is (blanks at a fixed
  // place, an empty value where delimited), never with the tabs it was read with. Held in the
  // table and spilled to its work file.
  nullIfEmpty_ = true;
  struct Run {
    const char* what;
    int count;
    int keys;
    int keyLength;
    const char* options;
  };
  for (const Form form : {Form::kFixed, Form::kDelimited}) {
    for (const Run& c : {Run{"held", 4000, 5, 2, ""},
                         Run{"spilled", 60000, 20000, 5, "/MEMORY 1 MEGABYTES /WORKSPACE "}}) {
      SCOPED_TRACE(std::string(c.what) + " form " + std::to_string(static_cast<int>(form)));
      const std::map<Group, int> want = writeRecords(c.count, c.keys, c.keyLength, 5473, form);
      const std::string options = *c.options != 0 ? std::string(c.options) + dir_ : "";
      ASSERT_EQ(aggregate(c.keyLength, options, kHierarchy, form), 0) << log_;
      EXPECT_EQ(written(c.keyLength, form), want);
      EXPECT_EQ(readFile(dir_ + "/out.dat").find('\t'), std::string::npos);
      EXPECT_EQ(workspace_ > 0, std::string(c.what) == "spilled") << workspace_;
    }
  }
}

TEST_F(HierarchyCallerSequence, ADelimitedDimensionWithoutHierarchiesIsSortedByTheRoutine) {
  // Without hierarchies the paths are sorted by the run's keys: the delimited city is found in
  // each record and handed to the routine filled, so that the values it calls equal are one
  // group (kept whole in memory, and sorted through work files).
  cities_ = [](const std::string& city) { return city == "***" ? city : classOf(city); };
  const char* const spellings[] = {"PAR", "par", "Paris", "pa", "Be", "BER", "berlin", "zz"};
  for (const char* memory : {"", "/MEMORY 1 MEGABYTES /WORKSPACE "}) {
    SCOPED_TRACE(memory);
    std::mt19937 rng(77);
    std::string data;
    std::map<std::tuple<int, std::string, std::string>, long> totals;
    for (int i = 0; i < 100000; ++i) {
      const std::string city = spellings[rng() % 8];
      const std::string key = std::to_string(rng() % 3000);
      const long amount = static_cast<long>(rng() % 100);
      data += city + "," + key + "," + std::to_string(amount) + "\n";
      totals[{2, classOf(city), key}] += amount;
      totals[{1, classOf(city), "*"}] += amount;
      totals[{0, "***", "*"}] += amount;
    }
    writeFile(dir_ + "/in.dat", data);
    std::map<Group, int> want;
    for (const auto& [group, total] : totals)
      ++want[{std::get<1>(group), std::get<2>(group), total}];
    const std::string options = *memory != 0 ? std::string(memory) + dir_ : "";
    ASSERT_EQ(aggregate(0, options, "", Form::kDelimited,
                        "ROLLUP (c, k) ALLVALUELABELS c '***' k '*'"),
              0)
        << log_;
    EXPECT_EQ(written(0, Form::kDelimited), want);
    EXPECT_EQ(workspace_ > 0, *memory != 0) << workspace_;
  }
}

TEST_F(HierarchyCallerSequence, KeptValuesCountInTheTablesMemory) {
  // Every city is another orphan: three groups stand for them all, but the table keeps each
  // city once for the routine (20,000 of 200 bytes, some 5 MB): within 1 MB of memory they
  // spill the table to its work file, and the groups stay whole.
  cityLength_ = kLongCity;
  std::string data;
  long total = 0;
  for (int i = 0; i < 20000; ++i) {
    char city[16];
    std::snprintf(city, sizeof city, "x%07d", i);
    const long amount = i % 97;
    char tail[16];
    std::snprintf(tail, sizeof tail, "00%09ld\n", amount);
    data += std::string(city) + std::string(kLongCity - 8, 'q') + tail;
    total += amount;
  }
  writeFile(dir_ + "/in.dat", data);
  ASSERT_EQ(aggregate(2, "/MEMORY 1 MEGABYTES /WORKSPACE " + dir_), 0) << log_;
  const std::map<Group, int> want = {{{"orphan", "00", total}, 1},
                                     {{"orphan", "*", total}, 1},
                                     {{"***", "*", total}, 1}};
  EXPECT_EQ(written(2), want);
  EXPECT_GT(workspace_, 0);
}

TEST_F(HierarchyCallerSequence, TextToTheRecordsEndBesideTheDimensionGroupsByTheRoutine) {
  // A key running to the record's end collated by the routine beside the city: keys the routine
  // calls equal are one group, whatever bytes they hold and however short they are (handed to
  // the routine filled with the records' blank, a key shorter than the three characters it
  // reads among them, an empty one too), held in the table and spilled to its work file, in
  // one-byte records, in records of code page 37 and in UTF-16BE ones, against a GROUP BY by the
  // routine's classes. Each group is written with its first record's key.
  const char* const keys[] = {"abc", "ABC", "aBcdef", "abc   ", "ab", "AB", "ab ", "a",
                              "",    " ",   "xyz",    "XYZw",   "q",  "Q  ", "abd", "AbD"};
  for (const Form form : {Form::kFixed, Form::kEbcdic, Form::kWide}) {
    for (const auto& [what, count, options] :
         {std::tuple<const char*, int, std::string>{"held", 4000, ""},
          std::tuple<const char*, int, std::string>{"spilled", 60000,
                                                    "/MEMORY 1 MEGABYTES /WORKSPACE " + dir_}}) {
      SCOPED_TRACE(std::string(what) + " form " + std::to_string(static_cast<int>(form)));
      // Places and lengths in bytes: two a character in UTF-16.
      const int w = form == Form::kWide ? 2 : 1;
      fields_ = "/INFILE " + dir_ + "/in.dat STREAM LF" +
                (form == Form::kEbcdic ? " ENCODING CP37USA"
                 : w > 1               ? " ENCODING UTF-16BE"
                                       : "") +
                " /FIELDS c 1 CHARACTER " + std::to_string(3 * w) + " {sequence}, amt " +
                std::to_string(3 * w + 1) + " EN " + std::to_string(9 * w) + ", k " +
                std::to_string(12 * w + 1) + " CHARACTER {sequence}";
      const std::vector<std::string> spellings = {"PAR", "par", "Ber", "nyc",
                                                  "rio", "zz ", "eUR"};
      std::mt19937 rng(5491);
      std::string data;
      std::map<std::tuple<int, std::string, std::string>, long> totals;
      for (int i = 0; i < count; ++i) {
        const std::string city = spellings[rng() % spellings.size()];
        // Spilled, three letters or digits in front of most keys (of either case) make classes
        // enough to fill the memory.
        std::string key = keys[rng() % std::size(keys)];
        if (count > 4000 && rng() % 4 != 0) {
          const char* const alphabet =
              "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
          std::string front;
          for (int k = 0; k < 3; ++k) front += alphabet[rng() % 62];
          key = front + key;
        }
        const long amount = static_cast<long>(rng() % 100);
        char line[64];
        std::snprintf(line, sizeof line, "%s%09ld%s\n", city.c_str(), amount, key.c_str());
        data += form == Form::kEbcdic ? ebcdic(line) : w > 1 ? wide(line) : line;
        for (const std::string& element : levelsOf(city)) {
          totals[{2, element, classOf(key)}] += amount;
          totals[{1, element, "*"}] += amount;
        }
        totals[{0, "***", "*"}] += amount;
      }
      writeFile(dir_ + "/in.dat", data);
      std::map<Group, int> want;
      for (const auto& [group, total] : totals)
        ++want[{std::get<1>(group), std::get<2>(group), total}];
      ASSERT_EQ(aggregate(0, options, kHierarchy, form), 0) << log_;
      std::string out = readFile(dir_ + "/out.dat");
      if (form == Form::kEbcdic) out = ebcdic(out, true);
      if (w > 1) out = narrow(out);
      std::map<Group, int> got;
      size_t at = 0;
      for (size_t end = out.find('\n'); end != std::string::npos;
           at = end + 1, end = out.find('\n', at)) {
        const std::string line = out.substr(at, end - at);
        ASSERT_GE(line.size(), 12u) << line;
        std::string city = line.substr(0, 3);
        city = city.substr(0, city.find_last_not_of(' ') + 1);
        const std::string key = line.substr(12);
        ++got[{writtenAs(city), key == "*" ? key : classOf(key), std::stol(line.substr(3, 9))}];
      }
      EXPECT_EQ(at, out.size());
      EXPECT_EQ(got, want);
      EXPECT_EQ(workspace_ > 0, std::string(what) == "spilled") << workspace_;
    }
  }
}

TEST_F(HierarchyCallerSequence, ACityToTheRecordsEndMatchesTheLeafTheRoutineCallsEqual) {
  // The city as the hierarchy dimension running to the record's end: a city matches the leaf the
  // routine calls equal to it whatever bytes it holds and however long or short it is (handed
  // to the routine filled with the records' blank), and is expanded to its elements, written in
  // its place (the record written at the element's length); the others are one group through
  // the orphan element. Held in the table and spilled to its work file, in one-byte records, in
  // records of code page 37 and in UTF-16BE ones, against a GROUP BY by the routine's classes.
  const std::vector<std::string> spellings = {"PAR", "par", "Paris", "pAR   ", "BER", "Berlin",
                                              "ber", "nyc", "Nyc",   "NYCity", "pa",  "rio",
                                              "RIO", "zz",  "",      "Eurasia", "eUR"};
  struct Run {
    const char* what;
    int count;
    int keys;
    const char* options;
  };
  for (const Form form : {Form::kDelimited, Form::kEbcdic, Form::kWide}) {
    for (const Run& c : {Run{"held", 4000, 5, ""},
                         Run{"spilled", 60000, 20000, "/MEMORY 1 MEGABYTES /WORKSPACE "}}) {
      SCOPED_TRACE(std::string(c.what) + " form " + std::to_string(static_cast<int>(form)));
      // Places and lengths in bytes: two a character in UTF-16.
      const int w = form == Form::kWide ? 2 : 1;
      fields_ = "/INFILE " + dir_ + "/in.dat STREAM LF" +
                (form == Form::kEbcdic ? " ENCODING CP37USA"
                 : w > 1               ? " ENCODING UTF-16BE"
                                       : "") +
                " /FIELDS amt 1 EN " + std::to_string(9 * w) + ", k " + std::to_string(9 * w + 1) +
                " CHARACTER " + std::to_string(5 * w) + ", c " + std::to_string(14 * w + 1) +
                " CHARACTER {sequence}";
      std::mt19937 rng(5509);
      std::string data;
      std::map<std::tuple<int, std::string, std::string>, long> totals;
      for (int i = 0; i < c.count; ++i) {
        const std::string city = spellings[rng() % spellings.size()];
        char key[8];
        std::snprintf(key, sizeof key, "%05u", static_cast<unsigned>(rng() % c.keys));
        const long amount = static_cast<long>(rng() % 100);
        char line[64];
        std::snprintf(line, sizeof line, "%09ld%s%s\n", amount, key, city.c_str());
        data += form == Form::kEbcdic ? ebcdic(line) : w > 1 ? wide(line) : line;
        for (const std::string& element : levelsOf(city)) {
          totals[{2, element, key}] += amount;
          totals[{1, element, "*"}] += amount;
        }
        totals[{0, "***", "*"}] += amount;
      }
      writeFile(dir_ + "/in.dat", data);
      std::map<Group, int> want;
      for (const auto& [group, total] : totals)
        ++want[{std::get<1>(group), std::get<2>(group), total}];
      const std::string options = *c.options != 0 ? std::string(c.options) + dir_ : "";
      ASSERT_EQ(aggregate(0, options, kHierarchy, form,
                          "ROLLUP (c HIERARCHY G, k) ALLVALUELABELS c '***' k '*'"
                          " ORPHANVALUES G INCLUDE NOWARN"),
                0)
          << log_;
      std::string out = readFile(dir_ + "/out.dat");
      if (form == Form::kEbcdic) out = ebcdic(out, true);
      if (w > 1) out = narrow(out);
      std::map<Group, int> got;
      size_t at = 0;
      for (size_t end = out.find('\n'); end != std::string::npos;
           at = end + 1, end = out.find('\n', at)) {
        const std::string line = out.substr(at, end - at);
        ASSERT_GE(line.size(), 14u) << line;
        std::string key = line.substr(9, 5);
        key = key.substr(0, key.find_last_not_of(' ') + 1);
        std::string city = line.substr(14);
        city = city.substr(0, city.find_last_not_of(' ') + 1);
        ++got[{writtenAs(city), key, std::stol(line.substr(0, 9))}];
      }
      EXPECT_EQ(at, out.size());
      EXPECT_EQ(got, want);
      EXPECT_EQ(workspace_ > 0, std::string(c.what) == "spilled") << workspace_;
    }
  }
}

TEST_F(HierarchyCallerSequence, LeavesTheRoutineCallsEqualStopTheRun) {
  // 'par' and 'PAR' are one value to the routine: a value twice in the hierarchy.
  writeRecords(10, 2, 2, 1);
  EXPECT_EQ(aggregate(2, "",
                      " /HIERARCHY G PARENT 'EUR' OFFSPRING 'par', OFFSPRING 'ber'"
                      " PARENT 'USA' OFFSPRING 'PAR' PARENT 'WLD' OFFSPRING 'EUR', OFFSPRING 'USA'"),
            3219);  // message 2219 as a call's error number
  EXPECT_NE(log_.find("HRVALDUP"), std::string::npos) << log_;
}

}  // namespace TALVANE_UNITY_ID
