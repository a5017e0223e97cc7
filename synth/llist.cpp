/*
 * Links and unlinks caller-owned nodes, keeping head, tail, count and each node's owner in step.
 */
#include "synth/llist.h"

LLIST::~LLIST() {
  while (mHead != nullptr) Delete(mHead);
}

bool LLIST::AddToEnd(LIST_NODE* node) {
  // IsLinked() covers membership in any list, not only this one.
  if (node == nullptr || node->IsLinked()) return false;
  node->mNext = nullptr;
  node->mPrev = mTail;
  if (mTail != nullptr)
    mTail->mNext = node;
  else
    mHead = node;
  mTail = node;
  node->mList = this;
  ++mCount;
  return true;
}

bool LLIST::Delete(LIST_NODE* node) {
  if (node == nullptr || !node->IsLinked() || node->mList != this) return false;
  if (node->mPrev != nullptr)
    node->mPrev->mNext = node->mNext;
  else
    mHead = node->mNext;
  if (node->mNext != nullptr)
    node->mNext->mPrev = node->mPrev;
  else
    mTail = node->mPrev;
  // Self-links mark the node as free, so AddToEnd accepts it again.
  node->mPrev = node;
  node->mNext = node;
  node->mList = nullptr;
  --mCount;
  return true;
}
