// The stand-in's empty dictionary tables that tell the direct read where a table's rows lie:
// columns, objects, users, segments, datafiles, tablespaces, cached blocks, encrypted columns and
// tablespaces, synonyms and indexes (the schema sys exists). The direct read's tests and
// benchmark create them and fill them for their tables.
#pragma once

namespace oratest {

// The stand-in's own tables (its settings: banner and character set; the failures it is told
// to inject), dual, and the database character set with its id, as every test and benchmark of
// the stand-in creates them.
inline constexpr char kStandInSettings[] =
    "create table ora_settings(name text primary key, value text);\n"
    "insert into ora_settings values ('banner', 'Oracle Database 11g Enterprise Edition"
    " Release 11.2.0.1.0 - 64bit Production'), ('charset', 'AL32UTF8');\n"
    "create table ora_failures(statement text, \"row\" integer, code integer, text text);\n"
    "create table dual(dummy varchar(1)); insert into dual values ('X');\n"
    "create table nls_database_parameters(parameter varchar(30), value varchar(64));\n"
    "insert into nls_database_parameters values ('NLS_CHARACTERSET', 'AL32UTF8');\n"
    "create function nls_charset_id(text) returns numeric language sql as"
    " $$ select case $1 when 'AL32UTF8' then 873 when 'WE8ISO8859P1' then 31 end $$;\n";

inline constexpr char kDictionaryTables[] =
    "create table sys.col$(\"obj#\" numeric, \"segcol#\" numeric, \"col#\" numeric,"
    " name varchar(128));\n"
    "create table sys.obj$(\"obj#\" numeric, \"owner#\" numeric, name varchar(128));\n"
    "create table sys.user$(\"user#\" numeric, name varchar(128));\n"
    "create table sys.sys_dba_segs(header_file numeric, relative_fno numeric,"
    " header_block numeric, tablespace_name varchar(30), tablespace_id numeric,"
    " blocksize numeric, segment_flags numeric, segment_name varchar(128),"
    " owner varchar(128), segment_type varchar(18));\n"
    "create table v$datafile(\"file#\" numeric, \"rfile#\" numeric, \"ts#\" numeric,"
    " block_size numeric, name varchar(513));\n"
    "create table dba_tablespaces(tablespace_name varchar(30),"
    " segment_space_management varchar(6));\n"
    "create table v$bh(\"class#\" numeric, dirty varchar(1), objd numeric);\n"
    "create table all_objects(data_object_id numeric, object_name varchar(128),"
    " owner varchar(128));\n"
    "create table dba_encrypted_columns(owner varchar(128), table_name varchar(128),"
    " column_name varchar(128));\n"
    "create table v$encrypted_tablespaces(\"ts#\" numeric);\n"
    "create table all_synonyms(owner varchar(128), synonym_name varchar(128),"
    " table_owner varchar(128), table_name varchar(128));\n"
    "create table all_indexes(table_name varchar(128), table_owner varchar(128),"
    " uniqueness varchar(9));\n";

}  // namespace oratest
