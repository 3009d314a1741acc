#include "common/Generic/Utilities/UserRecordInformation.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/Generic/Utilities/MemoryDescriptor.h"
#include "common/Generic/Utilities/WorkBuffer.h"

namespace {

TEST(UserRecordInformationTest, AnswersWithItsRecordAndClonesIt) {
  char record[] = "ABCDEFGH";
  unsigned char scratch[4] = {1, 2, 3, 4};
  WorkBuffer buffer(scratch, 4, 64);
  std::unique_ptr<RecordInformation> original(new UserRecordInformation(record, 8));
  std::unique_ptr<RecordInformation> copy(original->clone());
  original.reset();  // the copy does not depend on the original
  MemoryDescriptor d;
  copy->getRecord(d, &buffer, 0);
  EXPECT_EQ(d.address, record);
  EXPECT_EQ(d.length, 8);
  EXPECT_EQ(buffer.getData(), scratch);  // the work buffer is left alone
  EXPECT_EQ(buffer.getSize(), 4u);
  EXPECT_NE(dynamic_cast<UserRecordInformation*>(copy.get()), nullptr);
}

}  // namespace
