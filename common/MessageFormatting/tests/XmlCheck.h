// Checks of XML fragments with xmllint: well-formedness inside a root element, and values read
// back through XPath.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

// Writes the fragments inside a root element that declares the xsi prefix; the file's path.
inline std::string writeXmlDocument(const std::string& fragments) {
  const std::string path = "/tmp/tlv_xml_" + std::to_string(getpid()) + ".xml";
  std::ofstream out(path);
  out << "<TalvaneJobLog xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
      << fragments << "</TalvaneJobLog>\n";
  return path;
}

// True when xmllint accepts the fragments as a well-formed document.
inline bool xmlWellFormed(const std::string& fragments) {
  const std::string path = writeXmlDocument(fragments);
  const int status = std::system(("xmllint --noout " + path + " 2>/dev/null").c_str());
  std::remove(path.c_str());
  return status == 0;
}

// The string value of an XPath expression over the fragments, as xmllint computes it.
inline std::string xmlValue(const std::string& fragments, const std::string& xpath) {
  const std::string path = writeXmlDocument(fragments);
  std::string command = "xmllint --xpath 'string(" + xpath + ")' " + path + " 2>/dev/null";
  std::string result;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.append(buffer, n);
    pclose(pipe);
  }
  if (!result.empty() && result.back() == '\n') result.pop_back();  // xmllint ends with one
  std::remove(path.c_str());
  return result;
}
