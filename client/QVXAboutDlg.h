#pragma once

#include <QDialog>

class QPushButton;

namespace zorbit::client {

// The About box: the background picture, the version line, the maker's
// rights line and OK. Run modally from the main menu.
class CQVXAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CQVXAboutDlg(QWidget* parent = nullptr);

  QPushButton* OkButton() const { return m_ok; }

 private:
  void OnInitDialog();

  QPushButton* m_ok = nullptr;
};

}  // namespace zorbit::client
