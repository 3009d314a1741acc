// Per-input key part lists of a merge; see vhinkeyp.h.
#include "engine/sort/vhinkeyp.h"

#include <cstring>
#include <vector>

#include "engine/api/vhmem.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/conversions/vhcmfpt.h"

namespace {

// A marker gets no key part but still occupies an index in the input's arrays, so part numbers and
// node indexes can drift apart.
bool isMarker(const InputKeyNode* node) { return node->kind == 3 || node->kind == 5; }

// Clearing the memory lets callers set only the fields they need: links, parameters and
// isConverter start as null or 0. It suits plain structures only, since no constructor runs.
template <typename T>
T* zeroed(size_t count) {
  auto* p = static_cast<T*>(vhgtmef(static_cast<int64_t>(sizeof(T) * count)));
  std::memset(p, 0, sizeof(T) * count);
  return p;
}

// The comparer of a part of type code 18, 20 or 22 (numbers written as text).
void numericTextComparer(InputKeyPart* part, int32_t typeCode, const InputKeyType* type,
                         const NumericTextWorkArea* digitTable) {
  // Type code 22 gives 1, 20 gives 2 and 18 gives 0. The tests that follow are in order of
  // precedence, and the first match settles both routine and parameter: an edited numeric wins
  // over the type's own routine, which wins over whatever the collating sequence offers.
  part->direction = typeCode == 22 ? 1 : typeCode == 20 ? 2 : 0;
  if (type->code == kTypeEditedNumeric) {
    part->routine = reinterpret_cast<void*>(&vh_compare_edited_numeric);
    part->parameter = const_cast<NumericTextWorkArea*>(digitTable);
    return;
  }
  if (type->ownRoutine != nullptr) {
    part->routine = type->ownRoutine;
    part->parameter = type->ownParameter;
    return;
  }
  const ContextCollation* collation = type->collation;
  if (collation != nullptr && collation->callerRoutine != nullptr) {
    part->routine = reinterpret_cast<void*>(&vh_compare_caller_sequence);
    part->parameter = collation->callerRoutine;
    return;
  }
  // Type code 20 passes over the weights here and the table below, so it ends at the length
  // comparison unless an earlier test matched.
  if (collation != nullptr && collation->weights != nullptr && typeCode != 20) {
    part->routine = collation->localeFlag != 0
                        ? reinterpret_cast<void*>(&vh_locale_compare_weighted)
                        : reinterpret_cast<void*>(&vh_compare_weight_strings);
    part->parameter = const_cast<CollationTable*>(collation->weights);
    return;
  }
  const bool tableCollation =
      collation != nullptr && collation->table != nullptr && collation->localeFlag == 0;
  if (tableCollation && typeCode != 20) {
    part->routine = reinterpret_cast<void*>(&vh_compare_collated);
    part->parameter = const_cast<uint8_t*>(collation->table);
    return;
  }
  // The parameter stays null from the cleared part. A collation that has a table but also a locale
  // flag, and no weights, ends here too.
  part->routine = reinterpret_cast<void*>(&vh_locale_compare_lengths);
}

// Whether the k-th parts of two inputs are alike.
bool alike(const InputKeyType& a, int16_t positionA, const InputKeyType& b, int16_t positionB,
           int32_t typeCode) {
  // Length is deliberately not compared, because the builder evens out alike parts of unequal
  // length. Scale and width count only for type code 19.
  if (a.code != b.code || a.option != b.option || positionA != positionB) return false;
  return typeCode != 19 || (a.scale == b.scale && a.width == b.width);
}

void sendToLayout(InputKeyLayout* layout, InputKeyNode* node) {
  // Walks the links rather than the nodes, so that an empty list and a tail are handled alike. The
  // builder can offer a node twice; appending it again would reset its link and could cut off the
  // nodes behind it.
  InputKeyNode** link = &layout->unequalNodes;
  for (; *link != nullptr; link = &(*link)->layoutNext)
    if (*link == node) return;
  *link = node;
  node->layoutNext = nullptr;
}

// Gives a literal node a new buffer of the longer length, its value in front.
void lengthenLiteral(InputKeyNode* node, int32_t length) {
  // The bytes after the old value are zero, and a null value gives an all-zero buffer. Growing a
  // literal from 5 to 7 sets both lengths to 7 and evenLength to 8.
  auto* buffer = zeroed<unsigned char>(static_cast<size_t>(length));
  if (node->value != nullptr && node->length > 0)
    std::memcpy(buffer, node->value, static_cast<size_t>(node->length));
  node->value = buffer;
  node->length = length;
  node->scaledLength = length;
  node->evenLength = (length + 1) & ~1;
}

template <typename T>
void rotate(T* array, int32_t count, int32_t first) {
  // The copy is needed because elements are overwritten before they are read. With count 5 and
  // first 3, the order 0 1 2 3 4 becomes 3 4 0 1 2.
  std::vector<T> copy(array, array + count);
  for (int32_t i = 0; i < count; ++i) array[i] = copy[static_cast<size_t>((first + i) % count)];
}

}  // namespace

// Works in three passes: it makes the parts with provisional sequence numbers, then unifies the
// numbers and evens lengths across inputs, and last rotates nodes and arrays. The rotation must
// stay last, since partNode holds indexes in the original node order.
void vh_build_input_key_parts(int32_t inputCount, InputKeyLayout* layout,
                              int16_t* const* positionCodes, InputKeyType* const* dataTypes,
                              int32_t* const* typeCodes, InputKeyNode** nodeLists,
                              const NumericTextWorkArea* digitTable, InputKeyPart** lists) {
  // Per input: the nodes, and for each part the index of its node.
  std::vector<std::vector<InputKeyNode*>> nodes(static_cast<size_t>(inputCount));
  // For the nodes A, marker, B the parts are 0 and 1, but their node indexes are 0 and 2.
  std::vector<std::vector<int32_t>> partNode(static_cast<size_t>(inputCount));
  std::vector<std::vector<InputKeyPart*>> parts(static_cast<size_t>(inputCount));
  std::vector<int32_t> firstMarker(static_cast<size_t>(inputCount), -1);
  bool markers = false;
  int32_t sequence = 0;
  // New located entries go behind those already in the layout.
  InputKeyLocated** locatedTail = &layout->located;
  while (*locatedTail != nullptr) locatedTail = &(*locatedTail)->next;

  for (int32_t i = 0; i < inputCount; ++i) {
    InputKeyPart** tail = &lists[i];
    *tail = nullptr;
    int32_t index = 0;
    for (InputKeyNode* node = nodeLists[i]; node != nullptr; node = node->next, ++index) {
      nodes[static_cast<size_t>(i)].push_back(node);
      if (isMarker(node)) {
        if (firstMarker[static_cast<size_t>(i)] < 0) firstMarker[static_cast<size_t>(i)] = index;
        markers = true;
        continue;
      }
      InputKeyPart* part = zeroed<InputKeyPart>(1);
      part->sequence = ++sequence;
      part->positionCode = positionCodes[i][index];
      const int32_t typeCode = typeCodes[i][index];
      const InputKeyType* type = &dataTypes[i][index];
      switch (typeCode) {
        case 0:
          // Type code 0 compares as characters whatever the data type's code; the default case
          // uses that code instead.
          part->routine = reinterpret_cast<void*>(vhcmfpt(kTypeCharacter, node->length,
                                                          node->length, 0));
          break;
        case 18:
        case 20:
        case 22:
          numericTextComparer(part, typeCode, type, digitTable);
          break;
        case 19:
        case 21: {
          // A located part leaves here without a routine; its entry in the layout's list records
          // the part and the input it came from.
          part->direction = typeCode == 19 ? 2 : 1;
          auto* located = zeroed<InputKeyLocated>(1);
          located->part = part;
          located->input = i;
          *locatedTail = located;
          locatedTail = &located->next;
          break;
        }
        default:
          part->routine =
              reinterpret_cast<void*>(vhcmfpt(type->code, node->length, node->length, 0));
          break;
      }
      *tail = part;
      tail = &part->next;
      partNode[static_cast<size_t>(i)].push_back(index);
      parts[static_cast<size_t>(i)].push_back(part);
    }
  }

  // Alike parts share input j's sequence numbers; unequal lengths among them are evened out.
  for (int32_t j = 0; j < inputCount; ++j) {
    const size_t uj = static_cast<size_t>(j);
    for (size_t k = 0; k < parts[uj].size(); ++k) {
      std::vector<int32_t> group{j};
      for (int32_t l = j + 1; l < inputCount; ++l) {
        const size_t ul = static_cast<size_t>(l);
        if (parts[ul].size() <= k) continue;
        bool same = true;
        // The whole run of parts up to k must be alike, so a match behind an earlier difference
        // does not count.
        for (size_t m = 0; m <= k && same; ++m) {
          const int32_t nj = partNode[uj][m];
          const int32_t nl = partNode[ul][m];
          same = typeCodes[j][nj] == typeCodes[l][nl] &&
                 alike(dataTypes[j][nj], positionCodes[j][nj], dataTypes[l][nl],
                       positionCodes[l][nl], typeCodes[j][nj]);
        }
        if (!same) continue;
        // Take three inputs of two parts, numbered 1 2, 3 4 and 5 6. If the third is alike only in
        // its first part, the result is 1 2, 1 2 and 1 6: numbers may have gaps. Later rounds of j
        // copy numbers already shared and change nothing.
        for (size_t m = 0; m <= k; ++m) parts[ul][m]->sequence = parts[uj][m]->sequence;
        group.push_back(l);
      }
      if (group.size() < 2 || typeCodes[j][partNode[uj][k]] == 18) continue;
      int32_t longest = 0;
      bool differ = false;
      for (int32_t g : group) {
        const int32_t length = nodes[static_cast<size_t>(g)]
                                    [static_cast<size_t>(partNode[static_cast<size_t>(g)][k])]
                                        ->length;
        if (longest != 0 && length != longest) differ = true;
        if (length > longest) longest = length;
      }
      if (!differ) continue;
      for (int32_t g : group) {
        InputKeyNode* node = nodes[static_cast<size_t>(g)]
                                  [static_cast<size_t>(partNode[static_cast<size_t>(g)][k])];
        // With field lengths 8, 4 and 6 the last two are listed when j is 0, and the 4 is met
        // again against the 6 when j is 1. A lengthened literal already has the longest length by
        // then.
        if (node->length >= longest) continue;
        if (node->kind == 2)
          lengthenLiteral(node, longest);
        else
          sendToLayout(layout, node);
      }
    }
  }

  if (!markers) return;
  // The nodes after the first marker move in front of each list, the arrays with them.
  for (int32_t i = 0; i < inputCount; ++i) {
    const size_t ui = static_cast<size_t>(i);
    const int32_t marker = firstMarker[ui];
    const int32_t count = static_cast<int32_t>(nodes[ui].size());
    // Without a marker, or with nothing behind it, the order already stands.
    if (marker < 0 || marker + 1 >= count) continue;
    const int32_t first = marker + 1;
    // For the nodes A, M, B, C with marker M, the chain is cut after M and C is linked to A,
    // giving B, C, A, M. The arrays turn by the same amount so that index and node still agree.
    nodes[ui][static_cast<size_t>(marker)]->next = nullptr;
    nodes[ui][static_cast<size_t>(count - 1)]->next = nodes[ui][0];
    nodeLists[i] = nodes[ui][static_cast<size_t>(first)];
    rotate(positionCodes[i], count, first);
    rotate(typeCodes[i], count, first);
    rotate(dataTypes[i], count, first);
  }
}
