/* The /DYNAMICLAYOUT statement: a layout name, an optional format (delimited, positional with
   default fixed formats, or XML with a DTD or schema) and the source: base layouts with
   modifications, or a list of values. Rules in this order are the numbers the action vhsatrl
   switches on. Conflicts are resolved as yacc does. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261  /* a name written as a string: no name */
%token WORD 262
%token BIT_STRING 265  /* declared with the statement tokens; no rule reads it */
%token KW_ALIAS 365
%token KW_AN 374
%token KW_BASELAYOUT 383
%token KW_BIGENDIAN 384
%token KW_CHARACTER 401
%token KW_COMPRESSED 417
%token KW_CREATECOMPOSITE 424
%token KW_DELETE 436
%token KW_DEFAULTFIXEDFORMAT 437
%token KW_DELIMITED 438
%token KW_DFLOAT 441
%token KW_DTD 448
%token KW_EN 451
%token KW_EXPORT 461
%token KW_FLOAT 474
%token KW_INCLUDEAFTER 496
%token KW_INCLUDEBEFORE 497
%token KW_INTEGER 501
%token KW_LEFTSIDE 509
%token KW_LOB 514
%token KW_LP 517
%token KW_LS 518
%token KW_LZ 520
%token KW_MODIFICATION 538
%token KW_MOVEAFTER 541
%token KW_MOVEBEFORE 542
%token KW_NOFIELDENCODINGS 557
%token KW_NOTNULLABLE 566
%token KW_NULLIFEMPTY 571
%token KW_NULLBYTEPREFIX 572
%token KW_PD 599
%token KW_POSITIONAL 601
%token KW_REPLACEWITH 603
%token KW_PRESERVENULLINFORMATION 604
%token KW_RETAINCOMPOSITE 615
%token KW_RIGHTSIDE 619
%token KW_SCHEMA 625
%token KW_SIDE1 633
%token KW_SIDE2 634
%token KW_SN 638
%token KW_TASKSETTING 659
%token KW_TEXT 664
%token KW_TP 671
%token KW_TS 675
%token KW_UINTEGER 676
%token KW_VALUE 693
%token KW_XML 706
%token KW_ZD 709
%%
dynamiclayout_statement: dynamic_layout_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
dynamic_layout_definition: layout_name dynamic_layout_body preserve_null_option no_field_encodings_option ;
preserve_null_option: %empty
                    | KW_PRESERVENULLINFORMATION ;
no_field_encodings_option: %empty
                         | KW_NOFIELDENCODINGS ;
dynamic_layout_body: layout_format_option retain_composite_option layout_source
                   | error ;
layout_format_option: %empty
                    | KW_DELIMITED delimited_format
                    | KW_POSITIONAL positional_format
                    | KW_XML xml_format ;
delimited_format: export_option compressed_option ;
compressed_option: %empty
                 | KW_COMPRESSED ;
positional_format: export_option default_fixed_format_option ;
default_fixed_format_option: %empty
                           | KW_DEFAULTFIXEDFORMAT fixed_format_list ;
export_option: %empty
             | KW_EXPORT ;
xml_format: xml_description_option compressed_option ;
xml_description_option: %empty
                      | KW_DTD
                      | KW_SCHEMA
                      | KW_EXPORT KW_DTD
                      | KW_EXPORT KW_SCHEMA ;
fixed_format_list: fixed_format
                 | fixed_format_list ',' fixed_format ;
retain_composite_option: %empty
                       | KW_RETAINCOMPOSITE ;
layout_source: KW_BASELAYOUT base_layout_list modification_option
             | KW_VALUE value_item_list ;
base_layout_list: base_layout
                | base_layout_list ',' base_layout ;
base_layout: base_layout_name alias_option create_composite_option ;
create_composite_option: %empty
                       | KW_CREATECOMPOSITE ;
base_layout_name: layout_name
                | side ':' layout_name ;
alias_option: %empty
            | alias_clause ;
modification_option: %empty
                   | KW_MODIFICATION modification_list ;
modification_list: modification
                 | modification_list ',' modification ;
modification: WORD KW_DELETE
            | WORD KW_REPLACEWITH layout_field_reference null_indication_option alias_option
            | layout_field_reference include_position WORD null_indication_option alias_option
            | WORD move_position WORD null_indication_option alias_option
            | error ;
include_position: KW_INCLUDEAFTER
                | KW_INCLUDEBEFORE ;
move_position: KW_MOVEAFTER
             | KW_MOVEBEFORE ;
value_item_list: value_item
               | value_item_list ',' value_item ;
value_item: layout_field_reference null_indication_option alias_clause
          | error ;
layout_field_reference: field_name_word
                      | side ':' field_name_word ;
layout_name: WORD
           | STRING
           | error ;
alias_clause: KW_ALIAS layout_name ;
fixed_format: layout_type_keyword layout_length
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
side: KW_SIDE1 | KW_SIDE2 | KW_LEFTSIDE | KW_RIGHTSIDE ;
field_name_word: WORD
               | KW_SIDE1 | KW_SIDE2 | KW_LEFTSIDE | KW_RIGHTSIDE
               | error ;
null_indication_option: %empty
                      | KW_NOTNULLABLE | KW_NULLIFEMPTY | KW_NULLBYTEPREFIX | KW_TASKSETTING ;
