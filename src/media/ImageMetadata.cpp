// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/ImageMetadata.h"

#include "media/ByteOrder.h"
#include "media/ExifTiff.h"
#include "media/ImageSignature.h"
#include "media/IsoMediaExif.h"
#include "media/VideoMetadata.h"
#include "platform/FileUrl.h"
#include "platform/RuntimeLibrary.h"

#include <QFile>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>
#include <libheif/heif_version.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::once_flag g_initOnce;
thread_local uint64_t t_exiv2Uses = 0;

// The tag belongs in the Exif sub-IFD; a few cameras (Kodak's KDC) put it in IFD0,
// where it is still the capture date of the same image.
std::optional<QString> dateFrom(const Exiv2::ExifData& exif)
{
    static const std::array<Exiv2::ExifKey, 2> keys{Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"),
                                                    Exiv2::ExifKey("Exif.Image.DateTimeOriginal")};
    for (const Exiv2::ExifKey& key : keys) {
        auto it = exif.findKey(key);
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
    ++t_exiv2Uses;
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

// Reads go through this window onto the file: a first read of a few KB answers most
// questions about a photo, and each further one fetches only the range that the
// format points to.
class FileWindow
{
public:
    static constexpr size_t firstRead = 4096;

    FileWindow(int fd, int64_t size) : m_fd(fd), m_size(size) {}

    int64_t size() const { return m_size; }
    bool failed() const { return m_failed; }

    // Makes [offset, offset + length) readable through at(); false when the file ends
    // before it or cannot be read.
    bool load(int64_t offset, size_t length)
    {
        if (offset < 0 || offset > m_size || int64_t(length) > m_size - offset)
            return false;
        if (offset >= m_start && offset + int64_t(length) <= m_start + int64_t(m_bytes.size()))
            return true;
        const size_t want = size_t(std::min<int64_t>(int64_t(std::max(length, firstRead)), m_size - offset));
        m_bytes.resize(want);
        size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(m_fd, m_bytes.data() + got, want - got, off_t(offset + int64_t(got)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        m_bytes.resize(got);
        m_start = offset;
        if (got < length) {
            m_failed = true;
            return false;
        }
        return true;
    }
    const Exiv2::byte* at(int64_t offset) const { return m_bytes.data() + (offset - m_start); }
    // How many bytes from `offset` on are already in the window.
    size_t inWindow(int64_t offset) const
    {
        const int64_t end = m_start + int64_t(m_bytes.size());
        return offset >= m_start && offset < end ? size_t(end - offset) : 0;
    }
    const std::vector<Exiv2::byte>& bytes() const { return m_bytes; }

private:
    int m_fd;
    int64_t m_size;
    int64_t m_start = 0;
    std::vector<Exiv2::byte> m_bytes;
    bool m_failed = false;
};

// A TIFF structure that fills a whole file, read through its window.
class FileWindowSource final : public ExifTiff::Source
{
public:
    explicit FileWindowSource(FileWindow& file) : m_file(file) {}
    uint64_t size() const override { return uint64_t(m_file.size()); }
    const uint8_t* bytes(uint64_t offset, size_t length) override
    {
        return m_file.load(int64_t(offset), length) ? m_file.at(int64_t(offset)) : nullptr;
    }

private:
    FileWindow& m_file;
};

// The Exif block of a JPEG, walked to the way Exiv2's JPEG reader walks the segments
// (padding before a marker skipped, the first "Exif" APP1 taken, the search ended at
// the start of scan or the end of the image), reading only segment headers and the
// block itself. The date usually lies in the first few hundred bytes of the block:
// what the first read holds is tried first, the whole block only when the date is not
// in it.
std::optional<QString> readJpegExif(FileWindow& file)
{
    int64_t at = 2; // after SOI
    for (;;) {
        // Padding up to the next 0xFF, then any number of 0xFF fill bytes.
        for (;;) {
            if (!file.load(at, 1))
                return std::nullopt;
            if (*file.at(at++) == 0xFF)
                break;
        }
        int marker;
        for (;;) {
            if (!file.load(at, 1))
                return std::nullopt;
            marker = *file.at(at++);
            if (marker != 0xFF)
                break;
        }
        if (marker == 0xDA || marker == 0xD9) // start of scan, end of image
            return std::nullopt;
        if (!file.load(at, 2))
            return std::nullopt;
        const size_t size = (size_t(file.at(at)[0]) << 8) | file.at(at)[1];
        const bool exif =
            marker == 0xE1 && file.load(at, 8) && std::memcmp(file.at(at) + 2, "Exif\0\0", 6) == 0;
        if (exif) {
            if (size < 8)
                return std::nullopt;
            const int64_t block = at + 8;
            const size_t length = size - 8;
            if (int64_t(length) > file.size() - block)
                return std::nullopt; // cut short inside the block: Exiv2 gives up there too
            if (const size_t part = std::min(file.inWindow(block), length); part >= 8 && part < length) {
                if (auto date = ExifTiff::dateTimeOriginal(file.at(block), part, ExifTiff::Scope::part))
                    return date;
            }
            if (!file.load(block, length))
                return std::nullopt;
            return ExifTiff::dateTimeOriginal(file.at(block), length, ExifTiff::Scope::whole);
        }
        if (size < 2)
            return std::nullopt;
        at += int64_t(size);
    }
}

// Opened without waiting: a named pipe among the files would otherwise block the
// collection until some writer came along. Only regular files are read. A final
// symbolic link is followed, but the handle tells whether there was one.
class FileHandle
{
public:
    explicit FileHandle(const QByteArray& path)
        : m_fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW))
    {
        if (m_fd < 0 && errno == ELOOP) {
            m_throughLink = true;
            m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        }
    }
    bool throughLink() const { return m_throughLink; }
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
    bool m_throughLink = false;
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
        const uint32_t boxSize = ByteOrder::bigEndian32(head.data());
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

// libheif links the HEVC and AV1 codec libraries, whose loading and start-up code cost
// every process about 5 ms, while our own box walk reads nearly every HEIF file. The
// library is therefore opened with the first file that needs it, by the major version
// of the headers this was built with, and never by a process that meets none. Without
// it, those few files fall back to their file dates.
struct Heif {
    decltype(&heif_init) init = nullptr;
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_file) readFromFile = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryImage = nullptr;
    decltype(&heif_image_handle_release) handleRelease = nullptr;
    decltype(&heif_image_handle_get_number_of_metadata_blocks) metadataCount = nullptr;
    decltype(&heif_image_handle_get_list_of_metadata_block_IDs) metadataIds = nullptr;
    decltype(&heif_image_handle_get_metadata_size) metadataSize = nullptr;
    decltype(&heif_image_handle_get_metadata) metadata = nullptr;
    bool loaded = false;
};

const Heif& heif()
{
    static Heif lib;
    static std::once_flag once;
    std::call_once(once, [] {
        [[maybe_unused]] constexpr int major = LIBHEIF_NUMERIC_VERSION >> 24;
#if defined(Q_OS_WIN)
        void* handle = RuntimeLibrary::open("heif.dll");
#elif defined(Q_OS_MACOS)
        void* handle = RuntimeLibrary::open("libheif." + std::to_string(major) + ".dylib");
#else
        void* handle = RuntimeLibrary::open("libheif.so." + std::to_string(major));
#endif
        auto resolve = [handle](const char* name, auto& function) {
            return RuntimeLibrary::resolve(handle, name, function);
        };
        Heif found;
        const bool complete =
            resolve("heif_init", found.init) && resolve("heif_context_alloc", found.contextAlloc) &&
            resolve("heif_context_free", found.contextFree) &&
            resolve("heif_context_read_from_file", found.readFromFile) &&
            resolve("heif_context_get_primary_image_handle", found.primaryImage) &&
            resolve("heif_image_handle_release", found.handleRelease) &&
            resolve("heif_image_handle_get_number_of_metadata_blocks", found.metadataCount) &&
            resolve("heif_image_handle_get_list_of_metadata_block_IDs", found.metadataIds) &&
            resolve("heif_image_handle_get_metadata_size", found.metadataSize) &&
            resolve("heif_image_handle_get_metadata", found.metadata);
        if (!complete)
            return;
        found.init(nullptr);
        found.loaded = true;
        lib = found;
    });
    return lib;
}

// The Exif item of the primary image as libheif sees it (it follows item layouts that
// our box walk leaves to it), decoded by our reader.
std::optional<QString> readWithLibheif(const QByteArray& path)
{
    const Heif& lib = heif();
    if (!lib.loaded)
        return std::nullopt;
    std::unique_ptr<heif_context, decltype(lib.contextFree)> context(lib.contextAlloc(), lib.contextFree);
    if (!context)
        return std::nullopt;
    if (lib.readFromFile(context.get(), path.constData(), nullptr).code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* rawHandle = nullptr;
    if (lib.primaryImage(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
        return std::nullopt;
    std::unique_ptr<heif_image_handle, decltype(lib.handleRelease)> handle(rawHandle, lib.handleRelease);

    const int count = lib.metadataCount(handle.get(), "Exif");
    if (count <= 0)
        return std::nullopt;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    lib.metadataIds(handle.get(), "Exif", ids.data(), count);
    for (heif_item_id id : ids) {
        const size_t size = lib.metadataSize(handle.get(), id);
        if (size < 8)
            continue;
        std::vector<uint8_t> block(size);
        if (lib.metadata(handle.get(), id, block.data()).code != heif_error_Ok)
            continue;
        const std::optional<size_t> start = IsoMediaExif::tiffStartOfExifItem(block.data(), size);
        if (!start)
            continue;
        if (auto date =
                ExifTiff::dateTimeOriginal(block.data() + *start, size - *start, ExifTiff::Scope::whole))
            return date;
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
    });
}

namespace
{

// Types Exiv2 recognises but reads no Exif from: pictures without it and the
// containers its video readers turn into XMP alone.
bool carriesNoExif(int type)
{
    switch (type) {
    case Exiv2::ImageType::none:
    case Exiv2::ImageType::gif:
    case Exiv2::ImageType::bmp:
    case Exiv2::ImageType::tga:
    // The video types of Exiv2 0.27 (riff, mkv, qtime, asf), whose headers do not
    // build on their own.
    case 20:
    case 21:
    case 22:
    case 24:
        return true;
    default:
        return false;
    }
}

int exiv2Type(const std::vector<Exiv2::byte>& head)
{
    // Exiv2's type checks throw on fewer bytes than they look at, and a thrown
    // exception costs more than the whole check: a tiny file is looked at padded
    // with zeros, which can only make a signature match that then reads nothing.
    ++t_exiv2Uses;
    constexpr size_t least = 128;
    std::array<Exiv2::byte, least> padded{};
    const Exiv2::byte* bytes = head.data();
    size_t size = head.size();
    if (size < least) {
        std::memcpy(padded.data(), head.data(), size);
        bytes = padded.data();
        size = least;
    }
    try {
        return Exiv2::ImageFactory::getType(bytes, long(size));
    } catch (...) {
        return Exiv2::ImageType::none;
    }
}

// The Exif date of any other image Exiv2 reads: for a HEIF, AVIF or CR3 the Exif its
// boxes point to; failing that, the first 64 KB in memory, then the whole file through
// Exiv2's own reader, then libheif for the HEIF layouts Exiv2 misses.
std::optional<QString> readOtherImageExif(FileWindow& file, const QByteArray& encoded)
{
    if (looksLikeIsoMedia(file.bytes())) { // only the boxes and the Exif item, when they are sound
        const auto readAt = [&file](int64_t at, size_t n) {
            return file.load(at, n) ? file.at(at) : nullptr;
        };
        const IsoMediaExif::Found found = IsoMediaExif::primaryExif(file.size(), readAt);
        for (const std::vector<uint8_t>& tiff : found.blocks)
            if (auto date = ExifTiff::dateTimeOriginal(tiff.data(), tiff.size(), ExifTiff::Scope::whole))
                return date;
        if (found.complete)
            return std::nullopt;
    }
    const size_t headSize = size_t(64) * 1024;
    file.load(0, size_t(std::min<int64_t>(file.size(), int64_t(headSize))));
    if (file.failed())
        return std::nullopt;
    const std::vector<Exiv2::byte>& head = file.bytes(); // the window is not moved again here
    if (auto date = readBytesWithExiv2(head))
        return date;
    if (file.size() > int64_t(headSize)) {
        if (auto date = readFileWithExiv2(encoded))
            return date;
    }
    if (looksLikeIsoMedia(head))
        return readWithLibheif(encoded);
    return std::nullopt;
}

// A TIFF structure from byte 0 (TIFF, DNG, NEF, ARW, CR2, KDC, ORF ...), read by
// following its offsets: usually the first read holds the first IFD and the Exif IFD
// and one more read fetches the date. An RW2 whose own Exif IFD holds no date may
// still have one in the Exif block of its embedded preview, which Exiv2 reads.
std::optional<QString> readTiffRawExif(FileWindow& file, const QByteArray& encoded)
{
    const std::optional<ExifTiff::Header> header = ExifTiff::headerOf(file.at(0), file.inWindow(0));
    if (!header)
        return std::nullopt;
    FileWindowSource source(file);
    std::optional<QString> date = ExifTiff::dateTimeOriginal(source, *header, ExifTiff::Scope::whole);
    if (*header == ExifTiff::Header::rw2 && (!date || date->isEmpty()) && !file.failed())
        return readOtherImageExif(file, encoded);
    return date;
}

} // namespace

CaptureMetadata readCaptureMetadata(const QString& path)
{
    initializeImageMetadata();
    CaptureMetadata found;
    const QByteArray encoded = NativePath::encode(path);
    const FileHandle handle(encoded);
    if (handle.fd() < 0)
        return found;
    const std::optional<FileOps::OpenFileStatus> status = FileOps::statusOf(handle.fd());
    if (!status)
        return found;
    found.fileDates = status->dates;
    if (!handle.throughLink())
        found.entry = FileIdentity{status->device, status->inode};
    if (!status->regular || status->size <= 0)
        return found;
#ifdef POSIX_FADV_RANDOM
    // A few small reads here and there: the kernel's read-ahead would fetch 16 to
    // 128 KB from the disk for each of them. A file that the first read holds whole
    // has nothing to read ahead.
    if (status->size > int64_t(FileWindow::firstRead))
        ::posix_fadvise(handle.fd(), 0, 0, POSIX_FADV_RANDOM);
#endif
    FileWindow file(handle.fd(), int64_t(status->size));
    if (!file.load(0, size_t(std::min<int64_t>(file.size(), int64_t(FileWindow::firstRead)))))
        return found;
    const std::vector<Exiv2::byte>& first = file.bytes();

    // Decided by the first bytes, whatever the name says: a file that is neither a
    // video nor an image that can carry Exif is not read further.
    if (std::optional<VideoContainer> container = videoContainer(first)) {
        found.recorded = videoRecordingDate(handle.fd(), *container);
        return found;
    }
    switch (exifCarrier(first.data(), first.size())) {
    case ExifCarrier::none:
        return found;
    case ExifCarrier::jpeg:
        found.exifDateTimeOriginal = readJpegExif(file);
        return found;
    case ExifCarrier::tiffRaw:
        found.exifDateTimeOriginal = readTiffRawExif(file, encoded);
        return found;
    case ExifCarrier::otherImage:
        break;
    }
    // What Exiv2 does not make of Exif (a video container it knows, a picture type
    // without Exif) is not read further.
    if (carriesNoExif(exiv2Type(first)))
        return found;
    found.exifDateTimeOriginal = readOtherImageExif(file, encoded);
    return found;
}

std::optional<QString> exifDateTimeOriginal(const QString& path)
{
    return readCaptureMetadata(path).exifDateTimeOriginal;
}

uint64_t exiv2Uses()
{
    return t_exiv2Uses;
}
