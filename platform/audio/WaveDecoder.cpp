#include "audio/WaveDecoder.h"

#include "audio/DecodedSize.h"
#include "audio/SoundFile.h"
#include "core/UniqueHandle.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <list>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace {

using RwHandle = UniqueHandle<SDL_RWops, SDL_RWclose>;
using WavBuffer = UniqueHandle<Uint8, SDL_FreeWAV>;
using StreamHandle = UniqueHandle<SDL_AudioStream, SDL_FreeAudioStream>;

AudioError SdlFailure(AudioError::Kind kind)
{
    return AudioError::FromLibrary(kind, nullptr, SDL_GetError());
}

// What the user is told besides the kind when a file fails a check of our own.
const char* const kTooLong = "it is longer than a tone can be";
const char* const kNoSound = "it holds no sound";
const char* const kEmpty = "the file is empty";

void SetWaveHints()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Many writers leave the RIFF size wrong; the real size of the data we hold is known.
        SDL_SetHint(SDL_HINT_WAVE_RIFF_CHUNK_SIZE, "force");
        // A cut-off file plays the whole frames it has rather than being refused.
        SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "dropframe");
        SDL_SetHint(SDL_HINT_WAVE_FACT_CHUNK, "ignore");
        // Decoding passes a few megabytes through short-lived buffers.
        SoundFile::ReturnLargeBlocksToSystem();
    });
}

// The last few sounds loaded, newest first. A tuner plays the same handful of notes.
constexpr std::size_t kCacheEntries = 4;
struct CacheEntry {
    SoundFile::Identity first;
    std::shared_ptr<const SoundBuffer> second;
    SamplerChunk sampler;
};
std::list<CacheEntry>& Cache()
{
    static auto& cache = *new std::list<CacheEntry>;
    return cache;
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// SDL allocates as much as a chunk header claims before it reads the chunk, so a file of a
// few bytes whose data chunk claims 4 GiB asks for 4 GiB. A chunk that claims more than the
// file holds is cut to what is there, which is all SDL could read of it anyway. Returns
// false when nothing needed cutting.
bool BoundChunkSizes(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& bounded)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    for (std::size_t pos = 12; bytes.size() - pos >= 8;) {
        const std::size_t length = GetU32(bytes.data() + pos + 4);
        const std::size_t available = bytes.size() - pos - 8;
        if (length > available) {
            bounded.assign(bytes.begin(), bytes.end());
            const auto cut = static_cast<std::uint32_t>(available);
            for (int i = 0; i < 4; ++i)
                bounded[pos + 4 + i] = static_cast<std::uint8_t>(cut >> (8 * i));
            return true;
        }
        pos += 8 + length + (length & 1);
        if (pos > bytes.size())
            break;
    }
    return false;
}

} // namespace

AudioError WaveDecoder::Load(const String& path, std::shared_ptr<const SoundBuffer>& out)
{
    SamplerChunk ignored;
    return Load(path, out, ignored);
}

AudioError WaveDecoder::Load(const String& path, std::shared_ptr<const SoundBuffer>& out, SamplerChunk& sampler)
{
    out.reset();
    sampler = {};
    if (path.IsEmpty())
        return AudioError(AudioError::Kind::NoSuchFile, "no file name was given");

    SoundFile file;
    if (const AudioError e = file.Open(path))
        return e;
    if (file.Size() == 0)
        return AudioError(AudioError::Kind::NotWave, kEmpty);
    if (file.Size() > kMaxFileBytes)
        return AudioError(AudioError::Kind::CannotPlay, kTooLong);
    const std::size_t fileSize = static_cast<std::size_t>(file.Size());

    const SoundFile::Identity& key = file.Id();
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first == key) {
            cache.splice(cache.begin(), cache, it);
            out = it->second;
            sampler = it->sampler;
            return AudioError();
        }
    }

    // Make room first, so that a full cache and the new sound are never held at once.
    if (cache.size() >= kCacheEntries)
        cache.pop_back();

    std::vector<std::uint8_t> data;
    try {
        data.resize(fileSize);
    } catch (const std::bad_alloc&) {
        return AudioError(AudioError::Kind::OutOfMemory);
    }
    const std::int64_t got = file.ReadAt(data.data(), data.size(), 0);
    if (got < 0)
        return file.ReadError();
    // The file may have shrunk under us; the decoder judges what is left.
    data.resize(static_cast<std::size_t>(got));

    auto sound = std::make_shared<SoundBuffer>();
    if (const AudioError e = Decode(data, *sound))
        return e;
    sampler = SamplerChunk::Read(file);
    sampler.LimitTo(sound->size());
    out = sound;
    cache.push_front({key, std::move(sound), sampler});
    return AudioError();
}

AudioError WaveDecoder::Decode(std::span<const std::uint8_t> bytes, SoundBuffer& out)
{
    out.clear();
    if (bytes.empty())
        return AudioError(AudioError::Kind::NotWave, kEmpty);
    if (bytes.size() > kMaxFileBytes)
        return AudioError(AudioError::Kind::CannotPlay, kTooLong);
    SetWaveHints();
    std::vector<std::uint8_t> bounded;
    try {
        if (BoundChunkSizes(bytes, bounded))
            bytes = bounded;
    } catch (const std::bad_alloc&) {
        return AudioError(AudioError::Kind::OutOfMemory);
    }
    // A file within the size limit may decode to hundreds of megabytes (IMA ADPCM to four times
    // its size, at any rate and channel count), all of it before SDL returns.
    if (const std::optional<DecodedSize> size = DecodedSize::Of(bytes);
        size && (size->bytes > kMaxDecodedBytes || size->outputFrames > kMaxFrames))
        return AudioError(AudioError::Kind::CannotPlay, kTooLong);

    RwHandle rw(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())));
    if (!rw)
        return SdlFailure(AudioError::Kind::OutOfMemory);
    SDL_AudioSpec source{};
    Uint8* raw = nullptr;
    Uint32 rawLength = 0;
    if (!SDL_LoadWAV_RW(rw.get(), 0, &source, &raw, &rawLength))
        return SdlFailure(AudioError::Kind::NotWave);
    WavBuffer wav(raw);

    const std::size_t frameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(source.format) / 8) * source.channels;
    if (source.freq < 1000 || source.freq > 384000 || frameBytes == 0)
        return AudioError(AudioError::Kind::CannotPlay, "its sample rate or sample size is out of range");
    const std::size_t inFrames = rawLength / frameBytes;
    if (inFrames == 0)
        return AudioError(AudioError::Kind::CannotPlay, kNoSound);
    const std::uint64_t outFrames
        = static_cast<std::uint64_t>(inFrames) * kOutputRate / static_cast<std::uint64_t>(source.freq);
    if (outFrames > kMaxFrames)
        return AudioError(AudioError::Kind::CannotPlay, kTooLong);

    StreamHandle stream(
        SDL_NewAudioStream(source.format, source.channels, source.freq, AUDIO_S16SYS, 1, kOutputRate));
    if (!stream)
        return SdlFailure(AudioError::Kind::CannotPlay);
    if (SDL_AudioStreamPut(stream.get(), raw, static_cast<int>(inFrames * frameBytes)) != 0)
        return SdlFailure(AudioError::Kind::OutOfMemory);
    wav.reset();
    // When resampling, the stream holds back the last few hundred frames even through a
    // flush. Silence after the sound pushes them out; the result is cut back to the true
    // length below.
    if (source.freq != kOutputRate) {
        // Unsigned 8-bit silence is 0x80; zero bytes there would be a full-scale step that
        // the resampler's filter smears back into the last frames of the sound.
        std::array<std::uint8_t, 4096> silence;
        silence.fill(source.format == AUDIO_U8 ? 0x80 : 0);
        const std::size_t silenceFrames = std::max<std::size_t>(4096, static_cast<std::size_t>(source.freq) / 20);
        for (std::size_t left = silenceFrames * frameBytes; left > 0;) {
            const std::size_t n = std::min(left, silence.size() / frameBytes * frameBytes);
            if (SDL_AudioStreamPut(stream.get(), silence.data(), static_cast<int>(n)) != 0)
                return SdlFailure(AudioError::Kind::OutOfMemory);
            left -= n;
        }
    }
    if (SDL_AudioStreamFlush(stream.get()) != 0)
        return SdlFailure(AudioError::Kind::OutOfMemory);

    try {
        out.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream.get())) / sizeof(Sample));
    } catch (const std::bad_alloc&) {
        return AudioError(AudioError::Kind::OutOfMemory);
    }
    const int n = SDL_AudioStreamGet(stream.get(), out.data(), static_cast<int>(out.size() * sizeof(Sample)));
    if (n < 0) {
        out.clear();
        return SdlFailure(AudioError::Kind::CannotPlay);
    }
    out.resize(std::min(static_cast<std::size_t>(n) / sizeof(Sample), static_cast<std::size_t>(outFrames)));
    if (out.empty())
        return AudioError(AudioError::Kind::CannotPlay, kNoSound);
    return AudioError();
}

void WaveDecoder::ClearCache()
{
    Cache().clear();
}
