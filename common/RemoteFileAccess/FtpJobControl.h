// The job texts and job outputs of VSAM access through a mainframe's JES interface: job and
// temporary data set names, the JOB statement folded to the card columns, the LISTCAT and
// REPRO jobs, the size estimate from LISTCAT output and the JES messages of a job's output.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kJesSpoolSeparator[] = "!! END OF JES SPOOL FILE !!";
inline constexpr int64_t kAssumedVsamKilobytes = 500000;

// The user as a data-set qualifier: upper-cased, at most 8 characters.
std::string ftpjob_user_qualifier(const std::string& user);
// The job name: the qualifier + "1" when it has at most 7 characters, else the qualifier.
std::string ftpjob_job_name(const std::string& user);
// A temporary data set name USER.UUTLVn (n 0-999) not handed out before by this process
// (until all 1000 are used), starting from a number drawn per process.
std::string ftpjob_temporary_data_set(const std::string& user);
// "//" + job name + " JOB " + the card (line breaks removed), folded at column 72 (80 inside
// the comment), with a line feed at the end.
std::string buildJobCard(const std::string& jobName, const std::string& jobCard);
std::string ftpjob_listcat_job(const std::string& jobCard, const std::string& dataSetName);
// tracks: the primary and secondary space; skip and count are written when above 0.
std::string ftpjob_repro_job(const std::string& jobCard, const std::string& dataSetName,
                             const std::string& temporaryDataSet, int64_t tracks, double skip,
                             double count);
// Tracks for a size in kilobytes: size / 224, at least 10.
int64_t ftpjob_tracks(int64_t kilobytes);
// The data set's size in kilobytes from LISTCAT output of five spool pieces; false when the
// output does not tell it.
bool estimateVsamSize(const std::string& output, int64_t* kilobytes);
// The number after " " + name + "-" (and more "-") in line; false when there is none.
bool parseListcatValue(const std::string& line, const std::string& name,
                                int64_t* value);
// The JES messages of a job's output, each on its own line after a first line feed, without
// the routine ones.
std::string extractJobMessages(const std::string& output, const std::string& jobId);
