// The desktop backend's own behaviour, on Qt's offscreen platform: how keys
// become key-queue entries, how mouse presses on the menu bar become the
// highlight the polls read, the menu functions over the window, the one
// command the shell knows, how the message boxes answer, and the picture
// scaled for screens of any scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtGuiThread.h"
#include "platform/qt/QtKeys.h"
#include "platform/qt/QtMenus.h"
#include "platform/qt/QtSessionEnd.h"
#include "platform/qt/QtShell.h"
#include "platform/qt/QtWindow.h"
#include "platform/qt/ScreenScale.h"

namespace kestrel::platform {
namespace {

// ---------------------------------------------------------------- keys

constexpr std::uint32_t kNoSymbol = 0;
// X key codes are evdev codes plus 8.
constexpr std::uint32_t keyCode(std::uint32_t evdev) { return evdev + 8; }

// Each row feeds translateKey one Qt key event together with the X symbol and key code behind it,
// and fixes both results: the kind of action and the exact entries queued. A KeyEntry pairs a
// character with a scan code, and a key without a character gets character 0.
TEST(QtKeys, KeysBecomeWhatTheWindowsProgramQueues) {
    using Kind = KeyAction::Kind;
    // `code` holds the X key code, so rows write it as keyCode(evdev). `keys` stays empty in the
    // rows whose kind is not Queue.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::uint32_t symbol;
        std::uint32_t code;
        Kind kind;
        std::vector<KeyEntry> keys;
        const char* why;
    };
    // For most keys the queued scan code is the X code less 8: F1 comes in as 67 and is queued as
    // 0x3B, which is 59. The navigation keys differ between evdev and PC numbering and need a
    // mapping: Up is evdev 103 but 0x48 (72), Delete is 111 but 0x53 (83). Keypad Enter, evdev 96,
    // is folded onto 0x1C (28), the code of the main Enter. Delete also shows that the text Qt
    // supplies, here 0x7F, is not taken over blindly.
    const std::vector<Case> cases = {
        {Qt::Key_A, Qt::NoModifier, "a", 0x61, keyCode(30), Kind::Queue, {{'a', 30}}, "a letter with its scan code"},
        {Qt::Key_A, Qt::ShiftModifier, "A", 0x41, keyCode(30), Kind::Queue, {{'A', 30}}, "shifted letter"},
        {Qt::Key_A, Qt::ControlModifier, QString(QChar(1)), 0x61, keyCode(30), Kind::Queue, {{1, 30}}, "Ctrl+A is code 1"},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", 0xFF1B, keyCode(1), Kind::Queue, {{27, 1}}, "Escape is 27, the closing key"},
        {Qt::Key_Return, Qt::NoModifier, "\r", 0xFF0D, keyCode(28), Kind::Queue, {{13, 0x1C}}, "Enter"},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", 0xFF8D, keyCode(96), Kind::Queue, {{13, 0x1C}}, "keypad Enter as Enter"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "", 0xFE20, keyCode(15), Kind::Queue, {{9, 0x0F}}, "Shift+Tab is a Tab"},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", 0xFF08, keyCode(14), Kind::Queue, {{8, 0x0E}}, "Backspace"},
        {Qt::Key_F1, Qt::NoModifier, "", 0xFFBE, keyCode(59), Kind::Queue, {{0, 0x3B}}, "F1: 0 and scan code 59"},
        {Qt::Key_F10, Qt::NoModifier, "", 0xFFC7, keyCode(68), Kind::MenuBar, {}, "F10 is the menu bar's key"},
        {Qt::Key_F10, Qt::ShiftModifier, "", 0xFFC7, keyCode(68), Kind::Ignore, {}, "Shift+F10 is a system key too"},
        {Qt::Key_F12, Qt::NoModifier, "", 0xFFC9, keyCode(88), Kind::Queue, {{0, 0x58}}, "F12"},
        {Qt::Key_Up, Qt::NoModifier, "", 0xFF52, keyCode(103), Kind::Queue, {{0, 0x48}}, "Up: PC code 72, not evdev 103"},
        {Qt::Key_Left, Qt::KeypadModifier, "", 0xFF96, keyCode(75), Kind::Queue, {{0, 0x4B}}, "keypad Left"},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", 0xFFFF, keyCode(111), Kind::Queue, {{0, 0x53}}, "Delete has no character"},
        {Qt::Key_Pause, Qt::NoModifier, "", 0xFF13, keyCode(119), Kind::Pause, {}, "Pause holds the loop"},
        {0, Qt::ControlModifier, "", 0xFF6B, keyCode(119), Kind::Exit, {}, "Ctrl+Pause arrives as Break"},
        {Qt::Key_Pause, Qt::ControlModifier, "", 0xFF13, keyCode(119), Kind::Exit, {}, "Ctrl+Pause as Pause"},
        {Qt::Key_Control, Qt::ControlModifier, "", 0xFFE3, keyCode(29), Kind::Ignore, {}, "a modifier alone"},
        {Qt::Key_CapsLock, Qt::NoModifier, "", 0xFFE5, keyCode(58), Kind::Ignore, {}, "a lock key"},
        {Qt::Key_X, Qt::AltModifier, "x", 0x78, keyCode(45), Kind::Ignore, {}, "Alt combinations are system keys"},
        {Qt::Key_F4, Qt::AltModifier, "", 0xFFC1, keyCode(62), Kind::Ignore, {}, "Alt+F4 belongs to the desktop"},
        {Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)), 0xE9, keyCode(40), Kind::Queue, {{0xE9, 40}}, "Latin-1 letter"},
        {Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x20AC)), 0x20AC, keyCode(18), Kind::Queue, {{'?', 18}}, "beyond Latin-1"},
        {Qt::Key_VolumeUp, Qt::NoModifier, "", 0x1008FF13, keyCode(115), Kind::Ignore, {}, "no character, no known code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const KeyAction action = translateKey(c.key, c.modifiers, c.text, c.symbol, c.code);
        // Kind and entries are checked apart, so an ignored, menu, pause or exit key that still
        // left an entry behind would fail the row too.
        EXPECT_EQ(action.kind, c.kind);
        EXPECT_EQ(action.keys, c.keys);
    }
}

TEST(QtKeys, EveryCharacterOfAComposedTextIsQueued) {
    // Symbol 0 and code 0 model text that no single physical key produced, as an input method
    // delivers it. With no key to name, each character is queued in text order with scan code 0.
    const KeyAction action = translateKey(Qt::Key_unknown, Qt::NoModifier, "ab", kNoSymbol, 0);
    EXPECT_EQ(action.kind, KeyAction::Kind::Queue);
    EXPECT_EQ(action.keys, (std::vector<KeyEntry>{{'a', 0}, {'b', 0}}));
}

// ---------------------------------------------------------------- menu functions

class NoInput final : public InputSink {
public:
    // The menu test must hand the window a sink to start it, but looks at no input, so these calls
    // are dropped.
    void keyPressed(std::uint8_t, std::uint8_t) override {}
    void pausePressed() override {}
    void exitRequested() override {}
    bool exitTakenUp() const override { return false; }
};

// The record borrows `text` and does not copy it: the buffer must outlive the record, and later
// reads through the record write into that same buffer.
MenuItemRecord itemRecord(char* text, std::uint32_t id) {
    MenuItemRecord record;
    record.cbSize = QtMenus::kRecordSize;
    record.fMask = 19;
    record.wID = id;
    record.dwTypeData = text;
    // This is the room for a label including its NUL, so a read with this record can return three
    // characters at most.
    record.cch = 4;
    return record;
}

TEST(QtMenus, BuildsTheBarOnTheWindowAndReportsPressesAsHighlight) {
    QtWindow window;
    NoInput input;
    window.start(input);
    window.setTitle("Kestrel V0.03 US Edition 13/07/15");
    // Pending Qt events are delivered before the lookup, so the check does not depend on whether
    // the title takes effect at once or through an event.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.findWindow("Kestrel V0.03 US Edition 13/07/15"), QtWindow::kHandle);
    EXPECT_EQ(window.findWindow("Kestrel V0.03 US Edition 13/07/1"), 0) << "the title is compared whole";

    QtMenus menus(window);
    EXPECT_EQ(menus.loadFunctions(), 0) << "the toolkit always has its menus";
    const MenuHandle menu = menus.createMenu();
    EXPECT_NE(menu, 0);
    EXPECT_EQ(menus.getMenuItemCount(menu), 0);
    // A handle that createMenu did not return gives -1, which keeps an unknown menu apart from an
    // empty one, whose count is 0.
    EXPECT_EQ(menus.getMenuItemCount(menu + 1), -1);

    // One buffer is the label source for both inserts and the target of every later read. It is
    // far larger than the labels, so cch alone decides how much of a label comes back.
    char text[1000] = "Edit setup file";
    MenuItemRecord record = itemRecord(text, 0);
    EXPECT_EQ(menus.insertMenuItem(menu, 0, 1, record), 1);
    std::strcpy(text, "Help");
    // Ids follow positions here, 0 for the first item and 1 for the second, so the read at
    // position 1 must return wID 1.
    record = itemRecord(text, 1);
    EXPECT_EQ(menus.insertMenuItem(menu, 1, 1, record), 1);
    EXPECT_EQ(menus.getMenuItemCount(menu), 2);

    // Both refused calls come before the valid one, so that neither can be mistaken for a repeated
    // attach of a menu that is already on the window.
    EXPECT_EQ(menus.setMenu(0, menu), 0) << "no window";
    EXPECT_EQ(menus.setMenu(QtWindow::kHandle + 1, menu), 0) << "a window that is not ours";
    EXPECT_EQ(menus.getMenuItemInfo(menu, 0, 1, record), 1);
    EXPECT_EQ(record.fState, 0u);

    EXPECT_EQ(menus.setMenu(QtWindow::kHandle, menu), 1);
    // The press is on the item at index 1. The item at 0 is read as well, since the highlight must
    // mark the pressed item and leave its neighbour alone.
    menus.presses().press(1);
    EXPECT_EQ(menus.getMenuItemInfo(menu, 0, 1, record), 1);
    EXPECT_EQ(record.fState, 0u);
    // A read replaces cch with the label's length, so the room has to be set again before the next
    // read. With 4, "Help" is cut to "Hel" plus the NUL, while cch comes back as 4 because the
    // whole label has four characters.
    record.cch = 4;
    EXPECT_EQ(menus.getMenuItemInfo(menu, 1, 1, record), 1);
    EXPECT_EQ(record.fState, QtMenus::kStateHighlighted);
    EXPECT_EQ(record.wID, 1u);
    EXPECT_STREQ(text, "Hel") << "the label is copied into cch - 1 bytes and a NUL";
    EXPECT_EQ(record.cch, 4u) << "and cch becomes the label's length";
    menus.presses().release();
    // The state is computed anew on each read: the same record that just held the highlight must
    // come back with 0 after the release.
    EXPECT_EQ(menus.getMenuItemInfo(menu, 1, 1, record), 1);
    EXPECT_EQ(record.fState, 0u);

    EXPECT_EQ(menus.getMenuItemInfo(menu, 2, 1, record), 0) << "past the last item";
    // This is done last because the enlarged size spoils the record for further reads. Position 0
    // is valid, so the size alone can be the reason for the 0.
    record.cbSize = QtMenus::kRecordSize + 8;
    EXPECT_EQ(menus.getMenuItemInfo(menu, 0, 1, record), 0) << "a record larger than the system's";
}

// ---------------------------------------------------------------- shell

TEST(QtShell, OnlyTheNotepadCommandOpensAndOnlyThroughXdgOpen) {
    struct Case {
        std::string file;
        std::string parameters;
        bool opens;
        const char* why;
    };
    // The accepted form is the file "CMD" with parameters that start with "/C start notepad " and
    // go on with a name. The rejected rows each break one part of that: the command moved into the
    // file argument, another spelling and nesting, an empty name, another command, another
    // program.
    const std::vector<Case> cases = {
        {"CMD", "/C start notepad KestrelUS003.set", true, "the setup file"},
        {"CMD", "/C start notepad Kestrel Help.txt", true, "a name with a blank stays one argument"},
        {"CMD /C start notepad KestrelUS003.set", "", false, "the whole line as a file"},
        {"cmd", " /c CMD /C start notepad KestrelUS003.set", false, "the command processor's own form"},
        {"CMD", "/C start notepad ", false, "no file"},
        {"CMD", "/C del KestrelUS003.set", false, "anything else"},
        {"notepad", "KestrelUS003.set", false, "another program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The launcher is replaced by a recorder that reports success, so no process is started
        // and the exact argument list can be inspected. The list is declared before the shell
        // because the lambda holds a reference to it.
        std::vector<std::vector<std::string>> spawned;
        QtShell shell([&](const std::vector<std::string>& argv) {
            spawned.push_back(argv);
            return true;
        });
        const ProcessHandle handle = shell.execute(c.file, c.parameters);
        if (c.opens) {
            // There is no process to wait for after a successful start, so execute returns this
            // marker in place of a handle. A refused command returns 0.
            EXPECT_EQ(handle, QtShell::kStartedWithoutProcess);
            // An ASSERT, because the next line indexes the first entry.
            ASSERT_EQ(spawned.size(), 1u);
            // The prefix "/C start notepad " is 17 characters long, so substr(17) is the bare
            // name. "Kestrel Help.txt" must arrive as a single element: the argument list goes to
            // the launcher directly and no shell splits it at the blank.
            EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", c.parameters.substr(17)}));
        } else {
            EXPECT_EQ(handle, 0);
            // A refused command must not reach the launcher at all; returning 0 after a launch
            // would still be wrong.
            EXPECT_TRUE(spawned.empty());
        }
    }
    // Here the form of the command is right and the launcher itself reports failure, which has to
    // come out as 0 and not as the started marker.
    QtShell missing([](const std::vector<std::string>&) { return false; });
    EXPECT_EQ(missing.execute("CMD", "/C start notepad KestrelUS003.set"), 0) << "no xdg-open on the PATH";
}

TEST(QtShell, SaysWhenTheOpenerFoundNoProgram) {
    // The result is optional: exit status 0 gives no line at all, so a caller can print whatever
    // it gets.
    EXPECT_FALSE(QtShell::openerFailureLine("KestrelUS003.set", 0)) << "opened: nothing to say";
    // Status 3 is xdg-open's code for a missing tool or program. It gets advice naming the file in
    // quotes, so that a name with a blank stays readable, while other codes are shown as a number.
    const auto none = QtShell::openerFailureLine("Kestrel Help.txt", 3);
    ASSERT_TRUE(none);
    EXPECT_NE(none->find("\"Kestrel Help.txt\""), std::string::npos) << *none;
    EXPECT_NE(none->find("xdg-mime default"), std::string::npos) << "what to set: " << *none;
    EXPECT_EQ(none->find('\n'), std::string::npos) << "one line";
    const auto other = QtShell::openerFailureLine("KestrelUS003.set", 4);
    ASSERT_TRUE(other);
    EXPECT_NE(other->find("exit status 4"), std::string::npos) << *other;
}

// ---------------------------------------------------------------- message boxes

// Shows a box from another thread, as the control thread does, and lets
// `answer` act on it once it is on screen; returns what messageBox gave.
template <class Act>
Answer answerBox(Buttons buttons, Act answer, std::string* caption = nullptr, std::string* text = nullptr) {
    // Declared before the future, so it is destroyed after it. The future of std::async waits for
    // its thread when destroyed, and that thread uses this object by reference.
    QtDialogs dialogs;
    // launch::async forces a real second thread. A deferred call would run messageBox on this
    // thread inside get(), and no one would be left to press a button.
    auto result = std::async(std::launch::async, [&] { return dialogs.messageBox("Unhandled Error #53", "Line:146\nFile not found\nContinue?", buttons); });
    QMessageBox* box = nullptr;
    while (box == nullptr) {
        // This is the GUI thread, and no other event loop runs during the test: without this call
        // the other thread's box would not be put on screen.
        QCoreApplication::processEvents();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Visibility is part of the test so that a box that exists but is not on screen, not
            // yet shown or already closed, is not taken for the one to answer.
            if (auto* found = qobject_cast<QMessageBox*>(widget); found != nullptr && found->isVisible()) box = found;
        }
    }
    // Caption and text are copied before the action runs, since the box may be gone as soon as it
    // is answered.
    if (caption != nullptr) *caption = box->windowTitle().toStdString();
    if (text != nullptr) *text = box->text().toStdString();
    // Keys reach the active window's focus widget: the box becomes active a
    // moment after it shows, later on a loaded machine, and until then
    // QApplication::focusWidget() is null.
    const auto activeBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!box->isActiveWindow() && std::chrono::steady_clock::now() < activeBy) QCoreApplication::processEvents();
    // An EXPECT, because googletest's ASSERT macros return without a value and this function
    // returns an Answer. The action still runs after a failure here.
    EXPECT_TRUE(box->isActiveWindow()) << "the box did not become the active window within 10 s";
    answer(box);
    // A box the action left open fails the test and is then answered, so
    // that the next one can come.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waiting one millisecond at a time alternates with event processing. One long wait would
    // block the GUI thread, which the other thread needs to finish its box.
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        QCoreApplication::processEvents();
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the box is still open";
            // button() returns null for a standard button the box does not have, so a missing Yes
            // identifies the Ok box.
            box->button(QMessageBox::Yes) != nullptr ? box->button(QMessageBox::Yes)->click() : box->button(QMessageBox::Ok)->click();
        }
    }
    return result.get();
}

// Presses and releases a key (a push button clicks on the release of Space).
void pressKey(QWidget* box, int key) {
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack.
    // The key goes to the given widget itself, whatever has the focus, which is why the Tab test
    // passes in the focus widget.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &release);
}

TEST(QtDialogs, YesNoIsAnsweredByItsButtonsOnly) {
    std::string caption;
    std::string text;
    // Return is sent to the box and not to a button, so the answer shows which button is the
    // default: Yes.
    EXPECT_EQ(answerBox(Buttons::YesNo, [](QMessageBox* box) { pressKey(box, Qt::Key_Return); },
                        &caption, &text),
              Answer::Yes);
    EXPECT_EQ(caption, "Unhandled Error #53");
    EXPECT_EQ(text, "Line:146\nFile not found\nContinue?");
    // As on Windows: Escape and a close request leave the box open, and no
    // close button is offered; then a button answers.
    EXPECT_EQ(answerBox(Buttons::YesNo,
                        [](QMessageBox* box) {
                            EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowCloseButtonHint));
                            pressKey(box, Qt::Key_Escape);
                            // Closing may be finished by a later event, so events are processed
                            // before visibility is judged.
                            QCoreApplication::processEvents();
                            EXPECT_TRUE(box->isVisible()) << "Escape closed the box";
                            // QWidget::close() returns false when the close event was refused,
                            // which tells a refusal apart from a box that merely has not vanished
                            // yet.
                            EXPECT_FALSE(box->close()) << "a close request closed the box";
                            QCoreApplication::processEvents();
                            EXPECT_TRUE(box->isVisible()) << "a close request closed the box";
                            // The box must still work after the refused attempts. This click is
                            // also what lets messageBox return.
                            box->button(QMessageBox::Yes)->click();
                        }),
              Answer::Yes);
    EXPECT_EQ(answerBox(Buttons::YesNo, [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }), Answer::No);
    // N is sent without Alt, so the box has to accept the bare letter of the button's label.
    EXPECT_EQ(answerBox(Buttons::YesNo, [](QMessageBox* box) { pressKey(box, Qt::Key_N); }), Answer::No)
        << "the No button's mnemonic";
    EXPECT_EQ(answerBox(Buttons::YesNo,
                        [](QMessageBox* box) {
                            // The focus is placed by hand so that the walk with Tab starts from a
                            // known button.
                            box->button(QMessageBox::Yes)->setFocus();
                            // A failing ASSERT leaves just this lambda. The box then stays open
                            // until answerBox reaches its deadline and clicks Yes, so the expected
                            // No fails as well.
                            ASSERT_EQ(QApplication::focusWidget(), box->button(QMessageBox::Yes)) << "Yes has the focus";
                            // The focus widget is asked for again before each key, because Tab has
                            // moved the focus by the time Space is sent.
                            pressKey(QApplication::focusWidget(), Qt::Key_Tab);
                            ASSERT_EQ(QApplication::focusWidget(), box->button(QMessageBox::No)) << "Tab reaches No";
                            pressKey(QApplication::focusWidget(), Qt::Key_Space);
                        }),
              Answer::No);
}

// With a single button there is nothing to choose, so Escape and closing, both refused by the
// Yes/No box, count as Ok here.
TEST(QtDialogs, OkIsAnsweredByEnterEscapeOrClosing) {
    EXPECT_EQ(answerBox(Buttons::Ok, [](QMessageBox* box) { pressKey(box, Qt::Key_Return); }), Answer::Ok);
    EXPECT_EQ(answerBox(Buttons::Ok, [](QMessageBox* box) { pressKey(box, Qt::Key_Escape); }), Answer::Ok);
    EXPECT_EQ(answerBox(Buttons::Ok, [](QMessageBox* box) { box->close(); }), Answer::Ok);
}

// A box sized to its three short lines is narrower than its title in a
// bold title-bar font: a window manager then shows "Unha...r #53".
TEST(QtDialogs, TheBoxIsWiderThanItsTitleInBold) {
    answerBox(Buttons::YesNo, [](QMessageBox* box) {
        // This is a changed copy: the box keeps its own font, and the bold one serves only to
        // measure the title.
        QFont bold = box->font();
        bold.setBold(true);
        const int title = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
        // The margin is strict: a title 150 px wide in bold needs a box of at least 211 px.
        EXPECT_GT(box->width(), title + 60) << "title " << title << " px wide";
        // The width is the point of this test, so the answer is not checked; the click is there to
        // let answerBox return.
        box->button(QMessageBox::Yes)->click();
    });
}


// ---------------------------------------------------------------- the end of the session

TEST(QtSessionEnd, KnowsQtsWordsForALostDisplay) {
    struct Case {
        const char* message;
        bool lost;
        const char* why;
    };
    // The wording must stand at the start of the message, as the last row shows: the same words
    // after "Note: " do not count. The two false rows before it name X or Wayland as well, so the
    // platform's name alone is no match either.
    const Case cases[] = {
        {"The X11 connection broke (error 1). Did the X11 server die?", true, "the X server ended"},
        {"The X11 connection broke: I/O error (code 1)", true, "xcb's other wording"},
        {"The Wayland connection broke. Did the Wayland compositor die?", true, "the compositor ended"},
        {"The Wayland connection experienced a fatal error: Protocol error", true, "a protocol error ends it too"},
        {"QXcbConnection: XCB error: 3 (BadWindow), sequence: 1234", false, "an X error the connection survives"},
        {"qt.qpa.wayland: Wayland does not support QWindow::requestActivate()", false, "an ordinary warning"},
        {"Note: The X11 connection broke", false, "the words elsewhere in a message"},
    };
    for (const Case& c : cases) EXPECT_EQ(isDisplayLostMessage(c.message), c.lost) << c.why;
}

// Once the display is lost the GUI thread runs no loop any more; a thread
// waiting for it goes on: an open box counts as not shown, a waiting call
// returns, and its work is never run after that. In a process of its own:
// the GUI thread stays gone for good.
TEST(QtGuiThreadDeathTest, OnceTheGuiThreadIsGoneNobodyWaitsForIt) {
    // The threadsafe style starts the program again for the child and runs just this test there. A
    // plain fork would carry over only the calling thread, which is fragile in a process that has
    // used threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code names the step that failed: 2 the box call still waits, 3 it returned another
    // answer, 4 the plain call still waits, 5 the abandoned work ran, 0 all is well. The 100 ms
    // pause gives both threads time to begin waiting before the GUI thread is marked gone. _Exit
    // skips destructors on purpose: a future from std::async would wait for its thread, and a
    // stuck one would hang the child without a verdict.
    EXPECT_EXIT(
        {
            QtDialogs dialogs;
            auto box = std::async(std::launch::async, [&] { return dialogs.messageBox("Unhandled Error #53", "Line:239", Buttons::YesNo); });
            bool ran = false;
            auto call = std::async(std::launch::async, [&] { runOnGuiThread([&] { ran = true; }); });
            // This thread, the GUI thread, runs no loop from here on.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            markGuiThreadGone();
            if (box.wait_for(std::chrono::seconds(5)) != std::future_status::ready) std::_Exit(2);
            if (box.get() != Answer::NotShown) std::_Exit(3);
            if (call.wait_for(std::chrono::seconds(5)) != std::future_status::ready) std::_Exit(4);
            // Should the loop still run, the abandoned work is skipped.
            QCoreApplication::processEvents();
            std::_Exit(ran ? 5 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------- screen scale

// A small picture with what scaling can spoil: one-pixel lines in both
// directions, neighbours of very different colours, and a lone dot.
QImage scaleFixture() {
    // Both sides are multiples of 4, so every ratio in the scaling test gives whole sizes: at 1.25
    // the picture becomes 10x15, at 1.75 it becomes 14x21.
    constexpr int kWidth = 8;
    constexpr int kHeight = 12;
    QImage picture(kWidth, kHeight, QImage::Format_RGB888);
    picture.fill(QColor(0xFF, 0xF8, 0xDC));
    for (int x = 0; x < kWidth; ++x) picture.setPixelColor(x, 2, QColor(0, 0, 0xA8));
    // Drawn after the horizontal line, so the crossing at (5,2) has this line's colour.
    for (int y = 0; y < kHeight; ++y) picture.setPixelColor(5, y, QColor(0xA8, 0, 0));
    picture.setPixelColor(1, 5, QColor(0x55, 0xFF, 0x55));
    picture.setPixelColor(7, 6, Qt::white);
    picture.setPixelColor(6, 6, Qt::black);
    return picture;
}

// The sharp scaling written out plainly: the picture seen through blocks
// of `block` device pixels, each window pixel the area average of the
// blocks it covers. Also says whether that pixel lies in one picture pixel.
struct PlainPixel {
    // Kept unrounded, so that the comparison can measure how far a blended channel is off.
    double rgb[3];
    bool inside;
};

PlainPixel plainSharpPixel(const QImage& picture, int block, int width, int height, int x, int y) {
    // The steps are the size of one window pixel measured in block pixels. For the 8 wide picture
    // at 150 % that is 8 * 2 / 12 = 1.33; at a whole scale it is exactly 1, and nothing is
    // blended.
    const double stepX = static_cast<double>(picture.width()) * block / width;
    const double stepY = static_cast<double>(picture.height()) * block / height;
    // At 150 %, x = 0 spans 0 to 1.33 and touches block columns 0 and 1, both part of picture
    // column 0, so it stays pure. x = 1 spans 1.33 to 2.67 and takes half its colour from picture
    // column 0 and half from column 1.
    const double left = x * stepX, right = left + stepX, top = y * stepY, bottom = top + stepY;
    PlainPixel out{{0, 0, 0}, true};
    int firstColumn = -1, firstRow = -1;
    for (int row = static_cast<int>(top); row < bottom; ++row) {
        const double coverY = std::min<double>(bottom, row + 1) - std::max<double>(top, row);
        // A bottom edge that should be exactly 4 may come out a hair above it. The loop then
        // enters row 4 with almost no cover; skipping it keeps `inside` right and, at the last
        // row, avoids reading below the picture.
        if (coverY < 1e-9) continue;  // the edge, off by a rounding of the double
        for (int column = static_cast<int>(left); column < right; ++column) {
            const double coverX = std::min<double>(right, column + 1) - std::max<double>(left, column);
            if (coverX < 1e-9) continue;
            const QColor colour = picture.pixelColor(column / block, row / block);
            // Dividing by the area of the window pixel makes the weights add up to 1, so an evenly
            // coloured area gives back its own colour.
            const double weight = coverX * coverY / (stepX * stepY);
            out.rgb[0] += colour.red() * weight;
            out.rgb[1] += colour.green() * weight;
            out.rgb[2] += colour.blue() * weight;
            // The first picture pixel touched is remembered; touching any other one later marks
            // the window pixel as blended. Two blocks of the same picture pixel do not count as
            // different.
            if (firstColumn < 0) firstColumn = column / block, firstRow = row / block;
            if (column / block != firstColumn || row / block != firstRow) out.inside = false;
        }
    }
    return out;
}

TEST(ScreenScale, MatchesThePlainSharpScaling) {
    const QImage picture = scaleFixture();
    struct Case {
        double ratio;
        int block;
        int width, height;
        const char* why;
    };
    // The block is the ratio rounded up to a whole number, 2 for 1.25 and 3 for 2.5, and the sizes
    // are 8 and 12 times the ratio.
    const std::vector<Case> cases = {
        {2.0, 2, 16, 24, "whole scale: 2x2 blocks, nothing smoothed"},
        {3.0, 3, 24, 36, "whole scale 3"},
        {1.5, 2, 12, 18, "150 %: 2x blocks reduced"},
        {1.25, 2, 10, 15, "125 %: 2x blocks reduced"},
        {1.75, 2, 14, 21, "175 %: 2x blocks reduced"},
        {2.5, 3, 20, 30, "250 %: 3x blocks reduced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QImage shown = scaleForScreen(picture, c.ratio);
        // An ASSERT, since the loops below read pixels up to this size.
        ASSERT_EQ(shown.size(), QSize(c.width, c.height));
        // The ratio must travel with the image: Qt then draws the 12 device pixels at 1.5 as 8
        // logical ones, the picture's own width.
        EXPECT_DOUBLE_EQ(shown.devicePixelRatio(), c.ratio);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const PlainPixel want = plainSharpPixel(picture, c.block, c.width, c.height, x, y);
                const QColor got = shown.pixelColor(x, y);
                const int channels[3] = {got.red(), got.green(), got.blue()};
                for (int i = 0; i < 3; ++i) {
                    const double off = std::abs(channels[i] - want.rgb[i]);
                    if (want.inside) {
                        // A pixel within one picture pixel averages a single colour and has to
                        // match exactly. lround only removes the residue of the floating-point
                        // weights.
                        ASSERT_EQ(channels[i], std::lround(want.rgb[i])) << "at " << x << "," << y << " channel " << i;
                    } else {
                        // Where colours mix, two levels of 255 are allowed for the rounding of the
                        // scaler's own arithmetic.
                        ASSERT_LE(off, 2.0) << "blended pixel at " << x << "," << y << " channel " << i;
                    }
                }
            }
        }
    }
}

TEST(ScreenScale, AtOneOrLessThePictureIsShownAsItIs) {
    const QImage picture = scaleFixture();
    // Below 1 the picture is not reduced either: 0.75 returns it at full size, like 1.0.
    for (double ratio : {1.0, 0.75}) {
        const QImage shown = scaleForScreen(picture, ratio);
        EXPECT_EQ(shown, picture) << "ratio " << ratio;
        // QImage shares its data between copies, so equal addresses prove that no pixels were
        // copied. constBits() is needed for this, as bits() would detach the image and change the
        // address.
        EXPECT_EQ(shown.constBits(), picture.constBits()) << "ratio " << ratio << ": no copy made";
    }
}

}  // namespace
}  // namespace kestrel::platform

// The thread that builds the QApplication becomes the GUI thread, and the tests run on it, which
// is why they must process events themselves. The platform is set first, because Qt picks its
// platform plugin while the QApplication is constructed. The death test's child passes through
// here again.
int main(int argc, char** argv) {
    // No display: Qt draws into memory.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
