// Function nodes of the expression language: the node a function call of a task text becomes,
// made by name by the function factory, with its argument limits and its argument operands in
// call order.
//
// This is the part the task language needs to parse function calls: the factory knows every
// function name and the argument limits of the functions built so far; asking the limits of a
// function whose node is not built ends the run with message 1402. Nodes and their argument
// cells come from the invocation's permanent area and live until the invocation ends.
#pragma once

#include <cstdint>

struct ValueSpec;

struct VHFunctionArgument {
  ValueSpec* operand;
  VHFunctionArgument* next;
};

struct VHFunctionNode {
  char name[40];                  // the canonical name, NUL-terminated
  std::int32_t minimumArguments;  // -1 while the function's node is not built
  std::int32_t maximumArguments;
  std::int32_t argumentCount;
  VHFunctionArgument* arguments;  // in call order
  VHFunctionArgument* lastArgument;
  // Internal nodes the engine adds on its own (compress, enclose, reduce, encode enclosed): their
  // kind and what their builder gives them.
  std::int32_t internalKind;      // 0 a function of the language
  std::int32_t internalWords[3];  // enclose: opening and closing character, encoding
  const void* internalArgument;
  const void* internalName;

  const char* getName() const { return name; }
  // The fewest and the most arguments the function accepts.
  std::int32_t getMinimumArgumentCount() const;
  std::int32_t getMaximumArgumentCount() const;
  // Appends one argument operand.
  void addArgument(ValueSpec* operand);
};

// Kinds of the internal nodes.
constexpr std::int32_t kInternalCompressValue = 1;
constexpr std::int32_t kInternalEncloseValue = 2;
constexpr std::int32_t kInternalReduceValue = 3;
constexpr std::int32_t kInternalEncodeEnclosedValue = 4;

// A new internal node of one argument, registered nowhere (permanent area).
VHFunctionNode* vhfunction_new_internal(std::int32_t kind, const char* name);

// A new node for a function name as written (any case, not NUL-terminated), or null when no
// function has that name.
VHFunctionNode* newFunctionNode(std::int32_t length, const char* text);
