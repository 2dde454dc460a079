#include "platform/LargeImage.h"

#include <cstdlib>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

QImage allocateLargeImage(QSize size, QImage::Format format) {
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype stride = (qsizetype(size.width()) * depth + 31) / 32 * 4;
    const size_t bytes = size_t(stride) * size_t(std::max(size.height(), 0));
    constexpr size_t hugePage = size_t(2) << 20;
#if defined(MADV_HUGEPAGE)
    void* memory = nullptr;
    if (bytes >= 4 * hugePage && posix_memalign(&memory, hugePage, bytes) == 0) {
        madvise(memory, bytes, MADV_HUGEPAGE);
        QImage image(
            static_cast<uchar*>(memory), size.width(), size.height(), stride, format,
            [](void* block) { std::free(block); }, memory);
        if (!image.isNull())
            return image;
        std::free(memory);
    }
#endif
    return QImage(size, format);
}
