#include "platform/VideoMetadata.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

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
        return av_find_input_format("mov");
    case VideoContainer::avi:
        return av_find_input_format("avi");
    case VideoContainer::matroska:
        return av_find_input_format("matroska");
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
        avformat_close_input(&context);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

std::optional<QDateTime> dateIn(const AVDictionary* metadata, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, AV_DICT_MATCH_CASE);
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

uint32_t bigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint32_t littleEndian32(const unsigned char* p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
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
            int64_t size = bigEndian32(box);
            if (size == 1) {
                if (at + 16 > fileSize || !readExactly(fd, box + 8, 8, at + 8))
                    return false;
                size = int64_t((uint64_t(bigEndian32(box + 8)) << 32) | bigEndian32(box + 12));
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
        return int64_t(littleEndian32(box + 4)) <= fileSize - 20;
    case VideoContainer::matroska:
        return true; // its reader checks every element against what it could read
    }
    return false;
}

} // namespace

void silenceVideoLibraryLog()
{
    av_log_set_level(AV_LOG_QUIET);
    av_log_set_callback(nullptr);
}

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
    const AVInputFormat* format = formatFor(container);
    if (!format || !headerIsWhole(fd, source.size, container))
        return std::nullopt;

    Opened opened;
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    if (!buffer)
        return std::nullopt;
    opened.io = avio_alloc_context(buffer, ioBufferSize, 0, &source, readPacket, nullptr, seekTo);
    if (!opened.io) {
        av_free(buffer);
        return std::nullopt;
    }
    opened.context = avformat_alloc_context();
    if (!opened.context)
        return std::nullopt;
    opened.context->pb = opened.io;
    opened.context->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVDictionary* options = nullptr;
    // Chapter titles are samples in the media data; the date is in the header.
    av_dict_set(&options, "ignore_chapters", "1", 0);
    const int status = avformat_open_input(&opened.context, nullptr, format, &options);
    av_dict_free(&options);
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
