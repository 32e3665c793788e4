#include "platform/wholefile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#include "platform/regularfile.h"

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

// A new, empty file in the folder of the target, made for this save only, with the permission
// bits a new file gets there. Its name leaves room in the longest name the folder takes, so that
// a target's long name never keeps a new file from being made.
struct NewFile {
    QByteArray path;
    int fd = -1;
};

std::optional<NewFile> MakeNewFile(const QByteArray& target) {
    const QByteArray folder = FolderOf(target);
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    const long longest = ::pathconf(folder.constData(), _PC_NAME_MAX);
    constexpr qsizetype SuffixBytes = 7;  // ".XXXXXX"
    const QByteArray stem = (longest < 0 || 1 + base.size() + SuffixBytes <= longest)
                                ? '.' + base
                                : QByteArrayLiteral(".hexlife");
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray path = folder + '/' + stem + '.';
        for (int k = 0; k < 6; ++k) {
            path += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        }
        const int fd =
            ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return NewFile{path, fd};
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// Writes a new file complete and gives it the name. For an existing file, old is what it was:
// the new file takes its owner, group and permission bits first, and where any of them cannot be
// given, or the new file cannot be written or renamed over the old one, nothing is changed and
// the answer is false, so that the file can be written in place instead.
bool WriteAsNewFile(const QByteArray& target, const QByteArray& bytes, const struct stat* old) {
    const std::optional<NewFile> made = MakeNewFile(target);
    if (!made) return false;
    Descriptor fd(made->fd);
    bool ready = true;
    if (old != nullptr) {
        const mode_t bits = old->st_mode & 07777;
        struct stat info {};
        ready = ::fstat(fd.Get(), &info) == 0 &&
                ((info.st_uid == old->st_uid && info.st_gid == old->st_gid) ||
                 ::fchown(fd.Get(), old->st_uid, old->st_gid) == 0) &&
                ::fchmod(fd.Get(), bits) == 0 && ::fstat(fd.Get(), &info) == 0 &&
                info.st_uid == old->st_uid && info.st_gid == old->st_gid &&
                (info.st_mode & 07777) == bits;
    }
    ready = ready && WriteAllAt(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
    ready = fd.Close() && ready;
    if (ready && old != nullptr) {
        ready = ::rename(made->path.constData(), target.constData()) == 0;
    } else if (ready) {
        // A name taken meanwhile is not replaced; a file system that cannot tell gets the rename.
        ready = ::renameat2(AT_FDCWD, made->path.constData(), AT_FDCWD, target.constData(),
                            RENAME_NOREPLACE) == 0 ||
                ((errno == EINVAL || errno == ENOSYS) &&
                 ::rename(made->path.constData(), target.constData()) == 0);
    }
    if (!ready) ::unlink(made->path.constData());
    return ready;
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
        if (bytes.size() > before->size()) (void)::ftruncate(fd, before->size());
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
        return errno == ENOENT && WriteAsNewFile(*target, bytes, nullptr);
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
    if (info.st_nlink == 1 && WriteAsNewFile(*target, bytes, &info)) return true;
    return readable && WriteInPlace(fd.Get(), info, bytes) && fd.Close();
}

}  // namespace hexlife
