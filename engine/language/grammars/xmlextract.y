/* The /XMLEXTRACT statement: a name and a brace-enclosed tree of XML elements; a leaf has an
   optional alias, type and NOTNULLABLE, a group its own list; either may end with NORMALIZE. A
   "(" after DATETIME is reduced before the mask, which the action parses. Rules in this order are
   the numbers the action vhsaxml switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260  /* declared with the statement tokens; no rule reads them */
%token STRING 261
%token WORD 262
%token KW_ALIAS 365
%token KW_AN 374
%token KW_CHARACTER 401
%token KW_DATETIME 430
%token KW_EN 451
%token KW_NORMALIZE 562
%token KW_NOTNULLABLE 566
%%
xmlextract_statement: xml_extract_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
xml_extract_definition: xml_name '{' xml_item_list '}'
                      | error ;
xml_item_list: xml_item
             | xml_item_list ',' xml_item ;
xml_item: xml_name xml_alias_option xml_item_type xml_notnullable_option normalize_option
        | xml_name xml_alias_option '{' xml_item_list '}' normalize_option
        | error ;
xml_alias_option: KW_ALIAS xml_name
                | %empty ;
normalize_option: KW_NORMALIZE
                | %empty ;
xml_notnullable_option: KW_NOTNULLABLE
                      | %empty ;
xml_item_type: KW_CHARACTER
             | KW_EN
             | KW_AN
             | KW_DATETIME date_mask
             | %empty
             | error ;
date_mask: date_mask_open date_mask_close ;
date_mask_open: '('
              | error ;
date_mask_close: ')'
               | error ;
xml_name: WORD
        | error ;
