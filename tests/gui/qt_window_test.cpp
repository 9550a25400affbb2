// The real window, driven on Qt's offscreen platform.
#include "platform/qt/qt_window.h"
#include "support/gui_helpers.h"
#include "support/recording_events.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kyr {
namespace {

using namespace std::chrono_literals;

const char kCjkFamily[] = "WenQuanYi Micro Hei";

class QtWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::ensure_application("gui_qt_window_test"); }

  QtWindowTest() { window_.set_events(&events_); }

  QWidget* form() const { return window_.widget(); }
  QPushButton* button(const char* name) const { return form()->findChild<QPushButton*>(name); }
  QLabel* label() const { return form()->findChild<QLabel*>("Label1"); }

  void send_mouse(QEvent::Type type, QPoint at) { gui::send_mouse(form(), type, at); }
  void click_at(QPoint at) {
    send_mouse(QEvent::MouseButtonPress, at);
    send_mouse(QEvent::MouseButtonRelease, at);
  }

  void pump_until(std::function<bool()> done) { gui::pump_until(done); }

  RecordingEvents events_;
  QtWindow window_;
};

TEST_F(QtWindowTest, GeometryFollowsTheFormInTwips) {
  EXPECT_EQ(form()->size(), QSize(241, 320));
  EXPECT_EQ(form()->minimumSize(), form()->maximumSize()) << "the window is not resizable";
  EXPECT_EQ(window_.title(), L"KYR");
  EXPECT_EQ(form()->windowTitle(), "KYR");

  struct Case {
    const char* name;
    Button button;
    int top_px;
  };
  const Case cases[] = {{"dl", Button::dl, 32}, {"ul", Button::ul, 96}, {"del", Button::del, 160}, {"sys", Button::sys, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QPushButton* widget = button(c.name);
    ASSERT_NE(widget, nullptr);
    // At start every button lies far outside the client area.
    EXPECT_EQ(window_.button_left(c.button), kButtonStartLeft);
    EXPECT_EQ(widget->geometry(), QRect(-6667, c.top_px, 161, 49));

    window_.set_button_left(c.button, kButtonShownLeft);
    EXPECT_TRUE(button_shown(window_, c.button));
    EXPECT_EQ(widget->geometry(), QRect(40, c.top_px, 161, 49));

    window_.set_button_left(c.button, kButtonHiddenLeft);
    EXPECT_FALSE(button_shown(window_, c.button));
    EXPECT_EQ(window_.button_left(c.button), kButtonHiddenLeft);
    EXPECT_LT(widget->geometry().right(), 0) << "a hidden button lies left of the client area";
  }

  ASSERT_NE(label(), nullptr);
  EXPECT_EQ(label()->geometry(), QRect(0, 264, 241, 57));
  EXPECT_TRUE(label()->wordWrap());
  EXPECT_TRUE(label()->font().bold());
  EXPECT_EQ(label()->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(QtWindowTest, ChineseCaptionsAndStatusHaveGlyphs) {
  ASSERT_TRUE(QFontDatabase::families().contains(kCjkFamily)) << "fonts-wqy-microhei is not installed";
  const std::wstring captions[] = {L"下载资料", L"上传资料", L"清除资料", L"更新系统"};
  for (Button button : kAllButtons) window_.set_button_caption(button, captions[static_cast<int>(button)]);
  window_.set_label_text(L"设备搜寻中......");
  window_.set_title(L"com: 3   set: 115200,n,8,1");

  EXPECT_EQ(button("dl")->text(), QString::fromWCharArray(L"下载资料"));
  EXPECT_EQ(button("sys")->text(), QString::fromWCharArray(L"更新系统"));
  EXPECT_EQ(label()->text(), QString::fromWCharArray(L"设备搜寻中......"));
  EXPECT_EQ(window_.label_text(), L"设备搜寻中......");
  EXPECT_EQ(form()->windowTitle(), "com: 3   set: 115200,n,8,1");

  std::vector<QWidget*> widgets = {label()};
  for (const char* name : {"dl", "ul", "del", "sys"}) widgets.push_back(button(name));
  for (QWidget* widget : widgets) {
    SCOPED_TRACE(widget->objectName().toStdString());
    EXPECT_EQ(QFontInfo(widget->font()).family(), kCjkFamily);
    const QFontMetrics metrics(widget->font());
    const QString text = widget == label() ? label()->text() : static_cast<QPushButton*>(widget)->text();
    for (char32_t character : text.toStdU32String()) {
      EXPECT_TRUE(metrics.inFontUcs4(character)) << "no glyph for U+" << std::hex << static_cast<unsigned>(character);
    }
  }
}

TEST_F(QtWindowTest, LabelKeepsTheTextAndShowsLineBreaks) {
  window_.set_label_text(L"第一行\r\n第二行");
  EXPECT_EQ(window_.label_text(), L"第一行\r\n第二行");
  EXPECT_EQ(label()->text(), QString::fromWCharArray(L"第一行\n第二行"));
  window_.set_label_text(L"<b>not markup</b>");
  EXPECT_EQ(label()->textFormat(), Qt::PlainText);

  window_.show();
  EXPECT_TRUE(window_.label_visible());
  window_.set_label_visible(false);
  EXPECT_FALSE(window_.label_visible());
  EXPECT_FALSE(label()->isVisible());
  window_.set_label_visible(true);
  EXPECT_TRUE(label()->isVisible());
}

// The bar shows long work beside the status text; totals beyond what a
// QProgressBar counts (int) keep their proportion.
TEST_F(QtWindowTest, ProgressBarShowsTheShareDoneAndHidesAtZeroTotal) {
  window_.show();
  auto* bar = form()->findChild<QProgressBar*>("progress");
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isVisible());
  window_.set_progress(50, 200);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->value() * 4, bar->maximum());
  window_.set_progress(3'000'000'000L, 6'000'000'000L);
  EXPECT_NEAR(static_cast<double>(bar->value()) / bar->maximum(), 0.5, 0.001);
  EXPECT_GT(bar->geometry().top(), label()->geometry().top()) << "the bar lies along the status text's bottom";
  window_.set_progress(7, -1);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->maximum(), 0) << "an unknown total shows a busy bar";
  window_.set_progress(0, 0);
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(QtWindowTest, ClickReachesShownButtonsOnly) {
  window_.show();
  const QPoint dl_centre(40 + 80, 32 + 24);
  window_.set_button_left(Button::dl, kButtonShownLeft);
  click_at(dl_centre);
  EXPECT_EQ(events_.log, std::vector<std::string>{"click dl"});

  // Moved out of the client area, the button is no longer where the user clicks.
  events_.log.clear();
  window_.set_button_left(Button::dl, kButtonHiddenLeft);
  click_at(dl_centre);
  EXPECT_TRUE(events_.log.empty());
  // Nor does it take a click from the keyboard (it may still hold the focus).
  button("dl")->click();
  EXPECT_TRUE(events_.log.empty());
}

TEST_F(QtWindowTest, DoubleClickCountsOnTheBackgroundOnly) {
  window_.show();
  window_.set_button_left(Button::ul, kButtonShownLeft);
  struct Case {
    const char* where;
    QPoint at;
    bool label_visible;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"background", {5, 5}, true, {"dblclick"}},
      {"shown button", {120, 120}, true, {}},
      {"shown label", {5, 300}, true, {}},
      {"hidden label", {5, 300}, false, {"dblclick"}},
      {"where a hidden button was", {120, 56}, true, {"dblclick"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    events_.log.clear();
    window_.set_label_visible(c.label_visible);
    send_mouse(QEvent::MouseButtonDblClick, c.at);
    EXPECT_EQ(events_.log, c.log);
  }
}

TEST_F(QtWindowTest, InputBoxReturnsTheTypedTextOrNothingWhenCancelled) {
  window_.show();
  QString seen_title, seen_prompt, seen_default;
  gui::answer_next_modal<QInputDialog>([&](QInputDialog* dialog) {
    seen_title = dialog->windowTitle();
    seen_prompt = dialog->labelText();
    seen_default = dialog->textValue();
    dialog->setTextValue("482915736");
    dialog->accept();
  });
  EXPECT_EQ(window_.input_box(L"Serial number: ", L"服务", L"默认"), std::optional<std::wstring>(L"482915736"));
  EXPECT_EQ(seen_title, QString::fromWCharArray(L"服务"));
  EXPECT_EQ(seen_prompt, "Serial number: ");
  EXPECT_EQ(seen_default, QString::fromWCharArray(L"默认"));

  gui::answer_next_modal<QInputDialog>([](QInputDialog* dialog) {
    dialog->setTextValue("typed, then cancelled");
    dialog->reject();
  });
  EXPECT_EQ(window_.input_box(L"Serial number: ", L"", L""), std::nullopt);

  // An accepted empty answer is an answer, not a cancel.
  gui::answer_next_modal<QInputDialog>([](QInputDialog* dialog) { dialog->accept(); });
  EXPECT_EQ(window_.input_box(L"Serial number: ", L"", L""), std::optional<std::wstring>(L""));
}

TEST_F(QtWindowTest, MessageBoxShowsIconTitleTextAndOneButton) {
  struct Case {
    BoxIcon icon;
    QMessageBox::Icon expected;
  };
  for (const Case& c : {Case{BoxIcon::critical, QMessageBox::Critical}, Case{BoxIcon::information, QMessageBox::Information}}) {
    QMessageBox::Icon seen_icon = QMessageBox::NoIcon;
    QString seen_title, seen_text;
    qsizetype buttons = 0;
    gui::answer_next_modal<QMessageBox>([&](QMessageBox* box) {
      seen_icon = box->icon();
      seen_title = box->windowTitle();
      seen_text = box->text();
      buttons = box->buttons().size();
      box->button(QMessageBox::Ok)->click();
    });
    window_.message_box(c.icon, L"错误讯息", L"Error: 第一行\r\n第二行");
    EXPECT_EQ(seen_icon, c.expected);
    EXPECT_EQ(seen_title, QString::fromWCharArray(L"错误讯息"));
    EXPECT_EQ(seen_text, QString::fromWCharArray(L"Error: 第一行\n第二行"));
    EXPECT_EQ(buttons, 1);
  }
}

TEST_F(QtWindowTest, TimerTicksWithoutReentry) {
  int depth = 0;
  int deepest = 0;
  events_.on_timer_hook = [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    if (events_.count("timer") == 1) {
      // A search step that pumps events for many intervals.
      const auto until = std::chrono::steady_clock::now() + 30ms;
      while (std::chrono::steady_clock::now() < until) window_.do_events();
    }
    --depth;
  };
  window_.set_timer_interval(1);
  EXPECT_EQ(window_.timer_interval(), 1);
  pump_until([&] { return events_.count("timer") >= 3; });
  EXPECT_EQ(deepest, 1);

  window_.set_timer_interval(0);
  EXPECT_EQ(window_.timer_interval(), 0);
  const int ticks = events_.count("timer");
  QEventLoop idle;
  QTimer::singleShot(30, &idle, &QEventLoop::quit);
  idle.exec();
  EXPECT_EQ(events_.count("timer"), ticks) << "interval 0 stops the timer";
}

TEST_F(QtWindowTest, SettingTheSameIntervalKeepsTheTimerRunning) {
  window_.set_timer_interval(20);
  // Restarting on every set would postpone the tick for ever.
  pump_until([&] {
    window_.set_timer_interval(20);
    return events_.count("timer") > 0;
  });
}

TEST_F(QtWindowTest, CloseRequestClosesTheWindowAndEndsRun) {
  window_.show();
  window_.set_timer_interval(1);
  window_.poll_close_request([&] { return events_.count("timer") >= 3; });
  QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });  // safety net
  EXPECT_EQ(window_.run(), 0);
  EXPECT_EQ(events_.count("close"), 1);
  EXPECT_FALSE(form()->isVisible());
}

TEST_F(QtWindowTest, ClosingByTheUserCallsOnCloseOnce) {
  window_.show();
  form()->close();
  form()->close();
  EXPECT_EQ(events_.log, std::vector<std::string>{"close"});
  EXPECT_EQ(window_.run(), 0) << "a window closed before run() has nothing to run";
}

}  // namespace
}  // namespace kyr
