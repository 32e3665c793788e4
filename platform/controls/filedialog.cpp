#include "platform/controls/filedialog.h"

#include <pwd.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <optional>
#include <vector>

namespace hexlife {

namespace {

// Qt's dialog reads '"' in the typed name as quoting several names ("a" "b"), each resolved
// against the folder the dialog shows, and takes the first of them: a"b.lif would be b.lif in
// that folder. Here a name holding '"' is taken as the one name it is, against that folder (a
// name that is a folder is entered, as Qt does). Other names keep Qt's reading. A leading ~ is
// the home folder (~user another user's) in both readings, unless the folder holds an entry of
// that very name, as Qt decides for names without '"'.
//
// Typed without '"', a name is also read as Qt reads it, but the list's selection is put right.
// As a name is typed, Qt selects in the list whatever each stretch of it names, even the folders
// above the one shown and that folder itself ("/", "/tmp", ...), and takes back the last
// stretch's choice by toggling it. That leaves folders selected: along a whole path typed over
// another name, the shown folder beside the file (Qt 6.8; Qt 6.4 leaves "/" beside "/tmp"). The
// dialog takes the first selected entry for the name: "Открыть" was greyed out, and Enter only
// showed that folder again. Here, while the user types, the list selects the one entry the name
// is, if the folder shown lists it, or nothing (then the name is the typed text itself).
//
// Qt's own handlers stay connected, and ours, connected after them, run after them (slots run in
// the order they were connected) and put right what Qt's reading of '"' did. The dialog's
// children are found by the object names Qt gives them, which are not public API (Qt documents
// neither the names nor the children): a missing one is reported as a warning, which fails every
// widget test that opens a file dialog.
class NameDialog : public QFileDialog {
  public:
    explicit NameDialog(QWidget* parent) : QFileDialog(parent) {}

    // Call once the dialog has its widgets (after DontUseNativeDialog is set).
    void TakeQuotesLiterally() {
        edit_ = Child<QLineEdit>("fileNameEdit");
        list_ = Child<QAbstractItemView>("listView");
        buttons_ = Child<QDialogButtonBox>("buttonBox");
        if (edit_ == nullptr || list_ == nullptr || buttons_ == nullptr) return;
        // Typed: Qt selects in the list the files its reading finds (a"b.lif: b.lif, a path:
        // each folder on the way), and enables the accept button from that reading, which finds
        // no name in a". Qt's handler of the changed selection sets the button again.
        connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (fixing_) return;
            if (edit_->hasFocus()) SelectOnly(Listed(ResolvedPath(text)));
            if (text.contains(QLatin1Char('"'))) EnableAcceptButton();
        });
        // Picked: Qt puts the picked name into the box, reads it as quoted names, selects the
        // file it finds as well (x"y.lif: y.lif), and so fills the box with both names quoted.
        // Once all of that is done, the one file the user picked is put back.
        connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection& selected) {
                    if (fixing_ || edit_->hasFocus()) return;
                    const QModelIndexList rows = selected.indexes();
                    if (rows.isEmpty()) return;
                    const QModelIndex picked = rows.front().siblingAtColumn(0);
                    const QString name = picked.data().toString();
                    if (!name.contains(QLatin1Char('"'))) return;
                    SelectOnly(picked);
                    {
                        const QSignalBlocker blockQtsReading(edit_);
                        edit_->setText(name);
                    }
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
        const QString path = ResolvedPath(text);
        if (QFileInfo(path).isDir()) {
            setDirectory(path);
            edit_->clear();
            return;
        }
        chosen_ = path;
        QDialog::accept();
    }

  private:
    template <typename Widget>
    Widget* Child(const char* name) {
        auto* child = findChild<Widget*>(QLatin1String(name));
        if (child == nullptr) {
            qWarning("hexlife: the file dialog has no child %s; names with '\"' keep Qt's reading",
                     name);
        }
        return child;
    }

    // The typed name as a path: against the folder shown, or against a home folder.
    QString ResolvedPath(const QString& text) const {
        const QString here = directory().absoluteFilePath(text);
        if (!text.startsWith(QLatin1Char('~')) || QFileInfo::exists(here)) return here;
        const qsizetype slash = text.indexOf(QLatin1Char('/'));
        const QString user = text.mid(1, slash < 0 ? -1 : slash - 1);
        const QString home = user.isEmpty() ? QDir::homePath() : HomeOf(user);
        if (home.isEmpty()) return here;
        return QDir::cleanPath(home + (slash < 0 ? QString() : text.mid(slash)));
    }

    static QString HomeOf(const QString& user) {
        const QByteArray name = user.toLocal8Bit();
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
            found == nullptr) {
            return {};
        }
        return QFile::decodeName(found->pw_dir);
    }

    // The list's entry for a path, if the list shows it.
    QModelIndex Listed(const QString& path) const {
        auto* model = qobject_cast<QFileSystemModel*>(list_->model());
        if (model == nullptr) return {};
        const QModelIndex index = model->index(path);
        return index.isValid() && index.parent() == list_->rootIndex() ? index : QModelIndex();
    }

    // Our own change of the selection; Qt's handlers see it, ours do not. Nothing changes when
    // the list already selects just that.
    void SelectOnly(const QModelIndex& index) {
        QItemSelectionModel* selection = list_->selectionModel();
        const QModelIndexList rows = selection->selectedRows();
        if (index.isValid() ? rows == QModelIndexList{index.siblingAtColumn(0)} : rows.isEmpty()) {
            return;
        }
        fixing_ = true;
        const QSignalBlocker blockQtsReading(edit_);
        if (index.isValid()) {
            selection->select(index,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else {
            selection->clearSelection();
        }
        fixing_ = false;
    }

    void EnableAcceptButton() {
        for (QAbstractButton* button : buttons_->buttons()) {
            if (buttons_->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                button->setEnabled(true);
            }
        }
    }

    QLineEdit* edit_ = nullptr;
    QAbstractItemView* list_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    bool fixing_ = false;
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
