/*
 * Builds the installer's setup window as a Qt widget form: a bold heading, a caption beside a path
 * box, and a button below them in a grid layout. QtSetupWindow owns the form and passes each
 * setter and getter straight to one of its widgets. A click calls on_start under the busy flag. A
 * close, from the title bar or from the polled callback, leaves the event loop entered by run()
 * with code 0, but it is refused while busy is set.
 */
#include "platform/qt/qt_setup_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/window.h"

namespace kyr {
namespace {

constexpr int kClosePollMilliseconds = 50;

// The view is not null-terminated, so its length is passed explicitly.
QString to_qt(std::wstring_view text) {
  return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

class QtSetupForm : public QWidget {
 public:
  QtSetupForm() {
    heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("Label3"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    heading->setFont(bold);
    path_label = new QLabel(this);
    path_label->setObjectName(QStringLiteral("Label2"));
    path_box = new QLineEdit(this);
    path_box->setObjectName(QStringLiteral("Text2"));
    path_box->setMinimumWidth(260);
    button = new QPushButton(this);
    button->setObjectName(QStringLiteral("Command1"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(heading, 0, 0, 1, 2);
    layout->addWidget(path_label, 1, 0);
    layout->addWidget(path_box, 1, 1);
    layout->addWidget(button, 2, 1, Qt::AlignRight);

    connect(button, &QPushButton::clicked, this, [this] {
      // on_start may pump events through do_events; without this check a second click would start
      // another installation inside the first.
      if (busy || events == nullptr) return;
      FlagScope handling(busy);
      events->on_start();
    });
    close_poll = new QTimer(this);
    close_poll->setInterval(kClosePollMilliseconds);
    // A close refused while busy is asked for again on the next tick, 50 ms later, so the window
    // closes once the handler has returned.
    connect(close_poll, &QTimer::timeout, this, [this] {
      if (close_requested && close_requested()) close();
    });
  }

  SetupEvents* events = nullptr;
  QLabel* heading = nullptr;
  QLabel* path_label = nullptr;
  QLineEdit* path_box = nullptr;
  QPushButton* button = nullptr;
  QTimer* close_poll = nullptr;
  std::function<bool()> close_requested;
  bool busy = false;

 protected:
  // Accepting also ends the application loop, so run() returns; ignoring it keeps the window and
  // the installation going.
  void closeEvent(QCloseEvent* event) override {
    if (busy) {
      event->ignore();
      return;
    }
    event->accept();
    QCoreApplication::exit(0);
  }
};

QtSetupWindow::QtSetupWindow() : form_(std::make_unique<QtSetupForm>()) {}
QtSetupWindow::~QtSetupWindow() = default;

void QtSetupWindow::set_events(SetupEvents* events) { form_->events = events; }
void QtSetupWindow::set_title(std::wstring_view title) { form_->setWindowTitle(to_qt(title)); }
void QtSetupWindow::set_heading(std::wstring_view text) { form_->heading->setText(to_qt(text)); }
void QtSetupWindow::set_path_label(std::wstring_view text) { form_->path_label->setText(to_qt(text)); }
void QtSetupWindow::set_path(std::wstring_view path) { form_->path_box->setText(to_qt(path)); }
std::wstring QtSetupWindow::path() const { return form_->path_box->text().toStdWString(); }
void QtSetupWindow::set_button_caption(std::wstring_view caption) { form_->button->setText(to_qt(caption)); }
void QtSetupWindow::set_button_enabled(bool enabled) { form_->button->setEnabled(enabled); }
bool QtSetupWindow::button_enabled() const { return form_->button->isEnabled(); }

void QtSetupWindow::message_box(std::wstring_view title, std::wstring_view text) {
  QMessageBox box(QMessageBox::NoIcon, to_qt(title), to_qt(text), QMessageBox::Ok, form_.get());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtSetupWindow::do_events() { QCoreApplication::processEvents(); }

void QtSetupWindow::show() { form_->show(); }

void QtSetupWindow::run() { QApplication::exec(); }

// The poll stops first so the callback is not asked again while the loop unwinds.
void QtSetupWindow::end() {
  form_->close_poll->stop();
  QCoreApplication::exit(0);
}

// An empty function does not stop a running poll, but each tick tests it and then does nothing.
void QtSetupWindow::poll_close_request(std::function<bool()> requested) {
  form_->close_requested = std::move(requested);
  if (form_->close_requested) form_->close_poll->start();
}

QWidget* QtSetupWindow::widget() const { return form_.get(); }

}  // namespace kyr
