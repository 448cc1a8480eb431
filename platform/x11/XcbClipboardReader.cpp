// Reads the clipboard's picture on a worker thread with an X connection of its own: the owner of
// the clipboard answers when it likes, or never, and the windows stay live meanwhile. Each read
// gets a fixed time; what comes of it is handed back to the GUI thread.
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/ClipboardReader.h"
#include "platform/qt/ClipboardFormats.h"
#include "platform/qt/PictureDecoder.h"
#include "platform/x11/XcbSelectionTransfer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The time an owner has to say what it offers and send the picture.
constexpr std::chrono::seconds kReadTime{5};
// More bytes than any picture the decoder accepts can come from.
constexpr qsizetype kMaxPictureBytes = qsizetype(1100) << 20;
// Reads waiting behind the one under way; changes beyond them are let go (the clipboard
// changes faster than its owners send).
constexpr std::size_t kMaxWaitingReads = 8;

class XcbClipboardReader final : public ClipboardReader {
public:
    ~XcbClipboardReader() override {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable())
            worker_.join();
    }

    void ReadImage(Done done) override {
        if (!worker_.joinable()) {
            // Asked here, on the GUI thread, once the application and its plugins are there.
            readable_ = QImageReader::supportedMimeTypes();
            worker_ = std::thread([this] { Work(); });
        }
        {
            const std::lock_guard lock(mutex_);
            if (jobs_.size() >= kMaxWaitingReads)
                return;
            jobs_.push_back({++lastId_, generation_.load()});
            waiting_.push_back({lastId_, std::move(done)});
        }
        wake_.notify_one();
    }

    void CancelReads() override {
        ++generation_;
        const std::lock_guard lock(mutex_);
        jobs_.clear();
        waiting_.clear();
    }

    // Qt watches the CLIPBOARD selection through XFixes selection events: no polling.
    void WatchChanges(std::function<void()> changed) override {
        QObject::disconnect(watch_);
        if (!changed)
            return;
        watch_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &receiver_,
                                  [changed = std::move(changed)](QClipboard::Mode mode) {
                                      if (mode == QClipboard::Clipboard)
                                          changed();
                                  });
    }

private:
    struct Job {
        quint64 id;
        quint64 generation;
    };

    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_)
                    return;
                job = jobs_.front();
                jobs_.pop_front();
            }
            const auto cancelled = [this, &job] {
                return generation_.load() != job.generation || Stopping();
            };
            if (cancelled())
                continue;
            ClipboardRead read = ReadNow(cancelled);
            if (cancelled())
                continue;
            QMetaObject::invokeMethod(
                &receiver_, [this, id = job.id, read = std::move(read)] { Deliver(id, read); },
                Qt::QueuedConnection);
        }
    }

    bool Stopping() {
        const std::lock_guard lock(mutex_);
        return stopping_;
    }

    // On the GUI thread: the read's done, unless it was cancelled meanwhile.
    void Deliver(quint64 id, const ClipboardRead &read) {
        Done done;
        {
            const std::lock_guard lock(mutex_);
            while (!waiting_.empty() && waiting_.front().first <= id) {
                if (waiting_.front().first == id)
                    done = std::move(waiting_.front().second);
                waiting_.pop_front();
            }
        }
        if (done)
            done(read);
    }

    ClipboardRead ReadNow(const std::function<bool()> &cancelled) {
        if (!transfer_ || transfer_->IsBroken()) {
            transfer_.reset();
            std::shared_ptr<XcbConnection> connection = XcbConnection::Open();
            if (!connection)
                return {};
            transfer_.emplace(std::move(connection));
        }
        using Outcome = XcbSelectionTransfer::Outcome;
        const auto deadline = XcbSelectionTransfer::Clock::now() + kReadTime;
        // An owner that does not even say what it offers may hold no picture at all: nothing.
        const XcbSelectionTransfer::Result targets =
            transfer_->Convert(transfer_->Atom("TARGETS"), deadline, 1 << 20, cancelled);
        if (targets.outcome != Outcome::Received)
            return {};
        QStringList offered;
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(targets.bytes.constData());
        for (qsizetype i = 0; i < targets.bytes.size() / qsizetype(sizeof(xcb_atom_t)); ++i)
            offered << transfer_->AtomName(atoms[i]);
        const QString format = PictureFormatToRequest(offered, readable_);
        if (format.isEmpty())
            return {};
        const XcbSelectionTransfer::Result data = transfer_->Convert(
            transfer_->Atom(format.toLatin1()), deadline, kMaxPictureBytes, cancelled);
        switch (data.outcome) {
        case Outcome::Received:
            break;
        case Outcome::TimedOut:
            return {std::nullopt, UserTexts::ClipboardUnreceived(
                                      format, UserTexts::ClipboardTimedOut(kReadTime.count()))};
        case Outcome::TooLarge:
            return {std::nullopt,
                    UserTexts::ClipboardUnreceived(
                        format, UserTexts::ClipboardTooLarge(kMaxPictureBytes >> 20))};
        default:
            return {}; // the owner went away, or so did the X server
        }
        // The owner may have gone between the two requests and sent nothing.
        if (data.bytes.isEmpty())
            return {};
        try {
            return {DecodePicture(data.bytes, format), {}};
        } catch (const EPlatformError &error) {
            return {std::nullopt, error.Message()};
        }
    }

    QObject receiver_; // lives on the GUI thread: results reach it as queued calls
    QMetaObject::Connection watch_;
    QList<QByteArray> readable_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::deque<Job> jobs_;
    std::deque<std::pair<quint64, Done>> waiting_; // GUI side: the done of each read started
    quint64 lastId_ = 0;
    std::atomic<quint64> generation_{0};
    std::optional<XcbSelectionTransfer> transfer_; // worker side only
};

} // namespace

std::unique_ptr<ClipboardReader> CreateClipboardReader() {
    return std::make_unique<XcbClipboardReader>();
}
