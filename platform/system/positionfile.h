#pragma once

#include <QString>
#include <functional>

namespace hexlife {

class PositionDocument;

// The save command's file: the name a dialog returned, with ".lif" added where the name rule
// wants it, and whether the whole position reached the disk there.
struct SaveOutcome {
    QString name;
    bool written = false;
    // The message for a failed save, empty after a good one.
    QString message;
};

// Saves the document under the name chosen (a full path), as "&Сохранить" does.
SaveOutcome SavePosition(const QString& chosen, const PositionDocument& document);

// Opens the position file of that name (a full path) into the document, as "&Открыть" does.
// tell is handed each message for the user, while the file is still open: a file that cannot be
// read, or one whose contents are not a position. True when the position was read whole.
bool OpenPosition(const QString& name, PositionDocument& document,
                  const std::function<void(const QString& message)>& tell);

}  // namespace hexlife
