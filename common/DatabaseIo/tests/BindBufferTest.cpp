// Bind buffers: the size limit, the three layouts with the connections' slot sizes, value
// access, and rows of a variable-length buffer cut at the end of a fetch.
#include "common/DatabaseIo/BindBuffer.h"
#include "common/DatabaseIo/BindBufferValueAccessor.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/IOSqlStatement.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

class ScopedSize {
 public:
  explicit ScopedSize(const char* value) {
    // setenv needs a real string, so a null pointer stands for the unset variable, while "" sets
    // it to an empty value. The two are separate cases in the size test.
    if (value == nullptr) {
      unsetenv("VARNHOLT_DBIO_BINDING_BUFFER_SIZE");
    } else {
      setenv("VARNHOLT_DBIO_BINDING_BUFFER_SIZE", value, 1);
    }
  }
  // The variable is removed, not put back to an earlier value, so a size set outside the test
  // program is gone after the first use.
  ~ScopedSize() { unsetenv("VARNHOLT_DBIO_BINDING_BUFFER_SIZE"); }
};

// The largest 32-bit value, 4294967295, is still accepted and one more falls back to the default
// of 10485760. A sign, trailing letters and an empty value fall back too, whereas "0" is a valid
// size of 0. The result must follow the variable from case to case within one process, so the size
// can't be kept from the first call.
TEST(BindBuffer, BindingBufferSizeFromTheEnvironment) {
  const struct {
    const char* value;
    uint32_t size;
  } cases[] = {{nullptr, 10485760},     {"", 10485760},          {"12x", 10485760},
               {"0", 0},                {"10000", 10000},        {"4294967295", 4294967295u},
               {"4294967296", 10485760}, {"-1", 10485760},        {"99999999999999999999", 10485760}};
  for (const auto& c : cases) {
    ScopedSize size(c.value);
    EXPECT_EQ(dbio_binding_buffer_size(), c.size) << (c.value ? c.value : "(unset)");
  }
}

// Bind fields of fixed character columns of the given data lengths (element 0 unused).
class BindFields {
 public:
  // Column i of the lengths goes to element i + 1 of the list and is named "C1", "C2" and so on,
  // because element 0 holds a null pointer. With variableLast only the last column gets a
  // variable-length format.
  explicit BindFields(std::vector<uint32_t> lengths, bool variableLast = false) {
    list_.push_back(nullptr);
    for (size_t i = 0; i < lengths.size(); ++i) {
      std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
      if (variableLast && i + 1 == lengths.size()) {
        creator->designateVariableChar(lengths[i], kEncodingDefaultAscii);
      } else {
        creator->designateFixedChar(lengths[i], kEncodingDefaultAscii);
      }
      std::unique_ptr<ValueFormat> format(creator->getValueFormat());
      FieldInformation field;
      field.setValueFormat(*format);
      auto* bind = new standin::BindField(environment_.get());
      // The column is known by name alone, so the bind format comes from the field and the data
      // length is the one passed in. That is what makes the row lengths in the tests predictable.
      bind->setUpForRead(field, ColumnInformation("C" + std::to_string(i + 1)), false);
      list_.push_back(bind);
    }
  }
  // The list owns its fields. They are deleted in the destructor's body, while the environment
  // they were built with still exists; deleting the null element 0 has no effect.
  ~BindFields() {
    for (BindFieldInformation* field : list_) delete field;
  }
  const BindFieldList* list() const { return &list_; }
  standin::BindField& operator[](size_t column) {
    // The cast holds because the constructor puts only standin::BindField objects in the list.
    // Columns count from 1 here; 0 would dereference the null element.
    return *static_cast<standin::BindField*>(list_[column]);
  }

 private:
  std::unique_ptr<ValueFormatConversionEnvironment> environment_{
      newValueFormatConversionEnvironment()};
  BindFieldList list_;
};

// Sharing and alignment are constructor arguments so that a test can combine them freely with a
// connection. They have to match the profile: shares is true only where the connection keeps
// lengths and indicators in one slot.
class TestRowWiseBuffer : public RowWiseBindBuffer {
 public:
  explicit TestRowWiseBuffer(bool shares, bool aligns = false) : shares_(shares), aligns_(aligns) {}
  bool sharesLengthsWithIndicators() const override { return shares_; }
  bool alignsColumns() const override { return aligns_; }
  bool getLargeObjectLocation(int32_t, int32_t, void*&, int32_t&) override { return false; }

 private:
  bool shares_;
  bool aligns_;
};

class TestColumnWiseBuffer : public ColumnWiseBindBuffer {
 public:
  explicit TestColumnWiseBuffer(bool shares) : shares_(shares) {}
  bool sharesLengthsWithIndicators() const override { return shares_; }
  bool getLargeObjectLocation(int32_t, int32_t, void*&, int32_t&) override { return false; }

 private:
  bool shares_;
};

class TestVariableBuffer : public VariableLengthColumnBindBuffer {
 public:
  TestVariableBuffer(uint32_t capacity, uint32_t maximumRow)
      : capacity_(capacity), maximumRow_(maximumRow) {}
  // The row count is ignored, since rows of varying length can't be counted in advance. The
  // capacity in bytes and the longest possible row come from the constructor instead.
  void allocate(DatabaseConnection* connection, const BindFieldList* fields, int32_t) override {
    initializeVariable(connection, fields, capacity_, maximumRow_);
  }
  bool getLargeObjectLocation(int32_t, int32_t, void*&, int32_t&) override { return false; }

 private:
  uint32_t capacity_;
  uint32_t maximumRow_;
};

TEST(RowWiseBindBuffer, HoldsNoMoreRowsThanTheLimitAllows) {
  standin::Connection oracle(standin::Profile::Oracle);  // no lengths, 2-byte indicators
  BindFields fields({98});                                // rows of 100 bytes
  // With rows of 100 bytes a limit of 10000 gives 10000 / 100 = 100 rows, and a request for only
  // 50 stays at 50. Limits of 0 and 99 don't hold a single row, yet the capacity is 1, as a buffer
  // without rows could fetch nothing.
  const struct {
    const char* limit;
    int32_t rows;
    int32_t capacity;
  } cases[] = {{"10000", 1000, 100}, {"10000", 50, 50},  {"0", 1000, 1},
               {"99", 1000, 1},      {"100", 1000, 1},   {"100000", 1000, 1000}};
  for (const auto& c : cases) {
    ScopedSize size(c.limit);
    TestRowWiseBuffer row(false);
    row.allocate(&oracle, fields.list(), c.rows);
    EXPECT_EQ(row.getRowLength(), 100u);
    EXPECT_EQ(row.getRowCapacity(), c.capacity) << c.limit << " " << c.rows;
    TestColumnWiseBuffer column(false);
    column.allocate(&oracle, fields.list(), c.rows);
    // The column-wise buffer takes the requested rows whatever the limit is, even with a limit of
    // 0.
    EXPECT_EQ(column.getRowCapacity(), c.rows);
  }
}

// Rows times the row length beyond 32 bits must not wrap under the limit: the buffer would be
// allocated for a few rows and filled with many.
TEST(RowWiseBindBuffer, SizesDoNotWrap) {
  standin::Connection oracle(standin::Profile::Oracle);
  BindFields fields({65534});  // rows of 65536 bytes; 65537 of them are 2^32 + 65536 bytes
  ScopedSize size(nullptr);
  TestRowWiseBuffer row(false);
  row.allocate(&oracle, fields.list(), 65537);
  // The default limit of 10485760 divided by 65536 is 160 rows. Computed in 32 bits, the requested
  // size would shrink to 65536 bytes, pass under the limit and leave the capacity at 65537.
  EXPECT_EQ(row.getRowCapacity(), 160);
  // The last row's slots lie inside the buffer (the address sanitizer checks the write).
  unsigned char* last = row.getColumnData(0) + uint64_t(row.getRowLength()) * 159;
  // Column 0's data starts 2 bytes into the row, behind the indicator, so 65534 bytes from there
  // end exactly at the end of row 159 and of the 160 rows.
  memset(last, 'x', 65534);
}

// A row holds all length slots, then all indicator slots, then the data, here 5 + 3 = 8 bytes.
// Sybase gives 2 * 4 + 2 * 2 + 8 = 20, with indicators from 8 and data from 12. Where the slots
// are shared the indicators add nothing: Sap gives 2 * 4 + 8 = 16.
TEST(RowWiseBindBuffer, SlotsByTheConnectionsSizes) {
  const struct {
    standin::Profile profile;
    bool shares;
    uint32_t rowLength;
    int indicatorOffset;  // of column 0 in a row
    int dataOffset;       // of column 0 in a row
  } cases[] = {
      {standin::Profile::Oracle, false, 12, 0, 4},     // lengths 0, indicators 2
      {standin::Profile::Sybase, false, 20, 8, 12},    // lengths 4, indicators 2
      {standin::Profile::Sap, true, 16, 0, 8},         // lengths 4 shared with indicators
      {standin::Profile::Teradata, false, 24, 8, 16},  // lengths 4, indicators 4
      {standin::Profile::Odbc, true, 24, 0, 16},       // lengths 8 shared with indicators
  };
  BindFields fields({5, 3});
  for (const auto& c : cases) {
    standin::Connection connection(c.profile);
    TestRowWiseBuffer buffer(c.shares);
    buffer.allocate(&connection, fields.list(), 4);
    unsigned char* start = buffer.getBufferStart();
    const int length = connection.getBindLengthSize();
    const int indicator = connection.getBindIndicatorSize();
    EXPECT_EQ(buffer.getRowLength(), c.rowLength) << connection.getDbmsId();
    EXPECT_EQ(buffer.getColumnLengths(0), start);
    // Oracle's length size is 0, so both columns' length pointers equal the start of the buffer
    // there.
    EXPECT_EQ(buffer.getColumnLengths(1), start + length);
    EXPECT_EQ(buffer.getColumnIndicators(0), start + c.indicatorOffset);
    // For shared slots this also requires the indicator size to equal the length size, as both
    // pointers step through the same area.
    EXPECT_EQ(buffer.getColumnIndicators(1), start + c.indicatorOffset + indicator);
    EXPECT_EQ(buffer.getColumnData(0), start + c.dataOffset);
    EXPECT_EQ(buffer.getColumnData(1), start + c.dataOffset + 5);
    EXPECT_EQ(buffer.hasSharedSlots(), c.shares);
    // Allocating only sets the capacity. The row count stays 0 until setRowCount is called.
    EXPECT_EQ(buffer.getRowCount(), 0);
  }
}

TEST(RowWiseBindBuffer, AlignsDataSlotsWhenItsClientWantsThem) {
  standin::Connection oracle(standin::Profile::Oracle);
  BindFields fields({3, 5});
  // The bind fields count from 1 and the buffer's columns from 0, so fields[1] is the column that
  // getColumnData(0) returns.
  fields[1].setAlignment(4);
  fields[2].setAlignment(8);
  TestRowWiseBuffer buffer(false, true);
  buffer.allocate(&oracle, fields.list(), 2);
  unsigned char* start = buffer.getBufferStart();
  // Indicators 0-3; column 0 at 4 (aligned to 4), 3 bytes; column 1 at 8, 5 bytes; row 13 -> 14.
  EXPECT_EQ(buffer.getColumnData(0) - start, 4);
  EXPECT_EQ(buffer.getColumnData(1) - start, 8);
  EXPECT_EQ(buffer.getRowLength(), 14u);
}

TEST(ColumnWiseBindBuffer, SharedSlotsAreOneArea) {
  standin::Connection odbc(standin::Profile::Odbc);
  BindFields fields({5, 3});
  TestColumnWiseBuffer shared(true);
  shared.allocate(&odbc, fields.list(), 10);
  for (int32_t column = 0; column < 2; ++column) {
    EXPECT_EQ(shared.getColumnIndicators(column), shared.getColumnLengths(column));
  }
  // Each column has its slots for all rows side by side, so the next column's area starts after 10
  // rows of 8 bytes.
  EXPECT_EQ(shared.getColumnLengths(1) - shared.getColumnLengths(0), 8 * 10);
  standin::Connection sybase(standin::Profile::Sybase);
  TestColumnWiseBuffer separate(false);
  separate.allocate(&sybase, fields.list(), 10);
  EXPECT_NE(separate.getColumnIndicators(0), separate.getColumnLengths(0));
  // Without sharing, the indicators have an area of their own, spaced by Sybase's indicator size
  // of 2 bytes times 10 rows.
  EXPECT_EQ(separate.getColumnIndicators(1) - separate.getColumnIndicators(0), 2 * 10);
}

// Writes rows through the slots and reads them back through the buffer's reader.
template <typename Buffer>
void roundTrip(standin::Profile profile, bool shares) {
  standin::Connection connection(profile);
  BindFields fields({4, 2});
  Buffer buffer(shares);
  buffer.allocate(&connection, fields.list(), 3);
  const int32_t nullValue = connection.getNullIndicatorValue();
  BindBufferValueWriter* writer = buffer.createWriter();
  writer->startRows(3);
  const char* values[3][2] = {{"abcd", "xy"}, {nullptr, "z"}, {"ef", nullptr}};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 2; ++column) {
      const char* value = values[row][column];
      // The value that marks a null depends on the DBMS. Where it is 0, a value that is present
      // needs something else, so 1 is written; otherwise 0 will do.
      const int64_t indicator = value == nullptr ? nullValue : (nullValue == 0 ? 1 : 0);
      const int64_t length = value == nullptr ? 0 : static_cast<int64_t>(strlen(value));
      if (!buffer.hasSharedSlots()) {
        // The slot is 2 or 4 bytes wide and gets the first bytes of a 64-bit integer, which are
        // its low bytes on a little-endian machine. memcpy also avoids any demand on the slot's
        // alignment.
        memcpy(writer->getIndicatorSlot(), &indicator, connection.getBindIndicatorSize());
      }
      if (connection.getBindLengthSize() > 0) {
        // A shared slot has room for one number, so a null puts the null indicator where the
        // length would be. With separate slots the length of a null is 0.
        memcpy(writer->getLengthSlot(), buffer.hasSharedSlots() && value == nullptr ? &indicator : &length,
               connection.getBindLengthSize());
      }
      if (value != nullptr) memcpy(writer->getData(), value, strlen(value));
      writer->nextColumn();
    }
    // nextRow returns true while there is another row to write, so it is false after the third of
    // the rows announced to startRows.
    EXPECT_EQ(writer->nextRow(), row < 2);
  }
  delete writer;
  // This does what a fetch would do. The writer doesn't tell the buffer how many rows it holds,
  // and the reader needs the count.
  buffer.setRowCount(3);
  BindBufferValueReader* reader = buffer.getReader();
  // Asking again gives the same reader, so it belongs to the buffer and isn't deleted here, unlike
  // the writer.
  EXPECT_EQ(buffer.getReader(), reader);
  CarryOverStore store;
  reader->startBuffer(&buffer, store);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 2; ++column) {
      const char* value = values[row][column];
      EXPECT_EQ(reader->isNull(), value == nullptr) << row << " " << column;
      if (value != nullptr) {
        if (connection.getBindLengthSize() > 0) {
          EXPECT_EQ(reader->getLength(), static_cast<int64_t>(strlen(value)));
        }
        // The text is compared over its own length, not the reader's, because without length slots
        // getLength gives the column's size: 4 for "ef", with two bytes behind it that were never
        // written.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(reader->getData()), strlen(value)), value);
      }
      reader->nextColumn();
    }
    EXPECT_EQ(reader->nextRow(), row < 2);
  }
}

TEST(BindBufferValueReader, ReadsWhatWasWrittenInEveryFixedLayout) {
  roundTrip<TestRowWiseBuffer>(standin::Profile::Sybase, false);
  roundTrip<TestRowWiseBuffer>(standin::Profile::Oracle, false);
  roundTrip<TestColumnWiseBuffer>(standin::Profile::Sybase, false);
  roundTrip<TestColumnWiseBuffer>(standin::Profile::Teradata, false);
}

// An Oracle row carries no lengths: a value's length is its column's data size.
TEST(BindBufferValueReader, WithoutLengthSlotsTheLengthIsTheDataSize) {
  standin::Connection oracle(standin::Profile::Oracle);
  BindFields fields({6});
  TestRowWiseBuffer buffer(false);
  buffer.allocate(&oracle, fields.list(), 1);
  // No value is written at all; the length of 6 has to come from the bind field alone.
  buffer.setRowCount(1);
  BindBufferValueReader* reader = buffer.getReader();
  CarryOverStore store;
  reader->startBuffer(&buffer, store);
  EXPECT_EQ(reader->getLength(), 6);
}

// Variable-length rows: a null bit per column, a 4-byte field and a variable field behind its
// 2-byte length.
std::vector<unsigned char> variableRow(const char* fixed, const char* variable) {
  std::vector<unsigned char> row;
  // The first column's null bit is the highest bit of the leading byte, hence 0x80. The variable
  // column is never null in these rows.
  row.push_back(fixed == nullptr ? 0x80 : 0x00);
  // A null fixed field still takes its 4 bytes, filled with zeros, so the variable field's length
  // is at offset 5 in every row.
  std::string four = fixed == nullptr ? std::string(4, '\0') : fixed;
  row.insert(row.end(), four.begin(), four.end());
  const uint16_t length = static_cast<uint16_t>(strlen(variable));
  row.push_back(reinterpret_cast<const unsigned char*>(&length)[0]);
  row.push_back(reinterpret_cast<const unsigned char*>(&length)[1]);
  row.insert(row.end(), variable, variable + length);
  return row;
}

TEST(VariableLengthColumnBindBuffer, ARowCutAtTheEndOfAFetchArrivesWhole) {
  standin::Connection teradata(standin::Profile::Teradata);
  BindFields fields({4, 20}, true);
  // One null byte, the 4-byte field, the 2-byte length and up to 20 bytes of text make 27.
  const uint32_t maximumRow = 1 + 4 + 2 + 20;
  TestVariableBuffer buffer(1024, maximumRow);
  buffer.allocate(&teradata, fields.list(), 0);
  std::vector<unsigned char> stream;
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"AAAA", "first"}, {nullptr, "second row"}, {"CCCC", ""}, {"DDDD", "fourth, the last"}};
  for (const auto& [fixed, variable] : rows) {
    const std::vector<unsigned char> row = variableRow(fixed, variable);
    stream.insert(stream.end(), row.begin(), row.end());
  }
  BindBufferValueReader* reader = buffer.getReader();
  CarryOverStore store;
  std::vector<std::pair<std::string, std::string>> read;
  // Fetches that end inside the second row's length and inside the last row's data.
  const size_t cuts[] = {0, 14, 40, stream.size()};
  for (size_t fetch = 0; fetch + 1 < std::size(cuts); ++fetch) {
    reader->prepareForFetch(&buffer);
    // The offset reserves one longest row, 27 bytes, which is more than the start of an incomplete
    // row can need.
    EXPECT_EQ(buffer.getDataOffset(), maximumRow);
    const size_t bytes = cuts[fetch + 1] - cuts[fetch];
    memcpy(buffer.getBufferStart(), stream.data() + cuts[fetch], bytes);
    buffer.setUsedLength(static_cast<uint32_t>(bytes));
    reader->startBuffer(&buffer, store);
    // Completeness is checked before any column is touched, because a cut row may lack even its
    // length bytes. In the second fetch the 2 kept bytes and 26 new ones give rows two and three,
    // 17 + 7 bytes, and 4 bytes remain.
    while (reader->isRowComplete()) {
      std::string fixed = reader->isNull() ? "(null)"
                                           : std::string(reinterpret_cast<char*>(reader->getData()), 4);
      reader->nextColumn();
      std::string variable(reinterpret_cast<char*>(reader->getData()), reader->getLength());
      read.emplace_back(fixed, variable);
      if (!reader->nextRow()) break;
    }
    // The rest must be saved before the next fetch copies over the buffer. The following
    // startBuffer gets the same store, so the row continues there.
    reader->keepIncompleteRow(store);
  }
  // The last fetch ends with a whole row, so nothing may be left over.
  EXPECT_EQ(store.getLength(), 0u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"AAAA", "first"}, {"(null)", "second row"}, {"CCCC", ""}, {"DDDD", "fourth, the last"}};
  EXPECT_EQ(read, expected);
}

// Each call is valid but for one null argument, and the two different numbers expected in the
// error output show which of the checks stopped the process.
TEST(BindBuffer, RefusesAMissingConnectionOrList) {
  BindFields fields({4});
  standin::Connection oracle(standin::Profile::Oracle);
  EXPECT_DEATH(TestRowWiseBuffer(false).allocate(nullptr, fields.list(), 1), "445 in HalvornEngine");
  EXPECT_DEATH(TestRowWiseBuffer(false).allocate(&oracle, nullptr, 1), "446 in HalvornEngine");
}

}  // namespace TALVANE_UNITY_ID
