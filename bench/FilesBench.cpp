// SPDX-License-Identifier: GPL-3.0-or-later
// Files on disk: the two-phase batch move (journal included) beside the floor of the
// same number of bare no-replace renames, and the collection of a folder of photos
// with their Exif dates (from the page cache and from the disk), of plain files and of
// a folder of videos with their recording dates.
#include "files/BatchJournal.h"
#include "files/BatchMove.h"
#include "files/Collection.h"
#include "media/ImageMetadata.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#endif

namespace
{

QString fileName(const char* stem, int i)
{
    return QStringLiteral("%1%2.jpg").arg(QLatin1String(stem)).arg(i, 6, 10, QLatin1Char('0'));
}

// A folder of `count` empty files named IMG_000000.jpg … and a journal folder.
struct BatchFolder {
    QTemporaryDir dir;
    QString folder;
    explicit BatchFolder(int count)
    {
        folder = dir.filePath(QStringLiteral("files"));
        QDir().mkpath(folder);
        QDir().mkpath(dir.filePath(QStringLiteral("journal")));
        RenameEngine::BatchJournal::setDirectory(dir.filePath(QStringLiteral("journal")));
        for (int i = 0; i < count; ++i) {
            int fd = ::open(QFile::encodeName(folder + u'/' + fileName("IMG_", i)).constData(),
                            O_WRONLY | O_CREAT, 0644);
            ::close(fd);
        }
    }
    ~BatchFolder() { RenameEngine::BatchJournal::setDirectory({}); }

    RenamePlan plan(int count, const char* fromStem, const char* toStem) const
    {
        RenamePlan plan;
        plan.items.reserve(size_t(count));
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < count; ++i)
            plan.items.push_back({RenameFile{FileUrl::fromPath(folder + u'/' + fileName(fromStem, i)), now},
                                  fileName(toStem, i), Problem::none});
        return plan;
    }
};

void applyTwoPhase(benchmark::State& state)
{
    const int count = int(state.range(0));
    BatchFolder files(count);
    const RenamePlan forth = files.plan(count, "IMG_", "photo-");
    const RenamePlan back = files.plan(count, "photo-", "IMG_");
    for (auto _ : state) {
        RenameEngine::ApplyResult result = RenameEngine::apply(forth);
        if (!result.ok())
            state.SkipWithError("the batch failed");
        state.PauseTiming();
        RenameEngine::apply(back);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The floor: every file renamed twice with the bare system call, as phase 1 and
// phase 2 do, with the paths encoded beforehand and nothing else around it.
int bareRename(const QByteArray& from, const QByteArray& to)
{
#ifdef Q_OS_LINUX
    return int(::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                         1 /* RENAME_NOREPLACE */));
#else
    return ::rename(from.constData(), to.constData());
#endif
}

void applyFloor(benchmark::State& state)
{
    const int count = int(state.range(0));
    BatchFolder files(count);
    std::vector<QByteArray> from, temp, to;
    for (int i = 0; i < count; ++i) {
        from.push_back(QFile::encodeName(files.folder + u'/' + fileName("IMG_", i)));
        temp.push_back(QFile::encodeName(files.folder + u'/' + fileName(".tmp-", i)));
        to.push_back(QFile::encodeName(files.folder + u'/' + fileName("photo-", i)));
    }
    for (auto _ : state) {
        for (size_t i = 0; i < from.size(); ++i)
            bareRename(from[i], temp[i]);
        for (size_t i = 0; i < from.size(); ++i)
            bareRename(temp[i], to[i]);
        state.PauseTiming();
        for (size_t i = 0; i < from.size(); ++i)
            bareRename(to[i], from[i]);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// A folder of `count` copies of one committed date fixture, collected with their dates once the page cache
// holds them.
void collectCopies(benchmark::State& state, const char* fixture, const char* stem)
{
    const int count = int(state.range(0));
    initializeImageMetadata();
    QTemporaryDir dir;
    QFile source(QStringLiteral(NOMIRA_FIXTURES_DIR "/dates/") + QLatin1String(fixture));
    if (!source.open(QIODevice::ReadOnly)) {
        state.SkipWithError("fixture missing");
        return;
    }
    const QByteArray bytes = source.readAll();
    const QString suffix = QFileInfo(source.fileName()).suffix();
    for (int i = 0; i < count; ++i) {
        QFile file(dir.filePath(
            QStringLiteral("%1%2.%3").arg(QLatin1String(stem)).arg(i, 6, 10, QLatin1Char('0')).arg(suffix)));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    const std::vector<FileUrl> input{FileUrl::fromPath(dir.path())};
    RenameEngine::collectFiles(input, {}, 20000); // warm the page cache
    for (auto _ : state) {
        RenameEngine::Collected result = RenameEngine::collectFiles(input, {}, 20000);
        benchmark::DoNotOptimize(result.files.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// A folder of 20,000 small text files: no date inside any of them, so adding them
// costs the listing, the first read of each and its file dates.
void collectPlainFiles(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    for (int i = 0; i < count; ++i) {
        QFile file(dir.filePath(QStringLiteral("note %1.txt").arg(i, 6, 10, QLatin1Char('0'))));
        file.open(QIODevice::WriteOnly);
        file.write("Shopping list: milk, eggs, bread.\n");
    }
    const std::vector<FileUrl> input{FileUrl::fromPath(dir.path())};
    RenameEngine::collectFiles(input, {}, 20000);
    for (auto _ : state) {
        RenameEngine::Collected result = RenameEngine::collectFiles(input, {}, 20000);
        benchmark::DoNotOptimize(result.files.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The same 20,000 files spread over 1,000 folders of 20, added with their sub-folders:
// to be set beside collect/plain-files, the flat add of as many files.
void collectTreeOfFiles(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int folders = 1000;
    QTemporaryDir dir;
    for (int i = 0; i < count; ++i) {
        const QString folder =
            dir.filePath(QStringLiteral("d%1/e%2").arg(i % 10).arg(i % folders, 4, 10, QLatin1Char('0')));
        if (i < folders)
            QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/note %1.txt").arg(i, 6, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write("Shopping list: milk, eggs, bread.\n");
    }
    const std::vector<FileUrl> input{FileUrl::fromPath(dir.path())};
    RenameEngine::collectFiles(input, {}, 20000, RenameEngine::Dating::read,
                               RenameEngine::SubFolders::include);
    size_t taken = 0;
    for (auto _ : state) {
        RenameEngine::Collected result = RenameEngine::collectFiles(
            input, {}, 20000, RenameEngine::Dating::read, RenameEngine::SubFolders::include);
        taken = result.files.size();
        benchmark::DoNotOptimize(result.files.data());
    }
    state.counters["files"] = double(taken);
    state.SetItemsProcessed(state.iterations() * count);
}

// Bytes this process has had fetched from the storage layer so far.
qint64 bytesReadFromDisk()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("read_bytes:"))
            return line.mid(11).trimmed().toLongLong();
    return -1;
}

// JPEGs from a cold page cache: the files are written, flushed and dropped from the
// cache before every round, so every read goes to the disk. The photos are the
// shared corpus's JPEGs when NOMIRA_PHOTO_CORPUS names its folder, else the committed
// fixture, copied round-robin. Reports the bytes fetched from the disk per photo.
void collectColdPhotos(benchmark::State& state)
{
    const int count = int(state.range(0));
    initializeImageMetadata();
    QStringList sources;
    const QString corpus = qEnvironmentVariable("NOMIRA_PHOTO_CORPUS");
    if (!corpus.isEmpty()) {
        for (const QString& name : QDir(corpus).entryList({QStringLiteral("*.jpg")}, QDir::Files))
            sources << corpus + u'/' + name;
    }
    if (sources.isEmpty())
        sources << QStringLiteral(NOMIRA_FIXTURES_DIR "/dates/exif-date.jpg");
    std::vector<QByteArray> photos;
    for (const QString& path : sources) {
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly)) {
            state.SkipWithError("photo missing");
            return;
        }
        photos.push_back(source.readAll());
    }
    QTemporaryDir dir;
    std::vector<QByteArray> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(QFile::encodeName(dir.filePath(fileName("DSC_", i))));
        const int fd = ::open(paths.back().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const QByteArray& photo = photos[size_t(i) % photos.size()];
        if (fd < 0 || ::write(fd, photo.constData(), size_t(photo.size())) != photo.size()) {
            state.SkipWithError("cannot write the photos");
            return;
        }
        ::fdatasync(fd);
        ::close(fd);
    }
    const std::vector<FileUrl> input{FileUrl::fromPath(dir.path())};
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const QByteArray& path : paths) {
            const int fd = ::open(path.constData(), O_RDONLY);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
        const qint64 before = bytesReadFromDisk();
        state.ResumeTiming();
        RenameEngine::Collected result = RenameEngine::collectFiles(input, {}, 20000);
        benchmark::DoNotOptimize(result.files.data());
        state.PauseTiming();
        bytes += bytesReadFromDisk() - before;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["disk_bytes_per_photo"] = double(bytes) / double(state.iterations() * count);
}

void collectPhotos(benchmark::State& state)
{
    collectCopies(state, "exif-date.jpg", "DSC_");
}

void collectVideos(benchmark::State& state)
{
    collectCopies(state, "video-creation-time.mp4", "VID_");
}

// HEIC photos, whose Exif item is found through the boxes of each.
void collectHeicPhotos(benchmark::State& state)
{
    collectCopies(state, "exif-date.heic", "IMG_");
}

// Recovery of a batch killed at the end of phase 2 of a shift down (file_1 deleted,
// then file_2 → file_1, file_3 → file_2, …): every file sits at the old name of the
// file before it, the chain that rollback walks from its far end.
void recoverShiftDown(benchmark::State& state)
{
    const int count = int(state.range(0));
    BatchFolder files(count);
    const QString journal =
        QDir(RenameEngine::BatchJournal::directory())
            .filePath(QStringLiteral("rename-journal-11111111-2222-3333-4444-555555555555"));
    auto at = [&](int i) { return FileUrl::fromPath(files.folder + u'/' + fileName("IMG_", i)); };
    std::vector<RenameEngine::BatchJournal::Entry> entries;
    const std::optional<FileOps::EntryId> folder = FileOps::entryId(files.folder);
    for (int i = 0; i < count; ++i) {
        const QString temp =
            QStringLiteral(".nomira-00000000-0000-0000-0000-%1").arg(i, 12, 10, QLatin1Char('0'));
        entries.push_back({at(i + 1), FileUrl::fromPath(files.folder + u'/' + temp), at(i),
                           FileOps::entryId(at(i).path()), folder});
    }
    const QByteArray bytes = RenameEngine::BatchJournal::encode(entries);
    for (auto _ : state) {
        state.PauseTiming();
        QString error;
        FileOps::writeFileDurably(journal + QStringLiteral(".json"), bytes, &error);
        FileOps::touchFile(journal + QStringLiteral(".phase2"));
        state.ResumeTiming();
        const std::optional<QString> message = RenameEngine::BatchJournal::recoverInterruptedBatch();
        state.PauseTiming();
        if (!message || QDir(files.folder).exists(fileName("IMG_", 0)))
            state.SkipWithError("the recovery did not bring every file home");
        for (int i = 0; i < count; ++i)
            std::rename(QFile::encodeName(at(i + 1).path()).constData(),
                        QFile::encodeName(at(i).path()).constData());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(applyTwoPhase)
    ->Name("apply/two-phase+journal")
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(applyFloor)
    ->Name("apply/floor-renameat2-twice")
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(collectPhotos)
    ->Name("collect/jpeg-exif")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(collectPlainFiles)
    ->Name("collect/plain-files")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(collectTreeOfFiles)
    ->Name("collect/plain-files-in-1000-folders")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(collectColdPhotos)
    ->Name("collect/jpeg-exif-cold")
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(collectVideos)
    ->Name("collect/mp4-creation-time")
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(collectHeicPhotos)
    ->Name("collect/heic-exif")
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(recoverShiftDown)
    ->Name("recover/shift-down")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
