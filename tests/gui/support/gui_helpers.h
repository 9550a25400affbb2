// Driving the real Qt window in tests as a user would: a QApplication on
// the offscreen platform, answers to modal dialogs, mouse events at a point,
// and pumping events until a state is reached.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

namespace kyr::gui {

inline void ensure_application(const char* program_name) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[64];
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) {
    qstrncpy(name, program_name, sizeof name);
    new QApplication(argc, argv);
  }
}

// Answers the next modal dialog of the given kind from inside its own event
// loop, the way a user would.
template <typename Dialog>
void answer_next_modal(std::function<void(Dialog*)> answer) {
  auto* poller = new QTimer;
  poller->setInterval(5);
  QObject::connect(poller, &QTimer::timeout, [poller, answer] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    poller->stop();
    poller->deleteLater();
    answer(dialog);
  });
  poller->start();
}

// A mouse event at a point of the form's client area goes to whatever widget
// lies there, as the window system would send it.
inline void send_mouse(QWidget* form, QEvent::Type type, QPoint at) {
  QWidget* target = form->childAt(at);
  if (target == nullptr) target = form;
  const QPoint local = target->mapFrom(form, at);
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(local), QPointF(form->mapToGlobal(at)), Qt::LeftButton, held,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

inline void double_click_at(QWidget* form, QPoint at) {
  send_mouse(form, QEvent::MouseButtonPress, at);
  send_mouse(form, QEvent::MouseButtonRelease, at);
  send_mouse(form, QEvent::MouseButtonDblClick, at);
  send_mouse(form, QEvent::MouseButtonRelease, at);
}

// Processes events until `done`, with a safety net against a hang.
inline void pump_until(const std::function<bool()>& done) {
  using namespace std::chrono_literals;
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < give_up) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  EXPECT_TRUE(done()) << "the window did not reach the expected state";
}

}  // namespace kyr::gui
