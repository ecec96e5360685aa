#include "platform/qt/QtWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>
#include <memory>

#include "platform/common/MenuBarKeys.h"
#include "platform/qt/QtGuiThread.h"
#include "platform/qt/QtKeys.h"
#include "platform/qt/QtSessionEnd.h"
#include "platform/qt/ScreenScale.h"

namespace kestrel::platform {

namespace {

constexpr int kStartWidth = 640;
constexpr int kStartHeight = 400;
// The picture after selectMode, the size a window that never changes its
// size is given from the start.
constexpr int kChartWidth = 640;
constexpr int kChartHeight = 480;

QString fromBytes(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// The picture from the top-left corner, one widget pixel per picture pixel:
// on a screen of scale s, s device pixels per picture pixel (ScreenScale).
// The scaled image is made when the picture or the ratio changes, and only
// then, so a repaint of an unchanged window costs a copy.
class ChartView final : public QWidget {
public:
    explicit ChartView(QSize start) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(start);
    }

    void showPicture(const QImage& picture) {
        picture_ = picture;
        shown_ = QImage();
        if (size() != picture_.size()) setFixedSize(picture_.size());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (picture_.isNull()) {
            painter.fillRect(rect(), Qt::black);
            return;
        }
        const double ratio = devicePixelRatioF();
        if (shown_.isNull() || shownRatio_ != ratio) {
            shown_ = scaleForScreen(picture_, ratio);
            shownRatio_ = ratio;
        }
        painter.drawImage(0, 0, shown_);
    }

private:
    QImage picture_;
    QImage shown_;
    double shownRatio_ = 0;
};

// Qt's own keyboard way into the bar (Alt, with the bar taking the focus)
// is off: MenuBarKeys gives the same as Windows, F10 included, while the
// keys stay the window's.
class WithoutAltNavigation final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Reports the mouse button on the menu bar's items to MenuBarPresses and
// lets the bar go on as usual (the items' own triggers do nothing). A
// press takes the keyboard back from the bar first.
class MenuBarWatcher final : public QObject {
public:
    MenuBarWatcher(MenuBarPresses& presses, MenuBarKeys& keys, QMenuBar* bar)
        : QObject(bar), presses_(presses), keys_(keys), bar_(bar) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                keys_.leave();
                if (mouse->button() == Qt::LeftButton) presses_.press(itemAt(mouse->position().toPoint()));
                break;
            }
            case QEvent::MouseMove: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->buttons() & Qt::LeftButton) presses_.moveTo(itemAt(mouse->position().toPoint()));
                break;
            }
            case QEvent::MouseButtonRelease: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton) presses_.release();
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    // Actions are added in the order of the labels, so the index found here is also the item's
    // index in the menu; -1 means the point is on no item.
    int itemAt(const QPoint& point) const {
        QAction* action = bar_->actionAt(point);
        return action == nullptr ? -1 : static_cast<int>(bar_->actions().indexOf(action));
    }

    MenuBarPresses& presses_;
    MenuBarKeys& keys_;
    QMenuBar* bar_;
};

// True where the compositor, not the program, has the last word on a
// window's size (Wayland). There a mapped window that changes its own size
// twice in quick succession (the menu bar, then the first picture) can end
// at the first of the two: sway 1.10 answers each change with a configure
// of that size, and Qt 6.8 applies one that comes late after the second
// change, min and max sizes notwithstanding.
bool sizeFixedBeforeShow() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// The height a menu bar of one row of items takes in `window`, before the
// bar exists: every bar has the same style and font, whatever its labels.
int menuBarHeight(QWidget* window) {
    QMenuBar probe(window);
    probe.setNativeMenuBar(false);
    probe.addAction(QStringLiteral("Help"));
    probe.ensurePolished();
    return probe.sizeHint().height();
}

}  // namespace

// The top-level window: an optional menu bar above the picture, its size
// fixed to theirs. Where the size is fixed before the window is shown,
// the window has the size it will have with the bar and the 640x480
// picture from the start (black, and an empty strip where the bar comes),
// and keeps it.
class ChartWindow final : public QWidget {
public:
    explicit ChartWindow(InputSink& sink) : sink_(sink) {
        setFocusPolicy(Qt::StrongFocus);
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
        layout_->setSizeConstraint(QLayout::SetFixedSize);
        const bool fixedFirst = sizeFixedBeforeShow();
        view_ = new ChartView(fixedFirst ? QSize(kChartWidth, kChartHeight) : QSize(kStartWidth, kStartHeight));
        layout_->addWidget(view_);
        if (fixedFirst) {
            barPlace_ = new QWidget(this);
            barPlace_->setFixedHeight(menuBarHeight(this));
            layout_->setMenuBar(barPlace_);
        }
    }

    void showPicture(const QImage& picture) { view_->showPicture(picture); }

    void setMenuBar(const std::vector<std::string>& labels, MenuBarPresses& presses) {
        auto* bar = new QMenuBar(this);
        // Inside the window, where the mouse on it can be watched, also on
        // desktops that would move it to a global menu.
        bar->setNativeMenuBar(false);
        auto* style = new WithoutAltNavigation;
        style->setParent(bar);
        bar->setStyle(style);
        for (const std::string& label : labels) bar->addAction(fromBytes(label));
        menuKeys_ = std::make_unique<MenuBarKeys>(presses);
        menuKeys_->reset(static_cast<int>(labels.size()));
        bar->installEventFilter(new MenuBarWatcher(presses, *menuKeys_, bar));
        layout_->setMenuBar(bar);
        delete bar_;
        delete barPlace_;
        barPlace_ = nullptr;
        bar_ = bar;
        bar_->show();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        event->accept();
        const MenuBarKeys::Key menuKey = menuBarKey(event->key());
        // A held F10 or Alt does not go in and out of the bar.
        const bool repeatedToggle =
            event->isAutoRepeat() && (menuKey == MenuBarKeys::Key::F10 || menuKey == MenuBarKeys::Key::Alt);
        if (menuKeys_ != nullptr && !repeatedToggle && menuKeys_->keyPressed(menuKey)) {
            showMenuHighlight();
            return;
        }
        const KeyAction action = translateKey(*event);
        switch (action.kind) {
            case KeyAction::Kind::Queue:
                for (const KeyEntry& key : action.keys) sink_.keyPressed(key.charCode, key.scanCode);
                break;
            case KeyAction::Kind::Pause:
                sink_.pausePressed();
                break;
            case KeyAction::Kind::Exit:
                sink_.exitRequested();
                break;
            case KeyAction::Kind::Ignore:
            case KeyAction::Kind::MenuBar:  // without a bar, or held: nothing
                break;
        }
    }

    void keyReleaseEvent(QKeyEvent* event) override {
        event->accept();
        if (menuKeys_ == nullptr || event->isAutoRepeat()) return;
        menuKeys_->keyReleased(menuBarKey(event->key()));
        showMenuHighlight();
    }

    // A press on the chart takes the keyboard back from the bar, as on Windows.
    void mousePressEvent(QMouseEvent* event) override {
        if (menuKeys_ != nullptr) {
            menuKeys_->leave();
            showMenuHighlight();
        }
        QWidget::mousePressEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override {
        if (menuKeys_ != nullptr) {
            menuKeys_->leave();
            showMenuHighlight();
        }
        QWidget::focusOutEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        // Ignoring the event keeps the window open; closing it only asks the sink for an exit.
        event->ignore();
        sink_.exitRequested();
    }

    // Tab is a key for the program, not a move between widgets.
    bool focusNextPrevChild(bool) override { return false; }

private:
    // The bar shows the item that has the keyboard highlighted, as on
    // Windows; the polls read it from MenuBarPresses.
    void showMenuHighlight() {
        if (bar_ == nullptr || menuKeys_ == nullptr) return;
        const int item = menuKeys_->highlighted();
        const QList<QAction*> actions = bar_->actions();
        QAction* shown = item >= 0 && item < actions.size() ? actions.at(item) : nullptr;
        if (bar_->activeAction() != shown) bar_->setActiveAction(shown);
    }

    InputSink& sink_;
    QVBoxLayout* layout_ = nullptr;
    ChartView* view_ = nullptr;
    QMenuBar* bar_ = nullptr;
    // Holds the bar's place until the bar comes (where the size is fixed
    // before the window is shown).
    QWidget* barPlace_ = nullptr;
    std::unique_ptr<MenuBarKeys> menuKeys_;
};

QtWindow::QtWindow() = default;

QtWindow::~QtWindow() {
    // Qt allows widgets to be destroyed only on the GUI thread, so on another thread the widget is
    // left alone.
    if (isGuiThread()) delete widget_;
}

void QtWindow::start(InputSink& sink) {
    if (endsWithSession_) watchSessionEnd(sink);
    widget_ = new ChartWindow(sink);
    applyTitle();
    {
        std::lock_guard lock(mutex_);
        if (!picture_.isNull()) widget_->showPicture(picture_);
    }
    widget_->show();
    widget_->activateWindow();
}

void QtWindow::setTitle(const std::string& title) {
    {
        std::lock_guard lock(mutex_);
        title_ = title;
    }
    postToGuiThread([this] { applyTitle(); });
}

void QtWindow::applyTitle() {
    if (widget_ == nullptr) return;
    std::string title;
    {
        // The lock covers only the copy, so a thread calling setTitle does not wait for Qt's work
        // on the window.
        std::lock_guard lock(mutex_);
        title = title_;
    }
    widget_->setWindowTitle(fromBytes(title));
}

WindowHandle QtWindow::findWindow(const std::string& title) {
    WindowHandle found = 0;
    // The lambda may capture locals by reference because this call returns only after it has run.
    // From another thread it queues behind an earlier setTitle of the same caller, so that title
    // is already in place.
    runOnGuiThread([&] {
        if (widget_ != nullptr && widget_->windowTitle() == fromBytes(title)) found = kHandle;
    });
    return found;
}

void QtWindow::present(const std::uint8_t* rgb, int width, int height) {
    if (width <= 0 || height <= 0) return;
    // rgb must hold height rows of width * 3 bytes without padding: 640 by 400 makes 1920 bytes a
    // row and 768000 in all.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
    // The chart changes about every ten seconds; repainting 50 times a
    // second what is already on screen would only burn time.
    if (width == lastWidth_ && height == lastHeight_ && std::memcmp(rgb, lastRgb_.data(), bytes) == 0) return;
    // This copy and the last size are used without the lock, so calls to present must not overlap.
    lastRgb_.assign(rgb, rgb + bytes);
    lastWidth_ = width;
    lastHeight_ = height;

    QImage picture(width, height, QImage::Format_RGB888);
    // QImage pads each row to a multiple of four bytes: a width of 641 has 1923 bytes of data in a
    // row of 1924. One copy of the whole block would shift every row after the first.
    for (int y = 0; y < height; ++y) {
        std::memcpy(picture.scanLine(y), rgb + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    }
    {
        std::lock_guard lock(mutex_);
        picture_ = std::move(picture);
    }
    // At most one repaint waits in the queue. When the flag was already set, the waiting repaint
    // picks up this picture, which works because the picture is stored before the flag is tested.
    if (!repaintQueued_.exchange(true)) postToGuiThread([this] { showLatestPicture(); });
}

void QtWindow::showLatestPicture() {
    // Cleared first: a picture that comes while this one is shown queues
    // its own repaint.
    repaintQueued_ = false;
    QImage picture;
    {
        std::lock_guard lock(mutex_);
        // QImage shares its pixels between copies, so the lock is held only briefly.
        picture = picture_;
    }
    if (widget_ != nullptr && !picture.isNull()) widget_->showPicture(picture);
}

bool QtWindow::attachMenuBar(WindowHandle window, const std::vector<std::string>& labels, MenuBarPresses& presses) {
    bool attached = false;
    runOnGuiThread([&] {
        // Leaves only the lambda; attached stays false and the caller gets that as failure.
        if (window != kHandle || widget_ == nullptr) return;
        // The counter learns the new number of items before the new bar can report a press. Both
        // steps run in one go on the GUI thread, so no mouse event falls between them.
        presses.reset(static_cast<int>(labels.size()));
        widget_->setMenuBar(labels, presses);
        attached = true;
    });
    return attached;
}

}  // namespace kestrel::platform
