// The least a sound-server client can do to be heard: it writes a short buffer of a tone at the
// server's read index, with nothing queued before it. It measures the server itself, so it
// includes libpulse.
//
// Usage: pulse-floor [--latency-msec N] [--wait] SAMPLES
// SAMPLES holds raw 16-bit mono samples at 48 kHz. The stream asks for N ms of latency (as
// `pacat --latency-msec` does), so that it holds the server's cycle no lower than the recorder
// beside it does. Without --wait the buffer is written as soon as the stream is ready, and the
// program ends once it has played; with --wait the stream is opened, "ready" is printed, and
// the buffer is written each time a line arrives on the standard input, until it closes.
#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned kRate = 48000;
// Enough of the tone for its onset to be heard, and short enough to end at once.
constexpr std::size_t kWriteFrames = kRate / 20;

struct Floor {
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::vector<char> samples;
    unsigned latencyMsec = 5;
    bool wait = false;
};

void Quit(Floor& f, int code)
{
    pa_mainloop_quit(f.loop, code);
}

void Write(Floor& f)
{
    // At the read index: the next frame the server takes from this stream.
    if (pa_stream_write(f.stream, f.samples.data(), f.samples.size(), nullptr, 0, PA_SEEK_RELATIVE_ON_READ) < 0)
        Quit(f, 1);
}

void OnDrained(pa_stream*, int, void* self)
{
    Quit(*static_cast<Floor*>(self), 0);
}

void OnInput(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self)
{
    auto& f = *static_cast<Floor*>(self);
    char line[64];
    const ssize_t n = read(fd, line, sizeof line);
    if (n <= 0) {
        Quit(f, 0);
        return;
    }
    Write(f);
}

void OnStreamState(pa_stream* stream, void* self)
{
    auto& f = *static_cast<Floor*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        Quit(f, 1);
        return;
    }
    if (state != PA_STREAM_READY)
        return;
    if (f.wait) {
        pa_mainloop_api* api = pa_mainloop_get_api(f.loop);
        api->io_new(api, STDIN_FILENO, PA_IO_EVENT_INPUT, &OnInput, &f);
        std::puts("ready");
        std::fflush(stdout);
        return;
    }
    Write(f);
    if (pa_operation* op = pa_stream_drain(stream, &OnDrained, &f))
        pa_operation_unref(op);
}

void OnContextState(pa_context* context, void* self)
{
    auto& f = *static_cast<Floor*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
        Quit(f, 1);
        return;
    }
    if (state != PA_CONTEXT_READY)
        return;
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    f.stream = pa_stream_new(context, "pulse-floor", &spec, nullptr);
    if (!f.stream) {
        Quit(f, 1);
        return;
    }
    pa_stream_set_state_callback(f.stream, &OnStreamState, &f);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(f.latencyMsec * kRate / 1000 * 2);
    // Nothing is queued ahead: the stream plays from the moment it is ready.
    attr.prebuf = 0;
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    if (pa_stream_connect_playback(f.stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
        Quit(f, 1);
}

} // namespace

int main(int argc, char** argv)
{
    Floor f;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wait") == 0)
            f.wait = true;
        else if (std::strcmp(argv[i], "--latency-msec") == 0 && i + 1 < argc)
            f.latencyMsec = static_cast<unsigned>(std::atoi(argv[++i]));
        else
            path = argv[i];
    }
    if (!path || f.latencyMsec == 0) {
        std::fprintf(stderr, "usage: pulse-floor [--latency-msec N] [--wait] SAMPLES\n");
        return 2;
    }
    std::ifstream in(path, std::ios::binary);
    f.samples.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    f.samples.resize(std::min(f.samples.size(), kWriteFrames * 2) / 2 * 2);
    if (f.samples.empty()) {
        std::fprintf(stderr, "pulse-floor: no samples in %s\n", path);
        return 1;
    }

    f.loop = pa_mainloop_new();
    f.context = pa_context_new(pa_mainloop_get_api(f.loop), "pulse-floor");
    pa_context_set_state_callback(f.context, &OnContextState, &f);
    if (pa_context_connect(f.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return 1;
    int code = 1;
    pa_mainloop_run(f.loop, &code);
    if (f.stream) {
        pa_stream_disconnect(f.stream);
        pa_stream_unref(f.stream);
    }
    pa_context_disconnect(f.context);
    pa_context_unref(f.context);
    pa_mainloop_free(f.loop);
    return code;
}
