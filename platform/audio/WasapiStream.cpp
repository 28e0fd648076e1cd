/*
 * Keeps a client's buffer filled from the renderer and rewrites what is queued when a voice starts
 * or stops, instead of letting it play out. Refill tops the queue up to QueueTarget, while Start
 * and Stop hand their change to Restart, which empties the client, rewinds the renderer over the
 * unread frames and writes them again. The methods that touch the client or the voices take
 * mutex_, and the private helpers rely on its being held. A failure seen by Check sets failed_,
 * which Usable tests.
 */
#include "audio/WasapiStream.h"

#include <algorithm>

bool WasapiStream::Attach(RenderClient& client) noexcept
{
    std::lock_guard lock(mutex_);
    client_ = &client;
    failed_ = false;
    lost_.store(false, std::memory_order_release);
    renderer_.Reset();
    Write(QueueTarget());
    // Write returns nothing, so a failure inside it shows up here only through Lost().
    return Check(client.Start()) && !Lost();
}

void WasapiStream::Detach() noexcept
{
    std::lock_guard lock(mutex_);
    if (Usable())
        client_->Stop();
    // From here on Start and Stop still change the renderer's voice, but nothing is sent to a
    // client.
    client_ = nullptr;
    renderer_.Stop();
}

std::uint32_t WasapiStream::QueueTarget() const noexcept
{
    // Needs a client. A buffer of 9600 frames is used whole; one of 48000 is filled only to 24000,
    // half a second.
    return std::min(client_->BufferFrames(), kMaxQueuedFrames);
}

void WasapiStream::Refill() noexcept
{
    std::lock_guard lock(mutex_);
    if (!Usable())
        return;
    std::uint32_t queued = 0;
    if (!Check(client_->Padding(queued)))
        return;
    const std::uint32_t target = QueueTarget();
    // With a target of 9600 and 9120 frames still queued, 480 are written.
    if (queued < target)
        Write(target - queued);
}

void WasapiStream::Write(std::uint32_t frames) noexcept
{
    // No further than the tone's writer has got: the refills queue the rest as it comes.
    frames = static_cast<std::uint32_t>(renderer_.Renderable(frames));
    if (frames == 0 || !Usable())
        return;
    void* data = nullptr;
    if (!Check(client_->GetBuffer(frames, data)) || !data)
        return;
    const RenderClient::Format format = client_->SampleFormat();
    if (format.channels == 1 && format.floats) {
        renderer_.Render(static_cast<float*>(data), frames);
    } else if (format.channels == 1) {
        renderer_.Render(static_cast<Sample*>(data), frames);
    } else {
        // A mix format of several channels: each gets the same mono sound.
        for (std::uint32_t done = 0; done < frames;) {
            const auto n = std::min<std::uint32_t>(frames - done, StreamRenderer::kBlockFrames);
            // Frames are interleaved: in stereo, frame 10 starts at sample 20 and fills samples 20
            // and 21.
            const std::size_t first = std::size_t{done} * format.channels;
            if (format.floats) {
                renderer_.Render(mono_.data(), n);
                float* out = static_cast<float*>(data) + first;
                for (std::uint32_t i = 0; i < n; ++i)
                    std::fill_n(out + std::size_t{i} * format.channels, format.channels, mono_[i]);
            } else {
                renderer_.Render(monoSamples_.data(), n);
                Sample* out = static_cast<Sample*>(data) + first;
                for (std::uint32_t i = 0; i < n; ++i)
                    std::fill_n(out + std::size_t{i} * format.channels, format.channels, monoSamples_[i]);
            }
            done += n;
        }
    }
    Check(client_->ReleaseBuffer(frames));
}

template <class Decide> void WasapiStream::Restart(Decide decide) noexcept
{
    std::uint32_t queued = 0;
    // The order matters: stopping first holds the queue still while it is counted, and the count
    // has to be taken before Reset drops the queue. If a step fails, the voice change is still
    // applied, without any sound being written.
    if (!Usable() || !Check(client_->Stop()) || !Check(client_->Padding(queued)) || !Check(client_->Reset())) {
        decide();
        return;
    }
    // The engine has read everything before the queued frames; the voices go back to the
    // first frame it has not, so the old tone's fade follows on from what is heard.
    renderer_.RewindTo(renderer_.WriteIndex() - std::min<std::uint64_t>(queued, renderer_.WriteIndex()));
    decide();
    Write(QueueTarget());
    // The client starts even if the voice's writer had nothing ready to queue; later refills
    // supply the frames.
    Check(client_->Start());
}

void WasapiStream::Start(const Sample* samples, std::size_t from, std::size_t to, std::uint64_t voice,
                         VoiceOptions options) noexcept
{
    std::lock_guard lock(mutex_);
    Restart([&] { renderer_.Start(samples, from, to, voice, options); });
}

bool WasapiStream::Stop(std::uint64_t voice) noexcept
{
    std::lock_guard lock(mutex_);
    // A late stop for a voice that has been replaced leaves the newer one playing.
    if (renderer_.CurrentVoice() != voice)
        return false;
    Restart([&] { renderer_.Stop(); });
    return true;
}

VoiceState WasapiStream::StateOf(std::uint64_t voice) noexcept
{
    std::lock_guard lock(mutex_);
    std::uint32_t queued = 0;
    if (Usable() && !Check(client_->Padding(queued)))
        queued = 0;
    const std::uint64_t written = renderer_.WriteIndex();
    // What is heard lies behind what is written by the queued frames. Without a usable client the
    // queue counts as empty, so the state is taken at the write index.
    return renderer_.StateOf(voice, written - std::min<std::uint64_t>(queued, written));
}

std::uint64_t WasapiStream::CurrentVoice() noexcept
{
    std::lock_guard lock(mutex_);
    return renderer_.CurrentVoice();
}
