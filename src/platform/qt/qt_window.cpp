/*
 * Implements the main window on Qt Widgets over a QtForm, which holds the widgets and the timer.
 * QtWindow keeps its own copies of the title, the label's text and visibility, the button left
 * edges and the timer interval, so values can be read back in the units they were given. It
 * converts the program's CR LF texts and twip positions into Qt's forms. The constructor needs an
 * existing QApplication and sets the font before the form is built. quit() marks the form closed
 * before it leaves the loops, and run() returns 0 at once for a form already closed.
 */
#include "platform/qt/qt_window.h"

#include <QApplication>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "platform/qt/qt_form.h"

namespace kyr {
namespace {

// Fonts that carry the Chinese captions, best first.
constexpr const char* kCjkFamilies[] = {"WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "Noto Sans CJK SC",
                                        "Droid Sans Fallback"};
constexpr int kFontPointSize = 10;

// When none of the families is installed, the application font stays as it was.
void use_cjk_font() {
  const QStringList installed = QFontDatabase::families();
  for (const char* family : kCjkFamilies) {
    if (installed.contains(QString::fromLatin1(family))) {
      QApplication::setFont(QFont(QString::fromLatin1(family), kFontPointSize));
      return;
    }
  }
}

// The program's texts break lines with CR LF; Qt wants LF alone.
QString to_qt_text(std::wstring_view text) {
  QString converted = QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
  converted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // This runs after the CR LF pass; in the other order "\r\n" would become two line breaks.
  converted.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return converted;
}

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::size_t index_of(Button button) { return static_cast<std::size_t>(button); }

}  // namespace

// Any one of the three set to a non-empty value counts.
bool qt_display_available() {
  return env_set("QT_QPA_PLATFORM") || env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
}

// Each button has a fixed top; only the left edge moves.
int button_top_twips(Button button) {
  switch (button) {
    case Button::dl: return 480;
    case Button::ul: return 1440;
    case Button::del: return 2400;
    case Button::sys: return 3840;
  }
  return 0;
}

QtWindow::QtWindow() {
  // Widgets need a QApplication; a QCoreApplication or QGuiApplication instance fails this cast.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    throw std::logic_error("QtWindow needs a QApplication: create it in main() first");
  }
  // The font is set before the form is created, so its widgets start with it.
  use_cjk_font();
  form_ = std::make_unique<QtForm>();
}

QtWindow::~QtWindow() = default;

void QtWindow::set_events(WindowEvents* events) { form_->set_events(events); }

void QtWindow::set_title(std::wstring_view title) {
  title_ = title;
  form_->setWindowTitle(to_qt_text(title));
}

void QtWindow::set_button_caption(Button button, std::wstring_view caption) {
  form_->button(button)->setText(to_qt_text(caption));
}

void QtWindow::set_button_left(Button button, int left_twips) {
  // Stored in twips as given, so button_left returns exactly this value and not one rounded
  // through pixels.
  lefts_[index_of(button)] = left_twips;
  // A negative left edge puts the button outside the client area, which is
  // how the form hides it.
  form_->button(button)->move(twips_to_pixels(left_twips), twips_to_pixels(button_top_twips(button)));
}

int QtWindow::button_left(Button button) const { return lefts_[index_of(button)]; }

void QtWindow::set_label_text(std::wstring_view text) {
  label_text_ = text;
  form_->label()->setText(to_qt_text(text));
}

void QtWindow::set_label_visible(bool visible) {
  label_visible_ = visible;
  form_->label()->setVisible(visible);
}

// Total 0 hides the bar; a negative total gives range 0 to 0, which Qt shows as a busy indicator.
// For total 3,500,000 the scale is 4, so the range is 0 to 875,000, and done 2,000,000 shows as
// 500,000. Any total below 1,000,000 has a scale of 1, and a done above the total is shown as
// full.
void QtWindow::set_progress(long done, long total) {
  QProgressBar* bar = form_->progress();
  if (total == 0) {
    bar->hide();
    return;
  }
  if (total < 0) {
    bar->setRange(0, 0);
    bar->show();
    return;
  }
  // QProgressBar counts in int: scale large totals down together.
  const long scale = total / 1'000'000 + 1;
  bar->setRange(0, static_cast<int>(total / scale));
  bar->setValue(static_cast<int>(std::min(done, total) / scale));
  bar->show();
}

void QtWindow::set_timer_interval(int milliseconds) {
  QTimer* timer = form_->timer();
  // A zero or negative interval stops the timer and forgets the interval, so the next positive
  // value starts it again.
  if (milliseconds <= 0) {
    timer->stop();
    timer_interval_ = 0;
    return;
  }
  // Restarting would postpone the next tick; the same interval keeps it.
  if (milliseconds == timer_interval_ && timer->isActive()) return;
  timer_interval_ = milliseconds;
  timer->start(milliseconds);
}

void QtWindow::message_box(BoxIcon icon, std::wstring_view title, std::wstring_view text) {
  // Only BoxIcon::critical gives the critical icon; every other value shows the information icon.
  QMessageBox box(icon == BoxIcon::critical ? QMessageBox::Critical : QMessageBox::Information,
                  to_qt_text(title), to_qt_text(text), QMessageBox::Ok, form_.get());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

std::optional<std::wstring> QtWindow::input_box(std::wstring_view prompt, std::wstring_view title,
                                                std::wstring_view default_text) {
  QInputDialog dialog(form_.get());
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(to_qt_text(title));
  dialog.setLabelText(to_qt_text(prompt));
  dialog.setTextValue(to_qt_text(default_text));
  // Cancel or closing the dialog gives nullopt; an accepted empty text gives an empty string.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdWString();
}

void QtWindow::do_events() { QCoreApplication::processEvents(); }

void QtWindow::show() { form_->show(); }

int QtWindow::run() {
  // Closed while the start-up still pumped events by hand: nothing to run.
  if (form_->closed()) return 0;
  return QApplication::exec();
}

void QtWindow::quit() {
  // Leaves every event loop of the thread, the modal boxes' ones included.
  form_->mark_closed();
  QCoreApplication::exit(0);
}

void QtWindow::poll_close_request(std::function<bool()> requested) {
  form_->set_close_request(std::move(requested));
}

QWidget* QtWindow::widget() const { return form_.get(); }

}  // namespace kyr
