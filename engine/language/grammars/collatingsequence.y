/* The /COLLATINGSEQUENCE statement: a sequence name (or DEFAULT), then a base sequence, character
   ranges, modifications, null characters, the place of unlisted characters and folding.
   sequence_start is an empty marker whose reduction makes the definition before the items are
   read. Rules in this order are the numbers the action vhsaseq switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token STRING 261
%token WORD 262
%token KW_ASCII 380
%token KW_DEFAULT 435
%token KW_EBCDIC 450
%token KW_EQ 458
%token KW_FOLDED 475
%token KW_GT 487
%token KW_HIGH 493
%token KW_LOCALE 515
%token KW_LOW 516
%token KW_LT 519
%token KW_MODIFICATION 538
%token KW_MULTINATIONAL 544
%token KW_NONDICTIONARY 559
%token KW_NONPRINTABLE 561
%token KW_NULLCHAR 569
%%
collatingsequence_statement: sequence_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
sequence_definition: sequence_name sequence_start sequence_item_list ;
sequence_name: sequence_name_word
             | KW_DEFAULT ;
sequence_item_list: sequence_item
                  | sequence_item_list sequence_item ;
sequence_item: base_sequence
             | KW_MODIFICATION modification_list
             | KW_NULLCHAR null_character_spec
             | sequence_extreme
             | KW_FOLDED ;
base_sequence: KW_ASCII
             | KW_EBCDIC
             | KW_MULTINATIONAL
             | KW_LOCALE
             | character_range_list ;
character_range_list: character_range
                    | character_range_list ',' character_range ;
character_range: sequence_character
               | sequence_character '-' sequence_character ;
modification_list: character_modification
                 | modification_list ',' character_modification ;
character_modification: sequence_character modification_operator sequence_character ;
sequence_character: STRING
                  | error ;
sequence_start: %empty ;
modification_operator: KW_EQ
                     | KW_GT
                     | KW_LT
                     | error ;
null_character_spec: character_range_list
                   | KW_NONPRINTABLE
                   | KW_NONDICTIONARY ;
sequence_extreme: KW_HIGH
                | KW_LOW ;
sequence_name_word: WORD
                  | error ;
