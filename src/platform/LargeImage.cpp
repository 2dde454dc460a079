// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LargeImage.h"

#include <cstdlib>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23
#endif

QImage allocateLargeImage(QSize size, QImage::Format format) {
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 12 bytes.
    // Widening first keeps the product from overflowing int.
    const qsizetype stride = (qsizetype(size.width()) * depth + 31) / 32 * 4;
    const size_t bytes = size_t(stride) * size_t(std::max(size.height(), 0));
    constexpr size_t hugePage = size_t(2) << 20;
#if defined(MADV_HUGEPAGE)
    void* memory = nullptr;
    // From 8 MiB up: 1920 x 1080 at 4 bytes is 8,294,400 bytes, just below, and takes Qt's
    // allocation. The block is aligned to 2 MiB because a huge page can only start there.
    if (bytes >= 4 * hugePage && posix_memalign(&memory, hugePage, bytes) == 0) {
        madvise(memory, bytes, MADV_HUGEPAGE);
        QImage image(
            static_cast<uchar*>(memory), size.width(), size.height(), stride, format,
            [](void* block) { std::free(block); }, memory);
        // A null image has not taken the block over, so its cleanup will not free it.
        if (!image.isNull())
            return image;
        std::free(memory);
    }
#endif
    return QImage(size, format);
}

void populatePagesForWriting(const QImage& image) {
#if defined(MADV_POPULATE_WRITE)
    const auto pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(image.constBits());
    const uintptr_t end = begin + uintptr_t(image.sizeInBytes());
    // madvise wants a page-aligned start, so the address is rounded down.
    const uintptr_t first = begin & ~(pageSize - 1);
    // A kernel without the advice refuses it (EINVAL); the pages then fault
    // in one by one as before.
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(image);
#endif
}
