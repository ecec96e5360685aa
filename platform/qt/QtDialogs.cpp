#include "platform/qt/QtDialogs.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>

#include <chrono>
#include <future>
#include <memory>

#include "platform/qt/QtGuiThread.h"

namespace kestrel::platform {

namespace {

QString fromBytes(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// Shows the box on the GUI thread; `answered` is called once, with the
// answer, when the box closes.
void showBox(const std::string& caption, const std::string& text, Buttons buttons,
             std::function<void(Answer)> answered) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, fromBytes(caption), fromBytes(text), QMessageBox::NoButton);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    QPushButton* yes = nullptr;
    if (buttons == Buttons::YesNo) {
        yes = box->addButton(QMessageBox::Yes);
        QPushButton* no = box->addButton(QMessageBox::No);
        box->setDefaultButton(yes);
        box->setEscapeButton(no);
    } else {
        QPushButton* ok = box->addButton(QMessageBox::Ok);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
    }
    // finished comes once, whether a button, a key or the window manager
    // closed the box; clickedButton then names the button that counts.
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
    return future.get();
}

}  // namespace kestrel::platform
