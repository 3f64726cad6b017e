// nomira-preview: the renaming model without the window. Adds the paths given on the
// command line in one add, as files opened with the application would be, sets the
// rules, prints the plan one JSON object per line, and optionally applies it and
// undoes it again.
#include "RulesFile.h"

#include "language/Lang.h"
#include "model/RenameModel.h"
#include "platform/FileUrl.h"
#include "platform/ImageMetadata.h"
#include "platform/JsonText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <optional>
#include <variant>
#include <vector>

namespace
{

constexpr int usageError = 2;

const char* const usage =
    "usage: nomira-preview [--rules FILE] [--lang vi|en] [--apply [--undo]] [--time] PATH...\n"
    "  Adds PATH... (files, and folders one level deep) to the renaming list and prints\n"
    "  the plan as one JSON object per line, then {\"canApply\":...,\"problemCount\":...}.\n"
    "  --rules FILE  JSON object: RenameRules fields by name, options by raw value,\n"
    "                optional \"order\"; members left out keep their defaults\n"
    "  --lang CODE   interface language of the problem texts and messages (default vi)\n"
    "  --apply       renames the files and prints {\"message\":...}\n"
    "  --undo        with --apply: undoes the batch afterwards and prints its message\n"
    "  --time        timings on stderr\n";

struct Options {
    std::vector<FileUrl> paths;
    RulesFile settings;
    QString lang = QStringLiteral("vi");
    bool apply = false;
    bool undo = false;
    bool time = false;
};

void printError(const QString& text)
{
    std::fprintf(stderr, "nomira-preview: %s\n", NativePath::displayed(text).toLocal8Bit().constData());
}

// Command-line paths become absolute, clean file locations, as the file manager
// would hand them over. A relative path whose base cannot be told is an error: it
// must never become a path from the root.
std::optional<FileUrl> urlOfArgument(const QString& arg)
{
    int error = 0;
    if (const std::optional<QString> path = NativePath::absolute(arg, &error))
        return FileUrl::fromPath(*path);
    printError(QStringLiteral("%1: the current folder cannot be told (%2)")
                   .arg(arg, QString::fromLocal8Bit(std::strerror(error))));
    return std::nullopt;
}

// The arguments exactly as given: a path may hold bytes that are not UTF-8.
QStringList nativeArguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << NativePath::decode(argv[i]);
    return args;
}

// The options, or the exit code to leave with at once.
std::variant<Options, int> parseArguments(const QStringList& args)
{
    Options options;
    auto addPath = [&options](const QString& arg) {
        std::optional<FileUrl> url = urlOfArgument(arg);
        if (url)
            options.paths.push_back(std::move(*url));
        return url.has_value();
    };
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == QLatin1String("--rules")) {
            std::optional<QString> path = value();
            if (!path) {
                printError(QStringLiteral("--rules needs a file"));
                return usageError;
            }
            std::variant<RulesFile, QString> read = readRulesFile(*path);
            if (auto* problem = std::get_if<QString>(&read)) {
                printError(*problem);
                return usageError;
            }
            options.settings = std::get<RulesFile>(std::move(read));
        } else if (arg == QLatin1String("--lang")) {
            std::optional<QString> code = value();
            if (!code || (*code != QLatin1String("vi") && *code != QLatin1String("en"))) {
                printError(QStringLiteral("--lang takes vi or en"));
                return usageError;
            }
            options.lang = *code;
        } else if (arg == QLatin1String("--apply")) {
            options.apply = true;
        } else if (arg == QLatin1String("--undo")) {
            options.undo = true;
        } else if (arg == QLatin1String("--time")) {
            options.time = true;
        } else if (arg == QLatin1String("--")) {
            for (++i; i < args.size(); ++i)
                if (!addPath(args[i]))
                    return usageError;
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            printError(QStringLiteral("unknown option %1").arg(arg));
            std::fputs(usage, stderr);
            return usageError;
        } else if (!addPath(arg)) {
            return usageError;
        }
    }
    if (options.undo && !options.apply) {
        printError(QStringLiteral("--undo needs --apply"));
        return usageError;
    }
    return options;
}

void appendOptionalString(QByteArray& out, const std::optional<QString>& text)
{
    if (text)
        appendJsonString(out, *text);
    else
        out += "null";
}

void write(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void printPlan(const RenamePlan& plan)
{
    QByteArray out;
    out.reserve(qsizetype(plan.items.size()) * 160 + 64);
    for (const RenamePlan::Item& item : plan.items) {
        out += "{\"current\": ";
        appendJsonString(out, item.file.url.lastPathComponent());
        out += ", \"new\": ";
        appendJsonString(out, item.newName);
        out += ", \"problem\": ";
        appendOptionalString(out, item.problem);
        out += ", \"changed\": ";
        out += item.changed() ? "true" : "false";
        out += ", \"path\": ";
        appendJsonString(out, item.file.url.path());
        out += "}\n";
    }
    out += "{\"canApply\": ";
    out += plan.canApply() ? "true" : "false";
    out += ", \"problemCount\": ";
    out += QByteArray::number(plan.problemCount());
    out += "}\n";
    write(out);
}

void printMessage(const std::optional<QString>& message)
{
    QByteArray out = "{\"message\": ";
    appendOptionalString(out, message);
    out += "}\n";
    write(out);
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The application's own names, so that a batch cut short here and one cut short
    // in the window are found by either at its next start.
    QCoreApplication::setOrganizationName(QStringLiteral("Nomira"));
    QCoreApplication::setApplicationName(QStringLiteral("Nomira"));

    // Everything is checked before anything on disk is touched.
    std::variant<Options, int> parsed = parseArguments(nativeArguments(argc, argv));
    if (int* code = std::get_if<int>(&parsed))
        return *code;
    const Options& options = std::get<Options>(parsed);

    Timings timings(options.time);
    initializeImageMetadata(); // on this thread, before collection reads any photo
    Lang::shared().install(options.lang, Lang::loadTable(options.lang));
    RenameModel& model = RenameModel::shared();
    // A batch of a window or of another run may hold the lock for a moment: this
    // program has no window to keep responsive and waits a few seconds.
    model.setBatchLockWait(std::chrono::seconds(5));

    model.recoverInterruptedBatch();
    if (model.message())
        printError(*model.message());
    model.setMessage(std::nullopt); // each step's message is printed once
    timings.lap("recover");

    addAndWait(model, options.paths);
    timings.lap("add");
    if (model.message()) // the limit of one add
        printError(*model.message());

    model.setRules(options.settings.rules);
    if (options.settings.order)
        model.setOrder(*options.settings.order);
    RenamePlan plan = model.plan();
    timings.lap("plan");
    printPlan(plan);
    timings.lap("print");

    if (options.apply) {
        model.setMessage(std::nullopt);
        model.apply();
        timings.lap("apply");
        printMessage(model.message());
    }
    if (options.undo) {
        model.setMessage(std::nullopt);
        model.undo();
        timings.lap("undo");
        printMessage(model.message());
    }
    return 0;
}
