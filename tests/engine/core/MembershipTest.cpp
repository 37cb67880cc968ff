// Membership in a list kept by someone else: joined on enable, left on
// disable and destruction, in any order and any number of times.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/Membership.h"

using engine::ListMembership;
using engine::MemberList;

namespace {

struct Item {
  int id = 0;
  ListMembership<Item> place;
};

std::vector<int> Ids(const MemberList<Item>& list) {
  std::vector<int> ids;
  for (const Item* i : list) ids.push_back(i->id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

TEST(Membership, JoinsAndLeavesOnceWhateverTheOrder) {
  MemberList<Item> list;
  std::vector<std::unique_ptr<Item>> items;
  for (int i = 0; i < 5; ++i) {
    items.push_back(std::make_unique<Item>());
    items.back()->id = i;
    items.back()->place.Join(&list, *items.back());
  }
  items[0]->place.Join(&list, *items[0]);  // enabled twice
  EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 2, 3, 4}));

  // Leaving from the front moves the last one into its place; that one must
  // still be able to leave from there.
  items[0]->place.Leave();
  items[0]->place.Leave();  // disabled twice
  items[4]->place.Leave();
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3}));
  items[2].reset();  // destroyed while listed
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 3}));
  items[4]->place.Join(&list, *items[4]);
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 3, 4}));

  // Joining another list leaves the first.
  MemberList<Item> other;
  items[3]->place.Join(&other, *items[3]);
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 4}));
  EXPECT_EQ(Ids(other), (std::vector<int>{3}));
  items[1]->place.Join(nullptr, *items[1]);  // no host: only leaves
  EXPECT_EQ(Ids(list), (std::vector<int>{4}));
  EXPECT_FALSE(items[1]->place.joined());
}

TEST(Membership, AListThatGoesFirstLetsItsMembersGo) {
  Item a, b;
  {
    MemberList<Item> list;
    a.place.Join(&list, a);
    b.place.Join(&list, b);
  }
  EXPECT_FALSE(a.place.joined());
  a.place.Leave();  // and nothing touches the list that is gone
}
