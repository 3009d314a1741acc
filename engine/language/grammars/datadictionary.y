/* The /DATADICTIONARY statement: a dictionary file, its language (COBOL in three dialects, the
   task language, XML), RECURSIVE, a server connection and INCLUDE lists of definitions by kind.
   Rules in this order are the numbers the action vhsadde switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token STRING 261
%token WORD 262
%token KW_ACUCOBOL 363
%token KW_ALL 368
%token KW_ANSI 376
%token KW_COBOL 403
%token KW_COLLATINGSEQUENCES 404
%token KW_CONDITIONS 419
%token KW_DATABASECONNECTIONS 432
%token KW_DERIVEDFIELDS 439
%token KW_DIMENSIONSETS 442
%token KW_HIERARCHIES 489
%token KW_INCLUDE 498
%token KW_LAYOUTS 507
%token KW_RECURSIVE 611
%token KW_SAPCONNECTIONS 624
%token KW_SERVERCONNECTION 628
%token KW_SERVERCONNECTIONS 629
%token KW_VARNHOLT 645
%token KW_VSCOBOL 699
%token KW_XML 706
%%
datadictionary_statement: dictionary_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
dictionary_definition: WORD
                     | WORD dictionary_language recursive_option dictionary_options
                     | error ;
dictionary_language: KW_COBOL ansi_option
                   | KW_ANSI KW_COBOL
                   | KW_VARNHOLT
                   | KW_XML
                   | KW_ACUCOBOL
                   | KW_VSCOBOL ;
ansi_option: %empty
           | KW_ANSI ;
recursive_option: %empty
                | KW_RECURSIVE ;
dictionary_options: %empty
                  | server_connection_option
                  | include_clause
                  | server_connection_option include_clause ;
include_clause: KW_INCLUDE include_items ;
include_items: include_item
             | include_items include_item ;
include_item: element_kind element_selection ;
element_kind: KW_LAYOUTS
            | KW_DERIVEDFIELDS
            | KW_CONDITIONS
            | KW_COLLATINGSEQUENCES
            | KW_HIERARCHIES
            | KW_DIMENSIONSETS
            | KW_DATABASECONNECTIONS
            | KW_SERVERCONNECTION
            | KW_SERVERCONNECTIONS
            | KW_SAPCONNECTIONS ;
element_selection: KW_ALL
                 | '(' element_names close_parenthesis ;
element_names: element_name
             | element_names ',' element_name ;
element_name: simple_name ;
close_parenthesis: ')'
                 | error ;
server_connection_option: KW_SERVERCONNECTION server_connection_name ;
server_connection_name: STRING
                      | WORD
                      | error ;
simple_name: WORD
           | error ;
