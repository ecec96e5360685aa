#include "platform/qt/QtDialogs.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <chrono>
#include <future>
#include <memory>

#include "platform/qt/QtGuiThread.h"

namespace kestrel::platform {

namespace {

constexpr auto kGoneCheck = std::chrono::milliseconds(20);

QString fromBytes(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// A Yes/No report is answered by its buttons only, as on Windows, where
// such a box offers no working close button and ignores Escape: an operator
// who closes a box to be rid of it must not end the program by that.
class ReportBox final : public QMessageBox {
public:
    ReportBox(const QString& caption, const QString& text, bool buttonsOnly)
        : QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton), buttonsOnly_(buttonsOnly) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (buttonsOnly_ && event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    // A close request (the window manager's, or any other) is refused until
    // a button has answered; the button's own closing comes after it.
    void closeEvent(QCloseEvent* event) override {
        if (buttonsOnly_ && clickedButton() == nullptr) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    bool buttonsOnly_;
};

// Makes the box at least as wide as its title needs in a window manager's
// title bar, with room for the bar's icon and buttons: sized to its three
// short lines alone, the box would show its title cut ("Unha...r #53").
// The title is measured in the box's own font made bold, which is no smaller
// than the title fonts of the usual desktops.
void fitTitle(QMessageBox& box, const QString& caption) {
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int buttons = 4 * (metrics.height() + 8);
    const int width = metrics.horizontalAdvance(caption) + buttons;
    // The message box sizes itself to its layout's minimum width when shown;
    // a spacer across the grid's columns sets that minimum.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()); grid != nullptr) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    } else {
        box.setMinimumWidth(width);
    }
}

// Shows the box on the GUI thread; `answered` is called once, with the
// answer, when the box closes.
void showBox(const std::string& caption, const std::string& text, Buttons buttons,
             std::function<void(Answer)> answered) {
    const bool yesNo = buttons == Buttons::YesNo;
    auto* box = new ReportBox(fromBytes(caption), fromBytes(text), yesNo);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    if (yesNo) {
        // No close button in the title bar, where the window manager lets
        // the window choose: only Yes or No answers.
        box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    } else {
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    fitTitle(*box, fromBytes(caption));
    QPushButton* yes = nullptr;
    if (yesNo) {
        // Enter answers Yes; Tab or the mnemonics (Y, N) reach either button.
        yes = box->addButton(QMessageBox::Yes);
        box->addButton(QMessageBox::No);
        box->setDefaultButton(yes);
    } else {
        QPushButton* ok = box->addButton(QMessageBox::Ok);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
    }
    // finished comes once, when a button (or, for OK, a key or the window
    // manager) closed the box; clickedButton then names the button.
    QObject::connect(box, &QMessageBox::finished, box, [box, yes, buttons, answered = std::move(answered)](int) {
        if (buttons == Buttons::Ok) {
            answered(Answer::Ok);
        } else {
            answered(box->clickedButton() == yes ? Answer::Yes : Answer::No);
        }
    });
    box->show();
    box->raise();
    box->activateWindow();
}

}  // namespace

Answer QtDialogs::messageBox(const std::string& caption, const std::string& text, Buttons buttons) {
    auto answer = std::make_shared<std::promise<Answer>>();
    std::future<Answer> future = answer->get_future();
    auto given = std::make_shared<bool>(false);
    auto answered = [answer, given](Answer value) {
        if (*given) return;
        *given = true;
        answer->set_value(value);
    };
    if (isGuiThread()) {
        // Nobody may wait on the GUI thread: run the box's own event loop.
        showBox(caption, text, buttons, answered);
        while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return future.get();
    }
    postToGuiThread([caption, text, buttons, answered] { showBox(caption, text, buttons, answered); });
    // With the display gone the box can no longer be answered: it counts as
    // not shown (for a report: as Yes), and the control thread goes on to
    // its next event check, where the stop request parks it.
    while (future.wait_for(kGoneCheck) != std::future_status::ready) {
        if (guiThreadGone()) return Answer::NotShown;
    }
    return future.get();
}

}  // namespace kestrel::platform
