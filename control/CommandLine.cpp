/*
 * Both overloads bring their arguments into the form ParseArguments takes, leave every decision to
 * it and convert its strings to Qt types.
 */
#include "control/CommandLine.h"

namespace {
ParsedCommandLine InToolkitTypes(const ParsedArguments &parsed) {
    return {parsed.action, parsed.command, QByteArray::fromStdString(parsed.display),
            QString::fromStdString(parsed.error)};
}
} // namespace

ParsedCommandLine ParseCommandLine(const QStringList &arguments) {
    std::vector<std::string> plain;
    plain.reserve(std::size_t(arguments.size()));
    for (const QString &argument : arguments)
        plain.push_back(argument.toStdString());
    return InToolkitTypes(ParseArguments(plain));
}

ParsedCommandLine ParseCommandLine(int argc, char **argv) {
    return InToolkitTypes(ParseArguments(ArgumentsOf(argc, argv)));
}
