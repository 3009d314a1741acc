/* The /SAPINPUT statement: a source that calls a SAP function module over a named connection,
   with its import parameters (values, tables of rows, or fields), the parameters extracted as
   records, the encodings and an alias. Rules in this order are the numbers the action vhsaspi
   switches on. Conflicts are resolved as yacc does. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token WORD 262
%token BIT_STRING 265
%token KW_ALIAS 365
%token KW_ASCII 380
%token KW_CALLONCE 399
%token KW_CALLREPEATEDLY 400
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
%token KW_EBCDIC 450
%token KW_ENCODING 453
%token KW_EXTRACTAS 465
%token KW_FIELD 469
%token KW_LEFTSIDE 509
%token KW_LOCALE 515
%token KW_PARAMETEREXTRACT 592
%token KW_PARAMETERFILE 593
%token KW_PARAMETERIN 594
%token KW_RFM 617
%token KW_RIGHTSIDE 619
%token KW_SIDE1 633
%token KW_SIDE2 634
%token KW_TABLE 657
%token KW_TREATAS 672
%token KW_UTF8 685
%token KW_UTF16 686
%token KW_UTF16BE 687
%token KW_UTF16LE 688
%token KW_UTF32 689
%token KW_UTF32BE 690
%token KW_UTF32LE 691
%token KW_VALUE 693
%%
sapinput_statement: sap_input_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
sap_input_definition: sap_object_name sap_function_call extract_as_option treat_as_option sap_input_alias_option
                    | error ;
sap_function_call: KW_RFM call_frequency sap_object_name parameter_file_option parameter_in_option parameter_extract_option
                 | error ;
call_frequency: KW_CALLONCE
              | KW_CALLREPEATEDLY ;
parameter_file_option: %empty
                     | KW_PARAMETERFILE alias_name ;
parameter_in_option: %empty
                   | parameter_in_list ;
parameter_in_list: parameter_in
                 | parameter_in parameter_in_list ;
parameter_in: KW_PARAMETERIN parameter_name parameter_value_spec
            | error ;
parameter_value_spec: KW_VALUE parameter_constant
                    | KW_TABLE parameter_table
                    | KW_FIELD parameter_field
                    | error ;
parameter_table: table_row_list ;
table_row_list: table_row
              | table_row ',' table_row_list ;
table_row: '(' table_cell_list table_row_close
         | error ;
table_cell_list: table_cell
               | table_cell ',' table_cell_list ;
table_cell: parameter_constant
          | parameter_field
          | error ;
table_row_close: ')'
               | error ;
parameter_extract_option: %empty
                        | parameter_extract_list ;
parameter_extract_list: parameter_extract
                      | parameter_extract parameter_extract_list ;
parameter_extract: KW_PARAMETEREXTRACT parameter_name
                 | error ;
sap_input_alias_option: %empty
                      | sap_input_alias ;
sap_object_name: STRING
               | WORD
               | error ;
parameter_name: WORD
              | error ;
sap_input_alias: KW_ALIAS alias_name ;
alias_name: WORD
          | error ;
parameter_constant: constant_value
                  | '+' signed_number
                  | '-' signed_number ;
signed_number: NUMBER ;
constant_value: STRING
              | BIT_STRING
              | NUMBER ;
parameter_field: WORD
               | KW_SIDE1
               | KW_SIDE2
               | KW_LEFTSIDE
               | KW_RIGHTSIDE
               | error ;
extract_as_option: %empty
                 | KW_EXTRACTAS extract_encoding_option ;
extract_encoding_option: %empty
                       | KW_ENCODING encoding_name ;
encoding_name: KW_UTF8 | KW_UTF16 | KW_UTF16BE | KW_UTF16LE | KW_UTF32 | KW_UTF32BE | KW_UTF32LE
             | KW_LOCALE | KW_ASCII | KW_EBCDIC | KW_CP37USA | KW_CP297FRANCE | KW_CP500GLOBAL
             | KW_CP273GERMANY | KW_CP277DENMARK | KW_CP278SWEDEN | KW_CP280ITALY | KW_CP284SPAIN
             | KW_CP285UK | KW_CP871ICELAND
             | error ;
treat_as_option: %empty
               | KW_TREATAS KW_ASCII ;
