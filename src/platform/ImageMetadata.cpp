#include "platform/ImageMetadata.h"

#include "platform/FileUrl.h"

#include <QFile>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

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

std::optional<std::vector<Exiv2::byte>> readHead(const QByteArray& path, bool* whole)
{
    std::FILE* file = std::fopen(path.constData(), "rb");
    if (!file)
        return std::nullopt;
    std::vector<Exiv2::byte> head(headSize + 1);
    const size_t got = std::fread(head.data(), 1, head.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    *whole = got <= headSize;
    head.resize(std::min(got, headSize));
    return head;
}

// An ISO base media file ("ftyp" box first): HEIC, HEIF, AVIF and their kin.
bool looksLikeIsoMedia(const std::vector<Exiv2::byte>& head)
{
    return head.size() >= 12 && std::memcmp(head.data() + 4, "ftyp", 4) == 0;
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
    });
}

std::optional<QString> exifDateTimeOriginal(const QString& path)
{
    initializeImageMetadata();
    const QByteArray encoded = NativePath::encode(path);
    bool whole = false;
    const std::optional<std::vector<Exiv2::byte>> head = readHead(encoded, &whole);
    if (!head || head->empty())
        return std::nullopt;
    if (auto date = readBytesWithExiv2(*head))
        return date;
    // Exif further in: the whole file through Exiv2's own reader.
    if (!whole) {
        if (auto date = readFileWithExiv2(encoded))
            return date;
    }
    if (looksLikeIsoMedia(*head))
        return readWithLibheif(encoded);
    return std::nullopt;
}
