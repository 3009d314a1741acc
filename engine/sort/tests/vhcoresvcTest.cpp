// Small service routines of the sort core.
#include "engine/sort/vhcoresvc.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"

namespace {

class CoreServices : public InvocationTest {};

TEST_F(CoreServices, ExtendedNumericDisplayLengths) {
  // Sign byte 0 (minus), three integer digits, two fraction digits.
  const unsigned char value[] = {0, 0, 3, '1', '2', '3', '4', '5'};
  EXPECT_EQ(vhxtenln(value, 8, -1, -1, ".", ' '), 1 + 3 + 2 + 1);
  EXPECT_EQ(vhxtenln(value, 8, -1, -1, ".", '-'), 2 + 3 + 2 + 1);
  EXPECT_EQ(vhxtenln(value, 8, -1, -1, ".", '.'), 1 + 3 + 2 + 2);  // the point shown twice
  const unsigned char plus[] = {1, 0, 3, '1', '2', '3'};
  EXPECT_EQ(vhxtenln(plus, 6, -1, -1, ".", ' '), 3);
  EXPECT_EQ(vhxtenln(plus, 6, 5, 0, ".", ' '), 5);
  EXPECT_DEATH(vhxtenln(plus, 2, -1, -1, ".", ' '), "VHXTENLN");
}

TEST_F(CoreServices, CollatingWeightsCarry) {
  unsigned char w[2] = {0x01, 0xFE};
  EXPECT_EQ(vh_collating_weight_next(w), 0xFF);
  EXPECT_EQ(vh_collating_weight_next(w), 0x02);
  EXPECT_EQ(w[0], 0x02);
  EXPECT_EQ(w[1], 0x00);
  unsigned char top[2] = {0xFF, 0xFF};
  EXPECT_EQ(raisedMessageNumber([&] { vh_collating_weight_next(top); }), 177);
}

TEST_F(CoreServices, SizesAndTheInsertVariable) {
  EXPECT_EQ(vh_scale_size(3, 1, 4, 512), 2048);
  EXPECT_EQ(vh_scale_size(3, 2, 4, 512), 12);
  EXPECT_EQ(vh_scale_size(3, 1, -1, 512), -1);
  char text[255];
  unsetenv("VARNHOLT_INSERT");
  EXPECT_EQ(vhinsert_env(text), 0);
  setenv("VARNHOLT_INSERT", "/tmp/insert.task", 1);
  EXPECT_EQ(vhinsert_env(text), 1);
  EXPECT_STREQ(text, "/tmp/insert.task");
  unsetenv("VARNHOLT_INSERT");
  EXPECT_EQ(vh_feature_on(), 1);
}

}  // namespace
