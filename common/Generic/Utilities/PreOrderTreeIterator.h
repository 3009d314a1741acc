// Walking a tree of nodes linked by first child and next sibling, and finding a node by a path
// of names. The node type offers getFirstChild() and getNextSibling() (and, for the search,
// hasName(text)); the templates never copy, change or free a node, apart from the root that a
// TreeSupportingNodeSearch owns.
//
// A walk: reset(start), then next() while it answers true, reading getCurrent() each time. The
// first next() yields the start node itself at depth 0; the walk visits the start node's subtree
// depth first, children from first to last, and ends when it climbs back to the start node: it
// never reaches the start node's siblings or ancestors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Generic/Utilities/InternalError.h"

template <typename Node>
class TreeIterator {
 public:
  virtual ~TreeIterator() = default;
  // Starts afresh at the node; a missing node is an internal error.
  virtual void reset(Node* start) = 0;
  // Moves to the next node; false once the walk has ended.
  virtual bool next() = 0;
  // The node the walk stands on and its depth below the start node.
  virtual void getCurrent(Node*& node, int32_t& depth) const = 0;
};

template <typename Node>
class PreOrderTreeIterator : public TreeIterator<Node> {
 public:
  PreOrderTreeIterator() = default;

  void reset(Node* start) override {
    if (start == nullptr) {
      reportInternalError("Generic/Utilities/interface/PreOrderTreeIterator", 127);
    }
    m_start = start;
    m_current = nullptr;
    m_started = false;
    m_ancestors.clear();
  }

  bool next() override {
    if (!m_started) {
      m_started = true;
      m_current = m_start;
      return m_current != nullptr;
    }
    if (m_current == nullptr) return false;
    if (Node* child = m_current->getFirstChild()) {
      m_ancestors.push_back(m_current);
      m_current = child;
      return true;
    }
    Node* candidate = m_current;
    m_current = nullptr;
    for (;;) {
      if (m_ancestors.empty()) return false;
      if (candidate != m_start) {
        if (Node* sibling = candidate->getNextSibling()) {
          m_current = sibling;
          return true;
        }
      }
      candidate = m_ancestors.back();
      m_ancestors.pop_back();
    }
  }

  void getCurrent(Node*& node, int32_t& depth) const override {
    node = m_current;
    depth = static_cast<int32_t>(m_ancestors.size());
  }

 private:
  bool m_started = false;           // next() was called since the last reset
  Node* m_current = nullptr;        // not owned; none before the start and after the end
  Node* m_start = nullptr;          // not owned
  std::vector<Node*> m_ancestors;   // from the start node up to the current node's parent
};

// The owner of a tree's root, with the search of a node by a path of names: the path's first
// name is matched at the root's level, each further one a level deeper. Among siblings the
// first that matches is taken, and the search never comes back to try a later one.
template <typename Node>
class TreeSupportingNodeSearch {
 public:
  TreeSupportingNodeSearch() = default;
  TreeSupportingNodeSearch(const TreeSupportingNodeSearch&) = delete;
  TreeSupportingNodeSearch& operator=(const TreeSupportingNodeSearch&) = delete;
  // Deletes the root, and with it (by the node's own rule) the whole tree.
  virtual ~TreeSupportingNodeSearch() { delete m_root; }

  // The node the path leads to, or null (no root, an empty path, a name not found).
  Node* findNode(const std::vector<std::string>& path) const {
    Node* candidate = m_root;
    if (candidate == nullptr || path.empty()) return nullptr;
    size_t position = 0;
    for (;;) {
      if (candidate->hasName(path[position])) {
        if (++position == path.size()) return candidate;
        candidate = candidate->getFirstChild();
      } else {
        candidate = candidate->getNextSibling();
      }
      if (candidate == nullptr) return nullptr;
    }
  }
  Node* getRoot() const { return m_root; }

 protected:
  // Takes the root; one held before is deleted.
  void setRoot(Node* root) {
    if (root != m_root) delete m_root;
    m_root = root;
  }

 private:
  Node* m_root = nullptr;  // owned
};
