#include "platform/ImageMetadata.h"

#include "platform/VideoMetadata.h"

#include <QFile>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

std::once_flag g_initOnce;

// The tag belongs in the Exif sub-IFD; a few cameras (Kodak's KDC) put it in IFD0,
// where it is still the capture date of the same image.
std::optional<QString> dateFrom(const Exiv2::ExifData& exif)
{
    static const std::array<const char*, 2> keys{"Exif.Photo.DateTimeOriginal",
                                                 "Exif.Image.DateTimeOriginal"};
    for (const char* key : keys) {
        auto it = exif.findKey(Exiv2::ExifKey(key));
        if (it == exif.end() || it->typeId() != Exiv2::asciiString)
            continue;
        std::string text = it->toString();
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }
    return std::nullopt;
}

// Reads the metadata the way the image type knows how; a file cut short after its
// Exif block (a copy broken off, a camera card pulled out) throws at the missing part,
// but the Exif block read before it is whole and still says when the picture was
// taken.
std::optional<QString> readWith(Exiv2::Image::AutoPtr (*open)(const void*), const void* source)
{
    Exiv2::Image::AutoPtr image;
    try {
        image = open(source);
        if (!image.get())
            return std::nullopt;
        image->readMetadata();
    } catch (...) {
    }
    if (!image.get())
        return std::nullopt;
    try {
        return dateFrom(image->exifData());
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> readFileWithExiv2(const QByteArray& path)
{
    return readWith(
        [](const void* p) {
            const auto* bytes = static_cast<const QByteArray*>(p);
            return Exiv2::ImageFactory::open(std::string(bytes->constData(), size_t(bytes->size())));
        },
        &path);
}

std::optional<QString> readBytesWithExiv2(const std::vector<Exiv2::byte>& bytes)
{
    return readWith(
        [](const void* p) {
            const auto* data = static_cast<const std::vector<Exiv2::byte>*>(p);
            return Exiv2::ImageFactory::open(data->data(), long(data->size()));
        },
        &bytes);
}

// The first bytes of the file: nearly every photo keeps its Exif block there, and
// Exiv2 finds it in memory at a third of the cost of its file reader, which opens the
// file several times and seeks for every type it tries. Nothing when the file cannot
// be read at all.
constexpr size_t headSize = 64 * 1024;

std::optional<std::vector<Exiv2::byte>> readHead(int fd, bool* whole)
{
    std::vector<Exiv2::byte> head(headSize + 1);
    size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::pread(fd, head.data() + got, head.size() - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += size_t(n);
    }
    *whole = got <= headSize;
    head.resize(std::min(got, headSize));
    return head;
}

class FileHandle
{
public:
    explicit FileHandle(const QByteArray& path) : m_fd(::open(path.constData(), O_RDONLY | O_CLOEXEC)) {}
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// An ISO base media file ("ftyp" box first): HEIC, HEIF, AVIF and their kin.
bool looksLikeIsoMedia(const std::vector<Exiv2::byte>& head)
{
    return head.size() >= 12 && std::memcmp(head.data() + 4, "ftyp", 4) == 0;
}

bool isImageBrand(const Exiv2::byte* brand)
{
    static constexpr std::array<const char*, 16> brands{"heic", "heix", "heim", "heis", "hevc", "hevx",
                                                        "hevm", "hevs", "mif1", "msf1", "mif2", "avif",
                                                        "avis", "avci", "avcs", "crx "};
    return std::any_of(brands.begin(), brands.end(),
                       [&](const char* b) { return std::memcmp(brand, b, 4) == 0; });
}

// Videos go to libavformat and never to Exiv2, whose video readers find no Exif date
// in them and would walk the whole container to say so. ISO media files are told
// apart by their brands: a HEIF, AVIF or CR3 names an image brand as its major brand
// or among its compatible ones; MP4, MOV, M4V and 3GP name none.
std::optional<VideoContainer> videoContainer(const std::vector<Exiv2::byte>& head)
{
    if (head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 &&
        std::memcmp(head.data() + 8, "AVI ", 4) == 0)
        return VideoContainer::avi;
    if (head.size() >= 4 && std::memcmp(head.data(), "\x1A\x45\xDF\xA3", 4) == 0)
        return VideoContainer::matroska;
    if (head.size() < 12)
        return std::nullopt;
    if (looksLikeIsoMedia(head)) {
        const uint32_t boxSize = (uint32_t(head[0]) << 24) | (uint32_t(head[1]) << 16) |
                                 (uint32_t(head[2]) << 8) | uint32_t(head[3]);
        const size_t end = std::min<size_t>(head.size(), boxSize);
        if (isImageBrand(head.data() + 8))
            return std::nullopt;
        for (size_t at = 16; at + 4 <= end; at += 4)
            if (isImageBrand(head.data() + at))
                return std::nullopt;
        return VideoContainer::isoMedia;
    }
    // QuickTime movies older than the "ftyp" box start with one of these atoms.
    for (const char* atom : {"moov", "mdat", "wide", "free", "skip", "pnot"})
        if (std::memcmp(head.data() + 4, atom, 4) == 0)
            return VideoContainer::isoMedia;
    return std::nullopt;
}

struct HeifContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HeifHandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};

// The Exif item of the primary image as libheif sees it (it follows iloc base
// offsets and item layouts that Exiv2 0.27 misreads), decoded by Exiv2.
std::optional<QString> readWithLibheif(const QByteArray& path)
{
    std::unique_ptr<heif_context, HeifContextDeleter> context(heif_context_alloc());
    if (!context)
        return std::nullopt;
    if (heif_context_read_from_file(context.get(), path.constData(), nullptr).code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
        return std::nullopt;
    std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(rawHandle);

    const int count = heif_image_handle_get_number_of_metadata_blocks(handle.get(), "Exif");
    if (count <= 0)
        return std::nullopt;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", ids.data(), count);
    for (heif_item_id id : ids) {
        const size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
        if (size < 8)
            continue;
        std::vector<uint8_t> block(size);
        if (heif_image_handle_get_metadata(handle.get(), id, block.data()).code != heif_error_Ok)
            continue;
        // The item starts with a 4-byte big-endian offset to the TIFF header.
        const uint32_t offset = (uint32_t(block[0]) << 24) | (uint32_t(block[1]) << 16) |
                                (uint32_t(block[2]) << 8) | uint32_t(block[3]);
        size_t start = 4 + size_t(offset);
        if (start + 6 <= size && std::memcmp(block.data() + start, "Exif\0\0", 6) == 0)
            start += 6;
        if (start + 8 > size)
            continue;
        try {
            Exiv2::ExifData exif;
            Exiv2::ExifParser::decode(exif, block.data() + start, uint32_t(size - start));
            if (auto date = dateFrom(exif))
                return date;
        } catch (...) {
        }
    }
    return std::nullopt;
}

} // namespace

void initializeImageMetadata()
{
    std::call_once(g_initOnce, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(nullptr);
        Exiv2::enableBMFF(true);
        Exiv2::XmpParser::initialize();
        heif_init(nullptr);
        silenceVideoLibraryLog();
    });
}

CaptureMetadata readCaptureMetadata(const QString& path)
{
    initializeImageMetadata();
    CaptureMetadata found;
    const QByteArray encoded = QFile::encodeName(path);
    const FileHandle file(encoded);
    if (file.fd() < 0)
        return found;
    bool whole = false;
    const std::optional<std::vector<Exiv2::byte>> head = readHead(file.fd(), &whole);
    if (!head || head->empty())
        return found;
    if (std::optional<VideoContainer> container = videoContainer(*head)) {
        found.recorded = videoRecordingDate(file.fd(), *container);
        return found;
    }
    found.exifDateTimeOriginal = readBytesWithExiv2(*head);
    // Exif further in: the whole file through Exiv2's own reader.
    if (!found.exifDateTimeOriginal && !whole)
        found.exifDateTimeOriginal = readFileWithExiv2(encoded);
    if (!found.exifDateTimeOriginal && looksLikeIsoMedia(*head))
        found.exifDateTimeOriginal = readWithLibheif(encoded);
    return found;
}

std::optional<QString> exifDateTimeOriginal(const QString& path)
{
    return readCaptureMetadata(path).exifDateTimeOriginal;
}
