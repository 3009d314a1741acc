// The value productions that /DERIVEDFIELD, /CONVERTEDFIELD and /CONDITION share: expressions of
// fields, constants, arithmetic, the null value and function calls, each phrase becoming a
// ValueSpec (kind 0 field by name, 1 constant, 2 arithmetic, 8 null, 9 function call). Each
// grammar numbers these rules its own way and hands them here by production.
//
// Phrase values: a ValueSpec as a phrase pointer (none after a fault), a side or an operator as a
// phrase code, a field or function name as the lexer's word (kind 7, or a qualified name).
#pragma once

#include "engine/language/vhparse.h"

enum class ExpressionRule {
  kPassOn,            // expression: term; term: factor; factor: function_call; argument lists
  kAdd,               // expression '+' term
  kSubtract,          // expression '-' term
  kAddWithOperator,   // expression additive_operator term
  kPlusCode,          // additive_operator or sign: '+'
  kMinusCode,         // additive_operator or sign: '-'
  kMultiply,          // term '*' factor
  kDivide,            // term '/' factor
  kField,             // factor: field_reference
  kSideField,         // factor: side ':' field_reference
  kNumber,            // factor: NUMBER
  kString,            // factor: STRING
  kRepeatedString,    // factor: NUMBER STRING (or repeat_count STRING)
  kBits,              // factor: BIT_STRING
  kRepeatedBits,      // factor: NUMBER BIT_STRING (or repeat_count BIT_STRING)
  kNull,              // factor: NULL
  kUnaryPlus,         // factor: '+' factor
  kUnaryMinus,        // factor: '-' factor
  kSigned,            // factor: sign factor
  kParenthesized,     // factor: ['(' | open_parenthesis] expression close_parenthesis
  kFactorError,       // factor: error (281)
  kNothing,           // open_parenthesis, function_open, close_parenthesis: no value
  kFunctionCall,      // FUNCTIONCALL function_name function_open argument_list_option close
  kWordReference,     // field_reference: WORD; function_name: the name nonterminal
  kKeywordReference,  // a keyword read as a name (FUNCTIONCALL, TRUNCATE, SUBSTRING, UPPER)
  kSide1,             // side: SIDE1 or LEFTSIDE
  kSide2,             // side: SIDE2 or RIGHTSIDE
  kOpenError,         // function_open: error (105)
  kCloseError,        // close_parenthesis, function_close: error (100)
  kNoArguments,       // argument_list_option: empty
  kFirstArgument,     // argument_list: expression
  kNextArgument,      // argument_list: argument_list ',' expression
};

// Runs a shared production; returns the driver's answer (2, or 3 after a value fault).
int vhsa_expression(ExpressionRule production, ParserValue* top, SourceLocation* at,
                    int* reportErrors, ParserValue* result);

// A name phrase: a simple word is kept; a qualified name gives 472 and no value (answer 3).
int vhsa_simple_name(ParserValue* top, SourceLocation* at, int* reportErrors,
                     ParserValue* result);

// A NUMBER token as a constant operand: its kind (32-bit integer, large integer or number text)
// and the words that carry its value.
struct ConditionOperand;
std::int32_t vhsa_number_constant_kind(const ParserValue* token);
void vhsa_set_number_constant(ConditionOperand* constant, const ParserValue* token);
