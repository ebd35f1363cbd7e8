// The pictures of the gallery's cells, drawn on worker threads and kept in a bounded cache.
//
// The view asks for a cell's picture when it paints the cell; a picture not drawn yet is
// queued and the cell shows empty until pictureReady(). The newest requests are drawn
// first (they are the cells on screen) and old ones are dropped beyond a bound, so
// scrolling through ten thousand cells never builds a backlog. The cache holds at most
// kCacheBytes of pixels; a cell that left it is drawn again when it is painted again.
#pragma once

#include <QCache>
#include <QObject>
#include <QPixmap>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gallerymodel/gallery_model.h"

namespace tess {

class GalleryPictureCache : public QObject {
    Q_OBJECT

  public:
    static constexpr int kCacheBytes = 96 << 20;
    static constexpr std::size_t kMaxQueued = 1024;

    explicit GalleryPictureCache(int workers, QObject* parent = nullptr);
    ~GalleryPictureCache() override;

    // The side of the square pictures are drawn to fit; a new size forgets every picture.
    void setSize(int size);
    int size() const { return m_size; }
    // Forgets every picture and request (the cells were replaced).
    void reset();
    // The cell's picture, or null after queueing it. A cell whose picture cannot be drawn
    // gets an empty pixmap, so it is not asked for again.
    const QPixmap* picture(std::size_t cell, const GalleryFile& file,
                           const GalleryPictureRef& picture);
    std::size_t pending() const;

  signals:
    void pictureReady(std::size_t cell);

  private:
    struct Request {
        std::size_t cell = 0;
        GalleryFile file;
        GalleryPictureRef picture;
        int size = 0;
        std::uint64_t generation = 0;
    };
    void work();
    void deliver(std::size_t cell, std::uint64_t generation, const QImage& image);

    int m_size = 64;
    std::uint64_t m_generation = 0;  // read by workers under m_mutex
    QCache<std::size_t, QPixmap> m_cache;
    std::set<std::size_t> m_requested;  // queued or being drawn, this generation

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Request> m_queue;  // newest at the back
    bool m_quit = false;
    std::vector<std::thread> m_workers;
};

}  // namespace tess
