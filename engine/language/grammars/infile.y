/* The source statements /INFILE and /FILE (one grammar, two actions): a file name, its open
   mode and wildcard option, an alias, file options in any order, then XML, BOM, ENCODING and
   LAYOUT in that order. Rules in this order are the numbers the actions vhsainf and vhsafil
   switch on (engine/language/vhsainf.cpp). Token 388 is a unit keyword that the keyword table
   never yields: no text reaches its alternative. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token WORD 262
%token KW_ALIAS 365
%token KW_ALIGNED2 366
%token KW_ALIGNED4 367
%token KW_ASCII 380
%token KW_BLOCKSIZE 386
%token KW_BOM 387
%token KW_UNSPELLED_UNIT 388
%token KW_BYTES 396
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
%token KW_COMPRESSED 417
%token KW_CR 423
%token KW_CRLF 425
%token KW_CUSTOMSTREAM 427
%token KW_EBCDIC 450
%token KW_ENCLOSEDBY 452
%token KW_ENCODING 453
%token KW_EXPANDWILDCARDS 462
%token KW_EXTERNAL 463
%token KW_FIXED 472
%token KW_FIELDSEPARATOR 473
%token KW_FORTRANUNFORMATTED 477
%token KW_FSKIPBLANK 478
%token KW_FSKIPRECORD 479
%token KW_FSTOPAFTER 480
%token KW_GIGABYTES 486
%token KW_HEADER 491
%token KW_INDEXED 499
%token KW_KILOBYTES 504
%token KW_LAYOUT 506
%token KW_LF 511
%token KW_LOCALE 515
%token KW_MAINFRAMEFIXED 521
%token KW_MAINFRAMEUNBLOCKEDVARIABLE 522
%token KW_MAINFRAMEVARIABLE 523
%token KW_MAINFRAMEVSAM 524
%token KW_MEGABYTES 528
%token KW_MFFIXED 530
%token KW_MFLINESEQUENTIAL 531
%token KW_MFVARIABLE 532
%token KW_NONE 560
%token KW_OPEN 581
%token KW_PREVIOUSTASK 605
%token KW_RDW4 608
%token KW_RECORDS 610
%token KW_SEQUENTIAL 627
%token KW_SERVERCONNECTION 628
%token KW_STCR 650
%token KW_STLF 651
%token KW_STREAM 652
%token KW_TERABYTES 662
%token KW_UNALIGNED 677
%token KW_UNCOMPRESSED 678
%token KW_UNIXSORTDEFAULT 679
%token KW_UTF_8 685
%token KW_UTF_16 686
%token KW_UTF_16BE 687
%token KW_UTF_16LE 688
%token KW_UTF_32 689
%token KW_UTF_32BE 690
%token KW_UTF_32LE 691
%token KW_VARIABLE 694
%token KW_VSAM 698
%token KW_XML 706
%expect 4
%%
infile_statement: file_source_or_error trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
file_source_or_error: file_source | error ;
file_source: WORD open_mode wildcard_option new_source_entry alias_option file_options
             xml_option bom_option encoding_option layout_option ;
open_mode: %empty | KW_OPEN | KW_PREVIOUSTASK ;
wildcard_option: %empty | KW_EXPANDWILDCARDS ;
new_source_entry: %empty ;
alias_option: %empty | KW_ALIAS alias_name | alias_name ;
alias_name: WORD | error ;
file_options: %empty | file_option_list ;
file_option_list: file_option | file_option_list file_option ;
file_option: record_format
  | NUMBER
  | NUMBER size_unit_choice
  | KW_FSKIPRECORD record_count
  | KW_FSTOPAFTER record_count
  | KW_FSKIPBLANK
  | KW_FIELDSEPARATOR field_separator
  | STRING
  | record_alignment
  | rdw_size
  | KW_BLOCKSIZE block_size
  | file_organisation
  | KW_ENCLOSEDBY enclosing_characters
  | file_compression
  | server_connection_option
  | KW_HEADER alias_name
  | error ;
record_format: KW_FIXED
             | KW_VARIABLE
             | KW_MFFIXED
             | KW_MFVARIABLE
             | KW_FORTRANUNFORMATTED
             | KW_MFLINESEQUENTIAL
             | KW_MAINFRAMEFIXED
             | KW_MAINFRAMEUNBLOCKEDVARIABLE
             | KW_MAINFRAMEVARIABLE
             | KW_MAINFRAMEVSAM
             | KW_STREAM stream_terminator
             | KW_STCR
             | KW_STLF
             | KW_CUSTOMSTREAM custom_terminator ;
stream_terminator: %empty | KW_CR | KW_CRLF | KW_LF ;
custom_terminator: STRING | error ;
field_separator: STRING | KW_UNIXSORTDEFAULT | KW_NONE | error ;
size_unit_choice: size_unit | KW_UNSPELLED_UNIT ;
size_unit: KW_RECORDS | byte_size_unit ;
byte_size_unit: KW_GIGABYTES | KW_TERABYTES | small_byte_unit ;
small_byte_unit: KW_BYTES | KW_KILOBYTES | KW_MEGABYTES | error ;
record_count: NUMBER | error ;
block_size: NUMBER | error ;
record_alignment: KW_ALIGNED2 | KW_ALIGNED4 | KW_UNALIGNED ;
rdw_size: KW_RDW4 ;
file_organisation: KW_SEQUENTIAL | KW_INDEXED | KW_VSAM ;
file_compression: KW_COMPRESSED | KW_UNCOMPRESSED ;
enclosing_characters: enclosing_character closing_character_option ;
enclosing_character: STRING | error ;
closing_character_option: %empty | ',' enclosing_character ;
server_connection_option: KW_SERVERCONNECTION connection_name ;
connection_name: STRING | WORD | error ;
xml_option: %empty | KW_XML ;
bom_option: %empty | KW_BOM ;
encoding_option: %empty | KW_ENCODING encoding_name ;
encoding_name: KW_UTF_8
             | KW_UTF_16
             | KW_UTF_16BE
             | KW_UTF_16LE
             | KW_UTF_32
             | KW_UTF_32BE
             | KW_UTF_32LE
             | KW_LOCALE
             | KW_ASCII
             | KW_EBCDIC
             | KW_CP37USA
             | KW_CP297FRANCE
             | KW_CP500GLOBAL
             | KW_CP273GERMANY
             | KW_CP277DENMARK
             | KW_CP278SWEDEN
             | KW_CP280ITALY
             | KW_CP284SPAIN
             | KW_CP285UK
             | KW_CP871ICELAND
              | error ;
layout_option: %empty | KW_LAYOUT WORD external_option layout_alias_option ;
external_option: %empty | KW_EXTERNAL ;
layout_alias_option: KW_ALIAS WORD | %empty ;
%%
