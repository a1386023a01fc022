// fdIo: whole reads and writes on an open descriptor, through the short
// counts and interrupted calls the kernel may give.
#ifndef IMSDK_COMMON_FDIO_H
#define IMSDK_COMMON_FDIO_H

#include <sys/types.h>

#include <cstddef>

namespace imsdk {
namespace fdIo {

// Reads up to size bytes at offset at (pread: the descriptor's own offset
// is left alone); fewer only at the file's end. The count read, or -1 when
// a read failed.
ssize_t readAt(int fd, void* buffer, size_t size, off_t at);

// Writes all len bytes of data; false on any failed or empty write.
bool writeAll(int fd, const void* data, size_t len);

}  // namespace fdIo
}  // namespace imsdk

#endif
