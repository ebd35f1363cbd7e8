/*
 * Draws cell pictures on worker threads and hands them back to the object's own thread through
 * queued calls. picture() answers from the QCache or queues a Request stamped with the current
 * size and generation; work() takes the newest request, draws it and posts the QImage to
 * deliver(), which caches it as a pixmap and emits pictureReady. The queue, generation and quit
 * flag are shared under m_mutex; m_requested and the cache are changed without it, so picture(),
 * reset() and deliver() belong on the object's thread.
 */
#include "gallery_picture_cache.h"

#include <QMetaObject>
#include <optional>

#include "gallery/thread_priority.h"
#include "gallerymodel/gallery_source.h"
#include "widgets/image_to_qimage.h"

namespace tess {

GalleryPictureCache::GalleryPictureCache(int workers, QObject* parent)
    : QObject(parent), m_cache(kCacheBytes) {
    // At least one worker even when zero or fewer are asked for, so queued requests always get
    // drawn.
    for (int i = 0; i < std::max(workers, 1); ++i) m_workers.emplace_back([this] { work(); });
}

GalleryPictureCache::~GalleryPictureCache() {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so no worker can test the predicate and then sleep past it;
        // notify_all wakes every worker to return.
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers) worker.join();
}

void GalleryPictureCache::setSize(int size) {
    if (size == m_size) return;
    m_size = size;
    reset();
}

void GalleryPictureCache::reset() {
    const std::lock_guard lock(m_mutex);
    ++m_generation;
    m_queue.clear();
    m_requested.clear();
    m_cache.clear();
}

const QPixmap* GalleryPictureCache::picture(std::size_t cell, const GalleryFile& file,
                                            const GalleryPictureRef& picture) {
    if (const QPixmap* drawn = m_cache.object(cell)) return drawn;
    // A cell already queued or being drawn gets null again without a second request.
    if (!m_requested.insert(cell).second) return nullptr;
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back({cell, file, picture, m_size, m_generation});
        // With 1024 queued, the 1025th request pushes out the oldest, which is also forgotten in
        // m_requested so a later paint can queue it anew.
        if (m_queue.size() > kMaxQueued) {
            m_requested.erase(m_queue.front().cell);  // asked for again when painted again
            m_queue.pop_front();
        }
    }
    m_wake.notify_one();
    return nullptr;
}

std::size_t GalleryPictureCache::pending() const {
    return m_requested.size();
}

void GalleryPictureCache::work() {
    LowerThreadPriority();
    GalleryPictureSource source;
    for (;;) {
        Request request;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_quit) return;
            // From the back: the most recent request, the cell painted last.
            request = std::move(m_queue.back());
            m_queue.pop_back();
        }
        const std::optional<Image> picture =
            source.picture(request.file, request.picture, request.size);
        // A failed draw delivers a null QImage, which is still cached, so the cell is not queued
        // again.
        const QImage image = picture ? toQImage(*picture) : QImage();
        QMetaObject::invokeMethod(
            this,
            [this, cell = request.cell, generation = request.generation, image] {
                deliver(cell, generation, image);
            },
            Qt::QueuedConnection);
    }
}

void GalleryPictureCache::deliver(std::size_t cell, std::uint64_t generation, const QImage& image) {
    {
        const std::lock_guard lock(m_mutex);
        // A request queued before reset() carries an older generation and is discarded.
        if (generation != m_generation) return;  // drawn for cells or a size since replaced
    }
    m_requested.erase(cell);
    auto* pixmap = new QPixmap(QPixmap::fromImage(image));
    const qint64 bytes = static_cast<qint64>(image.sizeInBytes());
    // The cost is the image's bytes, at least 1, so even an empty pixmap counts against
    // kCacheBytes.
    m_cache.insert(cell, pixmap, static_cast<int>(std::max<qint64>(bytes, 1)));
    emit pictureReady(cell);
}

}  // namespace tess
