// The two tables of Oracle column types.
#include "common/DatabaseIo/Oracle/OracleColumnTypes.h"

#include <string>

namespace {

// Turns two constant arrays of type rows into lists of ColumnTypeDescription and finds an entry by
// its name. oracleColumnTypes() picks the array by the server's major version, and makeTable()
// converts it the first time it is asked for. Callers get references into these shared lists,
// which stay in place until the process ends.
constexpr int32_t kAny = ColumnTypeDescription::kNoValue;

// One row: a value of -1 marks an attribute that does not apply.
struct TypeRow {
  const char* name;
  int32_t length;
  int32_t precision;
  int32_t scale;
  int32_t code;
};

// Must stay different from kAny: kNone marks the attribute as not applying, while kAny leaves it
// applying with no value given, as for the precision of NUMBER.
constexpr int32_t kNone = -1;

const TypeRow kOracle8[] = {
    {"BLOB", kNone, kNone, kNone, 113},     {"CHAR", 2000, kNone, kNone, 96},
    {"CLOB", kNone, kNone, kNone, 112},     {"DATE", kNone, kNone, kNone, 12},
    {"FLOAT", kNone, kAny, kNone, 2},       {"LONG", kNone, kNone, kNone, 8},
    {"LONG RAW", kNone, kNone, kNone, 24},  {"NCHAR", 2000, kNone, kNone, 1},
    {"NUMBER", kNone, kAny, kAny, 2},       {"NVARCHAR2", 4000, kNone, kNone, 1},
    {"RAW", 2000, kNone, kNone, 23},        {"ROWID", kNone, kNone, kNone, 104},
    {"VARCHAR2", 4000, kNone, kNone, 1},
};

// Codes repeat: NCLOB shares 112 with CLOB, and UROWID shares 104 with ROWID, so a row is
// identified by its name and not by its code.
const TypeRow kLater[] = {
    {"BFILE", kNone, kNone, kNone, 114},
    {"BLOB", kNone, kNone, kNone, 113},
    {"CHAR", 2000, kNone, kNone, 96},
    {"CLOB", kNone, kNone, kNone, 112},
    {"DATE", kNone, kNone, kNone, 12},
    {"FLOAT", kNone, kAny, kNone, 2},
    {"INTERVAL YEAR () TO MONTH", kNone, 2, kNone, 189},
    {"INTERVAL DAY () TO SECOND", kNone, 2, kNone, 190},
    {"LONG", kNone, kNone, kNone, 8},
    {"LONG RAW", kNone, kNone, kNone, 24},
    {"NCHAR", 1000, kNone, kNone, 1},
    {"NCLOB", kNone, kNone, kNone, 112},
    {"NUMBER", kNone, kAny, kAny, 2},
    {"NVARCHAR2", 2000, kNone, kNone, 1},
    {"RAW", 2000, kNone, kNone, 23},
    {"ROWID", kNone, kNone, kNone, 104},
    {"TIMESTAMP", kNone, 6, kNone, 187},
    {"TIMESTAMP () WITH TIME ZONE", kNone, 6, kNone, 188},
    {"TIMESTAMP () WITH LOCAL TIME ZONE", kNone, 6, kNone, 232},
    {"UROWID", 3950, kNone, kNone, 104},
    {"VARCHAR2", 4000, kNone, kNone, 1},
};

template <size_t N>
std::vector<ColumnTypeDescription> makeTable(const TypeRow (&rows)[N]) {
  std::vector<ColumnTypeDescription> table;
  table.reserve(N);
  for (const TypeRow& row : rows) {
    // The -1 marker is not passed on: CHAR gets length 2000 with its flag false, then precision
    // and scale as 0 with their flags true.
    const auto value = [](int32_t v) { return v == kNone ? 0 : v; };
    table.emplace_back(row.name, row.length == kNone, value(row.length), row.precision == kNone,
                       value(row.precision), row.scale == kNone, value(row.scale), row.code);
  }
  return table;
}

}  // namespace

const std::vector<ColumnTypeDescription>& oracleColumnTypes(const std::string& majorVersion) {
  // Function-local statics: each table is made once, the first caller's thread making it while
  // any other waits.
  if (majorVersion == "8") {
    static const std::vector<ColumnTypeDescription> oracle8 = makeTable(kOracle8);
    return oracle8;
  }
  static const std::vector<ColumnTypeDescription> later = makeTable(kLater);
  return later;
}

// The match is exact, including case and the empty parentheses in names such as TIMESTAMP () WITH
// TIME ZONE. The result points into types, so it is good only while that vector lives unchanged.
const ColumnTypeDescription* findOracleColumnType(const std::vector<ColumnTypeDescription>& types,
                                                  const std::string& typeName) {
  for (const ColumnTypeDescription& type : types) {
    if (type.getTypeName() == typeName) return &type;
  }
  return nullptr;
}
