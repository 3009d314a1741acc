// Job texts and job outputs of VSAM access through JES.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/RemoteFileAccess/FtpJobControl.h"

namespace TALVANE_UNITY_ID {

// Checks the job texts built for VSAM access and the parsing of what such jobs print. A user name
// becomes a job name, the job name heads a card, and the card heads a LISTCAT or REPRO job; the
// output, cut at kJesSpoolSeparator, yields a size estimate or the messages to show. All input is
// literal text, so no server is needed.
const std::string kSeparator = std::string(kJesSpoolSeparator);

// The job name is the user in capitals with a 1 behind it, held to eight characters: abcdefg still
// has room for the 1, abcdefghij has none.
TEST(FtpJobControl, NamesJobsAndTemporaryDataSetsAfterTheUser) {
  EXPECT_EQ(ftpjob_job_name("jsmith"), "JSMITH1");
  EXPECT_EQ(ftpjob_job_name("abcdefg"), "ABCDEFG1");
  EXPECT_EQ(ftpjob_job_name("abcdefghij"), "ABCDEFGH");
  // A user of more than eight characters still makes a valid qualifier.
  EXPECT_EQ(ftpjob_temporary_data_set("abcdefghij").substr(0, 9), "ABCDEFGH.");
  std::set<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = ftpjob_temporary_data_set("jsmith");
    // JSMITH.JSTLV is 12 characters long, so the number starts at index 12; with at most three
    // digits the name ends by 15.
    ASSERT_EQ(name.substr(0, 12), "JSMITH.JSTLV");
    const int number = std::stoi(name.substr(12));
    EXPECT_GE(number, 0);
    EXPECT_LE(number, 999);
    EXPECT_LE(name.size(), 15u);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 1000u);  // none handed out twice
}

TEST(FtpJobControl, FoldsTheJobCardAtTheCardColumns) {
  EXPECT_EQ(buildJobCard("JSMITH1", "  (ACCT),'NAME'"), "//JSMITH1 JOB (ACCT),'NAME'\n");
  EXPECT_EQ(buildJobCard("JSMITH1", "A,\r\nB\nC"), "//JSMITH1 JOB A,BC\n");
  // Past column 71 the text after the last comma moves to a new line at column 4.
  const std::string longCard =
      "(ACCOUNT1234),CLASS=A,MSGCLASS=X,NOTIFY=JSMITH,REGION=0M,TIME=1440,PARMS=ABCDEFGH";
  // The start of the card takes 14 columns and the text through "REGION=0M," another 57, so that
  // comma sits in column 71, the last one that fits.
  const std::string folded = buildJobCard("JSMITH1", longCard);
  const size_t newline = folded.find('\n');
  ASSERT_NE(newline, folded.size() - 1);
  EXPECT_LE(newline, 71u);
  EXPECT_EQ(folded[newline - 1], ',');
  EXPECT_EQ(folded.substr(newline, 4), "\n// ");
  // A quoted string reaching column 72 goes on at column 16.
  const std::string quoted = buildJobCard("JSMITH1", "'" + std::string(80, 'Q') + "'");
  EXPECT_NE(quoted.find("\n//             Q"), std::string::npos) << quoted;
  // The first 71 columns hold the 14 of the card's start, the opening quote and 56 of the Qs,
  // which leaves 24 for the next line.
  EXPECT_EQ(quoted.find('\n'), 71u);
}

TEST(FtpJobControl, WritesTheListcatAndReproJobs) {
  const std::string card = "//JSMITH1 JOB (A)\n";
  EXPECT_EQ(ftpjob_listcat_job(card, "HLQ.KSDS"),
            card +
                "//VSAMQR   EXEC PGM=IDCAMS\n//SYSPRINT DD SYSOUT=*\n//SYSIN    DD *\n"
                "  LISTCAT ENTRIES(HLQ.KSDS) ALLOCATION\n/*\n");
  const std::string repro = ftpjob_repro_job(card, "HLQ.KSDS", "JSMITH.JSTLV7", 2232, 0, 0);
  EXPECT_NE(repro.find("//SOURCE   DD DSN=HLQ.KSDS,DISP=(SHR)\n"), std::string::npos);
  EXPECT_NE(repro.find("//TARGET   DD DSN=JSMITH.JSTLV7,\n"), std::string::npos);
  EXPECT_NE(repro.find("SPACE=(TRK,(2232,2232),RLSE),DISP=(NEW,CATLG,DELETE),\n"),
            std::string::npos);
  // A skip and a count of 0 leave their lines out, and OUTFILE then ends without the hyphen that
  // would continue the command.
  EXPECT_NE(repro.find("        OUTFILE(TARGET)\n/*\n"), std::string::npos) << repro;
  EXPECT_EQ(repro.find("SKIP"), std::string::npos);
  EXPECT_EQ(repro.find("COUNT"), std::string::npos);
  // A fractional skip is cut, not rounded: 5.9 gives SKIP(5).
  const std::string window = ftpjob_repro_job(card, "HLQ.KSDS", "T", 10, 5.9, 100);
  EXPECT_NE(window.find("OUTFILE(TARGET) -\n        SKIP(5) -\n        COUNT(100)\n/*\n"),
            std::string::npos)
      << window;
}

TEST(FtpJobControl, EstimatesTheDataSetSizeFromListcatOutput) {
  const std::string extents =
      "1   DATA ------- HLQ.KSDS.DATA\n"
      "1     VOLUME\n"
      "1       VOLSER------------VOL001     PHYREC-SIZE---------4096     PHYRECS/TRK------------12\n"
      "1       EXTENTS:\n"
      "1       LOW-CCHH-----X'00010000'     TRACKS----------------30\n";
  const std::string five =
      "a" + kSeparator + "b" + kSeparator + "c" + kSeparator + extents + kSeparator + "e";
  int64_t size = 0;
  ASSERT_TRUE(estimateVsamSize(five, &size));
  // 30 tracks of 12 records of 4096 bytes are 1474560 bytes; the estimate is in kilobytes, hence
  // 1440.
  EXPECT_EQ(size, 30 * 12 * 4096 / 1024);
  // Other than five pieces, or tracks without a record size: the assumed size stands.
  EXPECT_FALSE(estimateVsamSize("a" + kSeparator + extents, &size));
  const std::string noRecordSize =
      "1   DATA ------- X\n1     VOLUME\n1       EXTENTS:\n1       TRACKS----------------30\n";
  EXPECT_FALSE(estimateVsamSize(
      "a" + kSeparator + "b" + kSeparator + "c" + kSeparator + noRecordSize + kSeparator, &size));
  EXPECT_EQ(ftpjob_tracks(kAssumedVsamKilobytes), 2232);
  EXPECT_EQ(ftpjob_tracks(100), 10);
  int64_t value = 0;
  EXPECT_TRUE(parseListcatValue(" X TRACKS-------42 Y", "TRACKS", &value));
  EXPECT_EQ(value, 42);
  // Digits that run into a letter are refused, not read as 4.
  EXPECT_FALSE(parseListcatValue(" TRACKS---4x", "TRACKS", &value));
}

TEST(FtpJobControl, KeepsTheJobsOwnMessages) {
  const std::string output = "log" + kSeparator + "jcl" + kSeparator +
                             "  IEF236I ALLOC. FOR JSMITH1\n* comment\n"
                             "  IDC3012I ENTRY HLQ.KSDS NOT FOUND  \n" +
                             kSeparator + "sysprint" + kSeparator + "x";
  // With five pieces the messages come from the third: the IEF236I line and the asterisk line are
  // dropped, and the line kept is trimmed and gets a newline in front.
  EXPECT_EQ(extractJobMessages(output, "JOB00042"), "\nIDC3012I ENTRY HLQ.KSDS NOT FOUND\n");
  const std::string shortOutput = "JOB00042 IEF142I STEP\nJOB00042 $HASP165 ENDED\nother\n" +
                                  kSeparator + "x";
  // With two pieces the lines starting with the job's id are taken instead; the IEF142I line is
  // still dropped, and "other" lacks the id.
  EXPECT_EQ(extractJobMessages(shortOutput, "JOB00042"), "\nJOB00042 $HASP165 ENDED\n");
}

}  // namespace TALVANE_UNITY_ID
