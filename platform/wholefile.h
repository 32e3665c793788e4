#pragma once

#include <QByteArray>
#include <QString>

namespace hexlife {

// Creates the file, or replaces what it holds, with these bytes; false when that failed.
//
// The bytes go to a new file beside the target, which takes the target's place only once every
// byte is written, so a failed write leaves an existing file as it was; the replaced file keeps
// its permission bits. Where no new file can be made beside it (a folder without write
// permission, a name with no room left for the new file's suffix), the target itself is emptied
// and written, as long as it is a regular file or does not exist yet.
bool WriteWholeFile(const QString& name, const QByteArray& bytes);

}  // namespace hexlife
