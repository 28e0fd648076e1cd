/*
 * Drives MciDevices directly, without a player, and checks its error texts, device ids and
 * playback positions. The fixture's fake sink stands in for the sound output: it records each
 * start, and Pull consumes frames by hand, so time moves only when a test says so. Tones run at
 * 48000 frames a second, which makes 48 frames a millisecond. The device table is a single shared
 * instance, so the open counts checked here rely on each test starting with no device open.
 */
#include "MediaFixture.h"

#include <set>

using media_test::MediaFixture;

namespace {

TEST(MciErrorText, EveryKnownCodeHasItsOwnText)
{
    std::set<std::u16string> texts;
    // Walks the codes as an unbroken run from 1 to EmptyFile. A gap in the run fails the test, and
    // a code added after EmptyFile is not covered until this bound moves.
    for (std::uint32_t code = 1; code <= MciErr::EmptyFile; ++code) {
        String text;
        ASSERT_TRUE(MciGetErrorString(code, text)) << code;
        EXPECT_FALSE(text.IsEmpty());
        // The insert fails when an earlier code already gave the same text.
        EXPECT_TRUE(texts.insert(text.u16()).second) << "duplicate text for " << code;
    }
}

TEST(MciErrorText, UnknownCodeHasNoTextAndLeavesTheArgumentAlone)
{
    // Covers zero, the first code past the known run, and the bare driver base, which was not
    // obtained by registering a text.
    for (MciError code : {MciError{0}, MciError{MciErr::EmptyFile + 1}, MciError{400}, MciError{kMciDriverErrorBase},
                          MciError{0x7777}}) {
        String text("untouched");
        EXPECT_FALSE(MciGetErrorString(code, text)) << code.Code();
        // A failed lookup must not clear or overwrite the caller's string.
        EXPECT_EQ(text, String("untouched"));
    }
}

TEST(MciErrorText, DriverErrorsCarryTheirOwnTextHoweverManyCameAfter)
{
    // Registered before a hundred others, so a store that recycled a small number of slots would
    // lose or replace this text.
    const MciError first = MciRegisterDriverError("first failure");
    std::vector<MciError> later;
    for (int i = 0; i < 100; ++i)
        later.push_back(MciRegisterDriverError(String("failure ") + std::to_string(i).c_str()));
    // A copied error must still find its text, since errors are passed on by value.
    const MciError copy = first;
    for (const MciError& e : {first, copy}) {
        String text;
        ASSERT_TRUE(MciGetErrorString(e, text));
        EXPECT_EQ(text, String("first failure"));
        // Driver errors are numbered from the base upwards, which keeps them apart from the fixed
        // codes.
        EXPECT_GE(e, kMciDriverErrorBase);
    }
    String text;
    ASSERT_TRUE(MciGetErrorString(later.back(), text));
    EXPECT_EQ(text, String("failure 99"));
}

class MciTest : public MediaFixture {
protected:
    MciDeviceId OpenTone(double seconds = 1.0)
    {
        MciDeviceId id = 0;
        // The counter gives each tone its own file, so opening a second device does not rewrite
        // the file of the first.
        const String file(WriteTone("tone" + std::to_string(++files_) + ".wav", 440.0, seconds).string());
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one.
        EXPECT_EQ(mci.Open(file, id), MciErr::None);
        EXPECT_NE(id, 0u);
        return id;
    }

    std::uint64_t StatusOf(MciDeviceId id, MciStatusItem item)
    {
        // Starts at a value no test expects, so a Status call that reports success without writing
        // a result is noticed.
        std::uint64_t result = 99999;
        EXPECT_EQ(mci.Status(id, item, result), MciErr::None);
        return result;
    }

    MciDevices& mci = MciDevices::Instance();
    int files_ = 0;
};

TEST_F(MciTest, DeviceIdsAreNonZeroAndUniqueAndDieWithClose)
{
    const MciDeviceId a = OpenTone(), b = OpenTone(), c = OpenTone();
    EXPECT_EQ(std::set<MciDeviceId>({a, b, c}).size(), 3u);
    EXPECT_EQ(MciDevices::OpenCount(), 3u);
    EXPECT_EQ(mci.Close(b), MciErr::None);
    // Opened after b was closed, to show that the freed id is not reused. Otherwise a caller still
    // holding b would reach this new device.
    const MciDeviceId d = OpenTone();
    EXPECT_EQ(std::set<MciDeviceId>({a, b, c, d}).size(), 4u) << "a closed device's id is not handed out again";
    EXPECT_EQ(mci.Close(b), MciErr::InvalidDeviceId);
    for (MciDeviceId id : {a, c, d})
        EXPECT_EQ(mci.Close(id), MciErr::None);
    EXPECT_EQ(MciDevices::OpenCount(), 0u);
}

TEST_F(MciTest, EveryCommandRefusesADeviceThatIsNotOpen)
{
    const MciDeviceId closed = OpenTone();
    ASSERT_EQ(mci.Close(closed), MciErr::None);
    // Tries zero, which no open device has, an id that was valid until its Close, and one that was
    // not handed out here.
    for (MciDeviceId id : {MciDeviceId{0}, closed, MciDeviceId{0xFFFFFFFF}}) {
        std::uint64_t status = 7;
        bool has = true;
        EXPECT_EQ(mci.Close(id), MciErr::InvalidDeviceId);
        EXPECT_EQ(mci.Play(id), MciErr::InvalidDeviceId);
        EXPECT_EQ(mci.SeekToStart(id), MciErr::InvalidDeviceId);
        EXPECT_EQ(mci.Status(id, MciStatusItem::Length, status), MciErr::InvalidDeviceId);
        EXPECT_EQ(mci.GetDevCaps(id, MciCapability::CanPlay, has), MciErr::InvalidDeviceId);
    }
    EXPECT_TRUE(sink.starts.empty());
}

TEST_F(MciTest, OpenFailuresLeaveNothingOpen)
{
    MciDeviceId id = 0;
    EXPECT_EQ(mci.Open(String(), id), MciErr::MissingFileName);
    EXPECT_EQ(mci.Open(String((dir / "missing.wav").string()), id), MciErr::FileNotFound);
    // The file in the next call exists and is readable, so the refusal by the output is the only
    // reason left for Open to fail.
    sink.refuseAcquire = MciErr::OutputUnavailable;
    EXPECT_EQ(mci.Open(String(WriteTone("a.wav", 440.0, 0.1).string()), id), MciErr::OutputUnavailable);
    // The same id went through all three failures, so none of them may have written to it.
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(MciDevices::OpenCount(), 0u);
}

TEST_F(MciTest, CapabilitiesOfTheWaveDevice)
{
    const MciDeviceId id = OpenTone();
    const std::pair<MciCapability, bool> expected[] = {
        {MciCapability::CanPlay, true},  {MciCapability::CanRecord, false}, {MciCapability::CanEject, false},
        {MciCapability::CanSave, false}, {MciCapability::HasVideo, false},
    };
    for (const auto& [item, value] : expected) {
        // Starts as the opposite of the expected answer, so a call that leaves it unchanged fails
        // the check.
        bool has = !value;
        ASSERT_EQ(mci.GetDevCaps(id, item, has), MciErr::None);
        EXPECT_EQ(has, value) << static_cast<int>(item);
    }
    mci.Close(id);
}

TEST_F(MciTest, PlayGoesOnFromThePositionAndSeekToStartStopsAndRewinds)
{
    // 1.25 seconds make 1250 milliseconds, or 60000 frames, which is the end frame expected below.
    const MciDeviceId id = OpenTone(1.25);
    EXPECT_EQ(StatusOf(id, MciStatusItem::Length), 1250u);
    EXPECT_EQ(StatusOf(id, MciStatusItem::Position), 0u);
    EXPECT_EQ(StatusOf(id, MciStatusItem::Mode), static_cast<std::uint64_t>(MciMode::Stopped));

    ASSERT_EQ(mci.Play(id), MciErr::None);
    EXPECT_EQ(StatusOf(id, MciStatusItem::Mode), static_cast<std::uint64_t>(MciMode::Playing));
    // 4847 frames are 100.98 milliseconds, which reads as 100.
    sink.Pull(4800 + 47); // positions are whole milliseconds, rounded down
    EXPECT_EQ(StatusOf(id, MciStatusItem::Position), 100u);

    // Play on a device that is already playing starts the sink a second time, from the exact frame
    // 4847. Working back from the rounded 100 milliseconds would give 4800 and repeat 47 frames.
    ASSERT_EQ(mci.Play(id), MciErr::None);
    ASSERT_EQ(sink.starts.size(), 2u);
    EXPECT_EQ(sink.starts[1].from, 4847u);
    EXPECT_EQ(sink.starts[1].to, 60000u);

    // The seek both stops the sound and resets the position, so the next Play starts from frame 0.
    ASSERT_EQ(mci.SeekToStart(id), MciErr::None);
    EXPECT_EQ(sink.Sounding(), nullptr);
    EXPECT_EQ(StatusOf(id, MciStatusItem::Mode), static_cast<std::uint64_t>(MciMode::Stopped));
    EXPECT_EQ(StatusOf(id, MciStatusItem::Position), 0u);
    ASSERT_EQ(mci.Play(id), MciErr::None);
    EXPECT_EQ(sink.starts.back().from, 0u);
    mci.Close(id);
}

TEST_F(MciTest, PlayAtTheEndStartsNothing)
{
    const MciDeviceId id = OpenTone(0.1);
    ASSERT_EQ(mci.Play(id), MciErr::None);
    // The tone is exactly 4800 frames long, so this plays it out, and the mode turns to stopped
    // without a call to do so.
    sink.Pull(4800);
    EXPECT_EQ(StatusOf(id, MciStatusItem::Position), 100u);
    EXPECT_EQ(StatusOf(id, MciStatusItem::Mode), static_cast<std::uint64_t>(MciMode::Stopped));
    ASSERT_EQ(mci.Play(id), MciErr::None);
    // Play at the end succeeds but does not reach the sink and does not rewind; SeekToStart is
    // what makes the tone playable again.
    EXPECT_EQ(sink.starts.size(), 1u);
    mci.Close(id);
}

TEST_F(MciTest, CloseSilencesOnlyItsOwnDevice)
{
    const MciDeviceId a = OpenTone(), b = OpenTone();
    ASSERT_EQ(mci.Play(a), MciErr::None);
    // The second Play takes the output over from the first device, which stays open but is no
    // longer the one heard.
    ASSERT_EQ(mci.Play(b), MciErr::None);
    EXPECT_EQ(mci.Close(a), MciErr::None);
    EXPECT_NE(sink.Sounding(), nullptr) << "a device that had lost the output must not stop the one that has it";
    EXPECT_EQ(mci.Close(b), MciErr::None);
    EXPECT_EQ(sink.Sounding(), nullptr);
}

} // namespace
