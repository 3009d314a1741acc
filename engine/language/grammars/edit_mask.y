/* The edit-mask language: how a number is shown as text. Digit positions that always print (9),
   that suppress leading zeros (Z) or fill them with asterisks (*), an implied decimal point (V),
   sign characters that print once or float over the leading positions (+ - C D P, and S), counts
   in square brackets and literal texts between them. Rules in this order are the numbers the
   action vhsaedt switches on. The two conflicts are on error after a counted sign or a counted S
   with nothing after it; they are resolved by shifting, so the error production of the number
   that should follow reports the fault. */
%expect 2
%token END_OF_MASK 258
%token NUMBER 260
%token LITERAL 261
%%
edit_mask: edit_mask_body trailing_errors edit_mask_end ;
edit_mask_body: edit_literal_option edit_mask_content ;
edit_literal_option: %empty
                   | LITERAL ;
edit_mask_content: %empty
                 | number_part trailing_sign
                 | sign_char edit_literal_option ess edit_literal_option ess_led_number
                 | sign_char edit_literal_option sign_led_number s_opt
                 | sign_counted edit_literal_option sign_led_number s_opt
                 | sign_counted edit_literal_option s_opt
                 | 'S' edit_literal_option float_sign edit_literal_option sign_led_number
                 | 'S' edit_literal_option ess_led_number sign_char_opt
                 | ess_counted edit_literal_option ess_led_number sign_char_opt
                 | ess_counted edit_literal_option sign_char_opt
                 | 'V' error ;
number_part: nine_part
           | zee_part
           | star_part ;
nine_part: nine nine_run nine_fraction
         | 'V' nine nine_more edit_literal_option ;
nine: '9'
    | '9' '[' symbol_count symbol_count_close ;
symbol_count: NUMBER
            | error ;
symbol_count_close: ']'
                  | error ;
nine_run: %empty
        | nine_run nine
        | nine_run LITERAL ;
nine_fraction: %empty
             | 'V' nine_more edit_literal_option ;
nine_more: %empty
         | nine_more nine ;
zee_part: zee zee_run zee_tail
        | 'V' zee zee_more edit_literal_option ;
star_part: star star_run star_tail
         | 'V' star star_more edit_literal_option ;
zee: 'Z'
   | 'Z' '[' symbol_count symbol_count_close ;
star: '*'
    | '*' '[' symbol_count symbol_count_close ;
zee_run: %empty
       | zee_run zee
       | zee_run LITERAL ;
star_run: %empty
        | star_run star
        | star_run LITERAL ;
zee_tail: %empty
        | nine_part
        | 'V' zee_more edit_literal_option ;
star_tail: %empty
         | nine_part
         | 'V' star_more edit_literal_option ;
zee_more: %empty
        | zee_more zee ;
star_more: %empty
         | star_more star ;
trailing_sign: %empty
             | sign_char s_opt
             | 'S' sign_char_opt ;
sign_char: '+'
         | '-'
         | 'C'
         | 'D'
         | 'P' ;
s_opt: %empty
     | 'S' ;
sign_char_opt: %empty
             | sign_char ;
ess_led_number: nine_part
              | zee_part
              | star_part
              | ess_part
              | error ;
ess_part: ess ess_run ess_tail
        | 'V' ess ess_more edit_literal_option
        | 'V' error ;
ess: 'S'
   | ess_counted ;
ess_counted: 'S' '[' symbol_count symbol_count_close ;
ess_run: %empty
       | ess_run ess
       | ess_run LITERAL ;
ess_tail: %empty
        | nine_part
        | 'V' ess_more edit_literal_option ;
ess_more: %empty
        | ess_more ess ;
sign_led_number: nine_part
               | zee_part
               | star_part
               | float_sign_part
               | error ;
float_sign_part: float_sign float_sign_run float_sign_tail
               | 'V' float_sign float_sign_more edit_literal_option
               | 'V' error ;
float_sign: sign_char
          | sign_counted ;
sign_counted: sign_char '[' symbol_count symbol_count_close ;
float_sign_run: %empty
              | float_sign_run float_sign
              | float_sign_run LITERAL ;
float_sign_tail: %empty
               | nine_part
               | 'V' float_sign_more edit_literal_option ;
float_sign_more: %empty
               | float_sign_more float_sign ;
trailing_errors: %empty
               | trailing_errors error ;
edit_mask_end: ')'
             | END_OF_MASK ;
%%
