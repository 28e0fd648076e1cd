#include "audio/ToneTuner.h"

#include "audio/ResampleWorker.h"
#include "audio/WaveDecoder.h"

#include <soxr.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <list>
#include <new>
#include <thread>

namespace {

struct SoxrDelete {
    void operator()(soxr_t soxr) const { soxr_delete(soxr); }
};
using SoxrHandle = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDelete>;

// A held sound's source goes this far into its loop before the resampled span starts, so that
// the filter reaches nothing of the start or of the silence before it; a tone tuned up reads its
// source faster and goes as much further (ToneTunerTest.TheLoopSeamIsTheStreamsContinuation).
constexpr std::size_t kSettleFrames = 4096;
// The worker resamples in slices this long, so that a newer sound can go first.
constexpr std::size_t kSliceFrames = 12000;
// The longest stretch of held source the search for a span looks at.
// From 1.8 s on a single loop always has a span within kHeldTolerance.
constexpr std::size_t kMaxHeldSourceFrames = std::size_t{16} * kOutputRate;

// Resamples a source into its tuned sound, a slice at a time.
class Resampling final : public ResampleWorker::Job {
public:
    Resampling(std::shared_ptr<const SoundBuffer> source, const std::shared_ptr<TunedSound>& target, SoxrHandle soxr,
               std::size_t loopStart, std::size_t loopFrames)
        : source_(std::move(source))
        , target_(target)
        , soxr_(std::move(soxr))
        , loopStart_(loopStart)
        , loopFrames_(loopFrames)
    {
    }

    // Writes the next `frames` frames of `sound`; false once it is complete.
    bool Advance(TunedSound& sound, std::size_t frames)
    {
        SoundBuffer& out = sound.samples;
        const std::size_t goal = std::min(out.size(), written_ + frames);
        while (written_ < goal) {
            if (next_ == inputLength_ && !ended_)
                FillInput();
            std::size_t used = 0;
            std::size_t made = 0;
            if (soxr_process(soxr_.get(), ended_ ? nullptr : input_.data() + next_, inputLength_ - next_, &used,
                             out.data() + written_, goal - written_, &made))
                made = 0;
            next_ += used;
            written_ += made;
            // Fully flushed, or failing: the rest stays silent.
            if (made == 0 && ended_)
                written_ = out.size();
            sound.ready.store(written_, std::memory_order_release);
        }
        return written_ < out.size();
    }

    bool Step() override
    {
        const std::shared_ptr<TunedSound> sound = target_.lock();
        return sound && Advance(*sound, kSliceFrames);
    }

private:
    // The source as a stream: the sound itself, or for a held one its start and then its loop
    // for ever.
    void FillInput()
    {
        next_ = 0;
        inputLength_ = 0;
        const SoundBuffer& source = *source_;
        for (; inputLength_ < input_.size(); ++inputLength_, ++streamed_) {
            std::size_t at = streamed_;
            if (loopFrames_ && at >= loopStart_)
                at = loopStart_ + (at - loopStart_) % loopFrames_;
            else if (at >= source.size())
                break;
            input_[inputLength_] = source[at];
        }
        ended_ = inputLength_ == 0;
    }

    std::shared_ptr<const SoundBuffer> source_;
    std::weak_ptr<TunedSound> target_;
    SoxrHandle soxr_;
    std::size_t loopStart_;
    std::size_t loopFrames_;
    std::size_t streamed_ = 0;
    std::size_t written_ = 0;
    std::array<Sample, 4096> input_{};
    std::size_t next_ = 0;
    std::size_t inputLength_ = 0;
    bool ended_ = false;
};

struct CacheEntry {
    std::shared_ptr<const SoundBuffer> source;
    double ratio = 1;
    bool hold = false;
    std::shared_ptr<const TunedSound> sound;
};

// The last few tuned sounds, newest first: the four strings at one pitch.
constexpr std::size_t kCacheEntries = 4;
std::list<CacheEntry>& Cache()
{
    static auto& cache = *new std::list<CacheEntry>;
    return cache;
}

AudioError SoxrFailure(soxr_error_t error)
{
    return AudioError::FromLibrary(AudioError::Kind::CannotPlay, nullptr, error);
}

} // namespace

bool ToneTuner::FindHeldSpan(std::size_t loopFrames, double ratio, std::size_t& k, std::size_t& m)
{
    if (loopFrames == 0 || !(ratio > 0))
        return false;
    for (k = 1; k * loopFrames <= kMaxHeldSourceFrames; ++k) {
        const double frames = static_cast<double>(k * loopFrames) / ratio;
        m = static_cast<std::size_t>(std::llround(frames));
        if (m > 0
            && std::abs(static_cast<double>(k * loopFrames) / (static_cast<double>(m) * ratio) - 1.0) <= kHeldTolerance)
            return true;
    }
    return false;
}

AudioError ToneTuner::Tune(const std::shared_ptr<const SoundBuffer>& source, const SamplerChunk& sampler, double ratio,
                           bool hold, std::shared_ptr<const TunedSound>& out)
{
    out = Cached(source, ratio, hold);
    if (!out)
        return Begin(source, sampler, ratio, hold, true, out);
    // A sound prepared in the worker may not have got as far as a start needs; it gets there in
    // a slice or two.
    const std::size_t first = std::min(kFirstFrames, out->samples.size());
    if (out->ready.load(std::memory_order_acquire) < first)
        ResampleWorker::Hurry(out.get());
    while (out->ready.load(std::memory_order_acquire) < first)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    return AudioError();
}

AudioError ToneTuner::Prepare(const std::shared_ptr<const SoundBuffer>& source, const SamplerChunk& sampler,
                              double ratio, bool hold)
{
    std::shared_ptr<const TunedSound> sound = Cached(source, ratio, hold);
    return sound ? AudioError() : Begin(source, sampler, ratio, hold, false, sound);
}

std::shared_ptr<const TunedSound> ToneTuner::Cached(const std::shared_ptr<const SoundBuffer>& source, double ratio,
                                                    bool hold)
{
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->source == source && it->ratio == ratio && it->hold == hold) {
            cache.splice(cache.begin(), cache, it);
            return it->sound;
        }
    }
    return nullptr;
}

AudioError ToneTuner::Begin(const std::shared_ptr<const SoundBuffer>& source, const SamplerChunk& sampler, double ratio,
                            bool hold, bool firstPartNow, std::shared_ptr<const TunedSound>& out)
{
    out.reset();
    auto& cache = Cache();
    if (cache.size() >= kCacheEntries)
        cache.pop_back();

    std::size_t loopStart = 0;
    std::size_t loopFrames = 0;
    std::size_t k = 0;
    std::size_t m = 0;
    double used = ratio;
    std::size_t frames = 0;
    std::size_t loopFrom = VoiceOptions::kNoLoop;
    if (hold && sampler.hasLoop && FindHeldSpan(sampler.loopEnd - sampler.loopStart + 1, ratio, k, m)) {
        loopStart = sampler.loopStart;
        loopFrames = sampler.loopEnd - sampler.loopStart + 1;
        used = static_cast<double>(k * loopFrames) / static_cast<double>(m);
        const double settle = static_cast<double>(kSettleFrames) * std::max(1.0, used);
        loopFrom = static_cast<std::size_t>(std::ceil((static_cast<double>(loopStart) + settle) / used));
        frames = loopFrom + m;
    } else {
        const double length = std::ceil(static_cast<double>(source->size()) / ratio);
        // A tone slowed down far enough is cut where any decoded sound would be.
        frames = static_cast<std::size_t>(std::min(length, static_cast<double>(WaveDecoder::kMaxFrames)));
    }

    // The ratio is the input's rate over the output's; the quality is soxr's default recipe
    // (rows BM_Resample10sSoxr/recipe:4 and BM_Resample10sLibsamplerate), without dither, so that
    // a held span repeats to the bit.
    soxr_error_t error = nullptr;
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    SoxrHandle soxr(soxr_create(used, 1.0, 1, &error, &io, &quality, &runtime));
    if (!soxr || error)
        return SoxrFailure(error);

    std::shared_ptr<TunedSound> sound;
    std::unique_ptr<ResampleWorker::Job> job;
    Resampling* resampling = nullptr;
    try {
        sound = std::make_shared<TunedSound>();
        sound->samples.resize(frames);
        sound->self = sound;
        sound->loopFrom = loopFrom;
        sound->ratio = used;
        auto owned = std::make_unique<Resampling>(source, sound, std::move(soxr), loopStart, loopFrames);
        resampling = owned.get();
        job = std::move(owned);
    } catch (const std::bad_alloc&) {
        return AudioError(AudioError::Kind::OutOfMemory);
    }
    if (firstPartNow && !resampling->Advance(*sound, kFirstFrames))
        job.reset();
    if (job && !ResampleWorker::Submit(job, sound.get())) {
        // Without a worker thread the press waits for the whole sound.
        resampling->Advance(*sound, frames);
    }
    out = sound;
    cache.push_front({source, ratio, hold, out});
    return AudioError();
}

void ToneTuner::ClearCache()
{
    Cache().clear();
}

std::size_t ToneTuner::CachedSounds()
{
    return Cache().size();
}
