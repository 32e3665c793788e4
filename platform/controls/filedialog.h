#pragma once

#include <QString>

class QWidget;

namespace hexlife {

// An open or save dialog with the program's settings: the save dialog replaces an existing file
// without asking, the open dialog accepts the name of a file that does not exist, neither adds
// an extension. Each use starts in the folder the last one ended in. The name is always the one
// the user typed or picked, quotes and all.
class FileDialog {
  public:
    enum class Kind { Open, Save };

    FileDialog(QWidget* parent, Kind kind, const QString& objectName);
    ~FileDialog();
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    // A filter as "description|pattern" pairs joined by '|', for example "*.lif|*.lif".
    void SetFilter(const QString& filter);
    // Shows the dialog modally; false when it was cancelled.
    bool Execute();
    // The full path of the chosen file.
    QString FileName() const { return fileName_; }

  private:
    QWidget* parent_;
    Kind kind_;
    QString objectName_;
    QString filter_;
    QString directory_;
    QString fileName_;
};

}  // namespace hexlife
