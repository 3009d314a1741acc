/* The floor of XML extraction: a bare xmlTextReader loop over a document that reads every node
   and looks at its type, nothing else. Built by bench/xml_extract.sh:
   cc -O2 -o xml_reader_loop xml_reader_loop.c $(xml2-config --cflags --libs) */
#include <libxml/xmlreader.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  xmlTextReaderPtr reader = xmlReaderForFile(argv[1], NULL, XML_PARSE_NOENT);
  if (reader == NULL) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  long nodes = 0;
  long elements = 0;
  int result;
  while ((result = xmlTextReaderRead(reader)) == 1) {
    ++nodes;
    if (xmlTextReaderNodeType(reader) == 1) ++elements;
  }
  xmlFreeTextReader(reader);
  printf("nodes %ld elements %ld\n", nodes, elements);
  if (result != 0) fprintf(stderr, "reading %s failed after %ld nodes\n", argv[1], nodes);
  return result == 0 ? 0 : 1;
}
