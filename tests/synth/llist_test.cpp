/*
 * Checks that a doubly linked list whose nodes live inside the items keeps its links, ends, owner
 * pointers and count in agreement. The fixture supplies three items and an empty list; tests add
 * and delete nodes, then read the order back through Values, which also verifies the structure.
 * Refused calls are followed by a look at the lists involved, to show that nothing moved.
 */
#include <vector>

#include <gtest/gtest.h>

#include "synth/llist.h"

namespace {
// node gets the item's own address, which is how Values gets from a node back to the value. Its
// downcast holds as long as the list contains nothing but ITEMs.
struct ITEM : LIST_ITEM {
  explicit ITEM(int v) : value(v), node(this) {}
  int value;
  LIST_NODE node;
};

// Walks a list both ways and checks that the links, head, tail and count agree.
std::vector<int> Values(const LLIST& list) {
  std::vector<int> forward;
  const LIST_NODE* prev = nullptr;
  for (const LIST_NODE* n = list.mHead; n != nullptr; n = n->mNext) {
    // prev starts as null, so the head must have no predecessor. After the loop it is the last
    // node visited, or null for an empty list, and must equal mTail.
    EXPECT_EQ(n->mPrev, prev);
    EXPECT_EQ(n->mList, &list);
    forward.push_back(static_cast<const ITEM*>(n->mItem)->value);
    prev = n;
  }
  EXPECT_EQ(list.mTail, prev);
  EXPECT_EQ(static_cast<int>(forward.size()), list.mCount);
  return forward;
}

class LlistTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so list goes first and can unlink nodes that still
  // exist.
  ITEM a{1}, b{2}, c{3};
  LLIST list;
};

TEST_F(LlistTest, NewNodeIsSelfLinkedAndNotLinked) {
  EXPECT_EQ(a.node.mPrev, &a.node);
  EXPECT_EQ(a.node.mNext, &a.node);
  EXPECT_EQ(a.node.mItem, &a);
  EXPECT_FALSE(a.node.IsLinked());
  EXPECT_EQ(list.mHead, nullptr);
  EXPECT_EQ(list.mTail, nullptr);
  EXPECT_EQ(list.mCount, 0);
}

TEST_F(LlistTest, AddToEndAppendsInOrder) {
  EXPECT_TRUE(list.AddToEnd(&a.node));
  EXPECT_EQ(a.node.mPrev, nullptr);  // a single node: both links null, still linked
  EXPECT_EQ(a.node.mNext, nullptr);
  EXPECT_TRUE(a.node.IsLinked());
  EXPECT_TRUE(list.AddToEnd(&b.node));
  EXPECT_TRUE(list.AddToEnd(&c.node));
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
}

struct DeleteCase {
  const char* name;
  int removed;
  std::vector<int> left;
};

class LlistDeleteTest : public LlistTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(LlistDeleteTest, DeleteFixesHeadTailAndCount) {
  ITEM* items[] = {&a, &b, &c};
  for (ITEM* item : items) list.AddToEnd(&item->node);
  // removed counts from 1: the value 2 picks items[1], which is b, and leaves 1 and 3.
  ITEM* victim = items[GetParam().removed - 1];
  EXPECT_TRUE(list.Delete(&victim->node));
  EXPECT_FALSE(victim->node.IsLinked());
  // Null links cannot mark a removed node, because a lone node in a list has them too; it points
  // at itself again instead.
  EXPECT_EQ(victim->node.mNext, &victim->node);
  EXPECT_EQ(victim->node.mList, nullptr);
  EXPECT_EQ(Values(list), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Positions, LlistDeleteTest,
                         ::testing::Values(DeleteCase{"head", 1, {2, 3}}, DeleteCase{"middle", 2, {1, 3}},
                                           DeleteCase{"tail", 3, {1, 2}}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(LlistTest, DeleteOfSelfLinkedNodeChangesNothing) {
  list.AddToEnd(&a.node);
  EXPECT_FALSE(list.Delete(&b.node));
  EXPECT_EQ(Values(list), (std::vector<int>{1}));
}

TEST_F(LlistTest, NodeOfAnotherListIsRefusedByDeleteAndAdd) {
  LLIST other;
  other.AddToEnd(&a.node);
  other.AddToEnd(&b.node);
  list.AddToEnd(&c.node);
  // Deleting another list's node through this list would corrupt both counts and heads.
  EXPECT_FALSE(list.Delete(&a.node));
  EXPECT_FALSE(list.Delete(&b.node));
  EXPECT_EQ(Values(list), (std::vector<int>{3}));
  EXPECT_EQ(Values(other), (std::vector<int>{1, 2}));
  // Appending a node that is in a list (another or this one) is refused too.
  EXPECT_FALSE(list.AddToEnd(&a.node));
  EXPECT_FALSE(list.AddToEnd(&c.node));
  EXPECT_EQ(Values(list), (std::vector<int>{3}));
  EXPECT_EQ(Values(other), (std::vector<int>{1, 2}));
  // Once removed from its list a node may join another.
  EXPECT_TRUE(other.Delete(&a.node));
  EXPECT_TRUE(list.AddToEnd(&a.node));
  EXPECT_EQ(Values(list), (std::vector<int>{3, 1}));
  EXPECT_EQ(Values(other), (std::vector<int>{2}));
}

TEST_F(LlistTest, DestructorUnlinksEveryNodeWithoutFreeingIt) {
  {
    LLIST scoped;
    scoped.AddToEnd(&a.node);
    scoped.AddToEnd(&b.node);
  }
  EXPECT_FALSE(a.node.IsLinked());
  EXPECT_FALSE(b.node.IsLinked());
  EXPECT_EQ(a.node.mList, nullptr);
  // The items are fixture members, not heap objects, so the destructor may only detach them; a can
  // then join another list.
  EXPECT_TRUE(list.AddToEnd(&a.node));
}
}  // namespace
