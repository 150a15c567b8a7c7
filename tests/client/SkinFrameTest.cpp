/*
 * Checks that a skin frame built on a plain window adds four named caption buttons. Each button
 * carries an accessible name and takes Tab focus in left-to-right order. Also checks that
 * CSkinFrame::Of finds the frame from its window and gives null for a window with no frame and for
 * null.
 */
#include "skin/SkinFrame.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include "support/OffscreenApplication.h"

using namespace zorbit::skin;

namespace {

class SkinFrameTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { zorbit::test::EnsureOffscreenApplication(); }
};

// Every caption button can be reached with Tab, left to right, and says
// what it does; the maximise button's name follows its state.
TEST_F(SkinFrameTest, CaptionButtonsHaveNamesAndATabOrder) {
  QWidget window;
  auto* frame = new CSkinFrame(&window, CSkinObject::Plain());
  EXPECT_EQ(CSkinFrame::Of(&window), frame);
  const struct {
    const char* objectName;
    const char* accessibleName;
  } buttons[] = {{"SkinMenuButton", "菜单"},
                 {"SkinMinimizeButton", "最小化"},
                 {"SkinMaximizeButton", "最大化"},
                 {"SkinCloseButton", "关闭"}};
  QWidget* previous = nullptr;
  for (const auto& b : buttons) {
    auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(b.objectName));
    ASSERT_NE(button, nullptr) << b.objectName;
    EXPECT_EQ(button->accessibleName(), QString::fromUtf8(b.accessibleName));
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << b.objectName;
    // Each button's next widget in the focus chain must be the next button in the table, which
    // fixes the Tab order.
    if (previous) EXPECT_EQ(previous->nextInFocusChain(), button) << b.objectName;
    previous = button;
  }
  EXPECT_EQ(frame->MenuButton(), window.findChild<QWidget*>(QStringLiteral("SkinMenuButton")));

  window.show();
  window.showMaximized();
  QApplication::processEvents();
  // The offscreen platform may not maximise the window, so the restore name is checked only when
  // it did.
  if (window.isMaximized()) {
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("SkinMaximizeButton"))->accessibleName(),
              QString::fromUtf8("还原"));
  }
}

TEST_F(SkinFrameTest, AWindowWithoutAFrameHasNone) {
  QWidget window;
  EXPECT_EQ(CSkinFrame::Of(&window), nullptr);
  EXPECT_EQ(CSkinFrame::Of(nullptr), nullptr);
}

}  // namespace
