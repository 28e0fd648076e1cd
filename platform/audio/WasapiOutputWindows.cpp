#include "audio/WasapiOutput.h"

#include "core/ComPtr.h"
#include "core/SysUtilsWindows.h"
#include "core/UniqueHandle.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

namespace {

using EventHandle = UniqueHandle<void, CloseHandle>;

// How often the render thread looks at the queue when the engine sends no event.
constexpr DWORD kWakeCheckMs = 50;

AudioError EngineFailure(const char* what, HRESULT hr)
{
    return AudioError::FromLibrary(AudioError::Kind::NoOutput, what,
                                   SystemErrorText(static_cast<std::uint32_t>(hr)).ToUtf8().c_str());
}

// COM for the thread that creates it, in the multithreaded apartment, for as long as it lives.
class ComApartment {
public:
    ComApartment()
        : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED))
    {
    }
    ~ComApartment()
    {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT Result() const { return result_; }

private:
    HRESULT result_;
};

// The engine's client behind the calls WasapiStream makes. The audio client's objects are
// free-threaded, so the GUI thread calls them directly (under the stream's lock) although the
// render thread created them in its own apartment.
class EngineClient final : public RenderClient {
public:
    Format SampleFormat() const override { return format; }
    std::uint32_t BufferFrames() const override { return bufferFrames; }
    bool Padding(std::uint32_t& frames) override
    {
        UINT32 queued = 0;
        const bool ok = Ok(audio->GetCurrentPadding(&queued));
        frames = queued;
        return ok;
    }
    bool GetBuffer(std::uint32_t frames, void*& data) override
    {
        BYTE* buffer = nullptr;
        const bool ok = Ok(render->GetBuffer(frames, &buffer));
        data = buffer;
        return ok;
    }
    bool ReleaseBuffer(std::uint32_t frames) override { return Ok(render->ReleaseBuffer(frames, 0)); }
    bool Start() override { return Ok(audio->Start()); }
    bool Stop() override { return Ok(audio->Stop()); }
    bool Reset() override { return Ok(audio->Reset()); }

    HRESULT LastFailure() const { return lastFailure_.load(); }

    ComPtr<IAudioClient> audio;
    ComPtr<IAudioRenderClient> render;
    Format format;
    UINT32 bufferFrames = 0;

private:
    bool Ok(HRESULT hr)
    {
        if (FAILED(hr))
            lastFailure_.store(hr);
        return SUCCEEDED(hr);
    }

    std::atomic<HRESULT> lastFailure_{S_OK};
};

// Marks the stream lost when its device goes away or another device becomes the default for
// sound. The system calls it on threads of its own; it only sets the stream's flag. Owned by
// the engine objects, which unregister it before it goes.
class DeviceWatch final : public IMMNotificationClient {
public:
    DeviceWatch(WasapiStream& stream, const wchar_t* deviceId)
        : stream_(stream)
        , deviceId_(deviceId ? deviceId : L"")
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IMMNotificationClient)) {
            *out = static_cast<IMMNotificationClient*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR id) override
    {
        if (flow == eRender && role == eConsole && !Ours(id))
            stream_.MarkLost();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR id, DWORD state) override
    {
        if (state != DEVICE_STATE_ACTIVE && Ours(id))
            stream_.MarkLost();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR id) override
    {
        if (Ours(id))
            stream_.MarkLost();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

private:
    bool Ours(LPCWSTR id) const { return id && deviceId_ == id; }

    WasapiStream& stream_;
    const std::wstring deviceId_;
    std::atomic<ULONG> references_{1};
};

// The engine's objects for one open output, released in the reverse order of their making.
struct Engine {
    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine()
    {
        if (watch)
            enumerator->UnregisterEndpointNotificationCallback(watch.get());
    }

    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMDevice> device;
    std::unique_ptr<DeviceWatch> watch;
    EngineClient client;
};

struct TaskMemory {
    void operator()(void* p) const { CoTaskMemFree(p); }
};

// Whether the engine's own mix format is one the stream can write: 48 kHz, of 32-bit floats
// or 16-bit integers, in any number of channels.
bool Writable(const WAVEFORMATEX& mix, RenderClient::Format& format)
{
    WORD tag = mix.wFormatTag;
    if (tag == WAVE_FORMAT_EXTENSIBLE && mix.cbSize >= sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) {
        const GUID& sub = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(mix).SubFormat;
        // The subformats of plain WAVE tags are that tag in a fixed GUID.
        tag = sub.Data2 == 0 && sub.Data3 == 0x10 ? static_cast<WORD>(sub.Data1) : 0;
    }
    if (mix.nSamplesPerSec != static_cast<DWORD>(kOutputRate) || mix.nChannels == 0)
        return false;
    format.channels = mix.nChannels;
    format.floats = tag == WAVE_FORMAT_IEEE_FLOAT && mix.wBitsPerSample == 32;
    return format.floats || (tag == WAVE_FORMAT_PCM && mix.wBitsPerSample == 16);
}

} // namespace

class WasapiOutput::Device {
public:
    explicit Device(WasapiStream& stream)
        : stream_(stream)
    {
    }
    ~Device()
    {
        if (thread_.joinable()) {
            SetEvent(quit_.get());
            thread_.join();
        }
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Starts the render thread and waits until it has the stream playing, or knows why not.
    AudioError Open()
    {
        if (!bufferReady_ || !quit_)
            return EngineFailure("The sound output cannot be opened", HRESULT_FROM_WIN32(GetLastError()));
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return AudioError(AudioError::Kind::NoOutput, "The sound output's thread cannot be started");
        }
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return answered_; });
        return result_;
    }

private:
    void Run();
    AudioError OpenEngine(Engine& engine);
    HRESULT InitializeClient(Engine& engine);
    void Answer(AudioError result)
    {
        std::lock_guard lock(mutex_);
        result_ = std::move(result);
        answered_ = true;
        opened_.notify_one();
    }

    WasapiStream& stream_;
    EventHandle bufferReady_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    EventHandle quit_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::mutex mutex_;
    std::condition_variable opened_;
    bool answered_ = false;
    AudioError result_;
    std::thread thread_;
};

void WasapiOutput::Device::Run()
{
    const ComApartment com;
    if (FAILED(com.Result())) {
        Answer(EngineFailure("The audio engine cannot be reached", com.Result()));
        return;
    }
    Engine engine;
    if (AudioError e = OpenEngine(engine)) {
        Answer(std::move(e));
        return;
    }
    if (!stream_.Attach(engine.client)) {
        stream_.Detach();
        Answer(EngineFailure("The sound output cannot be started", engine.client.LastFailure()));
        return;
    }
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    Answer(AudioError());

    const HANDLE waits[] = {quit_.get(), bufferReady_.get()};
    for (;;) {
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, kWakeCheckMs);
        if (woke == WAIT_OBJECT_0)
            break;
        if (woke == WAIT_FAILED) {
            stream_.MarkLost();
            break;
        }
        stream_.Refill();
    }
    stream_.Detach();
}

AudioError WasapiOutput::Device::OpenEngine(Engine& engine)
{
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                  __uuidof(IMMDeviceEnumerator), engine.enumerator.ReceiveVoid());
    if (FAILED(hr))
        return EngineFailure("The audio engine cannot be reached", hr);
    hr = engine.enumerator->GetDefaultAudioEndpoint(eRender, eConsole, engine.device.Receive());
    if (FAILED(hr))
        return EngineFailure("There is no sound output", hr);
    // Watched from before the stream exists, so that a change while it opens is not missed.
    wchar_t* id = nullptr;
    if (SUCCEEDED(engine.device->GetId(&id))) {
        engine.watch = std::make_unique<DeviceWatch>(stream_, id);
        CoTaskMemFree(id);
        if (FAILED(engine.enumerator->RegisterEndpointNotificationCallback(engine.watch.get())))
            engine.watch.reset();
    }
    hr = InitializeClient(engine);
    if (FAILED(hr))
        return EngineFailure("The sound output cannot be opened", hr);
    EngineClient& client = engine.client;
    hr = client.audio->GetBufferSize(&client.bufferFrames);
    if (SUCCEEDED(hr))
        hr = client.audio->SetEventHandle(bufferReady_.get());
    if (SUCCEEDED(hr))
        hr = client.audio->GetService(__uuidof(IAudioRenderClient), client.render.ReceiveVoid());
    if (FAILED(hr))
        return EngineFailure("The sound output cannot be opened", hr);
    return AudioError();
}

HRESULT WasapiOutput::Device::InitializeClient(Engine& engine)
{
    WAVEFORMATEX mono{};
    mono.wFormatTag = WAVE_FORMAT_PCM;
    mono.nChannels = 1;
    mono.nSamplesPerSec = kOutputRate;
    mono.wBitsPerSample = 16;
    mono.nBlockAlign = sizeof(Sample);
    mono.nAvgBytesPerSec = mono.nSamplesPerSec * mono.nBlockAlign;
    const DWORD events = AUDCLNT_STREAMFLAGS_EVENTCALLBACK;
    const DWORD converted = events | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
    EngineClient& client = engine.client;

    // Windows 10 and later can run the engine at a shorter period than its default 10 ms for
    // a stream that asks. Wine offers no IAudioClient3, so this path has been built and
    // reasoned about, but never heard or measured.
    ComPtr<IAudioClient3> low;
    if (SUCCEEDED(engine.device->Activate(__uuidof(IAudioClient3), CLSCTX_INPROC_SERVER, nullptr, low.ReceiveVoid()))) {
        UINT32 standard = 0, step = 0, shortest = 0, longest = 0;
        if (SUCCEEDED(low->GetSharedModeEnginePeriod(&mono, &standard, &step, &shortest, &longest)) && shortest > 0
            && shortest < standard && SUCCEEDED(low->InitializeSharedAudioStream(converted, shortest, &mono, nullptr))
            && SUCCEEDED(low->QueryInterface(__uuidof(IAudioClient), client.audio.ReceiveVoid()))) {
            client.format = {1, false};
            return S_OK;
        }
    }

    const auto initialize = [&](DWORD flags, const WAVEFORMATEX* format) {
        // A client whose Initialize failed may not be initialized again.
        HRESULT hr = engine.device->Activate(__uuidof(IAudioClient), CLSCTX_INPROC_SERVER, nullptr,
                                             client.audio.ReceiveVoid());
        if (SUCCEEDED(hr))
            hr = client.audio->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, kBuffer.count() * 10'000, 0, format, nullptr);
        if (FAILED(hr))
            client.audio.reset();
        return hr;
    };
    // The engine converts our format to its own; an engine that cannot, or does not know the
    // flags for it, may still take the format as it is.
    HRESULT hr = initialize(converted, &mono);
    if (FAILED(hr))
        hr = initialize(events, &mono);
    if (SUCCEEDED(hr)) {
        client.format = {1, false};
        return hr;
    }
    // Else the engine's own format, where the stream can write it.
    ComPtr<IAudioClient> probe;
    if (FAILED(engine.device->Activate(__uuidof(IAudioClient), CLSCTX_INPROC_SERVER, nullptr, probe.ReceiveVoid())))
        return hr;
    WAVEFORMATEX* mix = nullptr;
    if (FAILED(probe->GetMixFormat(&mix)) || !mix)
        return hr;
    const std::unique_ptr<WAVEFORMATEX, TaskMemory> owned(mix);
    RenderClient::Format format;
    if (!Writable(*mix, format))
        return hr;
    const HRESULT mixed = initialize(events, mix);
    if (SUCCEEDED(mixed))
        client.format = format;
    return mixed;
}

WasapiOutput::WasapiOutput() = default;

WasapiOutput::~WasapiOutput()
{
    Close();
}

AudioError WasapiOutput::Open()
{
    Close();
    auto device = std::make_unique<Device>(stream_);
    if (AudioError e = device->Open())
        return e;
    device_ = std::move(device);
    return AudioError();
}

void WasapiOutput::Close()
{
    // The render thread detaches the stream from the client before it lets the client go.
    device_.reset();
    stream_.Stop(stream_.CurrentVoice());
}
