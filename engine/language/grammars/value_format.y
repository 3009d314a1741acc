/* The value-format language: a type keyword with an optional length, an optional encoding and an
   optional nullability, as one value's type is written ("CHARACTER 10 ENCODING UTF-8 NULLABLE").
   Rules in this order are the numbers the action vhsavfm switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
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
%token KW_FLOAT 474
%token KW_INTEGER 501
%token KW_LOB 514
%token KW_LOCALE 515
%token KW_LP 517
%token KW_LS 518
%token KW_LZ 520
%token KW_NOTNULLABLE 566
%token KW_NULLABLE 568
%token KW_PD 599
%token KW_SN 638
%token KW_TEXT 664
%token KW_TP 671
%token KW_TS 675
%token KW_UINTEGER 676
%token KW_UTF_8 685
%token KW_UTF_16 686
%token KW_UTF_16BE 687
%token KW_UTF_16LE 688
%token KW_UTF_32 689
%token KW_UTF_32BE 690
%token KW_UTF_32LE 691
%token KW_ZD 709
%%
value_format: format_body trailing_errors END_OF_TEXT ;
trailing_errors: %empty
               | trailing_errors error ;
format_body: type_spec encoding_clause nullability ;
nullability: %empty
           | KW_NOTNULLABLE
           | KW_NULLABLE ;
encoding_clause: %empty
               | KW_ENCODING encoding_name ;
encoding_name: KW_UTF_8 | KW_UTF_16 | KW_UTF_16BE | KW_UTF_16LE | KW_UTF_32 | KW_UTF_32BE
             | KW_UTF_32LE | KW_LOCALE | KW_ASCII | KW_EBCDIC | KW_CP37USA | KW_CP297FRANCE
             | KW_CP500GLOBAL | KW_CP273GERMANY | KW_CP277DENMARK | KW_CP278SWEDEN
             | KW_CP280ITALY | KW_CP284SPAIN | KW_CP285UK | KW_CP871ICELAND
             | error ;
type_spec: plain_type
         | datetime_type
         | bit_type ;
plain_type: KW_EN
          | KW_SN
          | type_keyword
          | sized_type ;
datetime_type: KW_DATETIME date_mask ;
date_mask: date_mask_open date_mask_close ;
date_mask_open: '('
              | error ;
date_mask_close: ')'
               | error ;
bit_type: bit_spec ;
bit_spec: KW_BITS
        | KW_BITS bit_count
        | bit_count KW_BITS ;
bit_count: NUMBER ;
sized_type: type_keyword type_length
          | type_length type_keyword
          | type_keyword type_length big_endian ;
type_keyword: KW_CHARACTER | KW_TEXT | KW_AN | KW_LS | KW_TS | KW_LP | KW_TP | KW_PD | KW_ZD
            | KW_LZ
            | KW_INTEGER byte_order_option
            | big_endian KW_INTEGER
            | KW_UINTEGER byte_order_option
            | big_endian KW_UINTEGER
            | KW_FLOAT | KW_DFLOAT | KW_EN | KW_SN | KW_LOB ;
byte_order_option: %empty
                 | big_endian ;
big_endian: KW_BIGENDIAN ;
type_length: NUMBER ;
%%
