/* PICTURE strings: the picture of a COBOL copybook entry, one character a token ("CR" and "DB"
   two), decided as alphanumeric, signed or unsigned numeric, or edited, with its count of
   positions, its scaling positions and its decimal digits. Rules in this order are the numbers
   the action vhsapic switches on. Conflicts are resolved as yacc does: shift before reduce, the
   earlier rule of two reductions. */
%token END_OF_PICTURE 258
%token CR 266
%token DB 267
%token 'S' 'A' 'X' '(' '0' '1' '2' '3' '4' '5' '6' '7' '8' '9' ')' 'B' '/' 'V' 'P' ',' '+' '-'
%token 'Z' '*' '$' '.'
%%
pic_text: pic_body END_OF_PICTURE ;
pic_body: pic_alphanumeric
        | 'S' pic_signed_body
        | pic_scaling pic_insertions pic_edited_tail
        | pic_z_form
        | pic_star_form
        | pic_point_form
        | pic_v_form
        | pic_nine_form
        | pic_comma_form
        | pic_dollar_form
        | pic_plus_form
        | pic_minus_form
        | pic_insertion_lead pic_insertion_lead_tail ;
pic_alphanumeric: pic_a_or_x pic_repeat_option pic_alphanumeric_rest ;
pic_a_or_x: 'A'
          | 'X'
          | error ;
pic_repeat_option: %empty
                 | pic_repeat ;
pic_repeat: pic_open pic_repeat_digits pic_close ;
pic_open: '('
        | error ;
pic_repeat_digits: pic_repeat_digit
                 | pic_repeat_digits pic_repeat_digit ;
pic_repeat_digit: '0'
                | '1'
                | '2'
                | '3'
                | '4'
                | '5'
                | '6'
                | '7'
                | '8'
                | '9'
                | error ;
pic_close: ')'
         | error ;
pic_alphanumeric_rest: %empty
                     | pic_alphanumeric_rest pic_alphanumeric_symbol pic_repeat_option ;
pic_alphanumeric_symbol: pic_a_or_x
                       | pic_zero_or_nine
                       | 'B'
                       | '/' ;
pic_zero_or_nine: '0'
                | '9' ;
pic_signed_body: pic_nines pic_v_option
               | pic_nines 'V' pic_nines
               | pic_nines pic_scaling pic_v_option
               | 'V' pic_nines
               | pic_v_option pic_scaling pic_nines
               | error ;
pic_nines: '9' pic_nine_repeat
         | pic_nines '9' pic_nine_repeat ;
pic_nine_repeat: pic_repeat_option
               | error ;
pic_scaling: 'P' pic_repeat_option
           | pic_scaling 'P' pic_repeat_option ;
pic_v_option: %empty
            | 'V' ;
pic_insertions: %empty
              | pic_insertions pic_insertion pic_repeat_option ;
pic_insertion: 'B'
             | '0'
             | '/'
             | ','
             | error ;
pic_edited_tail: pic_nine_run pic_sign_suffix
               | pic_z_run pic_sign_suffix
               | pic_star_run pic_sign_suffix
               | pic_currency_run pic_sign_suffix
               | pic_plus_run
               | pic_minus_run
               | CR
               | DB
               | error ;
pic_nine_run: '9' pic_repeat_option pic_nine_run_rest ;
pic_nine_run_rest: %empty
                 | pic_nine_run_rest pic_nine_run_symbol pic_repeat_option ;
pic_nine_run_symbol: '9'
                   | pic_insertion ;
pic_sign_suffix: %empty
               | '+'
               | '-'
               | CR
               | DB ;
pic_z_run: 'Z' pic_repeat_option pic_z_run_rest ;
pic_z_run_rest: %empty
              | pic_z_run_rest pic_z_run_symbol pic_repeat_option ;
pic_z_run_symbol: 'Z'
                | pic_insertion ;
pic_star_run: '*' pic_repeat_option pic_star_run_rest ;
pic_star_run_rest: %empty
                 | pic_star_run_rest pic_star_run_symbol pic_repeat_option ;
pic_star_run_symbol: '*'
                   | pic_insertion ;
pic_currency_run: '$' pic_insertions '$' pic_repeat_option pic_currency_run_rest
                | '$' pic_repeat pic_currency_run_rest ;
pic_currency_run_rest: %empty
                     | pic_currency_run_rest pic_currency_run_symbol pic_repeat_option ;
pic_currency_run_symbol: '$'
                       | pic_insertion ;
pic_plus_run: '+' pic_plus_run_tail
            | '+' pic_repeat pic_plus_run_rest ;
pic_plus_run_tail: %empty
                 | pic_insertions '+' pic_repeat_option pic_plus_run_rest ;
pic_plus_run_rest: %empty
                 | pic_plus_run_rest pic_plus_run_symbol pic_repeat_option ;
pic_plus_run_symbol: '+'
                   | pic_insertion ;
pic_minus_run: '-' pic_minus_run_tail
             | '-' pic_repeat pic_minus_run_rest ;
pic_minus_run_tail: %empty
                  | pic_insertions '-' pic_repeat_option pic_minus_run_rest ;
pic_minus_run_rest: %empty
                  | pic_minus_run_rest pic_minus_run_symbol pic_repeat_option ;
pic_minus_run_symbol: '-'
                    | pic_insertion ;
pic_z_form: pic_z_run pic_z_form_tail pic_sign_suffix ;
pic_z_form_tail: %empty
               | pic_nine_run pic_fraction_option
               | pic_scaling pic_v_option
               | pic_point pic_insertions pic_z_fraction ;
pic_fraction_option: %empty
                   | pic_point pic_nine_run_rest
                   | pic_scaling pic_v_option ;
pic_point: '.'
         | 'V' ;
pic_z_fraction: %empty
              | pic_nine_run
              | pic_z_run ;
pic_star_form: pic_star_run pic_star_form_tail pic_sign_suffix ;
pic_star_form_tail: %empty
                  | pic_nine_run pic_fraction_option
                  | pic_scaling pic_v_option
                  | pic_point pic_insertions pic_star_fraction ;
pic_star_fraction: %empty
                 | pic_nine_run
                 | pic_star_run ;
pic_point_form: '.' pic_insertions pic_edited_tail ;
pic_v_form: 'V' pic_insertions pic_edited_tail
          | 'V' pic_scaling pic_insertions pic_edited_tail ;
pic_nine_form: pic_nine_lead pic_nine_form_tail ;
pic_nine_lead: '9' pic_repeat_option pic_nine_lead_rest ;
pic_nine_lead_rest: %empty
                  | pic_nine_lead_rest pic_nine_lead_symbol pic_repeat_option ;
pic_nine_lead_symbol: '9'
                    | pic_simple_insertion ;
pic_simple_insertion: 'B'
                    | '0'
                    | '/' ;
pic_nine_form_tail: pic_sign_suffix
                  | pic_alphanumeric
                  | ',' pic_repeat_option pic_nine_run_rest pic_scaling_option pic_sign_suffix
                  | pic_point pic_nine_run_rest pic_sign_suffix
                  | pic_scaling pic_v_option pic_sign_suffix ;
pic_scaling_option: %empty
                  | pic_scaling pic_v_option ;
pic_comma_form: ',' pic_repeat_option pic_insertions pic_comma_form_tail ;
pic_comma_form_tail: pic_point pic_insertions pic_edited_tail
                   | pic_z_form
                   | pic_star_form
                   | pic_nine_fraction_form
                   | pic_scaling pic_v_option pic_sign_suffix
                   | pic_plus_float
                   | pic_minus_float
                   | pic_currency_form ;
pic_nine_fraction_form: pic_nine_run pic_fraction_option pic_sign_suffix ;
pic_plus_float: '+' pic_insertions '+' pic_repeat_option pic_plus_run_rest pic_float_tail
              | '+' pic_repeat pic_plus_run_rest pic_float_tail ;
pic_minus_float: '-' pic_insertions '-' pic_repeat_option pic_minus_run_rest pic_minus_float_tail
               | '-' pic_repeat pic_minus_run_rest pic_minus_float_tail ;
pic_currency_form: pic_currency_run pic_currency_form_tail pic_sign_suffix ;
pic_currency_form_tail: %empty
                      | pic_point pic_insertions pic_currency_fraction
                      | pic_nine_run pic_fraction_option
                      | pic_scaling pic_v_option ;
pic_currency_fraction: %empty
                     | '$' pic_repeat_option pic_currency_run_rest
                     | pic_nine_run ;
pic_dollar_form: '$' pic_insertions pic_dollar_form_tail
               | '$' pic_repeat pic_currency_run_rest pic_currency_form_tail pic_sign_suffix ;
pic_dollar_form_tail: pic_nine_fraction_form
                    | pic_point_form
                    | pic_v_form
                    | pic_scaling pic_insertions pic_scaled_tail
                    | pic_dollar_run_form
                    | pic_z_form
                    | pic_star_form
                    | pic_plus_float
                    | pic_minus_float
                    | CR
                    | DB ;
pic_scaled_tail: pic_nine_run pic_sign_suffix
               | pic_z_run pic_sign_suffix
               | pic_star_run pic_sign_suffix
               | pic_plus_run
               | pic_minus_run
               | CR
               | DB ;
pic_dollar_run_form: '$' pic_repeat_option pic_currency_run_rest pic_currency_form_tail pic_sign_suffix ;
pic_plus_form: '+' pic_plus_form_tail
             | '+' pic_repeat pic_plus_run_rest pic_float_tail ;
pic_plus_form_tail: 'V' pic_plus_v_tail
                  | '.' pic_plus_fraction
                  | pic_nine_run pic_fraction_option
                  | pic_z_run pic_z_form_tail
                  | pic_star_run pic_star_form_tail
                  | pic_scaling pic_v_option
                  | pic_insertion_run pic_plus_insertion_tail
                  | pic_plus_run pic_float_tail
                  | '$' pic_insertions pic_plus_currency_tail
                  | '$' pic_repeat pic_currency_run_rest pic_currency_form_tail ;
pic_plus_v_tail: pic_insertions pic_plus_fraction
               | pic_scaling pic_insertions pic_plus_fraction ;
pic_plus_fraction: %empty
                 | pic_nine_run
                 | pic_z_run
                 | pic_star_run
                 | pic_currency_run
                 | pic_plus_run ;
pic_insertion_run: pic_insertion pic_repeat_option
                 | pic_insertion_run pic_insertion pic_repeat_option ;
pic_plus_insertion_tail: %empty
                       | pic_point pic_insertions pic_plus_fraction
                       | pic_z_run pic_z_form_tail
                       | pic_currency_run pic_currency_form_tail
                       | pic_plus_run pic_float_tail
                       | pic_nine_run pic_fraction_option
                       | pic_scaling pic_v_option ;
pic_float_tail: %empty
              | pic_point pic_insertions pic_float_fraction
              | pic_nine_run pic_fraction_option
              | pic_scaling pic_v_option ;
pic_plus_currency_tail: pic_currency_form_tail
                      | '$' pic_repeat_option pic_currency_run_rest pic_currency_form_tail
                      | pic_z_run pic_z_form_tail ;
pic_float_fraction: %empty
                  | pic_nine_run
                  | pic_plus_run ;
pic_minus_form: '-' pic_minus_form_tail
              | '-' pic_repeat pic_minus_run_rest pic_minus_float_tail ;
pic_minus_form_tail: 'V' pic_minus_v_tail
                   | '.' pic_minus_fraction
                   | pic_nine_run pic_fraction_option
                   | pic_z_run pic_z_form_tail
                   | pic_star_run pic_star_form_tail
                   | pic_scaling pic_v_option
                   | pic_insertion_run pic_minus_insertion_tail
                   | pic_minus_run pic_minus_float_tail
                   | '$' pic_insertions pic_plus_currency_tail
                   | '$' pic_repeat pic_currency_run_rest pic_currency_form_tail ;
pic_minus_v_tail: pic_insertions pic_minus_fraction
                | pic_scaling pic_insertions pic_minus_fraction ;
pic_minus_fraction: %empty
                  | pic_nine_run
                  | pic_z_run
                  | pic_star_run
                  | pic_currency_run
                  | pic_minus_run ;
pic_minus_insertion_tail: %empty
                        | pic_point pic_insertions pic_minus_fraction
                        | pic_z_run pic_z_form_tail
                        | pic_currency_run pic_currency_form_tail
                        | pic_minus_run pic_minus_float_tail
                        | pic_nine_run pic_fraction_option
                        | pic_scaling pic_v_option ;
pic_minus_float_tail: %empty
                    | pic_point pic_insertions pic_minus_float_fraction
                    | pic_nine_run pic_fraction_option
                    | pic_scaling pic_v_option ;
pic_minus_float_fraction: %empty
                        | pic_nine_run
                        | pic_minus_run ;
pic_insertion_lead: pic_simple_insertion pic_repeat_option
                  | pic_insertion_lead pic_simple_insertion pic_repeat_option ;
pic_insertion_lead_tail: %empty
                       | pic_alphanumeric
                       | pic_point pic_insertions pic_edited_tail
                       | pic_nine_form
                       | pic_z_form
                       | pic_star_form
                       | pic_scaling pic_v_option pic_sign_suffix
                       | pic_comma_form
                       | pic_plus_float
                       | pic_minus_float
                       | pic_currency_form ;
