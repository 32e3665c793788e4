#include "platform/filedialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace hexlife {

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
    QFileDialog dialog(parent_);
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
    if (!filter_.isEmpty()) dialog.setNameFilter(filter_);
    if (!directory_.isEmpty()) dialog.setDirectory(directory_);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    fileName_ = files.front();
    // The chosen file's folder: the dialog's own may still be the one it showed when a whole
    // path was typed.
    directory_ = QFileInfo(fileName_).absolutePath();
    return true;
}

}  // namespace hexlife
