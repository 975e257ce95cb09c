// The headers of the picture: which branch and case labels fit, and where
// the labels and the condition stand.
#include "generate/svg_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelt {
namespace {

// A header from x 20 to 500 under a rule at y 100, its lines meeting at apex_x.
HeaderShape header_at(int64_t apex_x) {
  HeaderShape s;
  s.left = 20;
  s.right = 500;
  s.top = 100;
  s.apex_x = apex_x;
  return s;
}

// An if header split at apex_x; one condition line 96 units wide; T and F
// one cell each.
struct BranchCase {
  const char* name;
  int64_t apex_x;
  bool t_drawn, f_drawn;
};

const BranchCase kBranchCases[] = {
    {"BothColumnsWide", 260, true, true},
    // a then column of one cell has no room for T beside its diagonal
    {"ThenColumnOfOneCell", 28, false, true},
    {"ElseColumnOfOneCell", 492, true, false},
};

class BranchHeaders : public testing::TestWithParam<BranchCase> {};

TEST_P(BranchHeaders, CornerLabelsStandWhereTheyFit) {
  const BranchCase& c = GetParam();
  HeaderShape s = header_at(c.apex_x);
  std::vector<HeaderText> cond = {HeaderText{96}};
  HeaderText t{8}, f{8};
  place_branch_header(s, cond, t, f, 32);
  EXPECT_GE(s.height, 32);
  EXPECT_EQ(t.width > 0, c.t_drawn);
  EXPECT_EQ(f.width > 0, c.f_drawn);
  // the condition below the top edge, the corner labels near the bottom corners
  EXPECT_GT(cond[0].y - kAscent, s.top);
  if (c.t_drawn) {
    EXPECT_EQ(t.x, s.left + 4);
    EXPECT_LT(t.y + kDescent, s.top + s.height);
    EXPECT_GT(t.y, cond[0].y);
  }
  if (c.f_drawn) {
    EXPECT_EQ(f.x + f.width, s.right - 4);
    EXPECT_LT(f.y + kDescent, s.top + s.height);
  }
}

INSTANTIATE_TEST_SUITE_P(Picture, BranchHeaders, testing::ValuesIn(kBranchCases),
                         [](const testing::TestParamInfo<BranchCase>& info) { return std::string(info.param.name); });

// The condition stands centred between the diagonals at its baseline: with
// the split in the middle, in the middle of the box.
TEST(BranchHeaders, ConditionIsCentredBetweenTheDiagonals) {
  HeaderShape s = header_at(260);
  std::vector<HeaderText> cond = {HeaderText{96}, HeaderText{40}};
  HeaderText t{8}, f{8};
  place_branch_header(s, cond, t, f, 48);
  EXPECT_EQ(cond[0].x, 260 - 48);
  EXPECT_EQ(cond[1].x, 260 - 20);
  EXPECT_EQ(cond[1].y - cond[0].y, kLine);
}

// A wider condition needs steeper diagonals: the header grows with it.
TEST(BranchHeaders, WiderConditionMakesATallerHeader) {
  int64_t heights[2];
  const int64_t widths[2] = {96, 400};
  for (int i = 0; i < 2; ++i) {
    HeaderShape s = header_at(260);
    std::vector<HeaderText> cond = {HeaderText{widths[i]}};
    HeaderText t{8}, f{8};
    place_branch_header(s, cond, t, f, 32);
    heights[i] = s.height;
  }
  EXPECT_GT(heights[1], heights[0]);
}

// The case labels stand at the foot of the header, each centred in its column.
TEST(CaseHeaders, LabelsStandCentredAtTheFoot) {
  HeaderShape s = header_at(340);
  std::vector<HeaderText> cond = {HeaderText{64}};
  std::vector<CaseCell> cells = {{20, 180, HeaderText{8}}, {180, 340, HeaderText{24}}, {340, 500, HeaderText{8}}};
  place_case_header(s, cond, cells, 32);
  EXPECT_GE(s.height, kCaseStrip + kLine);
  for (const CaseCell& c : cells) {
    EXPECT_EQ(c.label.x, (c.left + c.right - c.label.width) / 2);
    EXPECT_EQ(c.label.y, cells[0].label.y);
    EXPECT_LT(c.label.y + kDescent, s.top + s.height);
    EXPECT_GT(c.label.y - kAscent, s.top + s.height - kCaseStrip);
  }
}

TEST(CaseHeaders, LabelFitsWithRoomOnBothSides) {
  EXPECT_FALSE(label_fits(0, 16, 8));
  EXPECT_TRUE(label_fits(0, 18, 8));
  EXPECT_FALSE(label_fits(0, 100, 0));
}

}  // namespace
}  // namespace kelt
