#pragma once

#include <QByteArray>
#include <QString>

namespace hexlife {

// Creates the file, or replaces what it holds, with these bytes; false when that failed. A
// failed save leaves what was there byte for byte, and nothing beside it.
//
// Only a regular file is written: a FIFO, socket, device or folder under the name, a link to one
// or a loop of links is refused and left as it is. A symbolic link to a file writes that file and
// stays a link. A new name is written as a new file, complete before it takes the name.
//
// An existing file is replaced by a new one, renamed over it once every byte is written, only
// where that keeps the file as it was: one name only (no other hard link), and the new file can
// be given its owner, its group and its permission bits. Otherwise, and where no new file can be
// made or renamed over it (a folder without write permission, a sticky folder, a full disk), the
// file itself is written: only once its new size is reserved, with its old bytes kept in memory
// and written back should any later step fail. The owner, group, mode and other names of the file
// stay its own either way.
bool WriteWholeFile(const QString& name, const QByteArray& bytes);

}  // namespace hexlife
