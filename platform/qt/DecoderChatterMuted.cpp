/*
 * Silences picture decoders on two paths at once. Messages sent through Qt's logging pass a filter
 * that is installed once and stays, dropping lines only on threads whose depth count is above
 * zero. Text written straight to the error descriptor goes to a temporary file, which is read
 * back, filtered line by line and replayed when the object dies.
 */
#include "platform/qt/DecoderChatterMuted.h"

#include "core/UniqueFd.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

// The standard error stream is one per process: one decode at a time redirects it.
std::recursive_mutex redirection;
thread_local int mutedDepth = 0;
QtMessageHandler previousHandler = nullptr;

void DropDecoderMessages(QtMsgType type, const QMessageLogContext &context,
                         const QString &message) {
    const bool decoderLine =
        context.category && std::strncmp(context.category, "qt.gui.imageio", 14) == 0;
    if (mutedDepth > 0 && decoderLine)
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

void InstallFilterOnce() {
    static std::once_flag installed;
    std::call_once(installed,
                   [] { previousHandler = qInstallMessageHandler(DropDecoderMessages); });
}

bool IsLibraryLine(const QByteArray &line) {
    return line.startsWith("libpng error:") || line.startsWith("libpng warning:");
}

} // namespace

// The standard error stream, sent to a temporary file while a decode runs.
struct DecoderChatterMuted::Capture {
    // Held for the object's whole life, so a decode on another thread waits here. Nesting on one
    // thread works: the inner replay lands in the outer file and is filtered again there.
    std::unique_lock<std::recursive_mutex> lock{redirection};
    std::FILE *file = std::tmpfile();
    UniqueFd savedError;

    Capture() {
        if (!file)
            return;
        // Text buffered earlier must leave first, or it would end up in the temporary file.
        std::fflush(stderr);
        savedError = UniqueFd(dup(STDERR_FILENO));
        if (savedError && dup2(fileno(file), STDERR_FILENO) < 0)
            savedError.Reset();
    }
    ~Capture() {
        // Unset when the redirection did not take place: nothing to restore or replay.
        if (savedError) {
            std::fflush(stderr);
            dup2(savedError.get(), STDERR_FILENO);
            savedError.Reset();
            ReplayOtherLines();
        }
        if (file)
            std::fclose(file);
    }
    void ReplayOtherLines() {
        std::rewind(file);
        QByteArray held;
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            held.append(chunk, qsizetype(got));
        // "a\n" splits into "a" and an empty last piece, skipped below so that no extra newline is
        // written.
        const QList<QByteArray> lines = held.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const bool last = i + 1 == lines.size();
            if (IsLibraryLine(lines[i]) || (last && lines[i].isEmpty()))
                continue;
            std::fwrite(lines[i].constData(), 1, size_t(lines[i].size()), stderr);
            if (!last)
                std::fputc('\n', stderr);
        }
        std::fflush(stderr);
    }
};

DecoderChatterMuted::DecoderChatterMuted() : capture_(std::make_unique<Capture>()) {
    InstallFilterOnce();
    ++mutedDepth;
}

DecoderChatterMuted::~DecoderChatterMuted() {
    --mutedDepth;
}
