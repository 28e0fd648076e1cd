#include "MediaFixture.h"

#include <set>

using media_test::MediaFixture;
using media_test::RunAllTimers;

namespace {

TEST(MciErrorText, EveryKnownCodeHasItsOwnText)
{
    std::set<std::u16string> texts;
    for (MciError code = 1; code <= MciErr::EmptyFile; ++code) {
        String text;
        ASSERT_TRUE(MciGetErrorString(code, text)) << code;
        EXPECT_FALSE(text.IsEmpty());
        EXPECT_TRUE(texts.insert(text.u16()).second) << "duplicate text for " << code;
    }
}

TEST(MciErrorText, UnknownCodeHasNoTextAndLeavesTheArgumentAlone)
{
    for (MciError code : {MciError{0}, MciError{MciErr::EmptyFile + 1}, MciError{400}, MciError{0x7777}}) {
        String text("untouched");
        EXPECT_FALSE(MciGetErrorString(code, text)) << code;
        EXPECT_EQ(text, String("untouched"));
    }
}

TEST(MciErrorText, DriverTextsAreKeptForTheMostRecentErrors)
{
    const MciError oldest = MciRegisterDriverError("first failure");
    std::vector<MciError> recent;
    for (int i = 0; i < 16; ++i)
        recent.push_back(MciRegisterDriverError(String("failure ") + std::to_string(i).c_str()));
    String text;
    EXPECT_FALSE(MciGetErrorString(oldest, text)) << "a forgotten driver error must not show another's text";
    ASSERT_TRUE(MciGetErrorString(recent.back(), text));
    EXPECT_EQ(text, String("failure 15"));
    EXPECT_EQ(std::set<MciError>(recent.begin(), recent.end()).size(), recent.size());
}

class MciTest : public MediaFixture {
protected:
    MciDeviceId OpenTone(double seconds = 1.0)
    {
        MciOpenParams open;
        open.element = String(WriteTone("tone" + std::to_string(++files_) + ".wav", 440.0, seconds).string());
        EXPECT_EQ(MciSendCommand(0, MciCommand::Open, MciWait | MciOpenElement, open), MciErr::None);
        EXPECT_NE(open.deviceId, 0u);
        return open.deviceId;
    }

    static void CloseDevice(MciDeviceId id)
    {
        MciGenericParams close;
        EXPECT_EQ(MciSendCommand(id, MciCommand::Close, MciWait, close), MciErr::None);
    }

    static std::uint64_t StatusOf(MciDeviceId id, MciStatusWhat what)
    {
        MciStatusParams status;
        status.item = what;
        EXPECT_EQ(MciSendCommand(id, MciCommand::Status, MciStatusItem, status), MciErr::None);
        return status.result;
    }

    int files_ = 0;
};

TEST_F(MciTest, DeviceIdsAreNonZeroAndUniqueAndDieWithClose)
{
    const MciDeviceId a = OpenTone(), b = OpenTone(), c = OpenTone();
    EXPECT_EQ(std::set<MciDeviceId>({a, b, c}).size(), 3u);
    CloseDevice(b);
    const MciDeviceId d = OpenTone();
    EXPECT_NE(d, a);
    EXPECT_NE(d, c);

    MciGenericParams params;
    EXPECT_EQ(MciSendCommand(b, MciCommand::Close, MciWait, params), MciErr::InvalidDeviceId);
    EXPECT_EQ(MciSendCommand(0, MciCommand::Stop, MciWait, params), MciErr::InvalidDeviceId);
    for (MciDeviceId id : {a, c, d})
        CloseDevice(id);
    EXPECT_EQ(MciDevices::OpenCount(), 0u);
}

TEST_F(MciTest, CapabilitiesOfTheWaveDevice)
{
    const MciDeviceId id = OpenTone();
    const std::pair<MciCapability, std::uint64_t> expected[] = {
        {MciCapability::CanPlay, 1},   {MciCapability::CanRecord, 0}, {MciCapability::CanEject, 0},
        {MciCapability::CanSave, 0},   {MciCapability::HasAudio, 1},  {MciCapability::HasVideo, 0},
        {MciCapability::UsesFiles, 1}, {MciCapability::DeviceType, static_cast<std::uint64_t>(MciDeviceType::WaveAudio)},
    };
    for (const auto& [item, value] : expected) {
        MciGetDevCapsParams caps;
        caps.item = item;
        ASSERT_EQ(MciSendCommand(id, MciCommand::GetDevCaps, MciGetDevCapsItem, caps), MciErr::None);
        EXPECT_EQ(caps.result, value) << static_cast<int>(item);
    }
    CloseDevice(id);
}

TEST_F(MciTest, PositionAndLengthFollowTheTimeFormat)
{
    const MciDeviceId id = OpenTone(1.25);
    EXPECT_EQ(StatusOf(id, MciStatusWhat::Length), 1250u);
    MciSetParams set;
    set.timeFormat = MciTimeFormat::Samples;
    ASSERT_EQ(MciSendCommand(id, MciCommand::Set, MciSetTimeFormat, set), MciErr::None);
    EXPECT_EQ(StatusOf(id, MciStatusWhat::Length), 60000u);
    EXPECT_EQ(StatusOf(id, MciStatusWhat::TimeFormat), static_cast<std::uint64_t>(MciTimeFormat::Samples));

    MciSeekParams seek;
    seek.to = 1234;
    ASSERT_EQ(MciSendCommand(id, MciCommand::Seek, MciTo, seek), MciErr::None);
    EXPECT_EQ(StatusOf(id, MciStatusWhat::Position), 1234u);
    CloseDevice(id);
}

struct PlayRange {
    const char* name;
    std::uint32_t flags;
    std::uint64_t from, to; // milliseconds
    MciError error;
    std::size_t startFrame, endFrame;
};

class PlayRanges : public MciTest, public ::testing::WithParamInterface<PlayRange> {};

TEST_P(PlayRanges, PlaysTheRightFramesOrRefuses)
{
    const PlayRange& r = GetParam();
    const MciDeviceId id = OpenTone(1.0);
    MciSeekParams seek;
    seek.to = 100;
    ASSERT_EQ(MciSendCommand(id, MciCommand::Seek, MciTo, seek), MciErr::None);
    MciPlayParams play;
    play.from = r.from;
    play.to = r.to;
    EXPECT_EQ(MciSendCommand(id, MciCommand::Play, r.flags, play), r.error);
    if (r.error == MciErr::None) {
        ASSERT_EQ(sink.starts.size(), 1u);
        EXPECT_EQ(sink.starts[0].from, r.startFrame);
        EXPECT_EQ(sink.starts[0].to, r.endFrame);
    } else {
        EXPECT_TRUE(sink.starts.empty());
    }
    CloseDevice(id);
}

const PlayRange kRanges[] = {
    {"FromCurrentPosition", 0, 0, 0, MciErr::None, 4800, 48000},
    {"From", MciFrom, 250, 0, MciErr::None, 12000, 48000},
    {"FromTo", MciFrom | MciTo, 250, 500, MciErr::None, 12000, 24000},
    {"ToOnly", MciTo, 0, 600, MciErr::None, 4800, 28800},
    {"FromPastTheEnd", MciFrom, 1001, 0, MciErr::OutsideRange, 0, 0},
    {"ToBeforeFrom", MciFrom | MciTo, 500, 250, MciErr::OutsideRange, 0, 0},
    {"ToBeforeCurrentPosition", MciTo, 0, 50, MciErr::OutsideRange, 0, 0},
    {"FlagThatPlayDoesNotTake", MciSeekToStart, 0, 0, MciErr::InvalidFlag, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Play, PlayRanges, ::testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MciTest, LaterCommandsSupersedeOrAbortAPendingNotice)
{
    std::vector<std::pair<int, MciNotifyResult>> heard;
    auto receiver = [&](int who) {
        auto r = std::make_shared<MciNoticeReceiver>();
        r->deliver = [&heard, who](MciDeviceId, MciNotifyResult result) { heard.emplace_back(who, result); };
        return r;
    };
    const auto first = receiver(1), second = receiver(2), third = receiver(3);
    const MciDeviceId id = OpenTone(0.1);

    MciPlayParams play;
    play.callback = first;
    ASSERT_EQ(MciSendCommand(id, MciCommand::Play, MciNotify, play), MciErr::None);
    play.callback = second;
    play.from = 0;
    ASSERT_EQ(MciSendCommand(id, MciCommand::Play, MciNotify | MciFrom, play), MciErr::None);
    MciGenericParams stop;
    stop.callback = third;
    ASSERT_EQ(MciSendCommand(id, MciCommand::Stop, MciNotify, stop), MciErr::None);
    sink.Pull(48000);
    RunAllTimers();

    const std::vector<std::pair<int, MciNotifyResult>> expected = {
        {1, MciNotifyResult::Superseded}, {2, MciNotifyResult::Aborted}, {3, MciNotifyResult::Successful}};
    EXPECT_EQ(heard, expected);
    CloseDevice(id);
}

TEST_F(MciTest, ParameterBlockMustMatchTheCommand)
{
    const MciDeviceId id = OpenTone();
    MciGenericParams generic;
    MciStatusParams status;
    EXPECT_EQ(MciSendCommand(id, MciCommand::Play, 0, generic), MciErr::UnrecognizedCommand);
    EXPECT_EQ(MciSendCommand(id, MciCommand::Seek, MciStatusItem, status), MciErr::UnrecognizedCommand);
    EXPECT_EQ(MciSendCommand(id, MciCommand::Status, 0, status), MciErr::MissingParameter);
    MciSeekParams seek;
    EXPECT_EQ(MciSendCommand(id, MciCommand::Seek, 0, seek), MciErr::MissingParameter);
    EXPECT_EQ(MciSendCommand(id, MciCommand::Seek, MciSeekToStart | MciSeekToEnd, seek), MciErr::InvalidFlag);
    CloseDevice(id);
}

TEST_F(MciTest, OpenWithoutAFileNameFails)
{
    MciOpenParams open;
    EXPECT_EQ(MciSendCommand(0, MciCommand::Open, MciWait, open), MciErr::MissingFileName);
    EXPECT_EQ(MciSendCommand(0, MciCommand::Open, MciWait | MciOpenElement, open), MciErr::MissingFileName);
    EXPECT_EQ(open.deviceId, 0u);
}

} // namespace
