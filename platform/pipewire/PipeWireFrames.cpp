/*
 * Connects to a PipeWire remote and keeps the newest picture of each requested node. The
 * constructor builds a thread loop, a context, a core and one capture stream per node, all under
 * the loop's lock. From then on the loop's thread drives the callbacks: a negotiated format sets
 * the pixel layout, and each round of buffers yields at most one copied picture, stored under the
 * mutex with a raised serial. Readers on other threads wait on one condition variable for a higher
 * serial or a failure. A failure is final: the first reason stays, and every later wait ends with
 * nothing.
 */
#include "platform/pipewire/PipeWireFrames.h"

#include "core/PlatformError.h"
#include "core/UniqueFd.h"
#include "core/UserTexts.h"
#include "platform/pipewire/PixelRows.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/utils/result.h>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

// Has to run before any other PipeWire call. The flag is shared by the whole process, so several
// PipeWireFrames, also on different threads, initialise the library once.
void InitPipeWireOnce() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// nullopt leaves the slot without a layout, and CopyFrame then drops every buffer instead of
// guessing the byte order.
std::optional<StreamPixelLayout> LayoutOf(spa_video_format format) {
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
        return StreamPixelLayout::BlueFirst;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
        return StreamPixelLayout::RedFirst;
    default:
        return std::nullopt;
    }
}

// The formats we read: raw video in one of the four 32-bit layouts, any size and rate. No
// modifier is offered, so the producer gives memory we can map, never a GPU buffer.
const spa_pod *OfferedFormats(spa_pod_builder &builder) {
    spa_rectangle defaultSize = SPA_RECTANGLE(1920, 1080);
    spa_rectangle minSize = SPA_RECTANGLE(1, 1);
    spa_rectangle maxSize = SPA_RECTANGLE(16384, 16384);
    spa_fraction defaultRate = SPA_FRACTION(30, 1);
    // A rate of 0/1 is how PipeWire states a variable frame rate, so producers that send a frame
    // only when something changes can match too.
    spa_fraction minRate = SPA_FRACTION(0, 1);
    spa_fraction maxRate = SPA_FRACTION(1000, 1);
    // In an enum choice the first value is the default and is listed again among the alternatives,
    // hence 5 values for four formats. The pod lies in the builder's buffer, so the result is
    // valid only as long as that buffer.
    return static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minRate, &maxRate)));
}

} // namespace

// PipeWire holds this object's address as the listener's data, so it must not move. That is why
// the list keeps pointers: growing the vector leaves each slot where it is.
struct StreamSlot {
    PipeWireFrames::Impl *owner = nullptr;
    pw_stream *stream = nullptr;
    spa_hook listener{};
    // Only touched on the loop's thread.
    spa_video_info_raw format{};
    std::optional<StreamPixelLayout> layout;
    // Tells a stream that has ended from one that has not begun, since both are reported as
    // unconnected. Once set it stays set.
    bool streaming = false;
    // Guarded by the owner's mutex.
    QImage latest;
    // Counts the pictures kept, not the buffers received: a corrupted or empty buffer does not
    // raise it.
    std::uint64_t serial = 0;
};

// Two locks with separate jobs: the loop's lock protects the PipeWire objects, the mutex protects
// what readers see (failure and each slot's latest and serial).
struct PipeWireFrames::Impl {
    pw_thread_loop *loop = nullptr;
    pw_context *context = nullptr;
    pw_core *core = nullptr;
    spa_hook coreListener{};
    std::vector<std::unique_ptr<StreamSlot>> streams;

    mutable std::mutex mutex;
    // Shared by all streams, so a waiter may be woken by another stream's frame and has to check
    // its own serial again.
    mutable std::condition_variable arrived;
    QString failure;

    Impl() = default;
    Impl(const Impl &) = delete;
    Impl &operator=(const Impl &) = delete;
    // Also after a constructor that failed half way: whatever was made is undone, in order.
    ~Impl() {
        // Streams and core go while the lock keeps callbacks out. The lock is released before the
        // stop, because stopping joins the loop's thread, which may need the lock to finish. The
        // context was built on the loop, so it goes before the loop is destroyed. The slots
        // outlive this body, so a listener called during the teardown still finds its data.
        if (loop) {
            pw_thread_loop_lock(loop);
            for (auto &slot : streams)
                if (slot->stream)
                    pw_stream_destroy(slot->stream);
            if (core)
                pw_core_disconnect(core);
            pw_thread_loop_unlock(loop);
            pw_thread_loop_stop(loop);
        }
        if (context)
            pw_context_destroy(context);
        if (loop)
            pw_thread_loop_destroy(loop);
    }

    // The first reason wins: a lost connection can make each stream fail in turn, and those later
    // messages would hide the cause. Every waiter is woken, as a failure ends the wait on all
    // streams.
    void Fail(const QString &why) {
        {
            std::lock_guard lock(mutex);
            if (failure.isEmpty())
                failure = why;
        }
        arrived.notify_all();
    }

    // Picture and serial change under one lock, so a reader never pairs a new number with an old
    // picture. A picture not yet fetched is simply replaced.
    void Keep(StreamSlot &slot, QImage picture) {
        {
            std::lock_guard lock(mutex);
            slot.latest = std::move(picture);
            ++slot.serial;
        }
        arrived.notify_all();
    }
};

namespace {

void OnCoreError(void *data, uint32_t id, int, int res, const char *message) {
    auto *impl = static_cast<PipeWireFrames::Impl *>(data);
    // Only the connection's own errors end everything; -EPIPE is the remote going away.
    if (id == PW_ID_CORE)
        impl->Fail(QStringLiteral("PipeWire: %1 (%2)")
                       .arg(QString::fromUtf8(message), QString::fromUtf8(spa_strerror(res))));
}

// PipeWire keeps a pointer to this table instead of a copy, so it has to live as long as any
// listener. Events left null are not delivered.
const pw_core_events kCoreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = OnCoreError;
    return events;
}();

// Being unconnected counts as an end only after the stream has run. A pause is no failure: it
// matches none of the branches.
void OnStateChanged(void *data, pw_stream_state, pw_stream_state state, const char *error) {
    auto *slot = static_cast<StreamSlot *>(data);
    if (state == PW_STREAM_STATE_ERROR)
        slot->owner->Fail(QStringLiteral("PipeWire: %1").arg(QString::fromUtf8(error)));
    else if (state == PW_STREAM_STATE_STREAMING)
        slot->streaming = true;
    else if (state == PW_STREAM_STATE_UNCONNECTED && slot->streaming)
        slot->owner->Fail(UserTexts::ScreenCastStreamEnded());
}

// Runs for every format the producer settles on, also when it changes midway, for instance after a
// resize. The answer sent at the end asks for buffers that suit CopyFrame. A null param, which
// means the format was cleared, changes nothing here.
void OnParamChanged(void *data, uint32_t id, const spa_pod *param) {
    auto *slot = static_cast<StreamSlot *>(data);
    if (!param || id != SPA_PARAM_Format)
        return;
    uint32_t mediaType = 0, mediaSubtype = 0;
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 ||
        mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
        return;
    // Cleared first, so a property the new format leaves out does not keep its value from the
    // format before.
    slot->format = {};
    if (spa_format_video_raw_parse(param, &slot->format) < 0)
        return;
    slot->layout = LayoutOf(slot->format.format);
    // Shared memory only (mapped for us), and where the producer has cropped the picture.
    uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_pod *params[2];
    // The data types are a bit mask, one bit per type. Types left out of it, such as DMA-BUF, are
    // thereby refused.
    params[0] = static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    params[1] = static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
        SPA_POD_Id(SPA_META_VideoCrop), SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region))));
    pw_stream_update_params(slot->stream, params, 2);
}

// Gives a null picture for any buffer that cannot be shown, and OnProcess then keeps the previous
// picture.
QImage CopyFrame(const StreamSlot &slot, spa_buffer *buffer) {
    if (!slot.layout || buffer->n_datas < 1)
        return {};
    const spa_data &data = buffer->datas[0];
    // The offset check also protects the subtraction below: both numbers are unsigned, so an
    // offset of 5000 in 4096 bytes would wrap to a huge remaining size.
    if (!data.data || !data.chunk || (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) ||
        data.chunk->size == 0 || data.chunk->offset > data.maxsize)
        return {};
    const int width = int(slot.format.size.width), height = int(slot.format.size.height);
    QRect crop(0, 0, width, height);
    const auto *region = static_cast<const spa_meta_region *>(
        spa_buffer_find_meta_data(buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
    // Cutting the region to the frame keeps a producer's crop within bounds: on a 1920 × 1080
    // frame a region of 100 × 50 at (1900, 0) becomes 20 × 50. A region wholly outside leaves an
    // empty crop, which CopyStreamPixels turns into a null picture.
    if (region && spa_meta_region_is_valid(region))
        crop = crop.intersected(QRect(region->region.position.x, region->region.position.y,
                                      int(region->region.size.width),
                                      int(region->region.size.height)));
    // Without a stride from the producer the rows are taken as tightly packed: 1920 pixels give
    // 7680 bytes.
    const int stride = data.chunk->stride > 0 ? data.chunk->stride : width * 4;
    const auto *bytes = static_cast<const unsigned char *>(data.data) + data.chunk->offset;
    return CopyStreamPixels(bytes, data.maxsize - data.chunk->offset, width, height, stride, crop,
                            *slot.layout);
}

// With buffers A, B and C waiting, A and B go straight back and only C is copied. Called on the
// loop's thread, as OnParamChanged is, so format and layout need no mutex.
void OnProcess(void *data) {
    auto *slot = static_cast<StreamSlot *>(data);
    // Only the newest of the buffers waiting matters.
    pw_buffer *newest = nullptr;
    while (pw_buffer *next = pw_stream_dequeue_buffer(slot->stream)) {
        if (newest)
            pw_stream_queue_buffer(slot->stream, newest);
        newest = next;
    }
    if (!newest)
        return;
    QImage picture = CopyFrame(*slot, newest->buffer);
    // Returned before the picture is handed over, and also when the copy gave nothing: a buffer
    // kept back would be lost to the producer.
    pw_stream_queue_buffer(slot->stream, newest);
    if (!picture.isNull())
        slot->owner->Keep(*slot, std::move(picture));
}

const pw_stream_events kStreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = OnStateChanged;
    events.param_changed = OnParamChanged;
    events.process = OnProcess;
    return events;
}();

// Holds the loop's lock for a scope.
class LoopLock {
public:
    explicit LoopLock(pw_thread_loop *loop) : loop_(loop) { pw_thread_loop_lock(loop_); }
    ~LoopLock() { pw_thread_loop_unlock(loop_); }
    LoopLock(const LoopLock &) = delete;
    LoopLock &operator=(const LoopLock &) = delete;

private:
    pw_thread_loop *loop_;
};

} // namespace

// When this throws, the destructor of PipeWireFrames does not run, but impl_ is already a complete
// member, so ~Impl undoes whatever was made.
PipeWireFrames::PipeWireFrames(int fd, const QList<quint32> &nodes) {
    // Taken first, so that each throw before the release below still closes the descriptor.
    UniqueFd remote(fd);
    impl_ = std::make_unique<Impl>();
    InitPipeWireOnce();
    Impl &impl = *impl_;
    impl.loop = pw_thread_loop_new("tessora-screen", nullptr);
    if (impl.loop)
        impl.context = pw_context_new(pw_thread_loop_get_loop(impl.loop), nullptr, 0);
    // A loop that could not be made leaves the context null as well, so this one test covers both.
    if (!impl.context || pw_thread_loop_start(impl.loop) < 0)
        throw EPlatformError(UserTexts::ScreenCastFailed(QStringLiteral("PipeWire")));
    // The thread is running now, and the lock holds its callbacks back until every slot is set up.
    // On a throw this local goes before impl_, so ~Impl finds the lock free.
    LoopLock lock(impl.loop);
    // The context owns the descriptor from here on, also when the connection fails.
    impl.core = pw_context_connect_fd(impl.context, remote.release(), nullptr, 0);
    if (!impl.core)
        throw EPlatformError(UserTexts::ScreenCastFailed(QStringLiteral("PipeWire")));
    pw_core_add_listener(impl.core, &impl.coreListener, &kCoreEvents, &impl);
    for (quint32 node : nodes) {
        auto slot = std::make_unique<StreamSlot>();
        slot->owner = &impl;
        slot->stream =
            pw_stream_new(impl.core, "tessora",
                          pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                            "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
        if (!slot->stream)
            throw EPlatformError(UserTexts::ScreenCastFailed(QStringLiteral("PipeWire")));
        pw_stream_add_listener(slot->stream, &slot->listener, &kStreamEvents, slot.get());
        uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_pod *params[] = {OfferedFormats(builder)};
        // Success only means the connection was started; a failure while negotiating arrives later
        // through OnStateChanged. MAP_BUFFERS makes PipeWire map the memory, without which
        // CopyFrame would find no data pointer.
        const int connected = pw_stream_connect(
            slot->stream, PW_DIRECTION_INPUT, node,
            pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
        // Stored before the result is checked: ~Impl destroys only the streams in this list, and a
        // slot does not free its stream by itself.
        impl.streams.push_back(std::move(slot));
        if (connected < 0)
            throw EPlatformError(
                UserTexts::ScreenCastFailed(QString::fromUtf8(spa_strerror(connected))));
    }
}

PipeWireFrames::~PipeWireFrames() = default;

// Meant to be read before an action whose effect should be seen, then passed to FrameAfter as
// after. The list does not change once the constructor is done; an index outside it throws
// std::out_of_range.
std::uint64_t PipeWireFrames::Serial(int stream) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->streams.at(stream)->serial;
}

// With after at 3 and the serial at 5 this returns at once with the fifth picture; the fourth is
// gone. A failure outweighs a newer picture that is already there.
std::optional<QImage> PipeWireFrames::FrameAfter(int stream, std::uint64_t after,
                                                 QDeadlineTimer until) const {
    const StreamSlot &slot = *impl_->streams.at(stream);
    std::unique_lock lock(impl_->mutex);
    impl_->arrived.wait_until(lock, until.deadline<std::chrono::steady_clock>(),
                              [&] { return slot.serial > after || !impl_->failure.isEmpty(); });
    if (slot.serial <= after || !impl_->failure.isEmpty())
        return std::nullopt;
    // The returned QImage shares its pixels with the slot. Keep replaces the slot's image and does
    // not write into it, so the caller's picture stays as it is.
    return slot.latest;
}

QString PipeWireFrames::Failure() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->failure;
}
