/*
 * Parses the quorrin-cli command line and returns the help text. ParseCliArgs makes one pass over
 * the arguments, splitting options from positional words and looking each option up in a fixed
 * rule table. It then rejects values that are not valid UTF-8 and takes the command, the file and
 * any subcommand from the positional words in that order. It checks the options against the
 * command only at the end, so options may come before or after the command. --help and --version
 * return before a command is required.
 */
#include "cli/CliArgs.h"

#include <QRegularExpression>
#include <set>

namespace {

// Name is matched exactly against the text after "--", up to any "=".
struct TOptionRule {
    const char* Name;
    // When set, the value comes from "=value" or else from the next argument; when clear, the
    // option is stored as a flag.
    bool TakesValue;
    // Commands that take the option; empty: every command.
    std::set<QString> Commands;
};

// The table is built once, on the first call, as a function-local static, so the pointers FindRule
// returns stay valid for the rest of the program. Each name appears once, so the first match in
// the linear scan is the only match.
const std::vector<TOptionRule>& OptionRules() {
    static const std::vector<TOptionRule> rules = {
        {"serial", true, {}},
        {"baud", true, {}},
        {"parity", true, {}},
        {"lan", true, {}},
        {"slave", true, {}},
        {"settings", true, {}},
        {"retries", true, {}},
        {"timeout", true, {}},
        {"log", true, {}},
        {"trace", true, {}},
        {"json", false, {}},
        {"help", false, {}},
        {"version", false, {}},
        {"target", true, {"suffix", "series"}},
        {"year", true, {"suffix", "board", "series"}},
        {"company", true, {"suffix", "series"}},
        {"number", true, {"suffix", "board"}},
        {"month", true, {"board"}},
        {"model", true, {"hour"}},
        {"total-hour", true, {"hour", "program", "job"}},
        {"total-min", true, {"hour", "program", "job"}},
        {"load-hour", true, {"hour", "program", "job"}},
        {"load-min", true, {"hour", "program", "job"}},
        {"kw-hour", true, {"hour", "program", "job"}},
        {"kw-min", true, {"hour", "program", "job"}},
        {"memory-model", true, {"read", "write", "verify", "program", "job"}},
        {"output", true, {"read"}},
        {"verify", false, {"write", "read"}},
        {"store", true, {"program", "series", "records"}},
        {"station", true, {"program", "records"}},
        {"image", true, {"program", "job"}},
        {"board-year", true, {"program", "job"}},
        {"board-month", true, {"program", "job"}},
        {"board-number", true, {"program", "job"}},
        {"hour-model", true, {"program", "job"}},
        {"series", true, {"program", "records", "job"}},
        {"job", true, {"program", "records"}},
        {"job-sha256", true, {"program"}},
        {"name", true, {"job"}},
        {"first", true, {"series"}},
        {"last", true, {"series"}},
        {"since", true, {"records"}},
        {"unresolved", false, {"records"}},
        {"csv", false, {"records"}},
    };
    return rules;
}

// A word is accepted as the first positional only if it is in this list. The "no command" message
// lists the commands in this order.
const QStringList kCommands{
    QStringLiteral("test"),    QStringLiteral("suffix"),  QStringLiteral("board"),
    QStringLiteral("hour"),    QStringLiteral("read"),    QStringLiteral("write"),
    QStringLiteral("verify"),  QStringLiteral("program"), QStringLiteral("series"),
    QStringLiteral("records"), QStringLiteral("job")};

// Linear scan of the rule table; returns nullptr for a name that is not in it.
const TOptionRule* FindRule(const QString& name) {
    for (const TOptionRule& rule : OptionRules())
        if (name == QLatin1String(rule.Name))
            return &rule;
    return nullptr;
}

}  // namespace

TCliArgs ParseCliArgs(const QStringList& arguments) {
    TCliArgs args;
    QStringList positional;
    // Options are checked against the command once it is known.
    QStringList given;
    bool optionsEnded = false;  // after "--" everything is a command or a file name
    // The loop also advances i at the value step, so an option's separate value is never seen as
    // an argument of its own.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" and any word without a leading dash are positional. A word like "-5" in
        // positional place is treated as an option and fails as unknown; as the value of an option
        // it is accepted.
        if (optionsEnded || !argument.startsWith(u'-') || argument == QStringLiteral("-")) {
            positional << argument;
            continue;
        }
        QString name;
        QString value;
        bool hasValue = false;
        // Only these two short forms exist, and they carry no "=value": "-o=x" falls to the last
        // branch and is rejected.
        if (argument == QStringLiteral("-o")) {
            name = QStringLiteral("output");
        } else if (argument == QStringLiteral("-h")) {
            name = QStringLiteral("help");
        } else if (argument.startsWith(QStringLiteral("--"))) {
            // The name is split at the first "=" only: "--store=sqlite:a=b" gives the name "store"
            // and the value "sqlite:a=b". "--=x" leaves an empty name, which fails as unknown.
            name = argument.mid(2);
            const qsizetype equals = name.indexOf(u'=');
            if (equals >= 0) {
                value = name.mid(equals + 1);
                name.truncate(equals);
                hasValue = true;
            }
        } else {
            throw ECliUsage(QStringLiteral("unknown option %1").arg(argument));
        }
        const TOptionRule* rule = FindRule(name);
        if (rule == nullptr)
            throw ECliUsage(QStringLiteral("unknown option --%1").arg(name));
        // Duplicates are checked after the short forms are mapped, so "-o a --output b" is refused
        // as given twice.
        if (given.contains(name))
            throw ECliUsage(QStringLiteral("--%1 is given twice").arg(name));
        given << name;
        // A flag given as "--json=1" is an error, not a flag.
        if (!rule->TakesValue) {
            if (hasValue)
                throw ECliUsage(QStringLiteral("--%1 takes no value").arg(name));
            args.Flags << name;
            continue;
        }
        // A separate value is taken verbatim even if it starts with a dash, so "--trace -" stores
        // "-" and "--name --json" stores "--json" as the name.
        if (!hasValue) {
            if (i + 1 >= arguments.size())
                throw ECliUsage(QStringLiteral("--%1 needs a value").arg(name));
            value = arguments[++i];
        }
        // No key is inserted twice, because repeats were rejected above.
        args.Values.insert(name, value);
    }
    // Bytes that are not UTF-8 arrive as replacement characters: a name that could be neither
    // shown nor opened as it was given.
    for (auto it = args.Values.cbegin(); it != args.Values.cend(); ++it) {
        // This check runs before the help shortcut, so a bad value fails even together with
        // --help.
        if (it.value().contains(QChar::ReplacementCharacter))
            throw ECliUsage(QStringLiteral("--%1: the value is not valid UTF-8").arg(it.key()));
    }
    for (const QString& argument : positional) {
        if (argument.contains(QChar::ReplacementCharacter))
            throw ECliUsage(QStringLiteral("'%1' is not valid UTF-8").arg(argument));
    }
    // Returning here also skips the check of options against the command, so "--help -o x" is
    // accepted.
    if (args.Flag(QStringLiteral("help")) || args.Flag(QStringLiteral("version")))
        return args;
    if (positional.isEmpty())
        throw ECliUsage(QStringLiteral("no command (one of %1)").arg(kCommands.join(u' ')));
    // The command is the first positional wherever it stood among the options: "--baud 9600 read
    // -o f" gives the positionals ["read"].
    args.Command = positional.takeFirst();
    if (!kCommands.contains(args.Command))
        throw ECliUsage(QStringLiteral("unknown command %1").arg(args.Command));
    const bool takesFile =
        args.Command == QStringLiteral("write") || args.Command == QStringLiteral("verify");
    // Only write and verify take a memory file. An explicitly empty argument ("") is refused
    // rather than taken as a name.
    if (takesFile) {
        if (positional.isEmpty())
            throw ECliUsage(QStringLiteral("%1 needs a memory file").arg(args.Command));
        args.File = positional.takeFirst();
        if (args.File.isEmpty())
            throw ECliUsage(QStringLiteral("%1: the file name is empty").arg(args.Command));
    }
    // "list" takes nothing more. For "add", a name of only blanks is refused, but an accepted name
    // is stored untrimmed.
    if (args.Command == QStringLiteral("series")) {
        if (positional.isEmpty() || (positional.first() != QStringLiteral("add") &&
                                     positional.first() != QStringLiteral("list")))
            throw ECliUsage(QStringLiteral("series needs add NAME or list"));
        args.Subcommand = positional.takeFirst();
        if (args.Subcommand == QStringLiteral("add")) {
            if (positional.isEmpty() || positional.first().trimmed().isEmpty())
                throw ECliUsage(QStringLiteral("series add needs a NAME"));
            args.Name = positional.takeFirst();
        }
    }
    // Both job subcommands need a file, and it is stored in File as well.
    if (args.Command == QStringLiteral("job")) {
        if (positional.isEmpty() || (positional.first() != QStringLiteral("save") &&
                                     positional.first() != QStringLiteral("show")))
            throw ECliUsage(QStringLiteral("job needs save FILE or show FILE"));
        args.Subcommand = positional.takeFirst();
        if (positional.isEmpty() || positional.first().isEmpty())
            throw ECliUsage(QStringLiteral("job %1 needs a job FILE").arg(args.Subcommand));
        args.File = positional.takeFirst();
    }
    // Any word left over is an error, for example "test extra" or "read out.txt" (read names its
    // file with -o).
    if (!positional.isEmpty())
        throw ECliUsage(QStringLiteral("unexpected argument %1").arg(positional.first()));
    // FindRule cannot return null here, because every name in given was found during the scan.
    // Example: "read --year 5": year's set is {suffix, board, series}, so the parser raises "read
    // takes no --year".
    for (const QString& name : given) {
        const TOptionRule* rule = FindRule(name);
        if (!rule->Commands.empty() && !rule->Commands.count(args.Command))
            throw ECliUsage(QStringLiteral("%1 takes no --%2").arg(args.Command, name));
    }
    return args;
}

QString CliUsageText() {
    return QStringLiteral(
        "usage: quorrin-cli [LINK] [OPTIONS] COMMAND [COMMAND OPTIONS]\n"
        "\n"
        "Programs one controller as a Modbus RTU master, with the frames the Quorrin window "
        "sends.\n"
        "\n"
        "Link (without these, the link and slave ID come from Tolma.ini next to the program):\n"
        "  --serial PORT        COM number (3 or COM3, mapped as the window maps it) or device "
        "path\n"
        "  --baud N             9600, 19200 or 38400 (default 9600)\n"
        "  --parity P           none, even or odd (default none)\n"
        "  --lan HOST:PORT      RTU frames over a plain TCP stream, as the window's LAN link\n"
        "  --slave N            slave ID, 1..247\n"
        "  --settings FILE      another settings file\n"
        "\n"
        "Commands:\n"
        "  test                                 communication test; prints the 44 input registers\n"
        "  suffix [--target ROW] [--year C] [--company C] [--number N]\n"
        "                                       serial-number suffix (number 0..65535)\n"
        "  board [--year N] [--month N] [--number N]\n"
        "                                       board suffix (year, month 0..255, number "
        "0..65535)\n"
        "  hour --model ROW --total-hour N --total-min N --load-hour N --load-min N\n"
        "       [--kw-hour N] [--kw-min N]      hour meters; every box the model's page shows\n"
        "  read --memory-model ROW -o FILE [--verify]\n"
        "                                       memory window to a memory file (read twice and\n"
        "                                       compared with --verify)\n"
        "  write --memory-model ROW FILE [--verify]\n"
        "                                       memory file to the controller, then read back\n"
        "  verify --memory-model ROW FILE       compare the controller's memory with the file\n"
        "  program [--image FILE --memory-model ROW] [--board-year N] [--board-month N]\n"
        "          [--board-number N] [--hour-model ROW and the hour boxes] [--series NAME]\n"
        "          [--station NAME] [--store URL]\n"
        "                                       one controller of a production line: the steps\n"
        "                                       in this order, each recorded; the suffix number\n"
        "                                       is taken from the series once the others passed\n"
        "  program --job FILE [--job-sha256 HASH] [--station NAME] [--store URL]\n"
        "                                       the job's steps and slave ID; its image is hashed\n"
        "                                       again before every unit and refused if changed;\n"
        "                                       with --job-sha256, only while the job file has\n"
        "                                       that SHA-256\n"
        "  job save FILE [--name NAME] --slave N [program's step options]\n"
        "                                       check the values, hash the image, write the job\n"
        "  job show FILE [--json]               print a job and check it as a run would\n"
        "  series add NAME [--target ROW] --year C --company C --first N --last N [--store URL]\n"
        "  series list [--store URL]            serial-number suffixes (numbers 0..65535)\n"
        "  records [--series NAME] [--job NAME] [--station NAME] [--since DATE] [--unresolved]\n"
        "          [--csv] [--store URL]\n"
        "                                       the record of every controller programmed\n"
        "  A ROW is the index or the text of the row in the window's list. Omitted suffix and\n"
        "  board fields are sent as 0xFF, as empty boxes on the pages are. --serial and --lan\n"
        "  take a comma-separated list: the command runs on every link at once.\n"
        "  The store is sqlite:PATH or postgresql://[USER[:PASSWORD]@]HOST[:PORT]/DBNAME\n"
        "  (?host=/socket/folder); by default $XDG_DATA_HOME/Quorrin/production.sqlite.\n"
        "\n"
        "Options:\n"
        "  --retries N          further attempts per request, 0..20 (default 3)\n"
        "  --timeout MS         per attempt, 1..60000 (default from the line speed)\n"
        "  --json               one JSON object on stdout instead of the text result\n"
        "  --log FILE.csv       append a row before the first frame and one with the outcome;\n"
        "                       nothing is sent if it cannot be written\n"
        "  --trace FILE         every frame sent and received, with time and verdict ('-': "
        "stderr)\n"
        "  --help, --version\n"
        "\n"
        "Exit status:\n"
        "  0  done (and verified when asked)\n"
        "  1  bad usage or value, or the log cannot be written: nothing was sent\n"
        "  2  the link could not be opened\n"
        "  3  no valid answer after the retries, or the link was lost\n"
        "  4  the controller answered with an exception\n"
        "  5  verification found a difference (the first differing offset is printed)\n"
        "  6  stopped by SIGINT, SIGTERM or SIGHUP after a transaction; the outcome is logged\n"
        "  7  frames were sent, but the read's file or the log's outcome row could not be\n"
        "     written\n"
        "  8  the store cannot be opened, or the series is unknown or used up: nothing was sent\n"
        "     for the step that needed it\n"
        "  9  frames were sent, but the store went away before the outcome was recorded: the\n"
        "     number stays taken and the unit is listed as unresolved\n");
}
