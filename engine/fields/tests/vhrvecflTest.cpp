// Code-base values extracted for the current record: the result cache (one extraction per value
// and record, again after the next binding), defaults of missing values, work buffers that grow
// on demand, the null tests, and the place of the value in the record.
#include "engine/fields/vhrvecfl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/FieldHandling/ValueDescriptor.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/RecordInstance.h"

namespace TALVANE_UNITY_ID {

// A value of the record from a byte offset to its end, built in the work buffer when asked
// (copy mode), missing in records shorter than the offset. Counts its extractions.
class CountingValue : public ValueDescriptor {
 public:
  CountingValue(uint32_t offset, bool copy) : offset_(offset), copy_(copy) {}
  Cloneable* clone() const override { return new CountingValue(*this); }
  const ValueFormat* getValueFormat() const override { return nullptr; }
  bool isPlainField() const override { return !copy_; }
  bool getFixedPosition(uint32_t& byteOffset, int32_t& bitOffset) const override {
    byteOffset = offset_;
    bitOffset = 0;
    return true;
  }
  bool isConstant() const override { return false; }
  int extractValue(const unsigned char* record, uint32_t length, const ProcessedRecordInformation*,
                   ValueSlice& work, ValueSlice& value,
                   ValueExtractionInformation& how) const override {
    ++calls;
    if (length < offset_) return kMissing;
    const uint32_t n = length - offset_;
    how.rawStart = record + offset_;
    how.rawLength = n;
    if (!copy_) {
      value = ValueSlice{const_cast<unsigned char*>(record) + offset_, n};
      return kFound;
    }
    if (work.length < n) {
      work.length = n;
      return kWorkTooSmall;
    }
    std::memcpy(work.data, record + offset_, n);
    value = ValueSlice{work.data, n};
    how.rawStart = nullptr;  // built, not in the record
    return kFound;
  }
  mutable int calls = 0;

 private:
  uint32_t offset_;
  bool copy_;
};

class CodeBaseValues : public DefinitionsTest {
 protected:
  void SetUp() override {
    DefinitionsTest::SetUp();
    recordinstance_init(&record_);
    valueevaluationstate_init(&state_);
    record_.valueMemo = vh_new_value_memo(1);
  }
  void bind(const std::string& bytes) {
    bytes_ = bytes;
    record_.data = bytes_.data();
    record_.length = static_cast<int32_t>(bytes_.size());
    recordinstance_bind_layout(&record_, nullptr);
  }
  struct Result {
    std::string value;
    int32_t missing;
    int32_t nullCode;
  };
  Result extract(ProcessingDescriptor* value) {
    const unsigned char* data = nullptr;
    int32_t length = 0;
    int32_t bit = 0;
    int32_t missingCount = 0;
    int32_t nullCode = -1;
    ExtractedValueInfo info;
    const int32_t missing = vhrvecfl_extract_value(value, &record_, &state_, &data, &length, &bit,
                                                   &missingCount, &info, &nullCode);
    EXPECT_EQ(missing, info.missing);
    return Result{data != nullptr ? std::string(reinterpret_cast<const char*>(data),
                                                static_cast<size_t>(length))
                                  : std::string(),
                  missing, nullCode};
  }

  RecordInstance record_{};
  ValueEvaluationState state_{};
  std::string bytes_;
};

TEST_F(CodeBaseValues, AValueIsExtractedOncePerRecord) {
  CountingValue counting(2, false);
  ProcessingDescriptor* value = valuerecord_from_function_value(&counting);
  value->memoIndex = 0;
  bind("xxabc");
  EXPECT_EQ(extract(value).value, "abc");
  EXPECT_EQ(extract(value).value, "abc");
  EXPECT_EQ(counting.calls, 1);
  EXPECT_EQ(state_.valueOffset, 2);  // answered from the cache with the value's place
  EXPECT_EQ(state_.valueUnderEvaluation, value);
  bind("yydef");
  EXPECT_EQ(extract(value).value, "def");
  EXPECT_EQ(counting.calls, 2);
  // Without a cache slot every extraction computes.
  value->memoIndex = -1;
  extract(value);
  EXPECT_EQ(counting.calls, 3);
}

TEST_F(CodeBaseValues, AMissingValueTakesItsDefault) {
  CountingValue counting(10, false);
  ProcessingDescriptor* value = valuerecord_from_function_value(&counting);
  bind("short");
  Result r = extract(value);
  EXPECT_EQ(r.missing, 1);
  EXPECT_EQ(r.value, "");
  const unsigned char fallback[] = "n/a";
  valuerecord_set_default(value, fallback, 3);
  r = extract(value);
  EXPECT_EQ(r.missing, 0);
  EXPECT_EQ(r.value, "n/a");
}

TEST_F(CodeBaseValues, TheWorkBufferGrowsWhenTheValueAsks) {
  CountingValue counting(0, true);
  ProcessingDescriptor* value = valuerecord_from_function_value(&counting);
  bind("a longer value than any buffer so far");
  EXPECT_EQ(extract(value).value, bytes_);
  EXPECT_EQ(counting.calls, 2);  // too small once, then done
  EXPECT_EQ(state_.valueOffset, -1);  // built outside the record
  EXPECT_EQ(state_.valueLength, 0);
  EXPECT_EQ(state_.conversionFlag, 1);  // restored after the second call
  bind("shorter");
  EXPECT_EQ(extract(value).value, "shorter");
  EXPECT_EQ(counting.calls, 3);  // the buffer was kept
}

TEST_F(CodeBaseValues, NullTestsOfTheValue) {
  CountingValue counting(1, false);
  ProcessingDescriptor* value = valuerecord_from_function_value(&counting);
  auto* spec = static_cast<NullIndicationSpec*>(value->nullIndication);
  struct Case {
    const char* name;
    int32_t kind;
    std::string record;
    int32_t nullCode;
  };
  const Case cases[] = {
      {"blank test: spaces and a tab", kNullIfBlank, "x  \t ", kExtractNull},
      {"blank test: empty", kNullIfBlank, "x", kExtractNull},
      {"blank test: a zero", kNullIfBlank, "x0", kExtractNotNull},
      {"never", kNullNever, "x  ", kExtractNotNull},
      {"always", kNullAlways, "xabc", kExtractNull},
      {"indicator byte before the value: zero", kNullIndicatorByte, std::string("\0abc", 4),
       kExtractNull},
      {"indicator byte before the value: one", kNullIndicatorByte, "\x01" "abc", kExtractNotNull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spec->kind = c.kind;
    spec->datum.pointer = nullptr;
    bind(c.record);
    EXPECT_EQ(extract(value).nullCode, c.nullCode);
  }
}

}  // namespace TALVANE_UNITY_ID
