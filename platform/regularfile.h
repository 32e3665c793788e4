#pragma once

#include <QString>
#include <array>
#include <istream>
#include <streambuf>

namespace hexlife {

// A file opened for reading only when it is a regular file; a symbolic link to one will do.
// The open does not wait (a FIFO without a writer would hold it in the kernel for good), and the
// type is checked on the opened descriptor, which is then read: nothing can be put in the file's
// place between the check and the read. A FIFO, socket, device or folder is not opened at all.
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
