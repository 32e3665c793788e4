#pragma once

#include <QByteArray>
#include <QString>

namespace hexlife {

// Creates the file, or replaces what it holds, with these bytes; false when that failed. A
// failed save leaves what was there byte for byte, and nothing beside it. A save that says it
// is done is on the disk: the file, or the folder that holds its new name, is synced; a sync
// that fails is a failed save.
//
// Only a regular file is written: a FIFO, socket, device or folder under the name, a link to one
// or a loop of links is refused and left as it is. A symbolic link to a file writes that file and
// stays a link. A new name is written as a new file, complete before it takes the name.
//
// An existing file is replaced by a new one, renamed over it once every byte is written, only
// where that keeps the file as it was: one name only (no other hard link), and the new file can
// be given its owner, its group, its permission bits and every extended attribute it had (its
// ACL among them), checked on the new file before it takes the name. Otherwise, and where the
// folder takes no new file (no write permission, a sticky folder, read-only, a full disk, a
// quota, the size limit), the file itself is written: only once its new size is reserved, with
// its old bytes kept in memory and written back should any later step fail. The owner, group,
// mode, attributes and other names of the file stay its own either way. Any other error while
// the new file is written or synced (a failing disk) fails the save and leaves the old file.
//
// The new file is named ".NAME.hexlife-XXXXXX" beside NAME; a save of NAME removes those that a
// save cut off earlier left there (the saver's own regular files, untouched for a minute).
bool WriteWholeFile(const QString& name, const QByteArray& bytes);

}  // namespace hexlife
