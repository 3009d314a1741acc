/* The /DBCOLUMNSEXTRACT statement: a database table and its columns, each with the data type to
   extract it as, its encoding, an alias and whether it may be null. Everything from
   column_entries down is the column-extraction grammar of /EXTRACTAS (grammars/extractas.y),
   rule for rule in the same order, which vhdcx07 runs; only the keyword before the name differs
   (TABLE here, SOURCE there). Rules in this order are the numbers the action vhsadcx switches on.
   Conflicts are resolved as yacc does: shift before reduce, the earlier rule of two reductions. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token WORD 262
%token KW_ALIAS 365
%token KW_AN 374
%token KW_ASCII 380
%token KW_BIGENDIAN 384
%token KW_BITS 385
%token KW_CHARACTER 401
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
%token KW_DATETIME 430
%token KW_DFLOAT 441
%token KW_EBCDIC 450
%token KW_EN 451
%token KW_ENCODING 453
%token KW_EXTRACTAS 465
%token KW_FASCII 466
%token KW_FEBCDIC 468
%token KW_FLOAT 474
%token KW_INTEGER 501
%token KW_LOB 514
%token KW_LOCALE 515
%token KW_LP 517
%token KW_LS 518
%token KW_LZ 520
%token KW_MULTINATIONAL 544
%token KW_NOBLANK 553  /* declared with the sub-grammar's tokens; no rule here reads it */
%token KW_NOTNULLABLE 566
%token KW_NULLABLE 568
%token KW_PD 599
%token KW_SN 638
%token KW_TABLE 657
%token KW_TP 671
%token KW_TREATAS 672
%token KW_TS 675
%token KW_UINTEGER 676
%token KW_UTF8 685
%token KW_UTF16 686
%token KW_UTF16BE 687
%token KW_UTF16LE 688
%token KW_UTF32 689
%token KW_UTF32BE 690
%token KW_UTF32LE 691
%token KW_ZD 709
%%
extractas_statement: column_extraction_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
column_extraction_definition: table_keyword db_object_name column_entries ;
table_keyword: KW_TABLE
             | error ;
db_object_name: STRING
              | WORD
              | error ;
column_entries: column_entry
              | column_entries ',' column_entry ;
column_entry: db_object_name
            | column_entry KW_EXTRACTAS extraction_type extraction_treat_as_option
            | column_entry alias_option
            | column_entry nullability_option ;
nullability_option: KW_NULLABLE
                  | KW_NOTNULLABLE ;
extraction_treat_as_option: %empty
                          | KW_TREATAS ascii_keyword ;
ascii_keyword: KW_ASCII
             | error ;
extraction_type: extraction_type_spec encoding_option ;
extraction_type_spec: positional_type_spec
                    | bit_type_spec
                    | error ;
bit_type_spec: KW_BITS
             | KW_BITS bit_count
             | bit_count KW_BITS ;
bit_count: NUMBER ;
encoding_option: %empty
               | KW_ENCODING encoding_name ;
encoding_name: KW_UTF8 | KW_UTF16 | KW_UTF16BE | KW_UTF16LE | KW_UTF32 | KW_UTF32BE | KW_UTF32LE
             | KW_LOCALE | KW_ASCII | KW_EBCDIC | KW_CP37USA | KW_CP297FRANCE | KW_CP500GLOBAL
             | KW_CP273GERMANY | KW_CP277DENMARK | KW_CP278SWEDEN | KW_CP280ITALY | KW_CP284SPAIN
             | KW_CP285UK | KW_CP871ICELAND
             | error ;
alias_option: KW_ALIAS alias_name ;
alias_name: WORD
          | error ;
positional_type_spec: character_type_spec collating_sequence_option
                    | numeric_type_spec
                    | edited_numeric_type_spec
                    | datetime_type_spec
                    | lob_type_spec
                    | edited_numeric_type_spec digit_count slash digit_count ;
character_type_spec: KW_CHARACTER
                   | field_length
                   | KW_CHARACTER field_length
                   | field_length KW_CHARACTER ;
numeric_type_spec: numeric_type
                 | numeric_type trailing_length
                 | field_length numeric_type ;
edited_numeric_type_spec: en_type trailing_length
                        | field_length en_type ;
datetime_type_spec: KW_DATETIME date_mask
                  | KW_DATETIME date_mask field_length
                  | field_length KW_DATETIME date_mask ;
lob_type_spec: KW_LOB
             | KW_LOB field_length
             | field_length KW_LOB ;
numeric_type: KW_AN | KW_LS | KW_TS | KW_LP | KW_TP | KW_PD | KW_ZD | KW_LZ | KW_FLOAT
            | KW_DFLOAT | KW_SN
            | KW_INTEGER byte_order_option
            | big_endian KW_INTEGER
            | KW_UINTEGER byte_order_option
            | big_endian KW_UINTEGER
            | big_endian error ;
byte_order_option: %empty
                 | big_endian ;
big_endian: KW_BIGENDIAN ;
en_type: KW_EN ;
digit_count: NUMBER
           | error ;
slash: '/'
     | error ;
field_length: NUMBER ;
trailing_length: NUMBER
               | error ;
date_mask: date_mask_open date_mask_close ;
date_mask_open: '('
              | error ;
date_mask_close: ')'
               | error ;
collating_sequence: KW_ASCII | KW_EBCDIC | KW_FASCII | KW_FEBCDIC | KW_MULTINATIONAL
                  | WORD
                  | error ;
collating_sequence_option: %empty
                         | collating_sequence ;
