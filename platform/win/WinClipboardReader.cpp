#include "platform/ClipboardReader.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/qt/ClipboardFormats.h"
#include "platform/qt/PictureDecoder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>

namespace {

// The picture on the clipboard now. The toolkit reads the system clipboard on the calling
// thread; an owner that renders late is waited on by the system itself, for a bounded time.
ClipboardRead ReadNow() {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    ClipboardRead read;
    try {
        QList<QByteArray> readable = QImageReader::supportedMimeTypes();
        const QString format = PictureFormatToRequest(data->formats(), readable);
        if (!format.isEmpty()) {
            read.picture = DecodePicture(data->data(format), format);
        } else if (data->hasImage()) {
            // A device-independent bitmap (CF_DIB), which the toolkit turns into a picture.
            QImage picture = qvariant_cast<QImage>(data->imageData());
            if (picture.isNull())
                throw EPlatformError(UserTexts::ClipboardUnreadable(
                    QStringLiteral("CF_DIB"), UserTexts::PictureDataInvalid()));
            read.picture = std::move(picture);
        }
    } catch (const EPlatformError &error) {
        read.picture.reset();
        read.error = error.Message();
    }
    return read;
}

class QtClipboardReader final : public ClipboardReader {
public:
    void ReadImage(Done done) override {
        // Answered from the event loop, as the reader promises, and in order.
        pending_.push_back(std::move(done));
        QTimer::singleShot(0, &context_, [this] { AnswerOne(); });
    }

    void CancelReads() override { pending_.clear(); }

    void WatchChanges(std::function<void()> changed) override {
        changed_ = std::move(changed);
        // Connected here, not when made: the services are made before the application, and
        // the toolkit's clipboard exists only with it.
        if (!connected_ && changed_) {
            QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &context_,
                             [this] {
                                 if (changed_)
                                     changed_();
                             });
            connected_ = true;
        }
    }

private:
    void AnswerOne() {
        if (pending_.empty())
            return; // cancelled
        Done done = std::move(pending_.front());
        pending_.pop_front();
        done(ReadNow());
    }

    QObject context_; // ends the connections and timers with the reader
    std::deque<Done> pending_;
    std::function<void()> changed_;
    bool connected_ = false;
};

} // namespace

std::unique_ptr<ClipboardReader> CreateClipboardReader() {
    return std::make_unique<QtClipboardReader>();
}
