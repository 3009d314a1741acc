// Operands and nodes of named conditions that are not plain values: the regular expression of an
// MT/NM comparison, the source number and alias of an ALIAS test, references to other named
// conditions and the pairing tests of joined records. Operands are ValueSpecs whose valueFlags
// word tells the checks what they hold (0 a value, 1 the source number, 2 a source alias, 3 a
// regular expression). Everything comes from the invocation's permanent area.
#pragma once

#include <cstdint>

#include "engine/definitions/DefinitionRecords.h"

struct ConditionNode;
struct NameReference;
struct RegexOperand;
struct ValueSpec;

// A regular-expression literal as the lexer delivered it: text, length and flags (non-zero:
// match by character), with its place.
RegexOperand* vhregex_new_literal(const char* text, int32_t length, int32_t flags,
                                  const TextPosition& location);
// The operand of a regular expression (flags 3), its literal to be filled by the caller.
ValueSpec* vh_new_regex_operand();
// The source-number operand of an ALIAS test (flags 1).
ValueSpec* vh_new_source_number_operand();
// The alias operand of an ALIAS test (flags 2): the alias name, unresolved.
ValueSpec* vh_new_alias_operand(NameReference* name);
// A node of kind 5 naming another condition: unresolved, not negated. A null name is an internal
// error.
ConditionNode* condition_new_reference(NameReference* name, const TextPosition& location);
// A comparison (kind 4, EQ) of the pairing state of a joined record with n: 1 from side 1 only,
// 2 from side 2 only, 3 paired.
ConditionNode* vh_join_pairing_condition(int32_t n);
