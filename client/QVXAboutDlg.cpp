#include "QVXAboutDlg.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "skin/DialogUnits.h"
#include "core/ProductNames.h"

namespace zorbit::client {

using namespace zorbit::skin;

namespace {
// Laid out in dialog units of its 8-point font (base units 6 by 13 pixels),
// which makes the dialog exactly as large as its 520 by 250 picture.
constexpr CDialogUnits kUnits(6, 13);

QLabel* AddText(QWidget* parent, const QString& text, int x, int y, int w, int h) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  // Tall enough for the CJK font that draws these texts.
  label->setGeometry(kUnits.X(x), kUnits.Y(y), kUnits.X(w), std::max(kUnits.Y(h), label->sizeHint().height()));
  return label;
}
}  // namespace

CQVXAboutDlg::CQVXAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  QFont font = this->font();
  font.setPointSize(8);
  setFont(font);
  setFixedSize(kUnits.X(347), kUnits.Y(154));
  setAccessibleName(QString::fromUtf8("关于") + QString::fromUtf8(zorbit::kProductDisplayName));

  auto* picture = new QLabel(this);
  picture->setPixmap(QPixmap(QStringLiteral(":/client/about.png")));
  picture->setGeometry(kUnits.Rect(0, 0, 347, 154));
  AddText(this, QString::fromUtf8(zorbit::kProductDisplayName) + QString::fromUtf8("版本：beta版"), 26, 82, 112, 8);
  AddText(this, QString::fromUtf8("Copyright © ZORHUB 版权所有"), 26, 103, 147, 8);

  m_ok = new QPushButton(QString::fromUtf8("确定"), this);
  m_ok->setGeometry(kUnits.Rect(288, 135, 50, 14));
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

}  // namespace zorbit::client
