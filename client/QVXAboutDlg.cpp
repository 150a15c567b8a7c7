#include "QVXAboutDlg.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {
// Laid out in dialog units of its 8-point font (base units 6 by 13 pixels),
// which makes the dialog exactly as large as its 520 by 250 picture.
constexpr int DluX(int dlu) { return dlu * 6 / 4; }
constexpr int DluY(int dlu) { return dlu * 13 / 8; }

QLabel* AddText(QWidget* parent, const char* text, int x, int y, int w, int h) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  // Tall enough for the CJK font that draws these texts.
  label->setGeometry(DluX(x), DluY(y), DluX(w), std::max(DluY(h), label->sizeHint().height()));
  return label;
}
}  // namespace

CQVXAboutDlg::CQVXAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  QFont font = this->font();
  font.setPointSize(8);
  setFont(font);
  setFixedSize(DluX(347), DluY(154));
  setAccessibleName(QString::fromUtf8("关于筑标讯"));

  auto* picture = new QLabel(this);
  picture->setPixmap(QPixmap(QStringLiteral(":/client/about.png")));
  picture->setGeometry(0, 0, DluX(347), DluY(154));
  AddText(this, "筑标讯版本：beta版", 26, 82, 112, 8);
  AddText(this, "Copyright © ZORHUB 版权所有", 26, 103, 147, 8);

  m_ok = new QPushButton(QString::fromUtf8("确定"), this);
  m_ok->setGeometry(DluX(288), DluY(135), DluX(50), DluY(14));
  m_ok->setDefault(true);
  m_ok->setAccessibleName(QString::fromUtf8("确定"));
  m_ok->setFocus();
  // The hand over OK only; everywhere else the usual pointer.
  m_ok->setCursor(Qt::PointingHandCursor);
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  OnInitDialog();
}

// The caption bar stays, with its close box, but shows no title.
void CQVXAboutDlg::OnInitDialog() { setWindowTitle(QString()); }
