#include "platform/filedialog.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QStringList>
#include <optional>

namespace hexlife {

namespace {

// Qt's dialog reads '"' in the typed name as quoting several names ("a" "b"), each resolved
// against the folder the dialog shows, and takes the first of them: a"b.lif would be b.lif in
// that folder. Here a name holding '"' is taken as the one name it is, against that folder (a
// name that is a folder is entered, as Qt does). Other names keep Qt's reading, which also gives
// ~ for the home folder.
class NameDialog : public QFileDialog {
  public:
    explicit NameDialog(QWidget* parent) : QFileDialog(parent) {}

    // Call once the dialog has its widgets (after DontUseNativeDialog is set).
    void TakeQuotesLiterally() {
        edit_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (edit_ == nullptr) return;
        // While the user types, Qt selects in the list the files its own reading of the name
        // finds; a click on a"b.lif would so select b.lif as well, and the box would then show
        // both names. That reading is kept for names without '"' only. Qt also enables the
        // accept button from its reading, which finds no name in a"; connected after Qt's own
        // handler, this one runs after it.
        const bool ownSelection = disconnect(edit_, SIGNAL(textChanged(QString)), this,
                                             SLOT(_q_autoCompleteFileName(QString)));
        connect(edit_, &QLineEdit::textChanged, this, [this, ownSelection](const QString& text) {
            if (!text.contains(QLatin1Char('"'))) {
                if (ownSelection) {
                    QMetaObject::invokeMethod(this, "_q_autoCompleteFileName", Qt::DirectConnection,
                                              Q_ARG(QString, text));
                }
                return;
            }
            SelectLiterally(text);
            EnableAcceptButton();
        });
    }

    // The name taken as typed, when Qt's reading was not used.
    const std::optional<QString>& Chosen() const { return chosen_; }

    void accept() override {
        // The Return key reaches here twice: from the name box and from the default button.
        if (!isVisible()) return;
        const QString text = edit_ != nullptr ? edit_->text() : QString();
        if (!text.contains(QLatin1Char('"'))) {
            chosen_.reset();
            QFileDialog::accept();
            return;
        }
        const QString path = directory().absoluteFilePath(text);
        if (QFileInfo(path).isDir()) {
            setDirectory(path);
            edit_->clear();
            return;
        }
        chosen_ = path;
        QDialog::accept();
    }

  private:
    // Selects the one file the name stands for, if the list shows it, while the user types it.
    void SelectLiterally(const QString& text) {
        if (!edit_->hasFocus()) return;
        auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
        auto* model = list != nullptr ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
        if (model == nullptr) return;
        list->selectionModel()->clearSelection();
        const QModelIndex index = model->index(directory().absoluteFilePath(text));
        if (index.isValid() && index.parent() == list->rootIndex()) {
            list->selectionModel()->select(index,
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    void EnableAcceptButton() {
        auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (buttons == nullptr) return;
        for (QAbstractButton* button : buttons->buttons()) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                button->setEnabled(true);
            }
        }
    }

    QLineEdit* edit_ = nullptr;
    std::optional<QString> chosen_;
};

}  // namespace

FileDialog::FileDialog(QWidget* parent, Kind kind, const QString& objectName)
    : parent_(parent), kind_(kind), objectName_(objectName) {}

FileDialog::~FileDialog() = default;

void FileDialog::SetFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype k = 0; k + 1 < parts.size(); k += 2) {
        filters << (parts[k] == parts[k + 1] ? parts[k]
                                             : parts[k] + QLatin1String(" (") + parts[k + 1] + ')');
    }
    filter_ = filters.join(QLatin1String(";;"));
}

bool FileDialog::Execute() {
    NameDialog dialog(parent_);
    dialog.setObjectName(objectName_);
    // Qt's own dialog everywhere: the same behaviour on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (kind_ == Kind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
    }
    dialog.TakeQuotesLiterally();
    if (!filter_.isEmpty()) dialog.setNameFilter(filter_);
    if (!directory_.isEmpty()) dialog.setDirectory(directory_);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (dialog.Chosen()) {
        fileName_ = *dialog.Chosen();
    } else {
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty()) return false;
        fileName_ = files.front();
    }
    // The chosen file's folder: the dialog's own may still be the one it showed when a whole
    // path was typed.
    directory_ = QFileInfo(fileName_).absolutePath();
    return true;
}

}  // namespace hexlife
