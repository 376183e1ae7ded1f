/*
 * Checks the flow layout using a toolkit window class of its own rather than the shared host. Each
 * fixture test puts a borderless child container in a new top-level window and fills it with
 * STATIC children of given preferred sizes. It then sets a layout and size, drains the message
 * queue, and reads child positions in the container's client coordinates. The remaining tests call
 * the layout's size methods directly or check its constructors.
 */
#include "QorFlowLayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "QorDimension.h"
#include "QorWindow.h"

namespace {

const char kToolkitClass[] = "tarvia_flow_test";

// Drains the thread's queue so that messages posted by resizing or destroying windows are handled
// before the next read; a WM_QUIT is removed without being dispatched.
void pumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message != WM_QUIT) DispatchMessageA(&msg);
  }
}

// A borderless child container inside a top-level window, so its stored
// size and its client area agree, with one STATIC child per preferred size.
class FlowFixture : public ::testing::Test {
 protected:
  // Creates and at once deletes one window per suite. It passes 1 where later windows pass 0, as
  // the shared host does once for its class.
  static void SetUpTestSuite() {
    delete new QorWindow(nullptr, kToolkitClass, "", 0, WS_OVERLAPPEDWINDOW, nullptr, 1,
                         GetModuleHandleA(nullptr));
    pumpMessages();
  }

  void SetUp() override {
    top = new QorWindow(nullptr, kToolkitClass, "flow", 0, WS_OVERLAPPEDWINDOW, nullptr, 0,
                        GetModuleHandleA(nullptr));
    ASSERT_NE(nullptr, top->getHwnd());
    // Top gets no layout, so only setBounds and resizes decide the container's size.
    top->setLayout(nullptr);
    container = new QorWindow(top->getHwnd(), kToolkitClass, "", 0, WS_CHILD | WS_VISIBLE, nullptr,
                              0, nullptr);
    container->setFree(true);
    top->add(container, nullptr, -1);
  }

  void TearDown() override {
    // Deleting the top window also frees the container and the children marked free.
    delete top;
    pumpMessages();
  }

  void addChildren(const std::vector<SIZE>& sizes) {
    for (const SIZE& s : sizes) {
      QorWindow* child = new QorWindow(container->getHwnd(), "STATIC", "", 0, WS_CHILD | WS_VISIBLE,
                                       nullptr, 0, nullptr);
      child->setFree(true);
      child->setPreferredSize(s.cx, s.cy);
      container->add(child, nullptr, -1);
    }
  }

  // Where the platform put child i, relative to the container's client area.
  POINT positionOf(int i) {
    RECT r;
    GetWindowRect(container->getComponent(i)->getHwnd(), &r);
    POINT p = {r.left, r.top};
    ScreenToClient(container->getHwnd(), &p);
    return p;
  }

  QorWindow* top = nullptr;
  QorWindow* container = nullptr;
};

const std::vector<SIZE> kExample = {{80, 20}, {60, 30}, {70, 20}};

TEST_F(FlowFixture, WorkedExamplePlacesRowsPerAlignment) {
  struct Case {
    int alignment;
    POINT expected[3];
  };
  const Case cases[] = {
      {0, {{5, 10}, {90, 5}, {5, 40}}},     {1, {{25, 10}, {110, 5}, {62, 40}}},
      {2, {{45, 10}, {130, 5}, {120, 40}}}, {4, {{45, 10}, {130, 5}, {120, 40}}},
      {3, {{5, 10}, {90, 5}, {5, 40}}},
  };
  // Gaps and margins are 5, so a 200-wide container leaves 190 per row. 80 and 60 fit (row end 5 +
  // 80 + 5 + 60 = 150), and 70 wraps to y 5 + 30 + 5 = 40. Left alignment starts at 5. Centre adds
  // (190 - 150) / 2 = 20 for x 25, and (190 - 75) / 2 = 57 on the second row. Right adds 190 - 150
  // = 40. Alignments 4 and 3 place like 2 and 0.
  addChildren(kExample);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    container->setLayout(QorFlowLayout::create(c.alignment));
    container->getLayout()->setFree(true);
    container->setBounds(0, 0, 200, 100);
    pumpMessages();
    // Child 0 is 20 high in a 30-high row, so it is centred at 5 + (30 - 20) / 2 = 10.
    for (int i = 0; i < 3; ++i) {
      POINT p = positionOf(i);
      EXPECT_EQ(c.expected[i].x, p.x) << "component " << i;
      EXPECT_EQ(c.expected[i].y, p.y) << "component " << i;
      // Every child keeps its preferred size; only positions depend on the alignment.
      RECT r;
      GetClientRect(container->getComponent(i)->getHwnd(), &r);
      EXPECT_EQ(kExample[i].cx, r.right);
      EXPECT_EQ(kExample[i].cy, r.bottom);
    }
  }
  QorDimension preferred;
  container->getPreferredSize(preferred);
  // Preferred is all three in one row: 5 + 80 + 5 + 60 + 5 + 70 + 5 = 230 wide and 5 + 30 + 5 = 40
  // high.
  EXPECT_EQ(230, preferred.getWidth());
  EXPECT_EQ(40, preferred.getHeight());
}

TEST_F(FlowFixture, OversizedComponentSitsAloneAndShiftsLeftWhenCentred) {
  // maxWidth 90; the 120-wide child ends at x 125 and leaves 90 - 125 = -35
  // (left margin counted twice), so the centred row starts at 5 - 17. The
  // short first row is still the top margin high: a 4 high child in that
  // 5 high row sits at 5 + (5 - 4) / 2.
  addChildren({{30, 4}, {120, 10}});
  container->setLayout(QorFlowLayout::create(1));
  container->getLayout()->setFree(true);
  container->setBounds(0, 0, 100, 100);
  pumpMessages();
  const POINT first = positionOf(0), second = positionOf(1);
  // The first row ends at 5 + 30 = 35, so centring gives 5 + 27 = 32.
  EXPECT_EQ(5 + (90 - 35) / 2, first.x);
  EXPECT_EQ(5, first.y);
  EXPECT_EQ(5 - 17, second.x);
  EXPECT_EQ(5 + 5 + 5, second.y);
}

TEST_F(FlowFixture, LayoutRunsOnResizeThroughWmSize) {
  addChildren(kExample);
  // The platform's WM_SIZE alone (no setBounds) lays the children out.
  SetWindowPos(container->getHwnd(), nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOMOVE);
  // The toolkit's WM_SIZE handling updates the stored size and reruns the layout, putting the
  // third child on the second row at (5, 40) as in the worked example.
  EXPECT_EQ(200, container->getWidth());
  EXPECT_EQ(100, container->getHeight());
  EXPECT_EQ(5, positionOf(2).x);
  EXPECT_EQ(40, positionOf(2).y);
}

TEST(QorFlowLayout, ConstructorsSetGapsAndMargins) {
  struct Case {
    QorFlowLayout layout;
    int alignment, hgap, vgap;
  };
  // The two-argument constructor takes hgap and vgap, not an alignment, so (3, 0) leaves alignment
  // 0. Margins start equal to the gaps, and the layout is not free.
  const Case cases[] = {
      {QorFlowLayout(), 0, 5, 5},
      {QorFlowLayout(2), 2, 5, 5},
      {QorFlowLayout(3, 0), 0, 3, 0},
      {QorFlowLayout(1, 7, 9), 1, 7, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.alignment << " " << c.hgap << " " << c.vgap);
    EXPECT_EQ(c.alignment, c.layout.getAlignment());
    EXPECT_EQ(c.hgap, c.layout.getHgap());
    EXPECT_EQ(c.vgap, c.layout.getVgap());
    EXPECT_EQ(c.vgap, c.layout.getTopMargin());
    EXPECT_EQ(c.vgap, c.layout.getBottomMargin());
    EXPECT_EQ(c.hgap, c.layout.getLeftMargin());
    EXPECT_EQ(c.hgap, c.layout.getRightMargin());
    EXPECT_FALSE(c.layout.isFree());
  }
  QorFlowLayout later;
  // Changing the gaps later leaves the margins at the constructor's 5; setMargin takes top,
  // bottom, left, right.
  later.setHgap(11);
  later.setVgap(12);
  EXPECT_EQ(5, later.getLeftMargin());
  EXPECT_EQ(5, later.getTopMargin());
  later.setMargin(1, 2, 3, 4);
  EXPECT_EQ(1, later.getTopMargin());
  EXPECT_EQ(2, later.getBottomMargin());
  EXPECT_EQ(3, later.getLeftMargin());
  EXPECT_EQ(4, later.getRightMargin());
}

TEST_F(FlowFixture, EmptyContainerSizes) {
  // hgap 4 and vgap 6; the layout is called directly on the container, never set as its layout.
  QorFlowLayout layout(4, 6);
  QorDimension preferred(7, 8);
  layout.preferredLayoutSize(container, preferred);  // left unwritten
  EXPECT_EQ(7, preferred.getWidth());
  EXPECT_EQ(8, preferred.getHeight());
  QorDimension minimum;
  // With no children the minimum is the margins alone: 4 + 4 wide and 6 + 6 high.
  layout.minimumLayoutSize(container, minimum);
  EXPECT_EQ(8, minimum.getWidth());
  EXPECT_EQ(12, minimum.getHeight());

  addChildren(kExample);
  // The three children add only the two 4-pixel gaps between them to the width and nothing to the
  // height.
  layout.minimumLayoutSize(container, minimum);
  EXPECT_EQ(8 + 2 * 4, minimum.getWidth());
  EXPECT_EQ(12, minimum.getHeight());
}

}  // namespace
