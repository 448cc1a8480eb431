#include "control/CommandLine.h"

#include "core/UserTexts.h"

#include <QSet>

namespace {

// The toolkit's options: kept so that a start with them (a session restoring the program with
// -session, a user choosing -display or -platform) goes on as it always did.
const QSet<QString> &ToolkitOptionsWithValue() {
    static const QSet<QString> options{"platform",
                                       "platformpluginpath",
                                       "platformtheme",
                                       "plugin",
                                       "qwindowgeometry",
                                       "qwindowicon",
                                       "qwindowtitle",
                                       "session",
                                       "display",
                                       "geometry",
                                       "style",
                                       "stylesheet",
                                       "name",
                                       "title",
                                       "visual",
                                       "ncols",
                                       "cmap",
                                       "im",
                                       "inputstyle"};
    return options;
}
const QSet<QString> &ToolkitFlags() {
    static const QSet<QString> flags{"reverse", "widgetcount", "nograb",
                                     "dograb",  "sync",        "testability"};
    return flags;
}

struct Option {
    QString name;                 // without its dashes
    std::optional<QString> value; // given as --name=value
};

Option Split(const QString &argument) {
    const QString bare = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = bare.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {bare, std::nullopt};
    return {bare.left(equals), bare.mid(equals + 1)};
}

} // namespace

ParsedCommandLine ParseCommandLine(const QStringList &arguments) {
    ParsedCommandLine parsed;
    bool help = false;
    bool version = false;
    QList<Command> commands;
    const auto refuse = [&parsed](const QString &error) {
        parsed.action = ParsedCommandLine::Action::Refuse;
        parsed.error = error;
        return parsed;
    };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
            continue;
        }
        if (argument == QLatin1String("--version")) {
            version = true;
            continue;
        }
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() < 2)
            return refuse(UserTexts::UnknownArgument(argument));
        const Option option = Split(argument);
        const bool ours = argument.startsWith(QLatin1String("--"));
        if (ours &&
            (option.name == QLatin1String("capture") || option.name == QLatin1String("show") ||
             option.name == QLatin1String("quit"))) {
            if (option.value)
                return refuse(UserTexts::OptionTakesNoValue(QLatin1String("--") + option.name));
            commands.append(*CommandFromRequestLine(option.name.toLatin1()));
            continue;
        }
        if (ours &&
            (option.name == QLatin1String("series") || option.name == QLatin1String("clipboard"))) {
            const QString choices = option.name == QLatin1String("series")
                                        ? QStringLiteral("start, stop, toggle")
                                        : QStringLiteral("on, off, toggle");
            std::optional<QString> value = option.value;
            if (!value && i + 1 < arguments.size() &&
                !arguments[i + 1].startsWith(QLatin1Char('-')))
                value = arguments[++i];
            const auto command =
                value ? CommandFromRequestLine((option.name + QLatin1Char(' ') + *value).toUtf8())
                      : std::nullopt;
            if (!command)
                return refuse(
                    UserTexts::OptionNeedsChoice(QLatin1String("--") + option.name, choices));
            commands.append(*command);
            continue;
        }
        if (ToolkitFlags().contains(option.name) && !option.value)
            continue;
        if (ToolkitOptionsWithValue().contains(option.name)) {
            std::optional<QString> value = option.value;
            if (!value && i + 1 < arguments.size())
                value = arguments[++i];
            if (!value)
                return refuse(UserTexts::OptionNeedsValue(argument));
            if (option.name == QLatin1String("display"))
                parsed.display = value->toLocal8Bit();
            continue;
        }
        return refuse(UserTexts::UnknownArgument(argument));
    }

    if (help)
        parsed.action = ParsedCommandLine::Action::ShowHelp;
    else if (version)
        parsed.action = ParsedCommandLine::Action::ShowVersion;
    else if (commands.size() > 1)
        return refuse(UserTexts::OneCommandAtATime());
    else if (commands.size() == 1) {
        parsed.action = ParsedCommandLine::Action::SendCommand;
        parsed.command = commands.front();
    }
    return parsed;
}

QStringList ArgumentsOf(int argc, char **argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}
