/* The target statement /OUTFILE: a file name, its open mode, then options in any order and
   number. Rules in this order are the numbers the action vhsaopf switches on
   (engine/language/vhsaopf.cpp). The tokens 373, 388, 421, 443, 503 and 551 are keyword codes
   that the keyword table never yields: no text reaches their alternatives. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token WORD 262
%token KW_ADDROUT 364
%token KW_UNSPELLED_373 373
%token KW_UNSPELLED_388 388
%token KW_UNSPELLED_421 421
%token KW_UNSPELLED_443 443
%token KW_UNSPELLED_503 503
%token KW_UNSPELLED_551 551
%token KW_ALIGNED2 366
%token KW_ALIGNED4 367
%token KW_APPEND 378
%token KW_ASCII 380
%token KW_BLOCKSIZE 386
%token KW_BOM 387
%token KW_BYTES 396
%token KW_BZIP2 398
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
%token KW_EACHPARTITION 449
%token KW_EBCDIC 450
%token KW_ENCODING 453
%token KW_FIXED 472
%token KW_FOLLOWINGTASK 476
%token KW_FORTRANUNFORMATTED 477
%token KW_GIGABYTES 486
%token KW_GZIP 488
%token KW_HEADER 491
%token KW_HIGHCOMPRESSION 492
%token KW_INDEXED 499
%token KW_KILOBYTES 504
%token KW_LF 511
%token KW_LOCALE 515
%token KW_MEGABYTES 528
%token KW_MFFIXED 530
%token KW_MFLINESEQUENTIAL 531
%token KW_MFVARIABLE 532
%token KW_MIXEDENCODINGS 535
%token KW_OPEN 581
%token KW_OVERWRITE 587
%token KW_PARTITION 596
%token KW_RDW4 608
%token KW_RECORDNUMBER 609
%token KW_RECORDS 610
%token KW_RFA 616
%token KW_RIDX 618
%token KW_SEQUENTIAL 627
%token KW_SERVERCONNECTION 628
%token KW_SOURCECOMPRESSIONFORMAT 642
%token KW_SOURCEENCODING 643
%token KW_START 646
%token KW_STCR 650
%token KW_STLF 651
%token KW_STREAM 652
%token KW_TERABYTES 662
%token KW_UNALIGNED 677
%token KW_UNCOMPRESSED 678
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
%expect 3
%%
outfile_statement: outfile_definition trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
outfile_definition: WORD outfile_open_option outfile_start outfile_option_list_option
                  | error ;
outfile_open_option: %empty | KW_OPEN | KW_FOLLOWINGTASK ;
outfile_start: %empty ;
outfile_option_list_option: %empty | outfile_option_list ;
outfile_option_list: outfile_option | outfile_option_list outfile_option ;
outfile_option: file_organization
  | NUMBER
  | record_format
  | record_alignment
  | record_descriptor_word
  | NUMBER size_unit_choice size_qualifier
  | write_mode
  | KW_BLOCKSIZE block_size_value
  | KW_ADDROUT address_output_kind
  | STRING
  | KW_RECORDNUMBER record_number_start_option each_partition_option
  | compression_option
  | server_connection_option
  | KW_HEADER
  | KW_PARTITION output_partition_name
  | KW_BOM
  | source_encoding_option
  | target_encoding_option
  | KW_XML
  | KW_UNSPELLED_373 block_size_value
  | KW_UNSPELLED_421
  | KW_UNSPELLED_421 WORD
  | error ;
source_encoding_option: KW_ENCODING source_encoding_kind ;
source_encoding_kind: KW_SOURCEENCODING | KW_MIXEDENCODINGS ;
file_organization: KW_SEQUENTIAL | KW_INDEXED | KW_VSAM ;
record_format: KW_FIXED
             | KW_VARIABLE
             | KW_STREAM stream_terminator_option
             | KW_STCR
             | KW_STLF
             | KW_CUSTOMSTREAM custom_stream_terminator
             | KW_MFFIXED
             | KW_MFVARIABLE
             | KW_FORTRANUNFORMATTED
             | KW_MFLINESEQUENTIAL ;
stream_terminator_option: %empty | KW_CR | KW_CRLF | KW_LF ;
custom_stream_terminator: STRING | error ;
block_size_value: NUMBER | error ;
size_unit_choice: size_unit | KW_UNSPELLED_388 ;
size_qualifier: %empty | KW_UNSPELLED_503 ;
write_mode: KW_APPEND | KW_OVERWRITE | KW_UNSPELLED_443 ;
address_output_kind: KW_RFA | KW_RIDX | error ;
record_alignment: KW_ALIGNED2 | KW_ALIGNED4 | KW_UNALIGNED ;
record_descriptor_word: KW_RDW4 ;
compression_option: KW_COMPRESSED compression_format_option high_compression_option
                  | KW_UNCOMPRESSED ;
compression_format_option: %empty
                         | KW_SOURCECOMPRESSIONFORMAT
                         | KW_BZIP2
                         | KW_GZIP
                         | KW_UNSPELLED_551 ;
high_compression_option: %empty | KW_HIGHCOMPRESSION ;
each_partition_option: %empty | KW_EACHPARTITION ;
record_number_start_option: %empty | KW_START record_number_start_value ;
record_number_start_value: NUMBER | error ;
server_connection_option: KW_SERVERCONNECTION server_connection_name ;
server_connection_name: STRING | WORD | error ;
output_partition_name: WORD | error ;
size_unit: KW_RECORDS | byte_size_unit ;
byte_size_unit: KW_GIGABYTES | KW_TERABYTES | small_byte_unit ;
small_byte_unit: KW_BYTES | KW_KILOBYTES | KW_MEGABYTES | error ;
target_encoding_option: KW_ENCODING encoding_name ;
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
%%
