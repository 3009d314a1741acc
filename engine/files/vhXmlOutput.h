// XML targets: a target marked XML whose /REFORMAT LAYOUT names an XML layout is written as an
// XML document. The set-up (before the run) makes the target's XMLDocument, sets its encoding,
// checks the layout and opens the document for writing; the engine file of the target then
// hands its records to the document, which writes full buffers of XML text through the file's
// own write operation (for a target on a server, through its remote file), and finishes the
// document when the file closes.
#pragma once

#include <cstdint>
#include <string>

struct EngineFile;
struct FileDefinition;
struct FieldResolutionContext;
struct OutputEntry;
struct TargetFilePart;
class RecordDescriptor;
class ReformattedLayout;

// Prepares one target whose file specification has the XML flag: 2589 without a reformat,
// 2595 for a field reformat, 2600 for reformats of several selections, 2594 for a layout not
// built from an XML layout, 2624 for an encoding XML cannot take, 2598 for an XML layout that
// cannot be written. False after a message.
bool vhxmloutput_setup_target(OutputEntry* entry, FieldResolutionContext* context);
// Makes the document of an XML target whose file definition the open just made, opens it for
// writing and marks the definition, whose engine file then takes the document's operations.
void vhxmloutput_attach(OutputEntry* entry, FileDefinition* definition);
// Whether the file specification marks an XML target.
bool vhxmloutput_is_xml_file(const TargetFilePart* file);
// The encoding the document is written in: the target's own, 0 (UTF-8) when it gives none.
int32_t vhxmloutput_target_encoding(const TargetFilePart* file);
// The binding of an XML layout to a target: 2593 when the target is not XML; the layout's
// metadata file (the target's name with ".dtd" or ".xsd") when it exports one (2626 for a
// target without a name). The metadata file's path, or "".
std::string vhxmloutput_bind_layout(OutputEntry* entry, ReformattedLayout* layout);
// The record descriptor that builds the records of an XML target whose layout holds values of
// varying length (the reformat hands it each record's values); none for any other target.
RecordDescriptor* vhxmloutput_record_builder(OutputEntry* entry);
// Takes over the write operations of the engine file of a target set up here (state is the
// file definition's XML state).
void vhxmloutput_install_io(void* state, EngineFile* file);
class VarnholtObjectIO;
// The byte object through which the output layer writes an XML target on a server (state is
// the file definition's XML state, remote its remote file): the records handed to it become the
// document's text, written to remote. The invocation's object collector owns it.
VarnholtObjectIO* vhxmloutput_server_io(void* state, VarnholtObjectIO* remote);
