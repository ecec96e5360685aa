#include "platform/qt/QtWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

#include "platform/qt/QtGuiThread.h"
#include "platform/qt/QtKeys.h"
#include "platform/qt/QtSessionEnd.h"
#include "platform/qt/ScreenScale.h"

namespace kestrel::platform {

namespace {

constexpr int kStartWidth = 640;
constexpr int kStartHeight = 400;

QString fromBytes(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// The picture from the top-left corner, one widget pixel per picture pixel:
// on a screen of scale s, s device pixels per picture pixel (ScreenScale).
// The scaled image is made when the picture or the ratio changes, and only
// then, so a repaint of an unchanged window costs a copy.
class ChartView final : public QWidget {
public:
    ChartView() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(kStartWidth, kStartHeight);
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

// Reports the mouse button on the menu bar's items to MenuBarPresses and
// lets the bar go on as usual (the items' own triggers do nothing).
class MenuBarWatcher final : public QObject {
public:
    MenuBarWatcher(MenuBarPresses& presses, QMenuBar* bar) : QObject(bar), presses_(presses), bar_(bar) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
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
    int itemAt(const QPoint& point) const {
        QAction* action = bar_->actionAt(point);
        return action == nullptr ? -1 : static_cast<int>(bar_->actions().indexOf(action));
    }

    MenuBarPresses& presses_;
    QMenuBar* bar_;
};

}  // namespace

// The top-level window: an optional menu bar above the picture, its size
// fixed to theirs.
class ChartWindow final : public QWidget {
public:
    explicit ChartWindow(InputSink& sink) : sink_(sink) {
        setFocusPolicy(Qt::StrongFocus);
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
        layout_->setSizeConstraint(QLayout::SetFixedSize);
        view_ = new ChartView;
        layout_->addWidget(view_);
    }

    void showPicture(const QImage& picture) { view_->showPicture(picture); }

    void setMenuBar(const std::vector<std::string>& labels, MenuBarPresses& presses) {
        auto* bar = new QMenuBar(this);
        // Inside the window, where the mouse on it can be watched, also on
        // desktops that would move it to a global menu.
        bar->setNativeMenuBar(false);
        for (const std::string& label : labels) bar->addAction(fromBytes(label));
        bar->installEventFilter(new MenuBarWatcher(presses, bar));
        layout_->setMenuBar(bar);
        delete bar_;
        bar_ = bar;
        bar_->show();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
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
                break;
        }
        event->accept();
    }

    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        sink_.exitRequested();
    }

    // Tab is a key for the program, not a move between widgets.
    bool focusNextPrevChild(bool) override { return false; }

private:
    InputSink& sink_;
    QVBoxLayout* layout_ = nullptr;
    ChartView* view_ = nullptr;
    QMenuBar* bar_ = nullptr;
};

QtWindow::QtWindow() = default;

QtWindow::~QtWindow() {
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
        std::lock_guard lock(mutex_);
        title = title_;
    }
    widget_->setWindowTitle(fromBytes(title));
}

WindowHandle QtWindow::findWindow(const std::string& title) {
    WindowHandle found = 0;
    runOnGuiThread([&] {
        if (widget_ != nullptr && widget_->windowTitle() == fromBytes(title)) found = kHandle;
    });
    return found;
}

void QtWindow::present(const std::uint8_t* rgb, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
    // The chart changes about every ten seconds; repainting 50 times a
    // second what is already on screen would only burn time.
    if (width == lastWidth_ && height == lastHeight_ && std::memcmp(rgb, lastRgb_.data(), bytes) == 0) return;
    lastRgb_.assign(rgb, rgb + bytes);
    lastWidth_ = width;
    lastHeight_ = height;

    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        std::memcpy(picture.scanLine(y), rgb + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    }
    {
        std::lock_guard lock(mutex_);
        picture_ = std::move(picture);
    }
    if (!repaintQueued_.exchange(true)) postToGuiThread([this] { showLatestPicture(); });
}

void QtWindow::showLatestPicture() {
    // Cleared first: a picture that comes while this one is shown queues
    // its own repaint.
    repaintQueued_ = false;
    QImage picture;
    {
        std::lock_guard lock(mutex_);
        picture = picture_;
    }
    if (widget_ != nullptr && !picture.isNull()) widget_->showPicture(picture);
}

bool QtWindow::attachMenuBar(WindowHandle window, const std::vector<std::string>& labels, MenuBarPresses& presses) {
    bool attached = false;
    runOnGuiThread([&] {
        if (window != kHandle || widget_ == nullptr) return;
        presses.reset(static_cast<int>(labels.size()));
        widget_->setMenuBar(labels, presses);
        attached = true;
    });
    return attached;
}

}  // namespace kestrel::platform
