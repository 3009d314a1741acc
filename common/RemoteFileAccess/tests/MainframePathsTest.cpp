// Mainframe path roots and the names a remote file uses for them.
#include <gtest/gtest.h>

#include <string>

#include "common/RemoteFileAccess/MainframePaths.h"

namespace TALVANE_UNITY_ID {

// Runs a table of paths through mainframe_map_path and isMvsPath, comparing the name sent to the
// server, the bare data set name and whether the path counts as MVS.
TEST(MainframePaths, MapsPathsToServerAndDataSetNames) {
  struct Case {
    const char* path;
    const char* remoteName;
    const char* dataSetName;
    bool mvs;
  };
  // Below the MVS root, qualifiers are joined by dots, and from three parts on the last becomes
  // the member: A/B/C/D gives A.B.C(D), while HLQ/SALES has none. The root matches in either case,
  // but only whole.
  const Case cases[] = {
      {"/TLV_FTP_MVS/HLQ/SALES/JAN", "'HLQ.SALES(JAN)'", "HLQ.SALES(JAN)", true},
      {"/TLV_FTP_MVS/HLQ/SALES", "'HLQ.SALES'", "HLQ.SALES", true},
      {"/TLV_FTP_MVS/HLQ.SALES.DATA", "'HLQ.SALES.DATA'", "HLQ.SALES.DATA", true},
      {"/TLV_FTP_MVS\\HLQ\\DS\\MEM", "'HLQ.DS(MEM)'", "HLQ.DS(MEM)", true},
      {"/TLV_FTP_MVS//HLQ/DS/", "'HLQ.DS'", "HLQ.DS", true},
      {"/TLV_FTP_MVS/A/B/C/D", "'A.B.C(D)'", "A.B.C(D)", true},
      {"/tlv_ftp_mvs/hlq/ds", "'hlq.ds'", "hlq.ds", true},
      {"/tlv_ftp_hfs/u/data.txt", "/u/data.txt", "", false},
      {"/TLV_FTP_HFS", "/", "", false},
      {"/TLV_FTP_MV", "/TLV_FTP_MV", "/TLV_FTP_MV", false},
      {"/home/u/data.txt", "/home/u/data.txt", "/home/u/data.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string remoteName;
    std::string dataSetName;
    mainframe_map_path(c.path, remoteName, dataSetName);
    EXPECT_EQ(remoteName, c.remoteName);
    EXPECT_EQ(dataSetName, c.dataSetName);
    EXPECT_EQ(isMvsPath(c.path), c.mvs);
  }
}

}  // namespace TALVANE_UNITY_ID
