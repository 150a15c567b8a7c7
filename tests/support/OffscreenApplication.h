#pragma once

#include <QApplication>

namespace zorbit::test {

// The one application object widget tests need, on the offscreen platform:
// no display, and made once per test program whichever suite comes first.
inline void EnsureOffscreenApplication() {
  if (qApp) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  static int argc = 1;
  static char name[] = "zorbit_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

}  // namespace zorbit::test
