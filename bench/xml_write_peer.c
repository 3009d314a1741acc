/* The peer of bench/xml_write.sh: writes the XML document of the benchmark's fixed records with
 * libxml2's xmlTextWriter, the same text the command program writes (declaration, root with the
 * XML Schema instance attributes, one record element per line).
 *
 *   xml_write_peer <input> <output> <encoding: UTF-8 or UTF-16LE>
 *
 * Records are lines of five fields of 10, 12, 8, 16 and 6 bytes. */
#include <libxml/encoding.h>
#include <libxml/xmlwriter.h>
#include <stdio.h>
#include <string.h>

static const char* names[5] = {"a", "b", "c", "d", "e"};
static const int widths[5] = {10, 12, 8, 16, 6};

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  FILE* in = fopen(argv[1], "rb");
  if (in == NULL) return 2;
  int utf16 = strcmp(argv[3], "UTF-16LE") == 0;
  xmlTextWriterPtr w = xmlNewTextWriterFilename(argv[2], 0);
  if (w == NULL) return 2;
  if (xmlTextWriterStartDocument(w, "1.0", utf16 ? "UTF-16LE" : NULL, NULL) < 0) return 3;
  xmlTextWriterStartElement(w, BAD_CAST "D");
  xmlTextWriterWriteAttribute(w, BAD_CAST "xmlns:xsi",
                              BAD_CAST "http://www.w3.org/2001/XMLSchema-instance");
  xmlTextWriterWriteAttribute(w, BAD_CAST "xsi:noNamespaceSchemaLocation",
                              BAD_CAST "out.xml.xsd");
  xmlTextWriterWriteRaw(w, BAD_CAST "\n");
  char line[256];
  char field[64];
  while (fgets(line, sizeof line, in) != NULL) {
    xmlTextWriterWriteRaw(w, BAD_CAST "\t");
    xmlTextWriterStartElement(w, BAD_CAST "R");
    xmlTextWriterWriteRaw(w, BAD_CAST " ");
    int at = 0;
    for (int i = 0; i < 5; ++i) {
      memcpy(field, line + at, (size_t)widths[i]);
      field[widths[i]] = 0;
      at += widths[i];
      xmlTextWriterWriteElement(w, BAD_CAST names[i], BAD_CAST field);
      xmlTextWriterWriteRaw(w, BAD_CAST " ");
    }
    xmlTextWriterEndElement(w);
    xmlTextWriterWriteRaw(w, BAD_CAST " \n");
  }
  xmlTextWriterEndElement(w);
  xmlTextWriterEndDocument(w);  /* the line feed after the root */
  xmlFreeTextWriter(w);
  fclose(in);
  return 0;
}
