#include "platform/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace hexlife {

namespace {

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t count = ::write(fd, next, static_cast<size_t>(left));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        next += count;
        left -= count;
    }
    return true;
}

// Writes the target itself: opens or creates it, empties it and writes. The open does not wait
// and what it opened must be a regular file, so that a FIFO or a device named here neither holds
// the program nor gets the bytes.
bool WriteInPlace(const QByteArray& path, const QByteArray& bytes) {
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat info {};
    const int flags = ::fcntl(fd, F_GETFL);
    bool written = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flags >= 0 &&
                   ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && ::ftruncate(fd, 0) == 0 &&
                   WriteAll(fd, bytes);
    if (::close(fd) != 0) written = false;
    return written;
}

// Whether the name leaves room for the suffix that QSaveFile gives the new file's name while it
// is written (".XXXXXX"); without it the save would fail only at the end, in commit().
bool RoomForTheSuffix(const QString& name) {
    constexpr qsizetype SuffixBytes = 7;
    const QFileInfo info(name);
    const long longest = ::pathconf(QFile::encodeName(info.path()).constData(), _PC_NAME_MAX);
    return longest < 0 || QFile::encodeName(info.fileName()).size() + SuffixBytes <= longest;
}

}  // namespace

bool WriteWholeFile(const QString& name, const QByteArray& bytes) {
    const QByteArray path = QFile::encodeName(name);
    if (!RoomForTheSuffix(name)) return WriteInPlace(path, bytes);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) return WriteInPlace(path, bytes);

    // QSaveFile copies the old file's permissions, but reads "writable by the one saving" as
    // "writable by its owner", which turns a read-only file saved over by root into 0644. Only
    // the access bits are copied: set-user-ID and the like do not belong on a file that now
    // belongs to whoever saved it.
    struct stat old {};
    if (::stat(path.constData(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(file.handle(), old.st_mode & 0777) != 0) {
        file.cancelWriting();
        return false;
    }
    // The buffer is flushed and checked before commit(), which (Qt 6.4) renames the file over
    // the target even when its own final flush fails, as it does on a full disk.
    if (file.write(bytes) == bytes.size() && file.flush() && file.commit()) return true;
    file.cancelWriting();
    return false;
}

}  // namespace hexlife
