// SPDX-License-Identifier: GPL-3.0-or-later
// nomira-cli: the renaming model without the window. Adds the paths given on the
// command line in one add, as files opened with the application would be, sets the
// rules, prints the plan, and renames only when asked to; undoes the last batch it
// applied.
#include "cli/CommandLine.h"
#include "cli/Output.h"
#include "cli/UndoLog.h"
#include "files/History.h"

#include "language/Lang.h"
#include "media/ImageMetadata.h"
#include "model/RenameModel.h"
#include "platform/FileOps.h"
#include "platform/FileUrl.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>

#include <chrono>
#include <cstdio>
#include <cstring>

#ifndef NOMIRA_VERSION
#error "NOMIRA_VERSION comes from the project's version"
#endif

namespace
{

void write(std::FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void printError(const QString& text)
{
    write(stderr, QByteArrayLiteral("nomira-cli: ") + NativePath::displayed(text).toUtf8() + '\n');
}

// Prints the model's message, if any, on stderr and clears it, so that each step's
// message is printed once.
void printPendingMessage(RenameModel& model)
{
    if (model.message())
        printError(*model.message());
    model.setMessage(std::nullopt);
}

class Timings
{
public:
    explicit Timings(bool enabled) : m_enabled(enabled) { m_timer.start(); }
    void lap(const char* what)
    {
        if (m_enabled)
            std::fprintf(stderr, "%s: %.1f ms\n", what, double(m_timer.nsecsElapsed()) / 1e6);
        m_timer.restart();
    }

private:
    bool m_enabled;
    QElapsedTimer m_timer;
};

// Command-line paths become absolute, clean file locations, as the file manager
// would hand them over. A relative path whose base cannot be told is an error: it
// must never become a path from the root.
std::optional<std::vector<FileUrl>> urlsOfArguments(const QStringList& args)
{
    std::vector<FileUrl> urls;
    urls.reserve(size_t(args.size()));
    for (const QString& arg : args) {
        int error = 0;
        const std::optional<QString> path = NativePath::absolute(arg, &error);
        if (!path) {
            printError(L(QStringLiteral("%@: không biết thư mục hiện tại (%@)"),
                         {arg, QString::fromLocal8Bit(std::strerror(error))}));
            return std::nullopt;
        }
        urls.push_back(FileUrl::fromPath(*path));
    }
    return urls;
}

// The arguments exactly as given: a path may hold bytes that are not UTF-8.
QStringList nativeArguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << NativePath::decode(argv[i]);
    return args;
}

// A path that names nothing is a mistyped argument: the window never gets one, and
// the batch would only fail on it later.
std::optional<QString> missingPath(const std::vector<FileUrl>& urls)
{
    for (const FileUrl& url : urls)
        if (!FileOps::entryExists(url.path()))
            return L(QStringLiteral("không có file hay thư mục %@"), {url.path()});
    return std::nullopt;
}

void addAndWait(RenameModel& model, const std::vector<FileUrl>& paths)
{
    QEventLoop loop;
    QObject::connect(&model, &RenameModel::loadingChanged, &loop, [&] {
        if (!model.loading())
            loop.quit();
    });
    model.add(paths);
    if (model.loading())
        loop.exec();
}

int statusOf(RenameModel::BatchOutcome outcome)
{
    switch (outcome) {
    case RenameModel::BatchOutcome::nothingToDo:
    case RenameModel::BatchOutcome::done:
        return ExitStatus::done;
    case RenameModel::BatchOutcome::blocked:
        return ExitStatus::blocked;
    case RenameModel::BatchOutcome::rolledBack:
    // An interrupted batch was brought home first; this one did not run.
    case RenameModel::BatchOutcome::recovered:
        return ExitStatus::rolledBack;
    case RenameModel::BatchOutcome::stranded:
        return ExitStatus::stranded;
    case RenameModel::BatchOutcome::refused:
        return ExitStatus::refused;
    case RenameModel::BatchOutcome::partial:
        return ExitStatus::partial;
    }
    return ExitStatus::rolledBack;
}

// Undoes the batch of the model's undo log (the one this run applied) and reports it.
int undo(RenameModel& model, const CommandLine& command)
{
    const RenameModel::BatchOutcome outcome = model.undo();
    if (command.json) {
        write(stdout, Output::jsonMessage(model.message()));
    } else if (outcome == RenameModel::BatchOutcome::done) {
        write(stdout, model.message()->toUtf8() + '\n');
    } else if (outcome == RenameModel::BatchOutcome::nothingToDo) {
        write(stdout, L(QStringLiteral("Không có lần đổi tên nào để hoàn tác.")).toUtf8() + '\n');
    } else {
        printPendingMessage(model);
    }
    return statusOf(outcome);
}

// Prints the rename history, newest first. Files that cannot be used are named on
// stderr and left as they are.
int listHistory(const CommandLine& command)
{
    if (std::optional<QString> problem = UndoLog::moveIntoHistory())
        printError(*problem);
    const RenameEngine::History::Listing listing = RenameEngine::History::list();
    for (const QString& problem : listing.problems)
        printError(problem);
    write(stdout,
          command.json ? Output::jsonHistory(listing.entries) : Output::readableHistory(listing.entries));
    return ExitStatus::done;
}

// The id of the batch that --undo without one means: the newest not undone yet.
std::variant<std::optional<QString>, int> newestToUndo()
{
    const RenameEngine::History::Listing listing = RenameEngine::History::list();
    if (!listing.problems.isEmpty()) {
        // One of them may hold the newest batch: undoing an older one in its place
        // would surprise the user.
        for (const QString& problem : listing.problems)
            printError(problem);
        printError(L(QStringLiteral("Không biết chắc lần đổi tên nào mới nhất: hãy chọn một lần bằng "
                                    "nomira-cli --undo ID (xem nomira-cli --history).")));
        return ExitStatus::usage;
    }
    for (const RenameEngine::History::Entry& entry : listing.entries)
        if (!entry.undone)
            return std::optional(entry.id);
    return std::optional<QString>();
}

// Undoes a batch of the history: the one named, or the newest not undone yet. An
// undo log of an older version is taken into the history first.
int undoFromHistory(RenameModel& model, const CommandLine& command)
{
    if (std::optional<QString> problem = UndoLog::moveIntoHistory()) {
        printError(*problem);
        return ExitStatus::usage;
    }
    std::optional<QString> id = command.undoId;
    if (!id) {
        std::variant<std::optional<QString>, int> newest = newestToUndo();
        if (const int* status = std::get_if<int>(&newest))
            return *status;
        id = std::get<std::optional<QString>>(newest);
    }
    if (!id) {
        const QString nothing = L(QStringLiteral("Không có lần đổi tên nào để hoàn tác."));
        write(stdout, command.json ? Output::jsonMessage(nothing) : nothing.toUtf8() + '\n');
        return ExitStatus::done;
    }
    // A file that cannot be used is told as such, like an unusable undo log.
    const std::variant<RenameEngine::History::Entry, QString> entry = RenameEngine::History::load(*id);
    if (const auto* problem = std::get_if<QString>(&entry)) {
        printError(*problem);
        return ExitStatus::usage;
    }
    const RenameModel::BatchOutcome outcome = model.undoFromHistory(*id);
    if (command.json)
        write(stdout, Output::jsonMessage(model.message()));
    else if (outcome == RenameModel::BatchOutcome::done)
        write(stdout, model.message()->toUtf8() + '\n');
    else
        printError(*model.message());
    model.setMessage(std::nullopt);
    return statusOf(outcome);
}

int apply(RenameModel& model, const CommandLine& command, Timings& timings)
{
    const RenameModel::BatchOutcome outcome = model.apply();
    timings.lap("apply");
    // The window's message speaks of its undo key; this program's undo is a command.
    const QString done = LN(QStringLiteral("Đã đổi tên %d file. Chạy nomira-cli --undo nếu muốn hoàn tác."),
                            qint64(model.undoLog().size()));
    if (command.json) {
        write(stdout, Output::jsonMessage(outcome == RenameModel::BatchOutcome::done ? std::optional(done)
                                                                                     : model.message()));
    } else if (outcome == RenameModel::BatchOutcome::done) {
        write(stdout, done.toUtf8() + '\n');
    } else if (outcome == RenameModel::BatchOutcome::blocked) {
        printError(L(QStringLiteral("Chưa đổi tên file nào: hãy sửa các tên có vấn đề trước.")));
    } else if (outcome != RenameModel::BatchOutcome::nothingToDo) {
        printError(*model.message());
    }
    // The batch went into the rename history, for a later run's --undo; when it could
    // not, the model's message says so after its first line.
    if (outcome == RenameModel::BatchOutcome::done && model.message() && model.message()->contains(u'\n'))
        printError(model.message()->section(u'\n', 1));
    model.setMessage(std::nullopt);
    return statusOf(outcome);
}

// Adds the files, prints the plan, and applies it when asked to.
int run(RenameModel& model, const CommandLine& command, const std::vector<FileUrl>& urls, Timings& timings)
{
    // Neither naming nor ordering by date: the files need not be opened.
    const RenameRules& rules = command.settings.rules;
    // A date that the number replaces whole is never read: it would only slow the run.
    const bool namesByDate =
        rules.useDateName && !(rules.numbering && rules.numberPosition == NumberPosition::replace);
    const bool readsDates = namesByDate || command.settings.order == SortOrder::date;
    model.setReadsDates(readsDates);
    model.setIncludesSubFolders(command.recursive);
    if (readsDates)
        initializeImageMetadata(); // on this thread, before collection reads any photo
    addAndWait(model, urls);
    timings.lap("add");
    const RenameModel::AddReport& added = model.lastAdd();
    if (!added.unreadable.empty()) {
        // The message names them; a list without them would pass for the whole.
        printPendingMessage(model);
        return ExitStatus::usage;
    }
    if (added.leftOut > 0 && command.apply && !command.acceptPartial) {
        model.setMessage(std::nullopt);
        printError(
            L(QStringLiteral("%d file bị bỏ ra ngoài: mỗi lần chỉ lấy được %d file. Chưa đổi tên file nào; "
                             "thêm --accept-partial để đổi tên %d file đầu."),
              {added.leftOut, RenameModel::maxFilesPerAdd, RenameModel::maxFilesPerAdd}));
        return ExitStatus::usage;
    }
    printPendingMessage(model); // the limit of one add

    model.setRules(command.settings.rules);
    if (command.settings.order)
        model.setOrder(*command.settings.order);
    const RenamePlan plan = model.plan();
    timings.lap("plan");
    write(stdout, command.json ? Output::jsonPlan(plan)
                               : Output::readablePlan(plan, planHints(plan, command.settings.rules)));
    timings.lap("print");

    if (!command.apply)
        return plan.problemCount() > 0 ? ExitStatus::blocked : ExitStatus::done;
    const int applied = apply(model, command, timings);
    if (applied != ExitStatus::done || !command.undo)
        return applied;
    // --apply --undo: the batch just made is undone at once (a round trip for tests
    // and timings).
    const int undone = undo(model, command);
    timings.lap("undo");
    return undone;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The application's own names, so that a batch cut short here and one cut short
    // in the window are found by either at its next start.
    QCoreApplication::setOrganizationName(QStringLiteral("Nomira"));
    QCoreApplication::setApplicationName(QStringLiteral("Nomira"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NOMIRA_VERSION));

    const QStringList args = nativeArguments(argc, argv);
    // The language first, so that every message, also about the other options, is in it.
    Lang& lang = Lang::shared();
    if (std::optional<QString> code = languageArgument(args))
        lang.install(*code, Lang::loadTable(*code));

    std::variant<CommandLine, QString> parsed = parseCommandLine(args);
    const CommandLine* command = std::get_if<CommandLine>(&parsed);
    if (command && command->action == CommandLine::Action::help) {
        write(stdout, usageText().toUtf8());
        return ExitStatus::done;
    }
    if (command && command->action == CommandLine::Action::version) {
        write(stdout, QByteArrayLiteral("nomira-cli " NOMIRA_VERSION "\n"));
        return ExitStatus::done;
    }

    // Crash tests slow every move down so that they can kill a batch in its middle.
    FileOps::setMoveDelay(
        std::chrono::microseconds(qEnvironmentVariableIntValue("NOMIRA_TEST_SLOW_MOVES_US")));
    Timings timings(command && command->time);
    RenameModel& model = RenameModel::shared();
    // A batch of a window or of another run may hold the lock for a moment: this
    // program has no window to keep responsive and waits a few seconds.
    model.setBatchLockWait(std::chrono::seconds(5));

    // A batch cut short is brought home before the arguments are looked at: the
    // same command run again names files that may lie at their temporary names until
    // then, and a mistyped one must not leave the batch pending either.
    model.recoverInterruptedBatch();
    printPendingMessage(model);
    timings.lap("recover");

    // Everything else is checked before anything on disk is touched.
    if (auto* problem = std::get_if<QString>(&parsed)) {
        printError(*problem);
        printError(L(QStringLiteral("Xem nomira-cli --help.")));
        return ExitStatus::usage;
    }
    for (const QString& warning : command->warnings)
        printError(L(QStringLiteral("cảnh báo: %@"), {warning}));
    // Nothing to work on: the run was surely meant otherwise.
    if (command->history)
        return listHistory(*command);
    if (command->paths.isEmpty() && !(command->undo && !command->apply)) {
        write(stderr, usageText().toUtf8());
        return ExitStatus::usage;
    }
    const std::optional<std::vector<FileUrl>> given = urlsOfArguments(command->paths);
    if (!given)
        return ExitStatus::usage;
    const std::vector<FileUrl>& urls = *given;
    if (std::optional<QString> problem = missingPath(urls)) {
        printError(*problem);
        return ExitStatus::usage;
    }

    if (command->undo && !command->apply)
        return undoFromHistory(model, *command);
    return run(model, *command, urls, timings);
}
