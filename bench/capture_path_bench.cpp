// The capture path inside the program: screen grab, near-duplicate test against the previous
// picture, image file written, for a 1044 x 563 region and for the whole screen:
//   CapturePath/<area>/<format>  against a memcpy of the same bytes run alternately with it; also
//                                the time of the same write without the disk sync, and the CPU
//                                time of all threads;
//   AgainstScrot/<area>          against scrot's whole process on the same area, alternately;
//   SustainedPng/screen          PNG captures of the whole screen while its picture changes before
//                                every capture: frames per second.
// Medians, because a grab waits for the X server to be scheduled and a busy machine makes a few of
// them very slow.
//
// Needs an X server that shows a desktop-like picture (bench/compare sets one up):
//   source scripts/xsession.sh; start_x_session
//   display -window root picture.png; build/bench/capture_path_bench; stop_x_session
// TESSORA_BENCH_FOLDER names the folder the files go to (default: a temporary folder).
#include "bench/Timing.h"
#include "capture/BmpWriter.h"
#include "capture/ImageFile.h"
#include "capture/JpegWriter.h"
#include "capture/PngWriter.h"
#include "capture/Similarity.h"
#include "core/UniqueFd.h"
#include "platform/ScreenGrabber.h"
#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbReply.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QRect kRegion(438, 258, 1044, 563);

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

class Samples {
public:
    void Add(double seconds) { seconds_.push_back(seconds); }
    double MedianMs() const { return ::MedianMs(seconds_); }
    double Last() const { return seconds_.empty() ? 0 : seconds_.back(); }
    double TotalSeconds() const {
        double total = 0;
        for (double s : seconds_)
            total += s;
        return total;
    }

private:
    std::vector<double> seconds_;
};

// The anchor: a copy of as many bytes as the grab delivers.
class FrameCopy {
public:
    explicit FrameCopy(QSize size) : from_(Bytes(size), 1), to_(Bytes(size), 2) {}
    void operator()() {
        std::memcpy(to_.data(), from_.data(), from_.size());
        benchmark::ClobberMemory();
    }

private:
    static std::size_t Bytes(QSize size) { return std::size_t(size.width()) * size.height() * 4; }
    std::vector<char> from_, to_;
};

// Where the files go: under TESSORA_BENCH_FOLDER when set, so that every program compared writes
// to the same disk.
class OutputFolder {
public:
    OutputFolder()
        : dir_(qEnvironmentVariableIsEmpty("TESSORA_BENCH_FOLDER")
                   ? QTemporaryDir()
                   : QTemporaryDir(qEnvironmentVariable("TESSORA_BENCH_FOLDER") +
                                   QStringLiteral("/capture_path-XXXXXX"))) {}
    bool IsValid() const { return dir_.isValid(); }
    QString File(int format) const {
        return dir_.filePath(QStringLiteral("capture") + ImageExtension(format));
    }

private:
    QTemporaryDir dir_;
};

// SaveImageAs without its fdatasync, by the same steps: an unnamed file in the target folder,
// written through an unbuffered QFile, linked in under a temporary name and renamed over the
// name. Only here, to tell how much of a write is waiting for the disk.
void SaveImageAsUnsynced(const QImage &picture, int format, const QString &path) {
    const QFileInfo target(path);
    const UniqueFd file(::open(QFile::encodeName(target.absolutePath()).constData(),
                               O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!file)
        return;
    {
        QFile device;
        if (!device.open(file.get(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                         QFileDevice::DontCloseHandle))
            return;
        if (format == PngFormat)
            WritePng(picture, device);
        else if (format == BmpFormat)
            WriteBmp(picture, device);
        else
            WriteJpeg(picture, device);
    }
    const QByteArray name = QFile::encodeName(target.absoluteFilePath());
    const QByteArray temporary = name + ".part";
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
    ::unlink(temporary.constData());
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW) ==
        0)
        std::rename(temporary.constData(), name.constData());
}

QSize RootSize() {
    const auto connection = XcbConnection::Open();
    if (!connection)
        return {};
    return {connection->screen().width_in_pixels, connection->screen().height_in_pixels};
}

QRect AreaRect(bool wholeScreen) {
    return wholeScreen ? QRect(QPoint(0, 0), RootSize()) : kRegion;
}

// One capture as the continuous capture makes it, in three timed steps.
struct CaptureTimes {
    Samples grab, similarity, write, whole, cpu;
};

QImage CaptureOnce(ScreenGrabber &grabber, const QRect &rect, const QImage &previous, int format,
                   const QString &path, CaptureTimes &times, int &similarity) {
    const double cpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    QImage picture = grabber.Grab(rect);
    const auto grabbed = Clock::now();
    similarity = GetSimilarity(previous, picture);
    benchmark::DoNotOptimize(similarity);
    const auto compared = Clock::now();
    SaveImageAs(picture, format, path);
    const auto written = Clock::now();
    times.grab.Add(Seconds(start, grabbed));
    times.similarity.Add(Seconds(grabbed, compared));
    times.write.Add(Seconds(compared, written));
    times.whole.Add(Seconds(start, written));
    times.cpu.Add(ProcessCpuSeconds() - cpuStart);
    return picture;
}

void ReportTimes(benchmark::State &state, const CaptureTimes &times, const Samples &copies) {
    state.counters["path_ms"] = times.whole.MedianMs();
    state.counters["memcpy_ms"] = copies.MedianMs();
    state.counters["x_anchor"] = times.whole.MedianMs() / copies.MedianMs();
    state.counters["grab_ms"] = times.grab.MedianMs();
    state.counters["similarity_ms"] = times.similarity.MedianMs();
    state.counters["write_ms"] = times.write.MedianMs();
    state.counters["cpu_ms"] = times.cpu.MedianMs();
}

bool Ready(benchmark::State &state, const OutputFolder &folder, const QRect &rect) {
    if (rect.isEmpty()) {
        state.SkipWithError("no X server: set DISPLAY");
        return false;
    }
    if (!folder.IsValid()) {
        state.SkipWithError("cannot make the output folder");
        return false;
    }
    return true;
}

// Every iteration: the memcpy anchor, the capture path as the program runs it (the file synced to
// the disk), and the same picture written once more without the sync, before or after the
// capture by turns. The difference of the two writes is the time spent waiting for the disk.
void BM_CapturePath(benchmark::State &state, bool wholeScreen, int format) {
    const QRect rect = AreaRect(wholeScreen);
    const OutputFolder folder;
    if (!Ready(state, folder, rect))
        return;
    const auto grabber = CreateScreenGrabber();
    const QString path = folder.File(format);
    const QString unsyncedPath = folder.File(format) + QStringLiteral(".unsynced");
    QImage previous = grabber->Grab(rect);
    FrameCopy anchor(rect.size());
    Samples copies, unsyncedWrites;
    CaptureTimes times;
    int similarity = 0;
    bool unsyncedFirst = false;
    auto writeUnsynced = [&] {
        const auto start = Clock::now();
        SaveImageAsUnsynced(previous, format, unsyncedPath);
        unsyncedWrites.Add(Seconds(start, Clock::now()));
    };
    for (auto _ : state) {
        const auto start = Clock::now();
        anchor();
        copies.Add(Seconds(start, Clock::now()));
        if (unsyncedFirst)
            writeUnsynced();
        previous = CaptureOnce(*grabber, rect, previous, format, path, times, similarity);
        state.SetIterationTime(times.whole.Last());
        if (!unsyncedFirst)
            writeUnsynced();
        unsyncedFirst = !unsyncedFirst;
    }
    ReportTimes(state, times, copies);
    state.counters["write_no_sync_ms"] = unsyncedWrites.MedianMs();
    state.counters["file_bytes"] = double(QFileInfo(path).size());
    state.counters["width"] = rect.width();
    state.counters["height"] = rect.height();
}

// scrot as a whole process, started and waited for; its wall time in seconds, or a negative value
// when it cannot be run.
double TimeScrot(const QRect &area, bool wholeScreen, const std::string &path) {
    std::vector<std::string> args{"scrot", "-o"};
    if (!wholeScreen) {
        args.push_back("-a");
        args.push_back(std::to_string(area.x()) + ',' + std::to_string(area.y()) + ',' +
                       std::to_string(area.width()) + ',' + std::to_string(area.height()));
    }
    args.push_back(path);
    std::vector<char *> argv;
    for (auto &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "scrot", &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return Seconds(start, Clock::now());
}

// The capture inside the program against scrot's whole process on the same area, alternately in
// every iteration (scrot first, then the three formats, or the other way round), so that both see
// the same machine load. The iteration time is the PNG capture's.
void BM_AgainstScrot(benchmark::State &state, bool wholeScreen) {
    const QRect rect = AreaRect(wholeScreen);
    const OutputFolder folder;
    if (!Ready(state, folder, rect))
        return;
    const auto grabber = CreateScreenGrabber();
    const std::string scrotPath =
        QFile::encodeName(folder.File(PngFormat) + ".scrot.png").toStdString();
    const int formats[] = {PngFormat, JpegFormat, BmpFormat};
    CaptureTimes times[3];
    Samples scrot;
    QImage previous = grabber->Grab(rect);
    int similarity = 0;
    bool scrotFirst = true;
    for (auto _ : state) {
        if (scrotFirst)
            scrot.Add(TimeScrot(rect, wholeScreen, scrotPath));
        for (int i = 0; i < 3; ++i)
            previous = CaptureOnce(*grabber, rect, previous, formats[i], folder.File(formats[i]),
                                   times[i], similarity);
        if (!scrotFirst)
            scrot.Add(TimeScrot(rect, wholeScreen, scrotPath));
        scrotFirst = !scrotFirst;
        if (scrot.Last() < 0) {
            state.SkipWithError("scrot cannot be run");
            return;
        }
        state.SetIterationTime(times[0].whole.Last());
    }
    const double scrotMs = scrot.MedianMs();
    state.counters["scrot_ms"] = scrotMs;
    const char *names[] = {"png", "jpg", "bmp"};
    for (int i = 0; i < 3; ++i) {
        state.counters[std::string(names[i]) + "_ms"] = times[i].whole.MedianMs();
        state.counters[std::string(names[i]) + "_x_scrot"] = times[i].whole.MedianMs() / scrotMs;
    }
    state.counters["png_bytes"] = double(QFileInfo(folder.File(PngFormat)).size());
    state.counters["scrot_bytes"] = double(QFileInfo(QFile::decodeName(scrotPath.c_str())).size());
}

// Draws the picture that was on the screen at the start over the root window, rotated sideways by
// a different amount each time, so that every capture sees a new picture with the same content.
// The server copies from its own pixmap: the change costs this process almost nothing. The root
// window's background comes back at the end.
class ScreenChanger {
public:
    explicit ScreenChanger(const QImage &picture)
        : connection_(XcbConnection::Open()), size_(picture.size()) {
        xcb_connection_t *c = connection_->get();
        const xcb_screen_t &screen = connection_->screen();
        pixmap_ = xcb_generate_id(c);
        xcb_create_pixmap(c, screen.root_depth, pixmap_, screen.root, uint16_t(size_.width()),
                          uint16_t(size_.height()));
        gc_ = xcb_generate_id(c);
        xcb_create_gc(c, gc_, screen.root, 0, nullptr);
        const std::size_t rowBytes = std::size_t(picture.bytesPerLine());
        const std::size_t requestBytes = std::size_t(xcb_get_maximum_request_length(c)) * 4;
        const int bandRows = int(std::clamp<std::size_t>((requestBytes - 64) / rowBytes, 1, 256));
        for (int top = 0; top < size_.height(); top += bandRows) {
            const int rows = std::min(bandRows, size_.height() - top);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc_, uint16_t(size_.width()),
                          uint16_t(rows), 0, int16_t(top), 0, screen.root_depth,
                          uint32_t(rowBytes * std::size_t(rows)), picture.constScanLine(top));
        }
        Sync();
    }
    ~ScreenChanger() {
        xcb_connection_t *c = connection_->get();
        xcb_free_gc(c, gc_);
        xcb_free_pixmap(c, pixmap_);
        xcb_clear_area(c, 0, connection_->screen().root, 0, 0, 0, 0);
        Sync();
    }
    ScreenChanger(const ScreenChanger &) = delete;
    ScreenChanger &operator=(const ScreenChanger &) = delete;

    void Show(int frame) {
        xcb_connection_t *c = connection_->get();
        const xcb_window_t root = connection_->screen().root;
        const int width = size_.width();
        const auto height = uint16_t(size_.height());
        const int shift = 1 + (frame * 97) % (width - 1);
        xcb_copy_area(c, pixmap_, root, gc_, int16_t(shift), 0, 0, 0, uint16_t(width - shift),
                      height);
        xcb_copy_area(c, pixmap_, root, gc_, 0, 0, int16_t(width - shift), 0, uint16_t(shift),
                      height);
        Sync();
    }

private:
    // Returns once the server has carried out everything sent before.
    void Sync() {
        xcb_connection_t *c = connection_->get();
        XcbReply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    std::shared_ptr<XcbConnection> connection_;
    QSize size_;
    xcb_pixmap_t pixmap_ = 0;
    xcb_gcontext_t gc_ = 0;
};

// Continuous PNG capture of the whole screen, every frame different and written (with the disk
// sync, as the program writes); one iteration is one frame. frames_per_s counts the capture path
// only, not the redraw that changes the screen between captures.
void BM_SustainedPng(benchmark::State &state) {
    const QRect rect = AreaRect(true);
    const OutputFolder folder;
    if (!Ready(state, folder, rect))
        return;
    const auto grabber = CreateScreenGrabber();
    const QString path = folder.File(PngFormat);
    QImage previous = grabber->Grab(rect);
    ScreenChanger changer(previous);
    FrameCopy anchor(rect.size());
    Samples copies, redraws;
    CaptureTimes times;
    int frame = 0, similarity = 0, unchanged = 0;
    double similaritySum = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        changer.Show(frame++);
        redraws.Add(Seconds(start, Clock::now()));
        start = Clock::now();
        anchor();
        copies.Add(Seconds(start, Clock::now()));
        previous = CaptureOnce(*grabber, rect, previous, PngFormat, path, times, similarity);
        state.SetIterationTime(times.whole.Last());
        similaritySum += similarity;
        unchanged += similarity >= 100;
    }
    ReportTimes(state, times, copies);
    state.counters["frames_per_s"] = double(frame) / times.whole.TotalSeconds();
    state.counters["redraw_ms"] = redraws.MedianMs();
    state.counters["mean_similarity"] = similaritySum / std::max(1, frame);
    state.counters["unchanged"] = unchanged;
    state.counters["width"] = rect.width();
    state.counters["height"] = rect.height();
}

void RegisterAll() {
    const std::pair<const char *, int> formats[] = {
        {"png", PngFormat}, {"jpg", JpegFormat}, {"bmp", BmpFormat}};
    for (const bool wholeScreen : {false, true}) {
        for (const auto &[formatName, format] : formats) {
            const std::string name =
                std::string("CapturePath/") + (wholeScreen ? "screen/" : "region/") + formatName;
            benchmark::RegisterBenchmark(name.c_str(), BM_CapturePath, wholeScreen, format)
                ->UseManualTime()
                ->MinTime(2.0)
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (const bool wholeScreen : {false, true}) {
        benchmark::RegisterBenchmark(wholeScreen ? "AgainstScrot/screen" : "AgainstScrot/region",
                                     BM_AgainstScrot, wholeScreen)
            ->UseManualTime()
            ->Iterations(25)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("SustainedPng/screen", BM_SustainedPng)
        ->UseManualTime()
        ->Iterations(100)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
