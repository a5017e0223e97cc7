// The engine's intrusive doubly linked list. Items (notes, voices) derive from LIST_ITEM and own
// the LIST_NODEs that place them in lists; a list only links nodes, it never allocates or frees
// them. Not thread-safe: every list of the engine is changed under the voice lock.
#pragma once

#include "synth/type.h"

class LIST_ITEM {
 public:
  virtual ~LIST_ITEM() = default;
};

struct LLIST;

// A node in no list points to itself through both links ("self-linked"). In a list, the head has
// a null previous link and the tail a null next link. mList names the list that holds the node,
// so a list can refuse a node that is not its own.
struct LIST_NODE {
  explicit LIST_NODE(LIST_ITEM* item = nullptr) : mPrev(this), mNext(this), mItem(item) {}
  LIST_NODE(const LIST_NODE&) = delete;
  LIST_NODE& operator=(const LIST_NODE&) = delete;

  bool IsLinked() const { return mPrev != this; }

  LIST_NODE* mPrev;
  LIST_NODE* mNext;
  LIST_ITEM* mItem;
  LLIST* mList = nullptr;
};

struct LLIST {
  LLIST() = default;
  LLIST(const LLIST&) = delete;
  LLIST& operator=(const LLIST&) = delete;
  // Unlinks every node from the head on; the nodes are not freed.
  ~LLIST();

  // Appends a self-linked node. A node that is already in a list (this one or another) is
  // refused: appending it would break the list that holds it. Returns whether it was appended.
  bool AddToEnd(LIST_NODE* node);
  // Unlinks a node of this list and makes it self-linked. A self-linked node, or a node that
  // belongs to another list, is left alone. Returns whether it was removed.
  bool Delete(LIST_NODE* node);

  bool Contains(const LIST_NODE* node) const { return node != nullptr && node->mList == this; }

  LIST_NODE* mHead = nullptr;
  LIST_NODE* mTail = nullptr;
  int32 mCount = 0;
};
