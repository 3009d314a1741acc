// Deleting a chain of tree nodes linked through their next-sibling pointers.
#pragma once

// Deletes first and every node after it along next, one node after another, so that a long row
// of siblings is not deleted by a recursion as deep as the row is long. Each node's link is
// cleared before it is deleted, so its own destructor leaves the rest of the chain alone.
template <class Node>
void deleteSiblingChain(Node* first, Node* Node::*next) {
  while (first != nullptr) {
    Node* following = first->*next;
    first->*next = nullptr;
    delete first;
    first = following;
  }
}
