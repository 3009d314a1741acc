// What the statistics call each source and target: files by name or absolute path, caller
// streams as unnamed, and a file's version.
#include "engine/tasks/vhsourcetargetinfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/SmallRecords.h"

namespace TALVANE_UNITY_ID {

std::string text(const CountedText* t) {
  return t == nullptr ? "<none>" : std::string(t->data, static_cast<size_t>(t->length));
}

// Ignores the time and the mask and answers the length of "modified", 8. A version check then
// depends only on whether a time was found, not on the file's date.
int fixedVersion(std::time_t, const DateMaskElement*, char* out, int capacity) {
  return std::snprintf(out, static_cast<size_t>(capacity), "modified");
}

using SourceTargetNames = InvocationTest;

TEST_F(SourceTargetNames, StreamsAreUnnamedAndFilesGoByTheirPath) {
  InputEntry callerSource{};
  // Kind 1 alone selects the caller's stream; no source part is linked.
  callerSource.sourceKind = 1;
  OutputEntry callerTarget{};
  callerTarget.targetKind = 1;
  const SourceTargetInfo* source = vhsourcetargetinfo_for_source(&callerSource);
  const SourceTargetInfo* target = vhsourcetargetinfo_for_target(&callerTarget);
  EXPECT_EQ(source->kind, 0);
  EXPECT_EQ(text(vhGetSourceTargetName(source, 1)), "Unnamed Infile");
  EXPECT_EQ(text(vhGetSourceTargetName(target, 1)), "Unnamed Outfile");
  // A stream has no version at all, so the answer is null, unlike the asterisks expected below for
  // a file whose time can't be told.
  EXPECT_EQ(vhGetSourceTargetVersion(source, nullptr, fixedVersion), nullptr);

  // A local file named relatively: its absolute path when full names are asked for.
  const std::string name = "tlv_stinfo_" + std::to_string(getpid()) + ".dat";
  // The file must exist for the first version check. The process id in its name keeps test
  // processes that share a working directory apart.
  std::FILE* made = std::fopen(name.c_str(), "w");
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  FileSourcePart file{};
  // Points into the string's own buffer, so name must stay unchanged while this part is in use.
  file.name = name.c_str();
  file.nameLength = static_cast<int32_t>(name.size());
  SourceSpecification spec{};
  spec.specKind = 1;
  spec.specPart = &file;
  InputEntry fileSource{};
  fileSource.sourceKind = 2;
  fileSource.sourcePart = &spec;
  const SourceTargetInfo* local = vhsourcetargetinfo_for_source(&fileSource);
  EXPECT_EQ(local->kind, 1);
  EXPECT_EQ(text(vhGetSourceTargetName(local, 1)), std::string(cwd) + "/" + name);
  // With 0 as the second argument the name stays as it was given, without the directory.
  EXPECT_EQ(text(vhGetSourceTargetName(local, 0)), name);
  EXPECT_EQ(text(vhGetSourceTargetVersion(local, nullptr, fixedVersion)), "modified");
  // The same info is asked before and after the removal, so the change from "modified" to
  // asterisks needs the time to be looked up at each call.
  std::remove(name.c_str());
  // Gone, or on a server: no time can be told.
  EXPECT_EQ(text(vhGetSourceTargetVersion(local, nullptr, fixedVersion)), "**********");
  int connection = 0;
  // The address of a plain int is enough to mark the file as remote. A new info is built
  // afterwards, and its full name gets no local directory in front.
  file.serverConnection = &connection;
  const SourceTargetInfo* remote = vhsourcetargetinfo_for_source(&fileSource);
  EXPECT_EQ(remote->isRemote, 1);
  EXPECT_EQ(text(vhGetSourceTargetName(remote, 1)), name);
  EXPECT_EQ(text(vhGetSourceTargetVersion(remote, nullptr, fixedVersion)), "**********");
}

TEST_F(SourceTargetNames, CopiesAreDeep) {
  SourceTargetInfo* first = vhsourcetargetinfo_new_empty();
  EXPECT_EQ(first->descriptor, -1);
  char name[] = "a.dat";
  char extra[] = "extra";
  // The length 5 leaves out the terminating zero.
  CountedText extraText{5, extra};
  first->kind = 1;
  first->name = CountedText{5, name};
  first->extraText = &extraText;
  // Left empty so that the copy also meets an info with no name and no extra text.
  SourceTargetInfo* second = vhsourcetargetinfo_new_empty();
  SourceTargetInfo* both[] = {first, second};
  SourceTargetInfoNode* list = vhsourcetargetinfo_list_from(both, 2);
  SourceTargetInfoNode* copy = vhsourcetargetinfo_copy_list(list);
  // Changed only after the copy: one that shared these buffers would now read "b.dat" and "Xxtra".
  name[0] = 'b';
  extra[0] = 'X';
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->next, nullptr);
  EXPECT_EQ(copy->next->next, nullptr);
  // The list itself holds the caller's pointers; only the copy has infos of its own.
  EXPECT_EQ(list->info, first);
  EXPECT_EQ(text(&copy->info->name), "a.dat");
  EXPECT_EQ(text(copy->info->extraText), "extra");
  EXPECT_EQ(copy->next->info->kind, 0);
}


// Database sources and targets are named after their connection and table, statement or
// function; a source adds its alias, a target never does.
TEST_F(SourceTargetNames, DatabaseObjectsAreNamedByTheirConnection) {
  char user[] = "talvane";
  ConnectionCredentials credentials{};
  credentials.userName = CountedText{7, user};
  char dataSource[] = "pgtest";
  char alias[] = "pg";
  ConnectionSpec odbc{};
  odbc.dbmsKind = 5;
  odbc.connectionName = CountedText{6, dataSource};
  // With both set, the alias "pg" is printed and the data source name "pgtest" is not.
  odbc.alias = CountedText{2, alias};
  odbc.authenticationMethod = 2;
  odbc.credentials = &credentials;
  char tableName[] = "public.items";
  TableSpec table{};
  table.tableName = CountedText{12, tableName};
  DatabaseSourceSpec tableSpec{};
  tableSpec.sourceKind = 1;
  tableSpec.detail = &table;
  tableSpec.connection = &odbc;
  SqlText sql{};
  // Copied once tableSpec is complete, so it shares the connection and differs only in kind and
  // detail.
  DatabaseSourceSpec sqlSpec = tableSpec;
  sqlSpec.sourceKind = 2;
  sqlSpec.detail = &sql;
  char destination[] = "SYS1";
  char clientText[] = "800";
  CountedText client{3, clientText};
  ConnectionSpec sap{};
  sap.dbmsKind = 6;
  sap.connectionName = CountedText{4, destination};
  sap.sapOptions = &client;
  sap.credentials = &credentials;
  char functionName[] = "Z_ORDERS";
  FunctionModuleSpec function{};
  function.functionName = CountedText{8, functionName};
  DatabaseSourceSpec sapSpec{};
  sapSpec.sourceKind = 3;
  sapSpec.detail = &function;
  sapSpec.connection = &sap;
  // All zero, with no kind, detail or connection, which gives "Undefined Database".
  DatabaseSourceSpec undefined{};
  char itemsAlias[] = "items";
  CountedText qualifier{5, itemsAlias};
  // A qualifier of length zero must act like a null one and leave no trailing slash.
  CountedText none{0, nullptr};

  const std::string odbcPart =
      "Database ODBC (Name: pg, Authentication: DBMS, User: talvane), ";
  struct Case {
    const DatabaseSourceSpec* spec;
    const CountedText* qualifier;
    std::string name;
  } cases[] = {
      {&tableSpec, &qualifier, odbcPart + "table public.items/items"},
      {&tableSpec, nullptr, odbcPart + "table public.items"},
      {&tableSpec, &none, odbcPart + "table public.items"},
      {&sqlSpec, &qualifier, odbcPart + "user defined SQL statement/items"},
      {&sqlSpec, nullptr, odbcPart + "user defined SQL statement"},
      {&sapSpec, nullptr,
       "SAP connection SAP (System: SYS1, Client: 800, User: talvane), function module Z_ORDERS"},
      {&undefined, nullptr, "Undefined Database"},
  };
  for (const Case& c : cases) {
    // A fresh info for each case, so nothing set by an earlier one can show up in the name.
    SourceTargetInfo* info = vhsourcetargetinfo_new_empty();
    setSourceTargetFromDB(info, c.spec, c.qualifier);
    EXPECT_EQ(info->kind, 2);
    EXPECT_EQ(info->descriptor, -1);
    EXPECT_EQ(text(vhGetSourceTargetName(info, 1)), c.name);
    EXPECT_EQ(vhGetSourceTargetVersion(info, nullptr, fixedVersion), nullptr);
  }

  // Through the entries: a /DBINPUT source with its alias, a /DBOUTPUT target without.
  DatabaseInputItem item{};
  item.alias = qualifier;
  item.source = &tableSpec;
  // Each level's kind tells what its pointer leads to: sourceKind 2 to a specification, specKind 2
  // to this part, otherKind to the database item.
  OtherSourcePart other{};
  other.otherKind = kOtherKindDatabaseInput;
  other.databaseSource = &item;
  SourceSpecification sourceSpec{};
  sourceSpec.specKind = 2;
  sourceSpec.specPart = &other;
  InputEntry source{};
  source.sourceKind = 2;
  source.sourcePart = &sourceSpec;
  EXPECT_EQ(text(vhGetSourceTargetName(vhsourcetargetinfo_for_source(&source), 1)),
            odbcPart + "table public.items/items");
  DatabaseTargetItem targetItem{};
  // The same table as the source above, so the missing "/items" comes from the target's path and
  // not from another specification.
  targetItem.target = &tableSpec;
  TargetBufferPart buffer{};
  buffer.otherKind = kOtherKindDatabaseOutput;
  buffer.databaseTarget = &targetItem;
  TargetSpecification targetSpec{};
  targetSpec.specKind = 2;
  targetSpec.specPart = &buffer;
  OutputEntry target{};
  target.targetKind = 2;
  target.targetSpecification = &targetSpec;
  EXPECT_EQ(text(vhGetSourceTargetName(vhsourcetargetinfo_for_target(&target), 1)),
            odbcPart + "table public.items");
}

}  // namespace TALVANE_UNITY_ID
