#include "audio/PulseOutput.h"

#include "audio/PulseLoop.h"
#include "audio/ReadStepTracker.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kFrameBytes = sizeof(Sample);

constexpr std::uint32_t Bytes(std::chrono::milliseconds span)
{
    return static_cast<std::uint32_t>(span.count() * kOutputRate / 1000 * kFrameBytes);
}

constexpr std::uint64_t Frames(std::chrono::milliseconds span)
{
    return static_cast<std::uint64_t>(span.count()) * kOutputRate / 1000;
}

} // namespace

class PulseOutput::Connection {
public:
    explicit Connection(StreamRenderer& renderer)
        : renderer_(renderer)
    {
    }

    ~Connection()
    {
        // The loop's thread goes first, so that nothing runs a callback while the stream
        // and the context are let go.
        loop_.Stop();
        if (prepareTimeout_)
            loop_.Api()->time_free(prepareTimeout_);
        if (refill_)
            loop_.Api()->time_free(refill_);
        DropStream();
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Starts connecting to the server; 0, or why it cannot. When `prepare`, the loop's thread
    // ends once the server is known, or has failed or not answered in time, so that a
    // connection made ahead of the first press holds no thread while it waits for it.
    AudioError Connect(bool prepare);
    // Opens a playback stream on the connection, waiting for it to be made first; 0, or why
    // it cannot.
    AudioError OpenStream();
    AudioError Open()
    {
        if (AudioError e = Connect(false))
            return e;
        return OpenStream();
    }
    // Closes the stream and ends the loop's thread, keeping the connection.
    void CloseStream();
    // The connection is made or on its way, and may carry a stream.
    bool Reusable()
    {
        Lock lock(loop_);
        return !prepareTimedOut_ && context_ && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
    }
    bool TimedOut() const { return timedOut_; }

    // Holds the main loop's lock for the lifetime of the guard.
    class Lock {
    public:
        explicit Lock(PulseLoop& loop)
            : loop_(loop)
        {
            loop_.Lock();
        }
        ~Lock() { loop_.Unlock(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        PulseLoop& loop_;
    };

    Lock Locked() { return Lock(loop_); }

    // Both need the lock.
    bool Ready() const
    {
        return stream_ && pa_context_get_state(context_) == PA_CONTEXT_READY
            && pa_stream_get_state(stream_) == PA_STREAM_READY;
    }
    // The stream frame being heard now.
    std::uint64_t HeardIndex() const;
    // The next stream frame the server will take from its buffer, by its last report.
    std::uint64_t ReadIndex() const;
    // Where a rewrite should start: far enough along that the server has not yet taken it.
    std::uint64_t RewriteIndex() const;
    // How long a write takes to reach the server, in frames, as libpulse estimates it from its
    // timing queries.
    std::uint64_t TransportFrames() const;
    // Where a full queue ends: kQueued past the frame being heard or the server's read index.
    std::uint64_t QueueEnd() const { return std::max(HeardIndex(), ReadIndex()) + Frames(kQueued); }
    // Writes up to `frames` frames of freshly rendered sound at the renderer's write index: as
    // many as the tone's writer has finished.
    void Fill(std::size_t frames);
    // Writes silence over the stream frames [from, to) without moving the renderer.
    void Silence(std::uint64_t from, std::uint64_t to);
    // Writes `frames` frames at stream frame `at`, each piece as make(samples, count) fills it.
    template <class Make> void WriteAt(std::uint64_t at, std::uint64_t frames, Make make);
    // Fills the queue up to kQueued past the server's read index, or as far as the tone is
    // written by now.
    void TopUp()
    {
        if (!Ready())
            return;
        const std::uint64_t wanted = QueueEnd();
        const std::uint64_t written = renderer_.WriteIndex();
        if (wanted > written)
            Fill(static_cast<std::size_t>(wanted - written));
    }
    enum class Shortfall { Underflow, Overflow };
    struct Noted {
        Shortfall kind;
        pa_usec_t when; // CLOCK_MONOTONIC
    };
    // The times the server found nothing of ours to play or threw away sound written ahead.
    struct Shortfalls {
        std::array<Noted, 16> list{};
        std::size_t noted = 0;
        std::size_t more = 0;
        // Says each on stderr, for whoever looks into a dropout, numbered on from the counts.
        void Report(std::size_t& underflows, std::size_t& overflows) const;
    };
    // Those noted since the last call; needs the lock.
    void TakeShortfalls(Shortfalls& into);
    // Writes from the renderer's write index, where a tone has just started or been cut, over
    // everything the server may still hold of the earlier rendering: a write at an index
    // replaces only what it covers, and a stall of this thread before the next refill would
    // otherwise let the server play the rest of the old tone. What the new tone's writer has not
    // finished yet is covered with silence, which the refills write over as the tone comes.
    void Rewrite()
    {
        if (!Ready())
            return;
        const std::uint64_t end = renderer_.WriteIndex() + renderer_.FramesToRewrite(QueueEnd());
        Fill(static_cast<std::size_t>(end - renderer_.WriteIndex()));
        Silence(renderer_.WriteIndex(), end);
    }

private:
    static void Signal(void* self) { static_cast<Connection*>(self)->loop_.Signal(); }
    static void OnContextState(pa_context* context, void* self)
    {
        auto* connection = static_cast<Connection*>(self);
        if (connection->preparing_) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY)
                connection->AskServer();
            else if (!PA_CONTEXT_IS_GOOD(state))
                connection->loop_.StopFromLoop();
        }
        Signal(self);
    }
    // How far ahead the server mixes depends on which server it is (see kRequest).
    void AskServer()
    {
        serverAsked_ = true;
        if (pa_operation* op = pa_context_get_server_info(context_, &OnServerInfo, this)) {
            pa_operation_unref(op);
            return;
        }
        serverKnown_ = true;
        if (preparing_)
            loop_.StopFromLoop();
    }
    static void OnServerInfo(pa_context*, const pa_server_info* info, void* self)
    {
        auto* connection = static_cast<Connection*>(self);
        // PipeWire's PulseAudio server calls itself "PulseAudio (on PipeWire x.y.z)".
        connection->pulseAudio_ = info && info->server_name && std::strcmp(info->server_name, "pulseaudio") == 0;
        connection->serverKnown_ = true;
        if (connection->preparing_)
            connection->loop_.StopFromLoop();
        Signal(self);
    }
    static void OnPrepareTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
    {
        auto* connection = static_cast<Connection*>(self);
        if (!connection->preparing_)
            return;
        connection->prepareTimedOut_ = true;
        connection->loop_.StopFromLoop();
    }
    static void OnStreamState(pa_stream*, void* self) { Signal(self); }
    static void OnTiming(pa_stream* stream, int, void* self)
    {
        auto* connection = static_cast<Connection*>(self);
        // An answer for a stream closed since it was asked for.
        if (stream != connection->stream_)
            return;
        connection->timingKnown_ = true;
        connection->timingAsked_ = false;
        connection->LearnReadSteps();
        Signal(self);
    }
    void LearnReadSteps()
    {
        const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
        if (!timing || timing->read_index_corrupt || timing->read_index < 0 || !timing->playing)
            return;
        readSteps_.Report(static_cast<std::uint64_t>(timing->read_index) / kFrameBytes,
                          pa_timeval_load(&timing->timestamp));
    }
    // The server's play position is interpolated from its last report; libpulse asks for
    // those ever more rarely, and a stale report places a rewrite wrongly. Asking with every
    // refill keeps it a few milliseconds old at most.
    void AskTiming()
    {
        if (timingAsked_)
            return;
        if (pa_operation* op = pa_stream_update_timing_info(stream_, &OnTiming, this)) {
            timingAsked_ = true;
            pa_operation_unref(op);
        }
    }
    // Neither should ever happen: the queue is kept a second long and within the server's
    // bounds. They are noted with the time and told from the GUI thread, which may block on
    // stderr where this thread must not.
    static void OnUnderflow(pa_stream*, void* self) { static_cast<Connection*>(self)->Note(Shortfall::Underflow); }
    static void OnOverflow(pa_stream*, void* self) { static_cast<Connection*>(self)->Note(Shortfall::Overflow); }
    void Note(Shortfall kind)
    {
        if (noted_ < shortfalls_.size())
            shortfalls_[noted_] = {kind, pa_rtclock_now()};
        ++noted_;
    }
    static void OnTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
    {
        static_cast<Connection*>(self)->timedOut_ = true;
        Signal(self);
    }
    // libpulse counts what the server asked for without regard to seeks, so after each
    // rewrite its requests come that much later, by then from a nearly empty buffer. The
    // output keeps its own count instead: every refill period it tops the queue up to
    // kQueued past the server's read index.
    static void OnRefill(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void* self)
    {
        auto* connection = static_cast<Connection*>(self);
        connection->TopUp();
        connection->AskTiming();
        const auto next = connection->readSteps_.NextAskIn(kRefill);
        pa_context_rttime_restart(connection->context_, event, pa_rtclock_now() + static_cast<pa_usec_t>(next.count()));
    }

    // Waits for the loop's callbacks, with its lock held, until done(); fails with `what` and
    // the library's reason once failed(), and as not answering once the connect timeout passes.
    template <class Done, class Failed> AudioError WaitUntil(Done done, Failed failed, const char* what)
    {
        for (;;) {
            if (done())
                return AudioError();
            if (failed())
                return Failure(what);
            if (timedOut_)
                return AudioError(AudioError::Kind::NoOutput, "The sound server does not answer");
            loop_.Wait();
        }
    }

    AudioError Failure(const char* what) const
    {
        const int code = context_ ? pa_context_errno(context_) : PA_ERR_INTERNAL;
        return AudioError::FromLibrary(AudioError::Kind::NoOutput, what, pa_strerror(code));
    }

    // Lets go of the stream; with the lock held, or with the loop's thread ended.
    void DropStream()
    {
        if (!stream_)
            return;
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }

    StreamRenderer& renderer_;
    PulseLoop loop_;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* refill_ = nullptr;
    pa_time_event* prepareTimeout_ = nullptr;
    bool timedOut_ = false;
    // Connecting ahead of the first press, with nobody waiting yet; then whether the server
    // failed to answer in time.
    bool preparing_ = false;
    bool prepareTimedOut_ = false;
    bool serverAsked_ = false;
    bool serverKnown_ = false;
    bool pulseAudio_ = false;
    bool timingKnown_ = false;
    bool timingAsked_ = false;
    ReadStepTracker readSteps_;
    // The first shortfalls since they were last taken, and how many there were in all.
    std::array<Noted, 16> shortfalls_{};
    std::size_t noted_ = 0;
};

void PulseOutput::Connection::TakeShortfalls(Shortfalls& into)
{
    into.noted = std::min(noted_, shortfalls_.size());
    std::copy_n(shortfalls_.begin(), into.noted, into.list.begin());
    into.more = noted_ - into.noted;
    noted_ = 0;
}

void PulseOutput::Connection::Shortfalls::Report(std::size_t& underflows, std::size_t& overflows) const
{
    for (std::size_t i = 0; i < noted; ++i) {
        const bool under = list[i].kind == Shortfall::Underflow;
        const std::size_t count = under ? ++underflows : ++overflows;
        std::fprintf(stderr,
                     under ? "Violin Tuner: sound server underflow %zu at %.6f s: it found nothing of the tone to play\n"
                           : "Violin Tuner: sound server overflow %zu at %.6f s: it dropped sound written ahead\n",
                     count, static_cast<double>(list[i].when) / PA_USEC_PER_SEC);
    }
    if (more)
        std::fprintf(stderr, "Violin Tuner: %zu more sound server shortfalls\n", more);
}

AudioError PulseOutput::Connection::Connect(bool prepare)
{
    if (!loop_.Valid())
        return Failure("The sound server's main loop cannot be created");
    context_ = pa_context_new(loop_.Api(), "Violin Tuner");
    if (!context_)
        return Failure("The sound server cannot be reached");
    pa_context_set_state_callback(context_, &OnContextState, this);
    preparing_ = prepare;
    // A server is used only when one runs; starting one is the desktop's business.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return Failure("The sound server cannot be reached");
    // A server that accepts the connection and then never answers must not keep the thread.
    if (prepare)
        prepareTimeout_ = pa_context_rttime_new(context_, pa_rtclock_now() + kConnectTimeout.count() * PA_USEC_PER_MSEC,
                                                &OnPrepareTimeout, this);
    if (!loop_.Run())
        return Failure("The sound server's main loop cannot be started");
    return AudioError();
}

AudioError PulseOutput::Connection::OpenStream()
{
    {
        Lock lock(loop_);
        // From here on the loop's thread runs until the stream is closed; if it ended before,
        // it is started again below.
        preparing_ = false;
        if (prepareTimeout_)
            loop_.Api()->time_free(prepareTimeout_);
        prepareTimeout_ = nullptr;
    }
    if (!loop_.Run())
        return Failure("The sound server's main loop cannot be started");

    Lock lock(loop_);
    timedOut_ = false;
    // A server that accepted the connection but does not answer must not hold the GUI
    // thread for long.
    pa_time_event* timeout = pa_context_rttime_new(
        context_, pa_rtclock_now() + kConnectTimeout.count() * PA_USEC_PER_MSEC, &OnTimeout, this);
    const auto finish = [&](AudioError e) {
        if (timeout)
            loop_.Api()->time_free(timeout);
        return e;
    };
    const auto contextLost = [&] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); };
    if (AudioError e = WaitUntil([&] { return pa_context_get_state(context_) == PA_CONTEXT_READY; }, contextLost,
                                 "The sound server cannot be reached"))
        return finish(e);
    if (!serverAsked_)
        AskServer();
    if (AudioError e = WaitUntil([&] { return serverKnown_; }, contextLost, "The sound server cannot be reached"))
        return finish(e);

    // 16-bit samples, as the tones are: PipeWire's PulseAudio server starts such a stream
    // sooner than one of floats (bench rows "Press to sound at the server, PipeWire, ...").
    const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(kOutputRate), 1};
    stream_ = pa_stream_new(context_, "Reference tone", &spec, nullptr);
    if (!stream_)
        return finish(Failure("The sound server refuses a stream"));
    pa_stream_set_state_callback(stream_, &OnStreamState, this);
    pa_stream_set_underflow_callback(stream_, &OnUnderflow, this);
    pa_stream_set_overflow_callback(stream_, &OnOverflow, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = Bytes(kQueued);
    // Playing starts at once and never waits for a refill, so stream frames keep pace
    // with the clock even when this process falls behind.
    attr.prebuf = 0;
    attr.minreq = Bytes(pulseAudio_ ? kPulseAudioRequest : kRequest);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // Early requests make the server mix only about a request ahead of the listener, whatever
    // else plays: otherwise PulseAudio lets its sink mix nearly the whole queue ahead, and a
    // rewrite, placed after what the server has read, is heard that much late, and PipeWire
    // runs its graph at twice its default cycle. The play position is taken as reported, even
    // when it goes back, as it does when PulseAudio cuts its sink's buffer down to ours: kept
    // from going backwards, it would run ahead of the truth and place the next cut late.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE
                                                      | PA_STREAM_EARLY_REQUESTS | PA_STREAM_NOT_MONOTONIC);
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0)
        return finish(Failure("The sound server refuses a stream"));
    if (AudioError e = WaitUntil([&] { return pa_stream_get_state(stream_) == PA_STREAM_READY; },
                                 [&] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) || contextLost(); },
                                 "The sound server refuses a stream"))
        return finish(e);
    // Where the server stands is needed before the first tone can be placed.
    AskTiming();
    if (AudioError e = WaitUntil([&] { return timingKnown_; }, [&] { return !Ready(); },
                                 "The sound server refuses a stream"))
        return finish(e);
    TopUp();
    refill_ = pa_context_rttime_new(context_, pa_rtclock_now() + kRefill.count() * PA_USEC_PER_MSEC, &OnRefill, this);
    if (!refill_)
        return finish(Failure("The sound server's main loop cannot time the output"));
    return finish(AudioError());
}

void PulseOutput::Connection::CloseStream()
{
    {
        Lock lock(loop_);
        if (refill_)
            loop_.Api()->time_free(refill_);
        refill_ = nullptr;
        DropStream();
        timingKnown_ = false;
        timingAsked_ = false;
        readSteps_ = ReadStepTracker();
        noted_ = 0;
    }
    // The loop's thread hands the server the stream's end before it ends: it handles what is
    // pending before it looks whether to stop.
    loop_.Stop();
}

std::uint64_t PulseOutput::Connection::HeardIndex() const
{
    pa_usec_t usec = 0;
    if (pa_stream_get_time(stream_, &usec) < 0)
        return 0;
    return usec * kOutputRate / PA_USEC_PER_SEC;
}

std::uint64_t PulseOutput::Connection::ReadIndex() const
{
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (!timing || timing->read_index_corrupt || timing->read_index < 0)
        return 0;
    std::uint64_t index = static_cast<std::uint64_t>(timing->read_index) / kFrameBytes;
    if (timing->playing)
        index += static_cast<std::uint64_t>(pa_timeval_age(&timing->timestamp)) * kOutputRate
            / PA_USEC_PER_SEC;
    return index;
}

std::uint64_t PulseOutput::Connection::RewriteIndex() const
{
    return std::max(HeardIndex(), ReadIndex()) + readSteps_.Lead() + Frames(kRewriteLead) + TransportFrames();
}

std::uint64_t PulseOutput::Connection::TransportFrames() const
{
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (!timing)
        return 0;
    const pa_usec_t most = static_cast<pa_usec_t>(std::chrono::microseconds(kMaxTransport).count());
    return std::min(timing->transport_usec, most) * kOutputRate / PA_USEC_PER_SEC;
}

template <class Make> void PulseOutput::Connection::WriteAt(std::uint64_t at, std::uint64_t frames, Make make)
{
    std::int64_t offset = static_cast<std::int64_t>(at * kFrameBytes);
    pa_seek_mode_t seek = PA_SEEK_ABSOLUTE;
    while (frames > 0) {
        void* data = nullptr;
        std::size_t n = static_cast<std::size_t>(frames) * kFrameBytes;
        if (pa_stream_begin_write(stream_, &data, &n) < 0 || !data)
            return;
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n / kFrameBytes, frames));
        if (n == 0) {
            pa_stream_cancel_write(stream_);
            return;
        }
        make(static_cast<Sample*>(data), n);
        if (pa_stream_write(stream_, data, n * kFrameBytes, nullptr, offset, seek) < 0)
            return;
        frames -= n;
        offset = 0;
        seek = PA_SEEK_RELATIVE;
    }
}

void PulseOutput::Connection::Fill(std::size_t frames)
{
    // Always at the renderer's own index: silence written after a rewrite may have left the
    // stream's write index further on.
    WriteAt(renderer_.WriteIndex(), renderer_.Renderable(frames),
            [this](Sample* data, std::size_t n) { renderer_.Render(data, n); });
}

void PulseOutput::Connection::Silence(std::uint64_t from, std::uint64_t to)
{
    if (to > from)
        WriteAt(from, to - from, [](Sample* data, std::size_t n) { std::fill_n(data, n, Sample{0}); });
}

PulseOutput::PulseOutput() = default;

PulseOutput::~PulseOutput()
{
    Disconnect();
}

void PulseOutput::Prepare()
{
    if (connection_ || spare_)
        return;
    auto connection = std::make_unique<Connection>(renderer_);
    if (!connection->Connect(true))
        spare_ = std::move(connection);
}

AudioError PulseOutput::Open()
{
    Close();
    renderer_.Reset();
    std::unique_ptr<Connection> connection = std::move(spare_);
    if (connection && connection->Reusable()) {
        const AudioError e = connection->OpenStream();
        if (!e) {
            hung_ = false;
            connection_ = std::move(connection);
            return AudioError();
        }
        // A server that does not answer would not answer a new connection sooner.
        if (connection->TimedOut()) {
            hung_ = true;
            return e;
        }
        // The server went away or restarted since the connection was made; one that runs now
        // takes a new one.
        renderer_.Reset();
    }
    connection = std::make_unique<Connection>(renderer_);
    if (const AudioError e = connection->Open()) {
        hung_ = connection->TimedOut();
        return e;
    }
    hung_ = false;
    connection_ = std::move(connection);
    return AudioError();
}

void PulseOutput::Close()
{
    Connection::Shortfalls shortfalls;
    if (connection_) {
        {
            auto lock = connection_->Locked();
            connection_->TakeShortfalls(shortfalls);
        }
        connection_->CloseStream();
        if (connection_->Reusable())
            spare_ = std::move(connection_);
        connection_.reset();
    }
    shortfalls.Report(underflows_, overflows_);
    renderer_.Stop();
}

void PulseOutput::Disconnect()
{
    Close();
    spare_.reset();
}

bool PulseOutput::Lost()
{
    if (!connection_)
        return false;
    auto lock = connection_->Locked();
    return !connection_->Ready();
}

void PulseOutput::Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice,
                        VoiceOptions options)
{
    if (!connection_) {
        renderer_.Start(samples, from, to, voice, options);
        return;
    }
    Connection::Shortfalls shortfalls;
    {
        auto lock = connection_->Locked();
        connection_->TakeShortfalls(shortfalls);
        renderer_.RewindTo(connection_->RewriteIndex());
        renderer_.Start(samples, from, to, voice, options);
        connection_->Rewrite();
    }
    shortfalls.Report(underflows_, overflows_);
}

bool PulseOutput::Stop(std::uint64_t voice)
{
    if (!connection_) {
        if (renderer_.CurrentVoice() != voice)
            return false;
        renderer_.Stop();
        return true;
    }
    Connection::Shortfalls shortfalls;
    bool current = false;
    {
        auto lock = connection_->Locked();
        connection_->TakeShortfalls(shortfalls);
        current = renderer_.CurrentVoice() == voice;
        if (current) {
            renderer_.RewindTo(connection_->RewriteIndex());
            renderer_.Stop();
            connection_->Rewrite();
        }
    }
    shortfalls.Report(underflows_, overflows_);
    return current;
}

VoiceState PulseOutput::StateOf(std::uint64_t voice)
{
    if (!connection_)
        return renderer_.StateOf(voice, renderer_.WriteIndex());
    auto lock = connection_->Locked();
    return renderer_.StateOf(voice, connection_->HeardIndex());
}

std::uint64_t PulseOutput::CurrentVoice()
{
    if (!connection_)
        return renderer_.CurrentVoice();
    auto lock = connection_->Locked();
    return renderer_.CurrentVoice();
}
