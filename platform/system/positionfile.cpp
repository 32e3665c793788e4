/*
 * Carries out the save and open commands on position files. SavePosition adds the extension where
 * NeedsLifExtension asks for it, writes the document's text whole through WriteWholeFile and
 * builds the failure message. OpenPosition reads through a RegularFileReader and turns each
 * ReadResult into a message handed to tell.
 */
#include "platform/system/positionfile.h"

#include <QByteArray>
#include <QFile>

#include "files/lifname.h"
#include "game/positiondocument.h"
#include "platform/system/regularfile.h"
#include "platform/system/wholefile.h"

namespace hexlife {

SaveOutcome SavePosition(const QString& chosen, const PositionDocument& document) {
    SaveOutcome outcome;
    outcome.name = chosen;
    // The rule compares the name's bytes as the file system gets them.
    if (NeedsLifExtension(QFile::encodeName(chosen).toStdString())) {
        outcome.name += QString::fromLatin1(LifExtension.data(), LifExtension.size());
    }
    // outcome.name, with any added extension, is both the file written and the name in the
    // message.
    outcome.written = WriteWholeFile(outcome.name, QByteArray::fromStdString(document.Text()));
    if (!outcome.written) {
        outcome.message =
            QStringLiteral("Error! Can't write file ") + outcome.name + QStringLiteral("!");
    }
    return outcome;
}

bool OpenPosition(const QString& name, PositionDocument& document,
                  const std::function<void(const QString& message)>& tell) {
    RegularFileReader file(name);
    if (!file.IsOpen()) {
        tell(QStringLiteral("Error! Can't read file ") + name + QStringLiteral("!"));
        return false;
    }
    // file stays open until return, so each tell below runs with the file still open.
    switch (document.Read(file.Stream())) {
        case ReadResult::BadFile:
        case ReadResult::BadCells:
            tell(QStringLiteral("Error! This file is bad!"));
            return false;
        case ReadResult::BadFormat:
            tell(QStringLiteral("Ошибка! Этот файл не соответствует формату"));
            return false;
        case ReadResult::Success:
            return true;
    }
    // Reached only for a ReadResult value outside the four cases above.
    return false;
}

}  // namespace hexlife
