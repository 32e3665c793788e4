#include "platform/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace hexlife {

RegularFileReader::RegularFileReader(const QString& name) {
    const QByteArray path = QFile::encodeName(name);
    // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer.
    // O_NOCTTY: a terminal named here does not become the program's controlling terminal.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    buffer_.fd = fd;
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
