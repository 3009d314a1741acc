// Paths of mainframe FTP servers: "/TLV_FTP_MVS/..." names an MVS data set, "/TLV_FTP_HFS/..."
// a file of the server's Unix file system (both roots matched in any case). A remote file maps
// such a path to the name the server expects and to the data set name its jobs use.
#pragma once

#include <string>

inline constexpr char kMvsRoot[] = "/TLV_FTP_MVS";
inline constexpr char kHfsRoot[] = "/TLV_FTP_HFS";

// Whether path begins with the MVS root.
bool isMvsPath(const std::string& path);

// The name used in FTP commands and the data set name of path: for an HFS path the rest after
// the root ("/" when empty) and no data set; for an MVS path the data set name (parts joined by
// ".", a third or later part's last one a member in parentheses) and that name quoted; any
// other path unchanged for both.
void mainframe_map_path(const std::string& path, std::string& remoteName,
                        std::string& dataSetName);
