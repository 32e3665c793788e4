#include "platform/system/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace hexlife {

int OpenRegularFile(const QByteArray& path, int flags) {
    struct stat info {};
    if (::stat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK: opening a FIFO put here meanwhile returns at once instead of waiting for the
    // other end. O_NOCTTY: a terminal named here does not become the controlling terminal.
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int status = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

RegularFileReader::RegularFileReader(const QString& name) {
    buffer_.fd = OpenRegularFile(QFile::encodeName(name), O_RDONLY);
}

RegularFileReader::~RegularFileReader() { Close(); }

void RegularFileReader::Close() {
    if (buffer_.fd < 0) return;
    ::close(buffer_.fd);
    buffer_.fd = -1;
}

RegularFileReader::Buffer::int_type RegularFileReader::Buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (fd < 0) return traits_type::eof();
    ssize_t count;
    do {
        count = ::read(fd, bytes.data(), bytes.size());
    } while (count < 0 && errno == EINTR);
    // A read error ends the file here, as the end of the file would.
    if (count <= 0) return traits_type::eof();
    setg(bytes.data(), bytes.data(), bytes.data() + count);
    return traits_type::to_int_type(*gptr());
}

}  // namespace hexlife
