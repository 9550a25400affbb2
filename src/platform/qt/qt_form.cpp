#include "platform/qt/qt_form.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/qt_window.h"

namespace kyr {
namespace {

constexpr int kClosePollMilliseconds = 50;

}  // namespace

QtForm::QtForm() {
  setWindowTitle(QStringLiteral("KYR"));
  setFixedSize(twips_to_pixels(kClientWidthTwips), twips_to_pixels(kClientHeightTwips));

  // The label first: the buttons lie over it (sys reaches into its band), as
  // they do in the window this one reproduces.
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("Label1"));
  label_->setGeometry(0, twips_to_pixels(kLabelTopTwips), twips_to_pixels(kClientWidthTwips),
                      twips_to_pixels(kLabelHeightTwips));
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont label_font = label_->font();
  label_font.setBold(true);
  label_font.setPointSize(label_font.pointSize() + 2);
  label_->setFont(label_font);
  QPalette label_palette = label_->palette();
  label_palette.setColor(QPalette::WindowText, Qt::red);
  label_->setPalette(label_palette);

  constexpr int kProgressHeight = 8;
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setTextVisible(false);
  progress_->setGeometry(0, twips_to_pixels(kLabelTopTwips + kLabelHeightTwips) - kProgressHeight,
                         twips_to_pixels(kClientWidthTwips), kProgressHeight);
  progress_->hide();

  for (Button button : kAllButtons) {
    auto* widget = new QPushButton(this);
    widget->setObjectName(QString::fromLatin1(button_name(button).data(), static_cast<qsizetype>(button_name(button).size())));
    widget->setGeometry(twips_to_pixels(kButtonStartLeft), twips_to_pixels(button_top_twips(button)),
                        twips_to_pixels(kButtonWidthTwips), twips_to_pixels(kButtonHeightTwips));
    widget->setAutoDefault(false);
    connect(widget, &QPushButton::clicked, this, [this, button, widget] {
      // A button moved out of the client area keeps its keyboard focus; a
      // key press on it must not start a second operation inside the first.
      if (!rect().intersects(widget->geometry())) return;
      if (events_) events_->on_click(button);
    });
    buttons_[static_cast<std::size_t>(button)] = widget;
  }

  timer1_ = new QTimer(this);
  connect(timer1_, &QTimer::timeout, this, &QtForm::tick);
  close_poll_ = new QTimer(this);
  close_poll_->setInterval(kClosePollMilliseconds);
  connect(close_poll_, &QTimer::timeout, this, [this] {
    if (!closing_ && !closed_ && close_requested_ && close_requested_()) close();
  });
}

void QtForm::set_close_request(std::function<bool()> requested) {
  close_requested_ = std::move(requested);
  if (close_requested_) {
    close_poll_->start();
  } else {
    close_poll_->stop();
  }
}

void QtForm::mark_closed() {
  closed_ = true;
  timer1_->stop();
  close_poll_->stop();
}

void QtForm::tick() {
  // A handler that pumps events must not see its own timer again.
  if (in_timer_) return;
  FlagScope ticking(in_timer_);
  if (events_) events_->on_timer();
}

void QtForm::closeEvent(QCloseEvent* event) {
  if (!closing_ && !closed_) {
    FlagScope closing(closing_);
    // Normally ends the program; when it returns, the window closes.
    if (events_) events_->on_close();
  }
  mark_closed();
  event->accept();
}

void QtForm::mouseDoubleClickEvent(QMouseEvent* event) {
  // Only the background counts: a double-click on a child (a button, the
  // shown label) reaches here only because the child passed it on.
  if (event->button() == Qt::LeftButton && childAt(event->position().toPoint()) == nullptr) {
    event->accept();
    if (events_) events_->on_double_click();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

}  // namespace kyr
