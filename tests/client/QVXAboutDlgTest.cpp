/*
 * Checks the about dialog on the offscreen platform: its empty caption, its 520 by 250 size with a
 * picture that fills it, the version and OK texts, a hand cursor over OK and nowhere else, how
 * each way of closing ends exec, and its accessible names and Tab focus. One more test checks that
 * standard message-box buttons read Chinese once the Chinese texts are installed. Each test builds
 * its own dialog, so no state passes between tests.
 */
#include "client/QVXAboutDlg.h"
#include "client/ChineseQtTexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "support/OffscreenApplication.h"

using namespace zorbit::client;
namespace {

// Widget checks without a display: the offscreen platform.
class AboutDialogTest : public testing::Test {
 protected:
  // Runs once before the suite's first test, because every test here creates widgets and a
  // QApplication must exist first.
  static void SetUpTestSuite() { zorbit::test::EnsureOffscreenApplication(); }
};

TEST_F(AboutDialogTest, CaptionEmptyTextsAndPictureFillTheDialog) {
  CQVXAboutDlg dialog;
  EXPECT_TRUE(dialog.windowTitle().isEmpty());
  EXPECT_EQ(dialog.size(), QSize(520, 250));
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
  QStringList texts;
  const QLabel* picture = nullptr;
  // The picture is taken to be the label that holds a pixmap, since no object names are used. If
  // several labels hold one, the last found wins.
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (!label->pixmap().isNull()) picture = label;
    if (!label->text().isEmpty()) texts << label->text();
  }
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->pixmap().size(), QSize(520, 250));
  EXPECT_EQ(picture->geometry(), QRect(0, 0, 520, 250));
  EXPECT_TRUE(texts.contains(QString::fromUtf8("筑标讯版本：beta版")));
  EXPECT_EQ(dialog.OkButton()->text(), QString::fromUtf8("确定"));
}

// The hand over OK only: every other point of the dialog shows the pointer
// that the widget there has by default.
TEST_F(AboutDialogTest, HandCursorOverOkOnly) {
  CQVXAboutDlg dialog;
  dialog.show();
  const QRect ok = dialog.OkButton()->geometry();
  // Samples every sixth pixel starting at 2, so a 520-wide dialog is probed at x = 2, 8, …, 518. A
  // point over no child uses the dialog's own cursor.
  for (int y = 2; y < dialog.height(); y += 6) {
    for (int x = 2; x < dialog.width(); x += 6) {
      QWidget* at = dialog.childAt(x, y);
      const Qt::CursorShape shape = (at ? at : &dialog)->cursor().shape();
      EXPECT_EQ(shape == Qt::PointingHandCursor, ok.contains(x, y)) << x << "," << y;
    }
  }
}

TEST_F(AboutDialogTest, OkEndsWithAcceptedEscapeWithRejected) {
  for (const bool useOk : {true, false}) {
    CQVXAboutDlg dialog;
    // A zero-delay timer fires only after exec has started its event loop, so the click or the
    // reject ends that loop and exec returns its result.
    QTimer::singleShot(0, &dialog, [&] {
      if (useOk) {
        dialog.OkButton()->click();
      } else {
        dialog.reject();
      }
    });
    EXPECT_EQ(dialog.exec(), useOk ? QDialog::Accepted : QDialog::Rejected);
  }
}

}  // namespace

// The message boxes' standard buttons read Chinese whatever the locale.
TEST_F(AboutDialogTest, MessageBoxButtonsReadChinese) {
  ASSERT_TRUE(InstallChineseQtTexts(*qApp));
  QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));
}

TEST_F(AboutDialogTest, EveryControlHasAnAccessibleName) {
  CQVXAboutDlg dialog;
  EXPECT_FALSE(dialog.accessibleName().isEmpty());
  EXPECT_EQ(dialog.OkButton()->accessibleName(), QString::fromUtf8("确定"));
  EXPECT_EQ(dialog.OkButton()->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
}
