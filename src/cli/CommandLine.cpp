// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandLine.h"

#include "core/RenameEngine.h"
#include "core/RuleValues.h"
#include "files/History.h"
#include "files/Presets.h"
#include "language/Lang.h"

#include <QSet>

#include <functional>
#include <vector>

namespace
{

using Assignment = std::function<void(RulesFile&)>;

bool isLanguage(const QString& code)
{
    return code == QLatin1String("vi") || code == QLatin1String("en");
}

// One "--name" or "--name=value" argument, split.
struct Argument {
    QString name; // without the dashes
    std::optional<QString> attached;
};

Argument split(const QString& arg)
{
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {arg.mid(2), std::nullopt};
    return {arg.mid(2, eq - 2), arg.mid(eq + 1)};
}

// The value of an option's text, or nothing with `problem` set.
template <typename T>
std::optional<T> optionValue(const QString& option, const QString& text, std::optional<QString>& problem)
{
    const T* type = nullptr;
    std::optional<T> v = RuleValues::fromText(text, type);
    if (!v)
        problem = L(QStringLiteral("--%@ phải là %@"), {option, RuleValues::describeText(type)});
    return v;
}

class Parser
{
public:
    explicit Parser(const QStringList& args) : m_args(args) {}

    std::variant<CommandLine, QString> parse()
    {
        for (m_at = 0; m_at < m_args.size(); ++m_at) {
            const QString& arg = m_args[m_at];
            if (arg == QLatin1String("--")) {
                m_result.paths += m_args.mid(m_at + 1);
                break;
            }
            if (arg == QLatin1String("-h")) {
                m_result.action = CommandLine::Action::help;
                continue;
            }
            if (!arg.startsWith(QLatin1String("--")) || arg.size() == 2) {
                if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
                    return L(QStringLiteral("không có tuỳ chọn %@"), {arg});
                m_result.paths << arg;
                continue;
            }
            if (std::optional<QString> problem = option(split(arg)))
                return *problem;
        }
        return finish();
    }

private:
    // The value of a value option: attached with "=" or the next argument.
    std::optional<QString> valueOf(const Argument& a)
    {
        if (a.attached)
            return a.attached;
        if (m_at + 1 >= m_args.size())
            return std::nullopt;
        return m_args[++m_at];
    }

    std::optional<QString> option(const Argument& a)
    {
        auto needsValue = [&] { return L(QStringLiteral("--%@ cần một giá trị"), {a.name}); };
        auto takesNone = [&] { return L(QStringLiteral("--%@ không nhận giá trị"), {a.name}); };
        auto switchOn = [&](bool& flag) -> std::optional<QString> {
            if (a.attached)
                return takesNone();
            flag = true;
            return std::nullopt;
        };
        if (a.name == QLatin1String("help")) {
            m_result.action = CommandLine::Action::help;
            return std::nullopt;
        }
        if (a.name == QLatin1String("version")) {
            m_result.action = CommandLine::Action::version;
            return std::nullopt;
        }
        if (a.name == QLatin1String("apply"))
            return switchOn(m_result.apply);
        if (a.name == QLatin1String("undo")) {
            // "--undo=ID"; "--undo ID" is told apart from a path in finish().
            if (a.attached) {
                if (!RenameEngine::History::isId(*a.attached))
                    return L(
                        QStringLiteral("%@ không phải mã của một lần đổi tên (xem nomira-cli --history)"),
                        {*a.attached});
                m_result.undoId = a.attached;
            }
            m_result.undo = true;
            return std::nullopt;
        }
        if (a.name == QLatin1String("history"))
            return switchOn(m_result.history);
        if (a.name == QLatin1String("json"))
            return switchOn(m_result.json);
        if (a.name == QLatin1String("time"))
            return switchOn(m_result.time);
        if (a.name == QLatin1String("accept-partial"))
            return switchOn(m_result.acceptPartial);
        if (a.name == QLatin1String("lang")) {
            std::optional<QString> code = valueOf(a);
            if (!code || !isLanguage(*code))
                return L(QStringLiteral("--lang nhận vi hoặc en"));
            m_result.lang = *code;
            return std::nullopt;
        }
        if (a.name == QLatin1String("rules")) {
            std::optional<QString> path = valueOf(a);
            if (!path)
                return needsValue();
            if (m_rulesPath)
                return L(QStringLiteral("--rules chỉ được cho một lần"));
            m_rulesPath = *path;
            return std::nullopt;
        }
        if (a.name == QLatin1String("preset")) {
            std::optional<QString> name = valueOf(a);
            if (!name)
                return needsValue();
            if (m_presetName)
                return L(QStringLiteral("--preset chỉ được cho một lần"));
            m_presetName = *name;
            return std::nullopt;
        }
        if (a.name == QLatin1String("order")) {
            std::optional<QString> text = valueOf(a);
            if (!text)
                return needsValue();
            std::optional<QString> problem;
            if (std::optional<SortOrder> order = optionValue<SortOrder>(a.name, *text, problem))
                m_assignments.push_back([v = *order](RulesFile& r) { r.order = v; });
            return problem;
        }
        if (a.name == QLatin1String("recursive"))
            return switchOn(m_result.recursive);
        if (a.name == QLatin1String("extension"))
            return extensionOption(a);
        if (a.name == QLatin1String("at"))
            return atOption(a);
        if (a.name == QLatin1String("insert") || a.name == QLatin1String("delete"))
            m_lastEdit = a.name;
        return ruleOption(a);
    }

    // --extension TEXT gives the files that extension; an empty TEXT removes it.
    std::optional<QString> extensionOption(const Argument& a)
    {
        std::optional<QString> text = valueOf(a);
        if (!text)
            return L(QStringLiteral("--%@ cần một giá trị"), {a.name});
        m_assignments.push_back([v = *text](RulesFile& r) {
            r.rules.newExtension = v;
            r.rules.removeExtension = v.isEmpty();
        });
        return std::nullopt;
    }

    // --at POS is the position of the --insert or --delete just before it, so that
    // "--insert X --at 2 --delete 1 --at end" reads as it is written.
    std::optional<QString> atOption(const Argument& a)
    {
        if (m_lastEdit.isEmpty())
            return L(QStringLiteral("--at phải đứng ngay sau --insert hoặc --delete"));
        const Argument paired{std::exchange(m_lastEdit, QString()) + QStringLiteral("-at"), a.attached};
        return ruleOption(paired);
    }

    // An option of a rule field, found through the field table.
    std::optional<QString> ruleOption(const Argument& a)
    {
        bool known = false;
        std::optional<QString> problem;
        m_given.insert(a.name);
        // A flag option first: its optional "=value" goes to the field beside it.
        forEachRuleField([&](const auto& field) {
            if (known || a.name != QLatin1String(field.option) || field.form == OptionForm::flagValue)
                return;
            known = true;
            using T = typename std::decay_t<decltype(field)>::Type;
            if constexpr (std::is_same_v<T, bool>) {
                m_assignments.push_back([member = field.member](RulesFile& r) { r.rules.*member = true; });
                if (a.attached)
                    problem = attachedValue(a);
            } else {
                std::optional<QString> text = valueOf(a);
                if (!text) {
                    problem = L(QStringLiteral("--%@ cần một giá trị"), {a.name});
                    return;
                }
                if (std::optional<T> value = optionValue<T>(a.name, *text, problem))
                    m_assignments.push_back(
                        [member = field.member, v = *value](RulesFile& r) { r.rules.*member = v; });
            }
        });
        if (!known)
            return L(QStringLiteral("không có tuỳ chọn %@"), {QStringLiteral("--") + a.name});
        return problem;
    }

    std::optional<QString> attachedValue(const Argument& a)
    {
        bool taken = false;
        std::optional<QString> problem;
        forEachRuleField([&](const auto& field) {
            if (taken || a.name != QLatin1String(field.option) || field.form != OptionForm::flagValue)
                return;
            taken = true;
            using T = typename std::decay_t<decltype(field)>::Type;
            if constexpr (!std::is_same_v<T, bool>) {
                if (std::optional<T> value = optionValue<T>(a.name, *a.attached, problem))
                    m_assignments.push_back(
                        [member = field.member, v = *value](RulesFile& r) { r.rules.*member = v; });
            }
        });
        if (!taken)
            return L(QStringLiteral("--%@ không nhận giá trị"), {a.name});
        return problem;
    }

    std::variant<CommandLine, QString> finish()
    {
        if (m_result.action != CommandLine::Action::run)
            return m_result;
        if (m_result.undo && !m_result.apply && !m_result.undoId && m_result.paths.size() == 1 &&
            RenameEngine::History::isId(m_result.paths.front()))
            m_result.undoId = m_result.paths.takeFirst();
        if (m_result.history && (m_result.undo || m_result.apply || !m_result.paths.isEmpty() ||
                                 m_rulesPath || !m_assignments.empty()))
            return L(QStringLiteral("--history chỉ đi cùng --json và --lang"));
        if (m_result.undoId && m_result.apply)
            return L(QStringLiteral("--apply --undo hoàn tác ngay lần vừa đổi tên; nó không nhận mã"));
        if (m_result.undo && !m_result.apply &&
            (!m_result.paths.isEmpty() || m_rulesPath || m_presetName || !m_assignments.empty()))
            return L(QStringLiteral("--undo hoàn tác lần đổi tên trước; nó không nhận file hay quy tắc"));
        // Two bases for the same rules: which one was meant cannot be guessed.
        if (m_rulesPath && m_presetName)
            return L(QStringLiteral("--rules và --preset không đi cùng nhau"));
        if (m_rulesPath) {
            std::variant<RulesFile, QString> read = readRulesFile(*m_rulesPath);
            if (auto* problem = std::get_if<QString>(&read))
                return *problem;
            m_result.settings = std::get<RulesFile>(std::move(read));
        }
        if (m_presetName) {
            std::variant<RulesFile, QString> read = Presets::load(*m_presetName);
            if (auto* problem = std::get_if<QString>(&read))
                return *problem;
            m_result.settings = std::get<RulesFile>(std::move(read));
        }
        // The options are laid over the file, wherever they stand on the line.
        for (const Assignment& assign : m_assignments)
            assign(m_result.settings);
        if (const std::optional<RenameEngine::RulesProblem> problem =
                RenameEngine::checkRules(m_result.settings.rules))
            return RenameEngine::text(*problem);
        warnAboutOptionsWithoutEffect();
        return m_result;
    }

    // Options of the command line that the rules as a whole leave without effect,
    // whatever the files. (A rules file may hold such values from the window: only
    // what was typed here is told.)
    void warnAboutOptionsWithoutEffect()
    {
        const RenameRules& rules = m_result.settings.rules;
        auto warn = [&](const char* option, const QString& why) {
            if (m_given.contains(QLatin1String(option)))
                m_result.warnings << L(QStringLiteral("--%@ không có tác dụng: %@"),
                                       {QString::fromLatin1(option), why});
        };
        // The number replaces the whole name: the name (by date or not) and the
        // separator are dropped, and with them whatever find and replace did to it.
        const bool numberIsTheName = rules.numbering && rules.numberPosition == NumberPosition::replace;
        if (numberIsTheName) {
            const QString why = L(QStringLiteral("số thay cả tên (--position replace)"));
            for (const char* option : {"find", "replace", "match-case", "date", "separator"})
                warn(option, why);
            return;
        }
        if (rules.find.isEmpty()) {
            const QString why = L(QStringLiteral("không có --find"));
            warn("replace", why);
            warn("match-case", why);
        }
        if (!rules.numbering) {
            const QString why = L(QStringLiteral("không có --number"));
            for (const char* option : {"digits", "position", "separator"})
                warn(option, why);
        }
    }

    const QStringList& m_args;
    qsizetype m_at = 0;
    CommandLine m_result;
    std::optional<QString> m_rulesPath;
    std::optional<QString> m_presetName;
    std::vector<Assignment> m_assignments;
    QSet<QString> m_given; // the names of the rule options on the line
    QString m_lastEdit;    // "insert" or "delete" while an --at may follow it
};

} // namespace

std::optional<QString> languageArgument(const QStringList& args)
{
    std::optional<QString> code;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--"))
            break;
        if (args[i] == QLatin1String("--lang") && i + 1 < args.size())
            code = args[++i];
        else if (args[i].startsWith(QLatin1String("--lang=")))
            code = args[i].mid(7);
    }
    return code && isLanguage(*code) ? code : std::nullopt;
}

std::variant<CommandLine, QString> parseCommandLine(const QStringList& args)
{
    return Parser(args).parse();
}

QString usageText()
{
    return L(QStringLiteral(
               "Cách dùng: nomira-cli [TUỲ CHỌN] FILE_HOẶC_THƯ_MỤC...\n"
               "           nomira-cli --undo\n"
               "Xem trước tên mới của các file (với thư mục: mọi file ngay bên trong), rồi đổi tên khi có "
               "--apply.\n"
               "\n"
               "Quy tắc:\n"
               "  --rules FILE           đọc quy tắc từ một file JSON; các tuỳ chọn dưới đây đè lên nó\n"
               "  --find TEXT            tìm TEXT trong tên\n"
               "  --replace TEXT         thay chỗ tìm được bằng TEXT\n"
               "  --match-case           phân biệt chữ hoa, chữ thường khi tìm\n"
               "  --prefix TEXT          thêm TEXT vào trước tên\n"
               "  --suffix TEXT          thêm TEXT vào sau tên\n"
               "  --date[=FORMAT]        đặt tên theo ngày chụp / tạo (mặc định yyyy-MM-dd HH.mm.ss)\n"
               "  --number[=START]       đánh số, bắt đầu từ START (mặc định 1)\n"
               "  --digits N             số chữ số tối thiểu (mặc định 2)\n"
               "  --position WHERE       after, before, replace (mặc định after)\n"
               "  --separator TEXT       giữa số và tên (mặc định một dấu cách)\n"
               "  --case STYLE           keep, lower, upper, title\n"
               "  --remove-accents       bỏ dấu tiếng Việt\n"
               "  --spaces STYLE         keep, dash, underscore\n"
               "  --lowercase-extension  đuôi file thành chữ thường\n"
               "  --fix-duplicates       chỉ đánh số -2, -3… cho các tên trùng nhau\n"
               "  --companions           video Live Photo, RAW, file phụ theo tên mới của ảnh\n"
               "  --order ORDER          added, name, date (mặc định added)\n"
               "  --position, --case, --spaces và --order cũng nhận nhãn tiếng Việt, ví dụ \"CHỮ HOA\".\n"
               "Tuỳ chọn nào không có tác dụng với các quy tắc còn lại (--replace khi không có --find; "
               "--digits,\n"
               "--position, --separator khi không có --number; --find, --replace, --match-case, --date, "
               "--separator\n"
               "khi số thay cả tên) được cảnh báo trên stderr.\n"
               "\n"
               "Chạy:\n"
               "  --apply                đổi tên (không có nó thì chỉ xem trước)\n"
               "  --accept-partial       với --apply: hơn 20000 file thì đổi tên 20000 file đầu (không có "
               "nó: không "
               "đổi gì)\n"
               "  --undo                 hoàn tác lần đổi tên gần nhất chưa hoàn tác (xem Lịch sử)\n"
               "  --json                 mỗi file một dòng JSON, rồi một dòng tổng kết; đường dẫn hay tên "
               "mới không "
               "phải\n"
               "                         UTF-8 có thêm \"pathBytes\" hay \"newBytes\": đúng các byte, mã "
               "base64\n"
               "  --lang vi|en           ngôn ngữ của thông báo\n"
               "  --version, --help\n"
               "\n"
               "Mã thoát:\n"
               "  0  xong, hoặc không có gì để làm\n"
               "  1  có tên cần sửa; không file nào được đổi\n"
               "  2  tuỳ chọn hay file quy tắc sai; không có file nào được cho; file hay thư mục không có "
               "hoặc "
               "không\n"
               "     đọc được; nhật ký hoàn tác không dùng được; hơn 20000 file với --apply mà không có "
               "--accept-partial\n"
               "  3  đổi tên lỗi, mọi file đã về tên cũ (hoặc một lần đổi tên bị gián đoạn vừa được đưa về)\n"
               "  4  có file chưa về được tên cũ\n")) +
           moreUsageText() + historyUsageText();
}

QString moreUsageText()
{
    return L(QStringLiteral(
               "\n"
               "Quy tắc khác:\n"
               "  --regex                --find là biểu thức chính quy (ICU); --replace nhận $0…$9, $$ là "
               "một dấu "
               "$\n"
               "  --scope PHẦN           phần để tìm và thay: name (tên, mặc định), extension (đuôi), both "
               "(cả "
               "hai)\n"
               "  --extension TEXT       đổi đuôi file thành TEXT; --extension '' (hoặc --remove-extension) "
               "bỏ "
               "đuôi\n"
               "  --insert TEXT --at POS chèn TEXT vào vị trí POS của tên\n"
               "  --delete N --at POS    xoá N ký tự từ vị trí POS của tên\n"
               "                         POS: N tính từ đầu, -N tính từ cuối, hoặc end; --at đi với --insert "
               "hoặc\n"
               "                         --delete ngay trước nó (cũng viết được --insert-at, --delete-at)\n"
               "  --number-step N        mỗi file cách nhau N số (mặc định 1)\n"
               "  --number-per-folder    mỗi thư mục đánh số lại từ đầu\n"
               "  --recursive            lấy cả file trong các thư mục con (bỏ qua thư mục ẩn và liên kết)\n"
               "\n"
               "Thứ tự áp dụng: tên (hoặc ngày), tìm và thay, sửa theo vị trí, đánh số, thêm trước / sau,\n"
               "chữ hoa / thường, bỏ dấu, khoảng trắng, đuôi file.\n")) +
           presetUsageText();
}

QString presetUsageText()
{
    return L(QStringLiteral(
        "\n"
        "Mẫu quy tắc:\n"
        "  --preset TÊN           dùng các quy tắc (và thứ tự) của mẫu đã lưu trong cửa sổ; các tuỳ chọn\n"
        "                         quy tắc trên dòng lệnh đè lên nó; không đi cùng --rules. Mẫu không có\n"
        "                         hoặc không dùng được: mã thoát 2\n"));
}

QString historyUsageText()
{
    return L(QStringLiteral(
        "\n"
        "Lịch sử (các lần đổi tên của cửa sổ và của nomira-cli, 50 lần gần nhất hoặc 30 ngày):\n"
        "           nomira-cli --history [--json]\n"
        "           nomira-cli --undo [ID]\n"
        "  --history              liệt kê, mới nhất trước: mã (ID), giờ, số file, thư mục; với --json mỗi "
        "lần "
        "một\n"
        "                         dòng JSON: id, time, folders, count, undone\n"
        "  --undo [ID]            hoàn tác lần đổi tên ID (không có ID: lần mới nhất chưa hoàn tác); file "
        "nào đã\n"
        "                         bị dời đi hay thay thế từ đó thì được để nguyên và được kể tên\n"
        "  5  --undo không hoàn tác được gì: một lần đổi tên sau đó đã đổi tên lại các file này, không file "
        "nào\n"
        "     còn ở chỗ cũ, lần đổi tên không có trong lịch sử hay đã được hoàn tác\n"
        "  6  --undo chỉ hoàn tác được một phần: các file được để nguyên được kể tên\n"));
}
