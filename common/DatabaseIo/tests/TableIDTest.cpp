// Equality of table identifiers.
#include "common/DatabaseIo/TableID.h"

namespace TALVANE_UNITY_ID {

// Checks that two TableID values are equal when each name matches by the flag after it, exactly
// for true and regardless of letter case for false, and the trailing number is the same. The first
// test compares ids whose flags agree. The second flips one flag at a time and expects the process
// to die, unless the trailing numbers already differ.
TEST(TableID, ComparesEachNameByItsFlag) {
  const TableID base("Orders", true, "sales", false, "prod", false, 0);
  const struct {
    TableID other;
    bool equal;
  } cases[] = {
      {TableID("Orders", true, "SALES", false, "PROD", false, 0), true},
      {TableID("ORDERS", true, "sales", false, "prod", false, 0), false},
      {TableID("Orders", true, "sales", false, "prod", false, 8), false},
      {TableID("Orders", true, "sale", false, "prod", false, 0), false},
      {TableID("Orders", true, "sales", false, "prod2", false, 0), false},
      {TableID("Orders ", true, "sales", false, "prod", false, 0), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base == c.other, c.equal) << c.other.getTableName() << " " << c.other.getDbmsId();
  }
  const TableID blind("Orders", false, "sales", false, "prod", false, 0);
  EXPECT_TRUE(blind == TableID("ORDERS", false, "Sales", false, "Prod", false, 0));
  EXPECT_EQ(blind.getSchemaName(), "sales");
  EXPECT_FALSE(blind.isTableNameExact());
}

TEST(TableID, FlagsThatDifferAreABrokenInvariant) {
  const TableID base("T", true, "S", true, "D", false, 0);
  // Each flipped flag dies with its own number in the text, so one check cannot pass on the
  // failure meant for another.
  EXPECT_DEATH((void)(base == TableID("T", true, "S", true, "D", true, 0)), "133 in HalvornEngine");
  EXPECT_DEATH((void)(base == TableID("T", true, "S", false, "D", false, 0)), "156 in HalvornEngine");
  EXPECT_DEATH((void)(base == TableID("T", false, "S", true, "D", false, 0)), "179 in HalvornEngine");
  // Different DBMS ids are unequal before any name is compared.
  EXPECT_FALSE(base == TableID("T", false, "S", false, "D", true, 1));
}

}  // namespace TALVANE_UNITY_ID
