// The real window, driven on Qt's offscreen platform.
#include "platform/qt/qt_window.h"

#include <gtest/gtest.h>

#include <QApplication>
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
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/gui_helpers.h"
#include "tests/support/recording_events.h"
#include "tests/support/window_contract.h"

namespace kyr {
namespace {

using namespace std::chrono_literals;

const char kProgramName[] = "gui_qt_window_test";

// The application, and what a case leaves in it: quit() ends every event
// loop, and Qt keeps that request until QApplication::exec() runs again;
// until then every modal box would return at once. A round of exec() when
// the case's window is gone clears it for the next case.
class QtApplication {
 public:
  // Runs before the window is built, because application_ is declared ahead of window_ in
  // QtDriver.
  QtApplication() { gui::ensure_application(kProgramName); }
  // The zero-delay exit is queued before exec() starts, since exec() blocks until something inside
  // its own loop calls exit; the timer then fires in that round, exec() returns at once, and its
  // result is ignored.
  ~QtApplication() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QApplication::exec();
  }
  // A copy would run a second exec() round from its own destructor.
  QtApplication(const QtApplication&) = delete;
  QtApplication& operator=(const QtApplication&) = delete;
};

// The Qt window, played as a user would: mouse events where the widgets are,
// answers from inside the modal dialogs' own event loops.
class QtDriver {
 public:
  // QtWindowTest binds its window_ reference to this member, so that reference is good only while
  // the driver lives.
  QtWindow& window() { return window_; }

  // The close test passes a predicate that turns true after three timer events, after which run()
  // is expected to return 0.
  void poll_close_request(std::function<bool()> requested) { window_.poll_close_request(std::move(requested)); }
  // At the middle of the place where the button stands when shown.
  void click(Button button) {
    // Each part is converted to pixels before halving, so the integer division happens in pixels:
    // for the ul button, whose rectangle the geometry test shows as 40,96 and 161 by 49, this
    // gives (40+80, 96+24) = (120, 120), the point the double-click test uses for a shown button.
    const QPoint at(twips_to_pixels(kButtonShownLeft) + twips_to_pixels(kButtonWidthTwips) / 2,
                    twips_to_pixels(button_top_twips(button)) + twips_to_pixels(kButtonHeightTwips) / 2);
    // Both press and release go to one point, because a push button reports a click only when a
    // release follows a press inside it.
    gui::send_mouse(window_.widget(), QEvent::MouseButtonPress, at);
    gui::send_mouse(window_.widget(), QEvent::MouseButtonRelease, at);
  }
  // (5, 5) lies left of the shown buttons' column at 40 and above the first button's top at 32, so
  // it hits only the form itself.
  void double_click_background() { gui::double_click_at(window_.widget(), QPoint(5, 5)); }
  // close() goes through the widget's normal close handling, the same path as a user closing the
  // window.
  void close_by_user() { window_.widget()->close(); }
  // The answer is registered before the code that opens the box runs, since that code blocks
  // inside the dialog's own loop; on a cancel the box is rejected with text still in it, so
  // whatever the window reports for a cancel cannot have come from the text field.
  void answer_next_input_box(const std::optional<std::wstring>& answer) {
    gui::answer_next_modal<QInputDialog>([answer](QInputDialog* dialog) {
      if (answer) {
        dialog->setTextValue(QString::fromStdWString(*answer));
        dialog->accept();
      } else {
        dialog->setTextValue("typed, then cancelled");
        dialog->reject();
      }
    });
  }
  // A case whose window never asks to close would block here; the single-shot timer ends the loop
  // with 99 after ten seconds. Being local, it is destroyed when run() returns and cannot fire
  // during a later case.
  int run() {
    QTimer safety_net;
    safety_net.setSingleShot(true);
    QObject::connect(&safety_net, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    safety_net.start(10s);
    return window_.run();
  }

 private:
  // Members are destroyed in reverse order, so the window is gone before the application's exec()
  // round runs, as QtApplication requires.
  QtApplication application_;  // made before the window, cleared after it
  QtWindow window_;
};

}  // namespace

namespace window_contract {
// Runs every shared window contract case against QtDriver, under the name Qt.
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, WindowContract, QtDriver);
}  // namespace window_contract

namespace {

const char kCjkFamily[] = "WenQuanYi Micro Hei";

// What only the Qt window does: its widgets.
class QtWindowTest : public ::testing::Test {
 protected:
  // The events are attached before any case acts, so the log holds everything the case causes.
  QtWindowTest() { window_.set_events(&events_); }

  QWidget* form() const { return window_.widget(); }
  // findChild returns nullptr for an unknown name, which is why the cases assert non-null before
  // using a button.
  QPushButton* button(const char* name) const { return form()->findChild<QPushButton*>(name); }
  QLabel* label() const { return form()->findChild<QLabel*>("Label1"); }

  void send_mouse(QEvent::Type type, QPoint at) { gui::send_mouse(form(), type, at); }

  RecordingEvents events_;
  QtDriver driver_;
  // Declared after driver_, so it is initialised only once the driver and its window exist.
  QtWindow& window_ = driver_.window();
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
    // The exact start geometry is checked here; a hidden button below is checked only for lying
    // wholly left of x = 0.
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
  // Asserting stops the case here, instead of reporting a missing glyph for every character.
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
    // QFontInfo reports the family actually resolved, so a silent fallback to another font fails
    // this check.
    EXPECT_EQ(QFontInfo(widget->font()).family(), kCjkFamily);
    const QFontMetrics metrics(widget->font());
    const QString text = widget == label() ? label()->text() : static_cast<QPushButton*>(widget)->text();
    // Converting to UTF-32 checks each code point whole, which is the form inFontUcs4 takes.
    for (char32_t character : text.toStdU32String()) {
      EXPECT_TRUE(metrics.inFontUcs4(character)) << "no glyph for U+" << std::hex << static_cast<unsigned>(character);
    }
  }
}

TEST_F(QtWindowTest, LabelKeepsTheTextAndShowsLineBreaks) {
  window_.set_label_text(L"第一行\r\n第二行");
  EXPECT_EQ(window_.label_text(), L"第一行\r\n第二行");
  // The widget shows LF line breaks, while label_text() still returns the CRLF text as it was
  // given.
  EXPECT_EQ(label()->text(), QString::fromWCharArray(L"第一行\n第二行"));
  window_.set_label_text(L"<b>not markup</b>");
  EXPECT_EQ(label()->textFormat(), Qt::PlainText);

  // isVisible() is false for any child until the form itself is shown.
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
  // 50 of 200 is a quarter, so the check holds whatever scale the bar uses internally.
  EXPECT_EQ(bar->value() * 4, bar->maximum());
  // Both numbers exceed an int; only their ratio of one half must survive, to within 0.001.
  window_.set_progress(3'000'000'000L, 6'000'000'000L);
  EXPECT_NEAR(static_cast<double>(bar->value()) / bar->maximum(), 0.5, 0.001);
  EXPECT_GT(bar->geometry().top(), label()->geometry().top()) << "the bar lies along the status text's bottom";
  // A negative total is an unknown total.
  window_.set_progress(7, -1);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->maximum(), 0) << "an unknown total shows a busy bar";
  window_.set_progress(0, 0);
  EXPECT_FALSE(bar->isVisible());
}

// A button moved out of the client area is out of the mouse's reach (the
// window contract); it may still hold the focus, and takes no click from the
// keyboard either.
TEST_F(QtWindowTest, HiddenButtonTakesNoClickFromTheKeyboard) {
  window_.show();
  window_.set_button_left(Button::dl, kButtonShownLeft);
  window_.set_button_left(Button::dl, kButtonHiddenLeft);
  // click() fires the button without any mouse event, the way a keyboard press on a focused button
  // would.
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
  // (120, 56) falls within the dl button's rows, 32 to 81, but only ul was shown, so dl still lies
  // at its start position; (5, 300) is inside the label's rectangle from 264 to 321.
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
    // Hiding the label lets a double click at its place count as background.
    window_.set_label_visible(c.label_visible);
    send_mouse(QEvent::MouseButtonDblClick, c.at);
    EXPECT_EQ(events_.log, c.log);
  }
}

TEST_F(QtWindowTest, InputBoxShowsTitlePromptAndDefaultText) {
  window_.show();
  QString seen_title, seen_prompt, seen_default;
  // Registered before input_box() is called, because that call does not return until the dialog
  // closes.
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
      // Clicking Ok closes the box, so message_box() can return and the loop can go on to the next
      // icon.
      box->button(QMessageBox::Ok)->click();
    });
    window_.message_box(c.icon, L"错误讯息", L"Error: 第一行\r\n第二行");
    EXPECT_EQ(seen_icon, c.expected);
    EXPECT_EQ(seen_title, QString::fromWCharArray(L"错误讯息"));
    EXPECT_EQ(seen_text, QString::fromWCharArray(L"Error: 第一行\n第二行"));
    EXPECT_EQ(buttons, 1);
  }
}

TEST_F(QtWindowTest, ClosedFormIsNoLongerOnScreen) {
  window_.show();
  // A 1 ms interval makes the three timer events the close predicate waits for arrive long before
  // the driver's ten-second exit with 99.
  window_.set_timer_interval(1);
  window_.poll_close_request([&] { return events_.count("timer") >= 3; });
  EXPECT_EQ(driver_.run(), 0);
  EXPECT_FALSE(form()->isVisible());
}

}  // namespace
}  // namespace kyr
