/* The /RECORDLAYOUT statement: a named positional layout as a list of fields, fillers and
   groups; a group holds its own list in braces and may repeat. layout_start is an empty marker
   whose reduction runs before the first item is read. A "(" after DATETIME is reduced before the
   mask, which the action parses. Rules in this order are the numbers the action vhsardc switches
   on. Conflicts are resolved as yacc does. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261  /* an encoding written as a string: no name */
%token WORD 262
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
%token KW_FASCII 466
%token KW_FEBCDIC 468
%token KW_FILLER 470
%token KW_FLOAT 474
%token KW_INTEGER 501
%token KW_LOB 514
%token KW_LOCALE 515
%token KW_LP 517
%token KW_LS 518
%token KW_LZ 520
%token KW_MULTINATIONAL 544
%token KW_NOTNULLABLE 566
%token KW_NULLIFEMPTY 571
%token KW_NULLBYTEPREFIX 572
%token KW_PD 599
%token KW_REPEAT 613
%token KW_SN 638
%token KW_TASKSETTING 659
%token KW_TEXT 664
%token KW_TP 671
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
recordlayout_statement: record_layout trailing_errors statement_end ;
record_layout: layout_start layout_item_list ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
layout_start: %empty ;
layout_item_list: layout_item
                | layout_item_list ',' layout_item ;
layout_item: layout_group
           | layout_field ;
layout_group: group_start layout_item_list group_close repeat_option ;
group_start: layout_field_name '{' ;
group_close: '}'
           | error ;
repeat_option: %empty
             | KW_REPEAT repeat_count ;
repeat_count: NUMBER
            | error ;
layout_field: layout_field_name layout_field_type collating_sequence_option encoding_option null_indication_option repeat_option
            | KW_FILLER filler_length filler_bits_option ;
layout_field_type: plain_layout_type
                 | datetime_layout_type
                 | bit_layout_type ;
plain_layout_type: %empty
                 | layout_type_keyword
                 | layout_length
                 | sized_layout_type ;
datetime_layout_type: KW_DATETIME date_mask layout_length
                    | KW_DATETIME date_mask
                    | layout_length KW_DATETIME date_mask ;
date_mask: date_mask_open date_mask_close ;
date_mask_open: '('
              | error ;
date_mask_close: ')'
               | error ;
filler_length: NUMBER
             | error ;
filler_bits_option: %empty
                  | KW_BITS ;
layout_field_name: WORD
                 | error ;
collating_sequence_option: %empty
                         | collating_sequence ;
collating_sequence: WORD
                  | KW_ASCII | KW_FASCII | KW_EBCDIC | KW_FEBCDIC | KW_MULTINATIONAL
                  | error ;
bit_layout_type: bit_layout_spec ;
bit_layout_spec: KW_BITS
               | KW_BITS bit_layout_count
               | bit_layout_count KW_BITS ;
bit_layout_count: NUMBER ;
encoding_option: %empty
               | KW_ENCODING encoding_name ;
encoding_name: KW_UTF8 | KW_UTF16 | KW_UTF16BE | KW_UTF16LE | KW_UTF32 | KW_UTF32BE | KW_UTF32LE
             | KW_LOCALE | KW_ASCII | KW_EBCDIC | KW_CP37USA | KW_CP297FRANCE | KW_CP500GLOBAL
             | KW_CP273GERMANY | KW_CP277DENMARK | KW_CP278SWEDEN | KW_CP280ITALY | KW_CP284SPAIN
             | KW_CP285UK | KW_CP871ICELAND
             | STRING
             | error ;
sized_layout_type: layout_type_keyword layout_length
                 | layout_length layout_type_keyword ;
layout_type_keyword: KW_CHARACTER | KW_TEXT | KW_AN | KW_LS | KW_TS | KW_LP | KW_TP | KW_PD | KW_ZD | KW_LZ
                   | KW_INTEGER byte_order_option
                   | big_endian KW_INTEGER
                   | KW_UINTEGER byte_order_option
                   | big_endian KW_UINTEGER
                   | KW_FLOAT | KW_DFLOAT | KW_EN | KW_SN | KW_LOB ;
byte_order_option: %empty
                 | big_endian ;
big_endian: KW_BIGENDIAN ;
layout_length: NUMBER ;
null_indication_option: %empty
                      | KW_NOTNULLABLE | KW_NULLIFEMPTY | KW_NULLBYTEPREFIX | KW_TASKSETTING ;
