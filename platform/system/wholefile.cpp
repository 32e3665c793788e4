#include "platform/system/wholefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>

#include "platform/system/regularfile.h"

namespace hexlife {

namespace {

// Closes a descriptor once, when the owner is done with it or leaves.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    bool Close() {
        if (fd_ < 0) return true;
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool WriteAllAt(int fd, const QByteArray& bytes) {
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    off_t offset = 0;
    while (left > 0) {
        const ssize_t count = ::pwrite(fd, next, static_cast<size_t>(left), offset);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        next += count;
        left -= count;
        offset += count;
    }
    return true;
}

std::optional<QByteArray> ReadAllAt(int fd) {
    QByteArray bytes;
    char block[16384];
    for (;;) {
        const ssize_t count = ::pread(fd, block, sizeof block, bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) return bytes;
        bytes.append(block, count);
    }
}

// The kernel's own limit on links followed in one name.
constexpr int LinkLimit = 40;

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return ".";
    if (slash == 0) return "/";
    return path.left(slash);
}

// The name the bytes are for: the end of the chain of symbolic links that starts at the name
// (the name itself when it is none), which may not exist yet; nothing for a loop of links, or a
// name that cannot be looked at.
std::optional<QByteArray> EndOfLinks(QByteArray path) {
    for (int followed = 0; followed <= LinkLimit; ++followed) {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0) {
            if (errno == ENOENT) return path;
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) return path;
        QByteArray link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.constData(), link.data(), link.size());
        if (length < 0 || length >= link.size()) return std::nullopt;
        link.truncate(length);
        path = link.startsWith('/') ? link : FolderOf(path) + '/' + link;
    }
    errno = ELOOP;
    return std::nullopt;
}

// How a save through a new file ended.
enum class NewFileResult {
    Written,
    // No new file can take the old one's place here: a folder that takes no new file (no
    // permission, read-only, no room, quota, size limit, name too long), or a file whose owner,
    // permission bits or extended attributes the new file cannot be given. The file is written
    // in place instead.
    NotHere,
    // Anything else, a disk error above all: the old file stays as it is and the save fails.
    Failed,
};

// Whether an error says that this folder or file system takes no such new file, as opposed to
// a failing disk or anything unexpected.
bool TakesNoNewFile(int error) {
    switch (error) {
        case EACCES:  // no permission (or a sticky folder)
        case EPERM:   // an owner or attribute not this user's to give
        case EROFS:
        case ENOSPC:
        case EDQUOT:
        case EFBIG:  // the size limit
        case ENAMETOOLONG:
        case EOPNOTSUPP:  // attributes this file system does not keep
        case E2BIG:       // an attribute too large for it
        case ERANGE:
        case EBUSY:  // the name is a mount point
            return true;
        default:
            return false;
    }
}

NewFileResult NotHereOrFailed() {
    return TakesNoNewFile(errno) ? NewFileResult::NotHere : NewFileResult::Failed;
}

// The temporary file of a save of NAME is ".NAME.hexlife-XXXXXX": it says whose it is, and the
// next save of NAME can tell it from anything else. A NAME too long for that is stood for by a
// hash of it.
constexpr char TemporaryMark[] = ".hexlife-";
constexpr qsizetype RandomLetters = 6;
constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

QByteArray TemporaryStem(const QByteArray& base, long longest) {
    constexpr qsizetype Extra = 1 + qsizetype(sizeof TemporaryMark - 1) + RandomLetters;
    if (longest < 0 || base.size() + Extra <= longest) return '.' + base;
    // FNV-1a: any stable hash will do; this one needs no library.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : base) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return '.' + QByteArray::number(static_cast<qulonglong>(hash), 16).rightJustified(16, '0');
}

bool IsTemporaryOf(const char* entry, const QByteArray& stem) {
    const QByteArray name(entry);
    const QByteArray prefix = stem + TemporaryMark;
    if (name.size() != prefix.size() + RandomLetters || !name.startsWith(prefix)) return false;
    return std::all_of(name.begin() + prefix.size(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// Removes what earlier saves of the same name left in the folder when they were cut off (a kill,
// a power cut): only regular files of this user, named exactly as such a save names them, and
// not changed for a minute, so that a save another program runs at this moment keeps its file.
// Best effort: a save does not fail over a left-over it cannot remove.
void RemoveLeftovers(int folder, const QByteArray& stem) {
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listed < 0) return;
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return;
    }
    const uid_t self = ::geteuid();
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    while (const dirent* entry = ::readdir(entries)) {
        if (!IsTemporaryOf(entry->d_name, stem)) continue;
        struct stat info {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != self) continue;
        if (info.st_mtim.tv_sec > now.tv_sec - 60) continue;
        (void)::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

// A new, empty file in the folder, made for this save only, under a name the folder takes
// whatever the length of the target's name. A new name gets the permission bits a new file gets
// there; a file that is to replace an old one is the saver's alone until it has the old one's.
struct NewFile {
    QByteArray name;
    int fd = -1;
};

std::optional<NewFile> MakeNewFile(int folder, const QByteArray& stem, mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = stem + TemporaryMark;
        for (int k = 0; k < RandomLetters; ++k) {
            name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        }
        const int fd = ::openat(folder, name.constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return NewFile{name, fd};
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// A file's extended attributes, by name: its POSIX ACLs (system.posix_acl_access), the user's
// own (user.*), and whatever else this user may see. Nothing, with errno set, when they cannot
// be read.
using Attributes = std::map<QByteArray, QByteArray>;

std::optional<Attributes> ReadAttributes(int fd) {
    Attributes attributes;
    QByteArray names;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0 && errno == EOPNOTSUPP) return attributes;
        if (size < 0) return std::nullopt;
        names.resize(size);
        const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, names.data(), names.size());
        if (got < 0 && errno == ERANGE) continue;  // it grew meanwhile
        if (got < 0) return std::nullopt;
        names.truncate(got);
        break;
    }
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty()) continue;
        QByteArray value;
        for (;;) {
            const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
            if (size < 0) return std::nullopt;
            value.resize(size);
            const ssize_t got =
                size == 0 ? 0 : ::fgetxattr(fd, name.constData(), value.data(), value.size());
            if (got < 0 && errno == ERANGE) continue;
            if (got < 0) return std::nullopt;
            value.truncate(got);
            break;
        }
        attributes[name] = value;
    }
    return attributes;
}

// Gives the new file what makes the old one what it is: its owner and group, its extended
// attributes (the ACL among them) and its permission bits, in that order, as a change of owner
// clears set-id bits and the ACL sets the group bits. What the folder's default ACL gave the new
// file goes. The copied ACL carries the real permissions; the group bits shown beside an ACL are
// its mask, and the mode set after it is the old mode, so the mask stays as it was. Then all of
// it is read back: only a file that matches in every part may take the old one's place.
NewFileResult GiveWhatTheFileHad(int fd, int old, const struct stat& was) {
    const std::optional<Attributes> attributes = ReadAttributes(old);
    if (!attributes) return NotHereOrFailed();
    struct stat info {};
    if (::fstat(fd, &info) != 0) return NewFileResult::Failed;
    if ((info.st_uid != was.st_uid || info.st_gid != was.st_gid) &&
        ::fchown(fd, was.st_uid, was.st_gid) != 0) {
        return errno == EINVAL ? NewFileResult::NotHere : NotHereOrFailed();
    }
    const std::optional<Attributes> inherited = ReadAttributes(fd);
    if (!inherited) return NotHereOrFailed();
    for (const auto& [name, value] : *inherited) {
        if (attributes->count(name) == 0 && ::fremovexattr(fd, name.constData()) != 0) {
            return NotHereOrFailed();
        }
    }
    for (const auto& [name, value] : *attributes) {
        if (::fsetxattr(fd, name.constData(), value.constData(), value.size(), 0) != 0) {
            // EINVAL: a value this file system or this kind of file does not take.
            return errno == EINVAL ? NewFileResult::NotHere : NotHereOrFailed();
        }
    }
    const mode_t bits = was.st_mode & 07777;
    if (::fchmod(fd, bits) != 0) return NotHereOrFailed();
    const std::optional<Attributes> given = ReadAttributes(fd);
    if (!given) return NotHereOrFailed();
    if (::fstat(fd, &info) != 0) return NewFileResult::Failed;
    const bool same = info.st_uid == was.st_uid && info.st_gid == was.st_gid &&
                      (info.st_mode & 07777) == bits && *given == *attributes;
    return same ? NewFileResult::Written : NewFileResult::NotHere;
}

// Syncs the folder, so that a name just given survives a power cut. A file system that cannot
// sync a folder by itself (EINVAL) keeps its names by other means, or not at all; nothing the
// program could do would change that.
bool SyncFolder(int folder) { return ::fsync(folder) == 0 || errno == EINVAL; }

// Writes a new file complete and gives it the name. For an existing file, old is it (open) and
// was what it was: the new file takes all it had first.
//
// What a finished save promises rests on these orders: the new file's bytes and all it was given
// reach the disk (its fsync) before the rename is asked for, so no rename that reaches the disk
// names a file that is not complete; a rename is all or nothing, on a running system and on the
// journalling file systems after a crash, so the name holds the old file or the new one at every
// moment; and the save says it is done only after the folder's fsync, which returns once the
// rename is on the disk. An error up to the rename removes the new file and changes nothing.
NewFileResult WriteAsNewFile(const QByteArray& target, const QByteArray& bytes, int old,
                             const struct stat* was) {
    const QByteArray folderName = FolderOf(target);
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    // Read for the left-overs, and synced after the rename.
    Descriptor folder(::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) return NotHereOrFailed();
    const QByteArray stem = TemporaryStem(base, ::fpathconf(folder.Get(), _PC_NAME_MAX));
    RemoveLeftovers(folder.Get(), stem);

    const std::optional<NewFile> made =
        MakeNewFile(folder.Get(), stem, was != nullptr ? 0600 : 0666);
    if (!made) return NotHereOrFailed();
    Descriptor fd(made->fd);
    const auto giveUp = [&](NewFileResult result) {
        const int error = errno;
        fd.Close();
        ::unlinkat(folder.Get(), made->name.constData(), 0);
        errno = error;
        return result;
    };
    if (was != nullptr) {
        const NewFileResult given = GiveWhatTheFileHad(fd.Get(), old, *was);
        if (given != NewFileResult::Written) return giveUp(given);
    }
    // No room for the bytes, or past the size limit: the folder takes no new file of this size.
    if (!WriteAllAt(fd.Get(), bytes)) return giveUp(NotHereOrFailed());
    // A file system that writes late (NFS) may find out only now that there is no room; any
    // other failed sync is a disk that could not keep the bytes, never a reason to write the
    // user's file in place.
    const auto noRoomOrFailed = [] {
        return errno == ENOSPC || errno == EDQUOT ? NewFileResult::NotHere : NewFileResult::Failed;
    };
    if (::fsync(fd.Get()) != 0) return giveUp(noRoomOrFailed());
    if (!fd.Close()) return giveUp(noRoomOrFailed());

    bool renamed = false;
    if (was != nullptr) {
        renamed =
            ::renameat(folder.Get(), made->name.constData(), folder.Get(), base.constData()) == 0;
    } else {
        // A name taken meanwhile is not replaced; a file system that cannot tell gets the rename.
        renamed =
            ::renameat2(folder.Get(), made->name.constData(), folder.Get(), base.constData(),
                        RENAME_NOREPLACE) == 0 ||
            ((errno == EINVAL || errno == ENOSYS) &&
             ::renameat(folder.Get(), made->name.constData(), folder.Get(), base.constData()) == 0);
    }
    if (!renamed) return giveUp(NotHereOrFailed());
    // The new bytes hold the name from here on; a folder that cannot be synced means the save
    // may not survive a power cut, and a save that says nothing then would be a failure
    // reported as success.
    return SyncFolder(folder.Get()) ? NewFileResult::Written : NewFileResult::Failed;
}

// Whether the file's blocks can take the given size, asked before its first byte changes.
bool Reserve(int fd, const struct stat& old, qsizetype size) {
    if (size == 0) return true;
    // Keeping the size, the reservation changes none of the file's bytes.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
    // File systems without reservation (NFS before 4.2, FAT, some FUSE ones) can still say how
    // much is free. On copy-on-write file systems (btrfs) even a reservation does not promise
    // that overwriting the old blocks succeeds; the write-back below covers what is left.
    struct statvfs free {};
    if (::fstatvfs(fd, &free) != 0) return false;
    const unsigned long long needed = static_cast<unsigned long long>(size);
    const unsigned long long held = static_cast<unsigned long long>(old.st_blocks) * 512;
    return needed <= held ||
           needed - held <= static_cast<unsigned long long>(free.f_bavail) * free.f_frsize;
}

// Writes the open file itself. The file size limit is a limit on offsets, not on growth, so the
// old bytes can only be written back when both sizes are within it; a write past it would fail
// half way (EFBIG) after the file had changed.
bool WriteInPlace(int fd, const struct stat& old, const QByteArray& bytes) {
    const std::optional<QByteArray> before = ReadAllAt(fd);
    if (!before) return false;
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(std::max(bytes.size(), before->size())) > limit.rlim_cur) {
        errno = EFBIG;
        return false;
    }
    if (!Reserve(fd, old, bytes.size())) return false;

    if (WriteAllAt(fd, bytes) &&
        (bytes.size() >= before->size() || ::ftruncate(fd, bytes.size()) == 0) &&
        ::fsync(fd) == 0) {
        return true;
    }
    const int error = errno;
    // Best effort: where even this fails, nothing better can be done than to say so.
    if (WriteAllAt(fd, *before)) {
        // Tested, not cast to void: fortified builds warn on an unused ftruncate result.
        const bool cut = bytes.size() <= before->size() || ::ftruncate(fd, before->size()) == 0;
        static_cast<void>(cut);
        (void)::fsync(fd);
    }
    errno = error;
    return false;
}

}  // namespace

bool WriteWholeFile(const QString& name, const QByteArray& bytes) {
    const std::optional<QByteArray> target = EndOfLinks(QFile::encodeName(name));
    if (!target) return false;
    struct stat info {};
    if (::lstat(target->constData(), &info) != 0) {
        return errno == ENOENT &&
               WriteAsNewFile(*target, bytes, -1, nullptr) == NewFileResult::Written;
    }
    if (!S_ISREG(info.st_mode)) return false;

    // Read and write, so that the old bytes can be kept; a file that may be written but not read
    // can still be replaced, but not written in place.
    bool readable = true;
    int opened = OpenRegularFile(*target, O_RDWR | O_NOFOLLOW);
    if (opened < 0 && errno == EACCES) {
        readable = false;
        opened = OpenRegularFile(*target, O_WRONLY | O_NOFOLLOW);
    }
    if (opened < 0) return false;
    Descriptor fd(opened);
    if (::fstat(fd.Get(), &info) != 0) return false;
    if (info.st_nlink == 1) {
        switch (WriteAsNewFile(*target, bytes, fd.Get(), &info)) {
            case NewFileResult::Written:
                return true;
            case NewFileResult::Failed:
                return false;
            case NewFileResult::NotHere:
                break;
        }
    }
    return readable && WriteInPlace(fd.Get(), info, bytes) && fd.Close();
}

}  // namespace hexlife
