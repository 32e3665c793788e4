#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <istream>
#include <streambuf>

namespace hexlife {

// Opens the file only when it is a regular file, with the access in flags (O_RDONLY, O_WRONLY or
// O_RDWR, and O_NOFOLLOW where a link must not be followed); -1 with errno set otherwise (EINVAL
// when it is no regular file). A FIFO, socket or device is not opened at all where the name
// already shows what it is: opening one can act on its own (a FIFO's reader sees a writer come
// and go, some devices start on open). The open does not wait either, and the type is checked
// again on the opened descriptor, so that nothing put in the file's place in between is used.
int OpenRegularFile(const QByteArray& path, int flags);

// A file opened for reading only when it is a regular file; a symbolic link to one will do.
// It is opened with OpenRegularFile, so a FIFO, socket, device or folder is never read.
class RegularFileReader {
  public:
    explicit RegularFileReader(const QString& name);
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    bool IsOpen() const { return buffer_.fd >= 0; }
    // The file's bytes as they are, line breaks included.
    std::istream& Stream() { return stream_; }
    void Close();

  private:
    // Reads straight from the descriptor.
    struct Buffer : std::streambuf {
        int_type underflow() override;

        int fd = -1;
        std::array<char, 4096> bytes{};
    };

    Buffer buffer_;
    std::istream stream_{&buffer_};
};

}  // namespace hexlife
