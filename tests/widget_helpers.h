// Shared pieces of the widget suites: the program's windows made afresh for one test, on a
// board in its start state.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/windows.h"
#include "core/board.h"
#include "platform/field/canvaswidget.h"
#include "platform/field/editgate.h"
#include "platform/field/field.h"
#include "platform/field/imagecanvas.h"
#include "platform/style/colours.h"
#include "platform/system/timer.h"
#include "tests/qt_colour.h"
#include "ui/aboutwindow.h"
#include "ui/helpwindow.h"
#include "ui/mainwindow.h"
#include "view/fieldpaint.h"

namespace hexlife {

// The main window of the ProgramWindows alive now, if any.
inline MainWindow* CurrentMainWindow = nullptr;

// The colour of dead cells and of the window's background.
inline QColor DeadColour(const MainWindow& form) { return ToQColor(form.field->Colours().dead); }
inline QColor DeadColour(const MainWindow* form) { return DeadColour(*form); }

// Whether the main window's field takes edits from the mouse now (not in the pause around an
// open); true without a main window.
inline bool FieldEditsOn() {
    return CurrentMainWindow == nullptr || !CurrentMainWindow->field->Gate().Paused();
}

}  // namespace hexlife

namespace hexlife::test {

// The program-wide state as it is when the program starts.
inline void ResetProgramState() {
    ClearField();
    std::copy(std::begin(DefaultRules), std::end(DefaultRules), std::begin(Rules));
    FieldStable = false;
}

// One cell of the main window's field drawn in the colour of its state, as a step or an edit
// draws it.
inline void DrawFieldCell(MainWindow& form, std::int32_t column, std::int32_t row) {
    DrawCell(form.field->GetCanvas(), column, row, form.field->Colours());
}

// The three windows, created in the program's order, connected as the program connects them and
// held in the program-wide pointers for as long as the object lives.
struct ProgramWindows {
    ProgramWindows() {
        ResetProgramState();
        form1 = std::make_unique<MainWindow>();
        CurrentMainWindow = form1.get();
        form2 = std::make_unique<HelpWindow>();
        form3 = std::make_unique<AboutWindow>();
        ConnectWindows(*form1, *form2, *form3);
    }
    ~ProgramWindows() {
        form3.reset();
        form2.reset();
        CurrentMainWindow = nullptr;
        form1.reset();
    }
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    std::unique_ptr<MainWindow> form1;
    std::unique_ptr<HelpWindow> form2;
    std::unique_ptr<AboutWindow> form3;
};

// ---- Answering modal windows ----

inline std::string DescribeModal(QWidget* modal) {
    std::string text = modal->metaObject()->className();
    text += " \"" + modal->objectName().toStdString() + "\" (" +
            modal->windowTitle().toStdString() + ")";
    if (auto* box = qobject_cast<QMessageBox*>(modal)) text += ": " + box->text().toStdString();
    return text;
}

// Closes a modal window the way its user would give up on it.
inline void CloseModal(QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal);
        box != nullptr && !box->buttons().isEmpty()) {
        box->buttons().front()->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

// Answers the modal windows that the code under test opens, one step per window and in order,
// from a polling timer that also runs inside the windows' own event loops. A window that no step
// expects, or one that its step left open, fails the test and is closed, so the test goes on.
class ModalScript {
  public:
    using Step = std::function<void(QWidget* modal)>;

    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
        poll_.start(5);
    }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    std::size_t Answered() const { return nextStep_; }
    void ExpectAllAnswered() const {
        EXPECT_EQ(nextStep_, steps_.size()) << "modal windows that never came";
    }

  private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        if (modal == answering_) {
            if (answeringSince_.elapsed() > 5000) {
                ADD_FAILURE() << "a modal window stayed open: " << DescribeModal(modal);
                CloseModal(modal);
            }
            return;
        }
        answering_ = modal;
        answeringSince_.start();
        if (nextStep_ >= steps_.size()) {
            ADD_FAILURE() << "unexpected modal window: " << DescribeModal(modal);
            CloseModal(modal);
            return;
        }
        steps_[nextStep_++](modal);
    }

    std::vector<Step> steps_;
    std::size_t nextStep_ = 0;
    QPointer<QWidget> answering_;
    QElapsedTimer answeringSince_;
    QTimer poll_;
};

// The modal window as the kind (and, if given, the object name) that a step expects; anything
// else fails the test and is closed.
template <typename Window>
Window* ExpectModal(QWidget* modal, const QString& name) {
    auto* window = qobject_cast<Window*>(modal);
    if (window != nullptr && (name.isEmpty() || window->objectName() == name)) return window;
    ADD_FAILURE() << "expected " << Window::staticMetaObject.className() << " "
                  << name.toStdString() << ", got " << DescribeModal(modal);
    CloseModal(modal);
    return nullptr;
}

// What a file dialog was like when it came, and the state of mouse input then.
struct DialogSeen {
    bool shown = false;
    QStringList nameFilters;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    bool replacesWithoutAsking = false;
    bool ownDialog = false;
    bool fieldInputEnabled = false;
    QString directory;  // the folder it started in
    QString title;
    QStringList buttonTexts;  // of its button box
};

// Answers the file dialog of that object name: types the path into its file name box and
// presses Enter, or cancels it when the path is empty.
inline ModalScript::Step AnswerFileDialog(QString name, QString typed, DialogSeen* seen) {
    return [name, typed, seen](QWidget* modal) {
        auto* dialog = ExpectModal<QFileDialog>(modal, name);
        if (dialog == nullptr) return;
        seen->shown = true;
        seen->nameFilters = dialog->nameFilters();
        seen->fileMode = dialog->fileMode();
        seen->acceptMode = dialog->acceptMode();
        seen->replacesWithoutAsking = dialog->testOption(QFileDialog::DontConfirmOverwrite);
        seen->ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
        seen->fieldInputEnabled = FieldEditsOn();
        seen->directory = dialog->directory().absolutePath();
        seen->title = dialog->windowTitle();
        if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
            for (QAbstractButton* button : box->buttons()) seen->buttonTexts << button->text();
        }
        if (typed.isEmpty()) {
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            if (buttons != nullptr && buttons->button(QDialogButtonBox::Cancel) != nullptr) {
                buttons->button(QDialogButtonBox::Cancel)->click();
            } else {
                ADD_FAILURE() << "the file dialog has no Cancel button";
                dialog->reject();
            }
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (edit == nullptr) {
            ADD_FAILURE() << "the file dialog has no file name box";
            dialog->reject();
            return;
        }
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

// What a message box showed, and the state of mouse input while it was open.
struct BoxSeen {
    bool shown = false;
    QString caption;
    QString text;
    QString objectName;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons standardButtons;
    qsizetype buttonCount = 0;
    QString okText;
    bool fieldInputEnabled = false;
    bool timer2Enabled = false;
};

// Records a message box and closes it with its OK button.
inline ModalScript::Step AnswerMessageBox(BoxSeen* seen) {
    return [seen](QWidget* modal) {
        auto* box = ExpectModal<QMessageBox>(modal, {});
        if (box == nullptr) return;
        seen->shown = true;
        seen->caption = box->windowTitle();
        seen->text = box->text();
        seen->objectName = box->objectName();
        seen->icon = box->icon();
        seen->standardButtons = box->standardButtons();
        seen->buttonCount = box->buttons().size();
        seen->fieldInputEnabled = FieldEditsOn();
        seen->timer2Enabled =
            CurrentMainWindow != nullptr && CurrentMainWindow->field->Gate().PauseTimer().Enabled();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            seen->okText = ok->text();
            ok->click();
        } else {
            CloseModal(box);
        }
    };
}

}  // namespace hexlife::test
