/*
 * Runs the PDF export from the command line. A first scan looks only for --pdf; if it is there,
 * the arguments are parsed strictly. The folder then goes to ExportPicturesToPdf, and the outcome
 * becomes one printed line and an exit status.
 */
#include "app/PdfCommand.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "export/PicturesToPdf.h"
#include "platform/qt/FileNameCodec.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace {

struct PdfArguments {
    QString folder;
    QString output;
};

// nullopt when the arguments are not exactly --pdf FOLDER and at most one --output FILE.
std::optional<PdfArguments> ParsePdfArguments(int argc, char **argv) {
    std::optional<QString> folder, output;
    for (int i = 1; i < argc; ++i) {
        const bool isPdf = std::strcmp(argv[i], "--pdf") == 0;
        const bool isOutput = std::strcmp(argv[i], "--output") == 0;
        if ((!isPdf && !isOutput) || i + 1 >= argc)
            return std::nullopt;
        std::optional<QString> &value = isPdf ? folder : output;
        if (value)
            return std::nullopt;
        // Names are bytes: kept exactly, whatever the locale.
        value = DecodeFileName(QByteArray(argv[++i]));
        // Refusing empty names leaves an empty output with one meaning: no --output was given.
        if (value->isEmpty())
            return std::nullopt;
    }
    if (!folder)
        return std::nullopt;
    return PdfArguments{*folder, output.value_or(QString())};
}

void PrintLine(std::FILE *stream, const QByteArray &text) {
    std::fprintf(stream, "%s\n", text.constData());
}

} // namespace

std::optional<int> RunPdfCommandIfAsked(int argc, char **argv) {
    bool asked = false;
    // Matches --pdf anywhere, even as another option's value: "--output --pdf" counts as asked,
    // then fails to parse for want of a folder and ends with status 2.
    for (int i = 1; i < argc && !asked; ++i)
        asked = std::strcmp(argv[i], "--pdf") == 0;
    if (!asked)
        return std::nullopt;
    const std::optional<PdfArguments> arguments = ParsePdfArguments(argc, argv);
    if (!arguments) {
        PrintLine(stderr, UserTexts::PdfCommandUsage().toLocal8Bit());
        return 2;
    }
    // Image decoding wants an application object for its plugins, not a display.
    int appArgc = 1;
    // Qt keeps references to appArgc and argv, so both must outlive application; the count of 1
    // shows it the program name alone.
    QCoreApplication application(appArgc, argv);
    try {
        const PdfExportResult result = ExportPicturesToPdf(arguments->folder, arguments->output);
        PrintLine(stdout, EncodeFileName(result.path));
        return 0;
    } catch (const EPlatformError &error) {
        PrintLine(stderr, error.Message().toLocal8Bit());
        return 1;
    }
}
