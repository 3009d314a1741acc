/* The /DBINPUT statement: a database source, either a table of a named connection or the result
   of an SQL query sent through one, followed in any order by an alias, the table's column list
   and the extraction encoding with TREATAS ASCII. Rules in this order are the numbers the action
   vhsadbi switches on. Conflicts are resolved as yacc does: shift before reduce, the earlier rule
   of two reductions (so the empty options never loop at the end of the statement). */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token STRING 261
%token WORD 262
%token KW_ALIAS 365
%token KW_ASCII 380
%token KW_CP273GERMANY 406
%token KW_CP277DENMARK 407
%token KW_CP278SWEDEN 408
%token KW_CP280ITALY 409
%token KW_CP284SPAIN 410
%token KW_CP285UK 411
%token KW_CP297FRANCE 412
%token KW_CP37USA 413
%token KW_CP500GLOBAL 414
%token KW_CP871ICELAND 415
%token KW_COLUMNS 416
%token KW_DYNAMIC 447
%token KW_EBCDIC 450
%token KW_ENCODING 453
%token KW_EXTRACTAS 465
%token KW_FASTLOAD 467
%token KW_LOCALE 515
%token KW_SQL 644
%token KW_TABLE 657
%token KW_TREATAS 672
%token KW_UTF8 685
%token KW_UTF16 686
%token KW_UTF16BE 687
%token KW_UTF16LE 688
%token KW_UTF32 689
%token KW_UTF32BE 690
%token KW_UTF32LE 691
%%
dbinput_statement: dbinput_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
dbinput_definition: dbinput_parts ;
dbinput_parts: database_source
             | dbinput_parts alias_option
             | dbinput_parts column_list_option
             | dbinput_parts extraction_encoding_option treat_as_option ;
database_source: table_source
               | sql_source
               | error ;
table_source: db_object_name KW_TABLE db_object_name ;
sql_source: db_object_name fastload_option sql_text ;
fastload_option: %empty
               | KW_FASTLOAD ;
sql_text: KW_SQL STRING ;
column_list_option: KW_COLUMNS column_name_list ;
column_name_list: column_names ;
column_names: column_name
            | column_names ',' column_name ;
column_name: db_object_name ;
db_object_name: STRING
              | WORD
              | error ;
alias_option: KW_ALIAS alias_name ;
alias_name: WORD
          | error ;
extraction_encoding_option: %empty
                          | KW_EXTRACTAS extraction_encoding ;
extraction_encoding: KW_ENCODING KW_DYNAMIC
                   | encoding_option ;
encoding_option: %empty
               | KW_ENCODING encoding_name ;
encoding_name: KW_UTF8 | KW_UTF16 | KW_UTF16BE | KW_UTF16LE | KW_UTF32 | KW_UTF32BE | KW_UTF32LE
             | KW_LOCALE | KW_ASCII | KW_CP37USA | KW_CP297FRANCE | KW_CP500GLOBAL
             | KW_CP273GERMANY | KW_CP277DENMARK | KW_CP278SWEDEN | KW_CP280ITALY | KW_CP284SPAIN
             | KW_CP285UK | KW_CP871ICELAND
             | KW_EBCDIC
             | error ;
treat_as_option: %empty
               | KW_TREATAS KW_ASCII ;
