// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/VideoMetadata.h"

#include "media/ByteOrder.h"
#include "platform/RuntimeLibrary.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/version.h>
}

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// libavformat brings libavcodec and a hundred codec libraries with it, whose loading
// and start-up code cost every process about 80 ms: far more than a whole preview of
// a few thousand plain files. The library is therefore opened with the first video,
// by the major version of the headers this was built with, and never by a process
// that sees none. Without it, videos have no recording date.
struct Library {
    decltype(&av_find_input_format) findInputFormat = nullptr;
    decltype(&avformat_alloc_context) allocContext = nullptr;
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&avio_alloc_context) allocIo = nullptr;
    decltype(&avio_context_free) freeIo = nullptr;
    decltype(&av_malloc) malloc = nullptr;
    decltype(&av_free) free = nullptr;
    decltype(&av_freep) freep = nullptr;
    decltype(&av_dict_get) dictGet = nullptr;
    decltype(&av_dict_set) dictSet = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;
    decltype(&av_log_set_level) logSetLevel = nullptr;
    bool loaded = false;
};

using RuntimeLibrary::resolve;

const Library& library()
{
    static Library lib;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string avformat = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
        const std::string avutil = "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);
        void* format = RuntimeLibrary::open(avformat);
        void* util = RuntimeLibrary::open(avutil);
        if (!format || !util)
            return;
        Library found;
        const bool complete =
            resolve(format, "av_find_input_format", found.findInputFormat) &&
            resolve(format, "avformat_alloc_context", found.allocContext) &&
            resolve(format, "avformat_open_input", found.openInput) &&
            resolve(format, "avformat_close_input", found.closeInput) &&
            resolve(format, "avio_alloc_context", found.allocIo) &&
            resolve(format, "avio_context_free", found.freeIo) && resolve(util, "av_malloc", found.malloc) &&
            resolve(util, "av_free", found.free) && resolve(util, "av_freep", found.freep) &&
            resolve(util, "av_dict_get", found.dictGet) && resolve(util, "av_dict_set", found.dictSet) &&
            resolve(util, "av_dict_free", found.dictFree) &&
            resolve(util, "av_log_set_level", found.logSetLevel);
        if (!complete)
            return;
        found.logSetLevel(AV_LOG_QUIET); // it would print about every damaged file
        found.loaded = true;
        lib = found;
    });
    return lib;
}

// libavformat reads through these callbacks, so every byte it asks for is a pread()
// of our own: no second open of the path, and nothing read that it does not ask for.
struct Source {
    int fd = -1;
    int64_t size = 0;
    int64_t position = 0;
};

int readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* source = static_cast<Source*>(opaque);
    if (source->position >= source->size)
        return AVERROR_EOF;
    ssize_t got;
    do {
        got = ::pread(source->fd, buffer, size_t(size), off_t(source->position));
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return AVERROR(EIO);
    if (got == 0)
        return AVERROR_EOF;
    source->position += got;
    return int(got);
}

int64_t seekTo(void* opaque, int64_t offset, int whence)
{
    auto* source = static_cast<Source*>(opaque);
    int64_t target;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return source->size;
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = source->position + offset;
        break;
    case SEEK_END:
        target = source->size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0)
        return AVERROR(EINVAL);
    source->position = target;
    return target;
}

const AVInputFormat* formatFor(VideoContainer container)
{
    switch (container) {
    case VideoContainer::isoMedia:
        return library().findInputFormat("mov");
    case VideoContainer::avi:
        return library().findInputFormat("avi");
    case VideoContainer::matroska:
        return library().findInputFormat("matroska");
    }
    return nullptr;
}

// The header is read in small pieces: a large buffer would pull media data in behind
// each box header.
constexpr int ioBufferSize = 4096;

struct Opened {
    AVFormatContext* context = nullptr;
    AVIOContext* io = nullptr;
    ~Opened()
    {
        const Library& lib = library();
        if (context)
            lib.closeInput(&context);
        if (io) {
            lib.freep(&io->buffer);
            lib.freeIo(&io);
        }
    }
};

std::optional<QDateTime> dateIn(const AVDictionary* metadata, const char* key)
{
    const AVDictionaryEntry* entry = library().dictGet(metadata, key, nullptr, AV_DICT_MATCH_CASE);
    if (!entry || !entry->value)
        return std::nullopt;
    return parseRecordingDate(entry->value);
}

bool readDigits(const char*& p, int count, int* value)
{
    int v = 0;
    for (int i = 0; i < count; ++i, ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
    }
    *value = v;
    return true;
}

bool expect(const char*& p, char c)
{
    if (*p != c)
        return false;
    ++p;
    return true;
}

bool readExactly(int fd, void* buffer, size_t size, int64_t offset)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes + got, size - got, off_t(offset + int64_t(got)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

// libavformat reads the fields of a header cut short as if the missing bytes were
// zeros, which turns a half-written clock into a plausible wrong date. The header
// that holds the date has to be whole: the movie box of ISO media, the header list
// of an AVI.
bool headerIsWhole(int fd, int64_t fileSize, VideoContainer container)
{
    unsigned char box[16];
    switch (container) {
    case VideoContainer::isoMedia:
        // Real files have a handful of top-level boxes; a file of millions of tiny
        // ones is not a movie worth walking.
        for (int64_t at = 0, boxes = 0; at + 8 <= fileSize && boxes < 1000; ++boxes) {
            if (!readExactly(fd, box, 8, at))
                return false;
            int64_t size = ByteOrder::bigEndian32(box);
            if (size == 1) {
                if (at + 16 > fileSize || !readExactly(fd, box + 8, 8, at + 8))
                    return false;
                size = int64_t((uint64_t(ByteOrder::bigEndian32(box + 8)) << 32) |
                               ByteOrder::bigEndian32(box + 12));
            } else if (size == 0) {
                size = fileSize - at; // the box runs to the end of the file
            }
            if (size < 8)
                return false;
            if (std::memcmp(box + 4, "moov", 4) == 0)
                return size <= fileSize - at;
            if (size > fileSize - at)
                return false;
            at += size;
        }
        return false;
    case VideoContainer::avi:
        // "RIFF" size "AVI " then "LIST" size "hdrl".
        if (!readExactly(fd, box, 12, 12) || std::memcmp(box, "LIST", 4) != 0)
            return false;
        return int64_t(ByteOrder::littleEndian32(box + 4)) <= fileSize - 20;
    case VideoContainer::matroska:
        return true; // its reader checks every element against what it could read
    }
    return false;
}

} // namespace

std::optional<QDateTime> parseRecordingDate(const char* text)
{
    if (!text)
        return std::nullopt;
    const char* p = text;
    int year, month, day, hour, minute, second;
    if (!readDigits(p, 4, &year) || !expect(p, '-') || !readDigits(p, 2, &month) || !expect(p, '-') ||
        !readDigits(p, 2, &day))
        return std::nullopt;
    if (*p != 'T' && *p != ' ')
        return std::nullopt;
    ++p;
    if (!readDigits(p, 2, &hour) || !expect(p, ':') || !readDigits(p, 2, &minute) || !expect(p, ':') ||
        !readDigits(p, 2, &second))
        return std::nullopt;
    int msec = 0;
    if (*p == '.') {
        ++p;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits)
            if (digits < 3)
                msec = msec * 10 + (*p - '0');
        if (digits == 0)
            return std::nullopt;
        for (int d = digits; d < 3; ++d)
            msec *= 10;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    QDateTime instant;
    if (*p == '\0') {
        instant = QDateTime(date, time, Qt::LocalTime);
    } else if (*p == 'Z' && p[1] == '\0') {
        instant = QDateTime(date, time, Qt::UTC);
    } else if (*p == '+' || *p == '-') {
        const int sign = *p == '-' ? -1 : 1;
        ++p;
        int offsetHours, offsetMinutes;
        if (!readDigits(p, 2, &offsetHours))
            return std::nullopt;
        if (*p == ':')
            ++p;
        if (!readDigits(p, 2, &offsetMinutes) || *p != '\0' || offsetHours > 14 || offsetMinutes > 59)
            return std::nullopt;
        instant = QDateTime(date, time, Qt::OffsetFromUTC, sign * (offsetHours * 3600 + offsetMinutes * 60));
    } else {
        return std::nullopt;
    }
    if (!instant.isValid())
        return std::nullopt;
    instant = instant.toUTC();
    // A clock never set: the QuickTime epoch or the Unix one.
    const qint64 seconds = instant.toSecsSinceEpoch();
    if (seconds == 0 || seconds == -2082844800)
        return std::nullopt;
    return instant;
}

std::optional<QDateTime> videoRecordingDate(int fd, VideoContainer container)
{
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return std::nullopt;
    Source source{fd, int64_t(info.st_size), 0};
    if (!headerIsWhole(fd, source.size, container))
        return std::nullopt;
    const Library& lib = library();
    if (!lib.loaded)
        return std::nullopt;
    const AVInputFormat* format = formatFor(container);
    if (!format)
        return std::nullopt;

    Opened opened;
    auto* buffer = static_cast<unsigned char*>(lib.malloc(ioBufferSize));
    if (!buffer)
        return std::nullopt;
    opened.io = lib.allocIo(buffer, ioBufferSize, 0, &source, readPacket, nullptr, seekTo);
    if (!opened.io) {
        lib.free(buffer);
        return std::nullopt;
    }
    opened.context = lib.allocContext();
    if (!opened.context)
        return std::nullopt;
    opened.context->pb = opened.io;
    opened.context->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVDictionary* options = nullptr;
    // Chapter titles are samples in the media data; the date is in the header.
    lib.dictSet(&options, "ignore_chapters", "1", 0);
    const int status = lib.openInput(&opened.context, nullptr, format, &options);
    lib.dictFree(&options);
    if (status < 0) {
        opened.context = nullptr; // freed by the failed open
        return std::nullopt;
    }

    const AVDictionary* metadata = opened.context->metadata;
    if (container == VideoContainer::isoMedia) {
        // The phone's own local time with its offset: the moment as the person
        // recording saw it, which the movie header's UTC value may only approximate.
        if (auto apple = dateIn(metadata, "com.apple.quicktime.creationdate"))
            return apple;
    }
    return dateIn(metadata, "creation_time");
}
