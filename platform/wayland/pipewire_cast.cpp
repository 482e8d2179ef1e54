// The cast's frames arrive on PipeWire's own thread. The newest one is kept
// back from the compositor until a newer one comes, so a capture copies only
// the part it wants, and only when it is asked: a drifting background sends
// frames all the time, most of which nobody looks at.
#include "platform/wayland/pipewire_cast.h"

#include <fcntl.h>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>

#include "imaging/cximage.h"
#include "platform/wayland/wayland_pixels.h"

namespace wayland {
namespace {

// The largest cursor bitmap the compositor may send with its metadata:
// mutter sends the position only to a client that takes its 384 x 384.
constexpr int kCursorBitmapSide = 384;
// Frames a second asked for at most: a capture needs the screen as it is,
// not every frame of an animation.
constexpr int kMaxFramesPerSecond = 30;
// Cursor positions kept for the user's hand to be told from ours.
constexpr std::size_t kRecentCursors = 256;

// The result is named for a little-endian 32-bit word, so its letters run opposite to the byte
// order in PipeWire's name. Alpha is treated as padding. CopyLatest refuses a frame whose format
// comes out Unsupported.
FrameFormat FormatOfVideo(std::uint32_t spaFormat) {
  switch (spaFormat) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
      return FrameFormat::Xrgb;  // blue, green, red, pad in memory
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
      return FrameFormat::Xbgr;
    default:
      return FrameFormat::Unsupported;
  }
}

// pw_init has to run before the other PipeWire calls, and call_once keeps it to one run however
// many streams are opened, from whichever threads.
void InitPipeWire() {
  static std::once_flag once;
  std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// One capture stream with a loop thread of its own. PipeWire runs the callbacks on that thread
// with the loop's lock already held, so they touch the shared state without locking. The public
// calls come from other threads and take the lock themselves. Each callback that changes what
// WaitForFrame tests also signals the loop to wake it.
class Stream final : public CastStream {
 public:
  Stream() = default;
  ~Stream() override;
  // PipeWire keeps this object's address as callback data and links the hooks in place, so the
  // object must stay where it was made.
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  bool Open(int fd, std::uint32_t node, std::string* error);

  bool WaitForFrame(int timeoutMs) override;
  Size FrameSize() override;
  bool CopyLatest(std::int32_t left, std::int32_t top, CxImage* image) override;
  Cursor LatestCursor() override;
  std::vector<Point> CursorsSince(std::uint64_t* seen) override;
  bool Alive() override;

  // --- PipeWire's thread ---
  void StateChanged(pw_stream_state state);
  void ParamChanged(std::uint32_t id, const spa_pod* param);
  void Process();
  void CoreError();

 private:
  void TakeCursor(spa_buffer* buffer);

  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  pw_stream* stream_ = nullptr;
  spa_hook streamHook_{};
  spa_hook coreHook_{};

  // Guarded by the thread loop's lock.
  spa_video_info_raw format_{};
  pw_buffer* held_ = nullptr;  // the newest whole frame, not yet given back
  // Never cleared once set: a stream that broke stays broken, and the caller has to open a new
  // one.
  bool failed_ = false;
  Cursor cursor_;
  std::deque<Point> recentCursors_;  // the last kRecentCursors, newest last
};

// PipeWire calls plain C functions; data is the Stream that Open passed when it added the
// listener.
void OnStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
  static_cast<Stream*>(data)->StateChanged(state);
}
void OnParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
  static_cast<Stream*>(data)->ParamChanged(id, param);
}
void OnProcess(void* data) { static_cast<Stream*>(data)->Process(); }

pw_stream_events StreamEvents() {
  pw_stream_events e{};
  e.version = PW_VERSION_STREAM_EVENTS;
  e.state_changed = OnStateChanged;
  e.param_changed = OnParamChanged;
  e.process = OnProcess;
  return e;
}
// The listener keeps a pointer to this table rather than a copy, so it has to outlive every
// stream.
const pw_stream_events kStreamEvents = StreamEvents();

void OnCoreError(void* data, std::uint32_t id, int, int, const char*) {
  // Errors on other objects of the connection do not end the cast; only one on the core itself
  // does.
  if (id == PW_ID_CORE) static_cast<Stream*>(data)->CoreError();
}
pw_core_events CoreEvents() {
  pw_core_events e{};
  e.version = PW_VERSION_CORE_EVENTS;
  e.error = OnCoreError;
  return e;
}
const pw_core_events kCoreEvents = CoreEvents();

// The formats we read: 32-bit words of one byte a channel, any size, up to
// kMaxFramesPerSecond.
const spa_pod* FormatParam(spa_pod_builder* b) {
  spa_pod_frame f;
  spa_pod_builder_push_object(b, &f, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
  spa_pod_builder_add(b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
                      SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), 0);
  // Five values for four formats: the first is the default, and it has to appear again among the
  // choices.
  spa_pod_builder_add(
      b, SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                             SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
      0);
  // 1280 x 800 is only the preferred size; the compositor may settle on anything from 1 x 1 to
  // 16384 x 16384.
  const spa_rectangle size{1280, 800}, least{1, 1}, most{16384, 16384};
  spa_pod_builder_add(b, SPA_FORMAT_VIDEO_size,
                      SPA_POD_CHOICE_RANGE_Rectangle(&size, &least, &most), 0);
  // A rate of 0/1 means variable: frames come when the screen changes. The upper limit is given
  // apart, as maxFramerate.
  const spa_fraction none{0, 1};
  spa_pod_builder_add(b, SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&none), 0);
  const spa_fraction rate{kMaxFramesPerSecond, 1}, slowest{0, 1}, fastest{kMaxFramesPerSecond, 1};
  spa_pod_builder_add(b, SPA_FORMAT_VIDEO_maxFramerate,
                      SPA_POD_CHOICE_RANGE_Fraction(&rate, &slowest, &fastest), 0);
  return static_cast<const spa_pod*>(spa_pod_builder_pop(b, &f));
}

// Also cleans up after an Open that failed halfway, hence the null checks. The thread is stopped
// first, so no callback can run during the rest and no lock is needed. The loop goes last because
// everything else was built on it. The caller must not hold the loop's lock, or the stop would
// wait forever.
Stream::~Stream() {
  if (loop_ != nullptr) pw_thread_loop_stop(loop_);
  if (stream_ != nullptr) {
    // The held frame belongs to the stream's pool, so it goes back while the stream still exists.
    if (held_ != nullptr) pw_stream_queue_buffer(stream_, held_);
    pw_stream_destroy(stream_);
  }
  if (core_ != nullptr) pw_core_disconnect(core_);
  if (context_ != nullptr) pw_context_destroy(context_);
  if (loop_ != nullptr) pw_thread_loop_destroy(loop_);
}

// Takes over fd in every outcome: the early returns close it, and after that pw_context_connect_fd
// owns it, even when it fails. A negative fd means the user's default PipeWire daemon. On false
// the object is only fit to be destroyed.
bool Stream::Open(int fd, std::uint32_t node, std::string* error) {
  InitPipeWire();
  loop_ = pw_thread_loop_new("quarro-cast", nullptr);
  if (loop_ == nullptr) {
    if (fd >= 0) close(fd);
    *error = "PipeWire's loop could not be made";
    return false;
  }
  context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
  if (context_ == nullptr || pw_thread_loop_start(loop_) < 0) {
    if (fd >= 0) close(fd);
    *error = "PipeWire's context could not be made";
    return false;
  }
  // The loop's thread is running by now, so the connection and the stream are set up under its
  // lock, and no callback sees them half made.
  pw_thread_loop_lock(loop_);
  core_ = fd >= 0 ? pw_context_connect_fd(context_, fd, nullptr, 0)
                  : pw_context_connect(context_, nullptr, 0);
  bool ok = core_ != nullptr;
  if (!ok) {
    *error = "cannot connect to PipeWire";
  } else {
    pw_core_add_listener(core_, &coreHook_, &kCoreEvents, this);
    stream_ = pw_stream_new(core_, "quarro-mimbo",
                            pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                              "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    ok = stream_ != nullptr;
    if (!ok) *error = "PipeWire made no stream";
  }
  if (ok) {
    // Added before connecting, so that no state or format event is missed.
    pw_stream_add_listener(stream_, &streamHook_, &kStreamEvents, this);
    // The format pod is built inside this array, which must therefore last until pw_stream_connect
    // returns.
    std::uint8_t space[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(space, sizeof(space));
    const spa_pod* params[] = {FormatParam(&b)};
    // Success here only means the request was accepted. The format and the first frame come later
    // through the callbacks, and so does a later failure, by way of failed_. MAP_BUFFERS is what
    // gives Process a readable data pointer.
    ok = pw_stream_connect(
             stream_, PW_DIRECTION_INPUT, node,
             static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
             params, 1) == 0;
    if (!ok) *error = "the cast's stream could not be connected";
  }
  // Released on failure too, since the destructor then stops the loop.
  pw_thread_loop_unlock(loop_);
  return ok;
}

// Being disconnected counts as failure just as an error does. Other states merely wake a waiter,
// which tests its condition again and goes on waiting.
void Stream::StateChanged(pw_stream_state state) {
  if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) failed_ = true;
  pw_thread_loop_signal(loop_, false);
}

void Stream::CoreError() {
  failed_ = true;
  pw_thread_loop_signal(loop_, false);
}

void Stream::ParamChanged(std::uint32_t id, const spa_pod* param) {
  // A null param means the format was cleared, which changes nothing here.
  if (param == nullptr || id != SPA_PARAM_Format) return;
  std::uint32_t mediaType = 0, mediaSubtype = 0;
  if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
      mediaSubtype != SPA_MEDIA_SUBTYPE_raw) {
    return;
  }
  spa_video_info_raw info{};
  if (spa_format_video_raw_parse(param, &info) < 0) return;
  // A new format makes the frame held back meaningless.
  if (held_ != nullptr) {
    pw_stream_queue_buffer(stream_, held_);
    held_ = nullptr;
  }
  // Until the next whole frame arrives nothing is held, so FrameSize is empty, CopyLatest fails
  // and WaitForFrame waits again.
  format_ = info;
  // Mapped memory, and the pointer's place with every frame (its bitmap
  // room included, or no position comes).
  std::uint8_t space[1024];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(space, sizeof(space));
  const spa_pod* params[3];
  // Asks for 8 buffers, at least 2, because one is kept out of circulation as held_. Only memory
  // the processor can map is accepted, since CopyLatest reads the pixels directly.
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
      SPA_POD_CHOICE_RANGE_Int(8, 2, 16), SPA_PARAM_BUFFERS_dataType,
      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
  params[1] = static_cast<const spa_pod*>(
      spa_pod_builder_add_object(&b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
                                 SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
                                 SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header)))));
  // The bitmap room alone is 384 * 384 * 4 = 589824 bytes, on top of the two headers.
  const int cursorBytes = static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) +
                                           kCursorBitmapSide * kCursorBitmapSide * 4);
  params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
      SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size,
      SPA_POD_CHOICE_RANGE_Int(cursorBytes, static_cast<int>(sizeof(spa_meta_cursor)),
                               cursorBytes)));
  pw_stream_update_params(stream_, params, 3);
}

// Buffers without valid cursor data leave the last known position standing. updates counts every
// report, even of an unchanged place, and keeps growing after old positions drop off the queue;
// CursorsSince relies on that.
void Stream::TakeCursor(spa_buffer* buffer) {
  auto* c = static_cast<spa_meta_cursor*>(
      spa_buffer_find_meta_data(buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
  if (c == nullptr || !spa_meta_cursor_is_valid(c)) return;
  cursor_.known = true;
  cursor_.position = {c->position.x, c->position.y};
  ++cursor_.updates;
  recentCursors_.push_back(cursor_.position);
  if (recentCursors_.size() > kRecentCursors) recentCursors_.pop_front();
}

// Drains the whole queue. With whole frames A and C and a pointer-only B between them, A goes back
// when C turns up, B goes back at once, and C replaces the frame held before.
void Stream::Process() {
  // Only the newest counts; every other goes straight back.
  pw_buffer* newest = nullptr;
  while (pw_buffer* b = pw_stream_dequeue_buffer(stream_)) {
    // Read from every buffer, including those about to be returned, so that no pointer position is
    // skipped along with its picture.
    TakeCursor(b->buffer);
    const spa_data& d = b->buffer->datas[0];
    const bool whole = b->buffer->n_datas > 0 && d.data != nullptr && d.chunk != nullptr &&
                       d.chunk->size > 0 && (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) == 0;
    if (!whole) {
      // The pointer moved, nothing else: the picture held back stands.
      pw_stream_queue_buffer(stream_, b);
      continue;
    }
    if (newest != nullptr) pw_stream_queue_buffer(stream_, newest);
    newest = b;
  }
  if (newest != nullptr) {
    if (held_ != nullptr) pw_stream_queue_buffer(stream_, held_);
    held_ = newest;
  }
  pw_thread_loop_signal(loop_, false);
}

// Returns at once if a frame is already held, even one copied before: it waits for a first frame,
// not for a newer one. The deadline is fixed up front, so wakeups for other reasons do not
// lengthen the wait.
bool Stream::WaitForFrame(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  pw_thread_loop_lock(loop_);
  while (held_ == nullptr && !failed_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    timespec abstime{};
    pw_thread_loop_get_time(loop_, &abstime, left.count() * SPA_NSEC_PER_MSEC);
    // Gives up the lock while waiting, which lets the callbacks run, and has it again on return.
    pw_thread_loop_timed_wait_full(loop_, &abstime);
  }
  const bool ok = held_ != nullptr && !failed_;
  pw_thread_loop_unlock(loop_);
  return ok;
}

Size Stream::FrameSize() {
  pw_thread_loop_lock(loop_);
  const Size s = held_ != nullptr ? Size{static_cast<std::int32_t>(format_.size.width),
                                         static_cast<std::int32_t>(format_.size.height)}
                                  : Size{};
  pw_thread_loop_unlock(loop_);
  return s;
}

// Holds the lock during the whole copy, so Process cannot hand the buffer back to the compositor
// while its pixels are being read. The frame stays held afterwards and can be copied again.
bool Stream::CopyLatest(std::int32_t left, std::int32_t top, CxImage* image) {
  pw_thread_loop_lock(loop_);
  bool ok = held_ != nullptr && !failed_;
  if (ok) {
    const spa_data& d = held_->buffer->datas[0];
    const auto width = static_cast<std::int32_t>(format_.size.width);
    const auto height = static_cast<std::int32_t>(format_.size.height);
    // Without a positive stride the rows are taken as tightly packed, 4 bytes a pixel.
    const std::int32_t stride = d.chunk->stride > 0 ? d.chunk->stride : 4 * width;
    const FrameFormat format = FormatOfVideo(format_.format);
    // The frame must fit its mapping: 1920 x 1080 at stride 7680 needs 8294400 bytes after the
    // offset. The sum is done in 64 bits so that large sizes do not wrap.
    ok =
        format != FrameFormat::Unsupported &&
        std::uint64_t{d.chunk->offset} + std::uint64_t(stride) * std::uint64_t(height) <= d.maxsize;
    if (ok) {
      CopyFrame(static_cast<const std::uint8_t*>(d.data) + d.chunk->offset, width, height, stride,
                format, false, left, top, image);
    }
  }
  pw_thread_loop_unlock(loop_);
  return ok;
}

CastStream::Cursor Stream::LatestCursor() {
  pw_thread_loop_lock(loop_);
  const Cursor c = cursor_;
  pw_thread_loop_unlock(loop_);
  return c;
}

// The caller keeps seen between calls, starting from 0. With seen at 10 and 13 updates so far, the
// last three positions come back, oldest first, and seen becomes 13. After 300 updates unseen,
// only the 256 still kept are returned.
std::vector<Point> Stream::CursorsSince(std::uint64_t* seen) {
  pw_thread_loop_lock(loop_);
  // A seen beyond the count, perhaps kept from another stream, gives nothing new instead of
  // wrapping below zero.
  const std::uint64_t fresh = cursor_.updates - std::min(*seen, cursor_.updates);
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(fresh, recentCursors_.size()));
  std::vector<Point> out(recentCursors_.end() - static_cast<std::ptrdiff_t>(n),
                         recentCursors_.end());
  *seen = cursor_.updates;
  pw_thread_loop_unlock(loop_);
  return out;
}

bool Stream::Alive() {
  pw_thread_loop_lock(loop_);
  const bool alive = !failed_;
  pw_thread_loop_unlock(loop_);
  return alive;
}

}  // namespace

// Returns null on failure, with the reason in error if the caller gave one. Success does not mean
// a frame is there yet; WaitForFrame tells that.
std::unique_ptr<CastStream> OpenCastStream(int fd, std::uint32_t node, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  auto stream = std::make_unique<Stream>();
  if (!stream->Open(fd, node, error)) return nullptr;
  return stream;
}

}  // namespace wayland
