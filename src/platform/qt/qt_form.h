// The form behind QtWindow: the widgets, Timer1 and the window's own events.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "platform/window.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kyr {

class QtForm : public QWidget {
  Q_OBJECT

 public:
  QtForm();

  void set_events(WindowEvents* events) { events_ = events; }
  QPushButton* button(Button button) const { return buttons_[static_cast<std::size_t>(button)]; }
  QLabel* label() const { return label_; }
  // A thin bar along the bottom of the status band, hidden until used.
  QProgressBar* progress() const { return progress_; }
  QTimer* timer() const { return timer1_; }
  // Asked every 50 ms; true closes the form as the user would.
  void set_close_request(std::function<bool()> requested);
  bool closed() const { return closed_; }
  // Closed without the close event: the timers stop, nothing is delivered.
  void mark_closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void tick();

  WindowEvents* events_ = nullptr;
  std::array<QPushButton*, 4> buttons_{};
  QLabel* label_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTimer* timer1_ = nullptr;
  QTimer* close_poll_ = nullptr;
  std::function<bool()> close_requested_;
  bool in_timer_ = false;
  bool closing_ = false;
  bool closed_ = false;
};

}  // namespace kyr
