/*
 * Builds recordings in memory for the review tests. Sample times are generated first, then written
 * out as archive bytes together with the channel data, and finally passed through the sample
 * buffer's own Load. A separate lookup supplies the format texts, so no real dictionary is needed.
 * Values are written without names, so the order of the writes is itself the layout.
 */
#include "review_test_support.h"

#include <cstring>

#include "platform/archive.h"

std::vector<std::uint8_t> RecordingArchive(const std::vector<std::uint32_t>& channelIds,
                                           const std::vector<TestSample>& samples, std::uint32_t triggerType,
                                           std::uint32_t sinceTrigger, std::uint32_t recorder) {
    platform::CArchiveWriter w;
    w.WriteU32(2);
    w.WriteU32(triggerType);
    w.WriteU32(sinceTrigger);
    w.WriteU32(recorder);
    w.WriteU32(0x20001);
    w.WriteU32(static_cast<std::uint32_t>(channelIds.size()));
    w.WriteU32(static_cast<std::uint32_t>(samples.size()));
    w.WriteU32(static_cast<std::uint32_t>(channelIds.size()));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const TestSample& s = samples[i];
        // Samples are numbered by their position, from 0 and without gaps.
        w.WriteU32(static_cast<std::uint32_t>(i));
        w.WriteU32(s.time);
        w.WriteU32(s.flags);
        w.WriteU32(s.dtcCount);
        w.WriteU16(s.dtc[0]);
        w.WriteU16(s.dtc[1]);
        w.WriteU8(s.status[0]);
        w.WriteU8(s.status[1]);
    }
    for (std::size_t k = 0; k < channelIds.size(); ++k) {
        w.WriteU32(channelIds[k]);
        w.WriteU32(1);
        // Channel data is stored channel by channel, not sample by sample. With two channels and
        // three samples the bytes are 0, 1, 2 and then 1, 2, 3; the sum wraps at 256.
        for (std::size_t i = 0; i < samples.size(); ++i) w.WriteU8(static_cast<std::uint8_t>(i + k));
    }
    return w.Take();
}

void LoadRecording(CSampleBuffer& buffer, const std::vector<std::uint8_t>& archive, const std::string& name) {
    platform::CArchiveReader r(archive);
    buffer.Load(r, name);
}

std::vector<TestSample> EvenSamples(int count, std::uint32_t interval) {
    // A negative count would turn into a huge size here.
    std::vector<TestSample> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)].time = static_cast<std::uint32_t>(i) * interval;
    return samples;
}

std::string TestLookup(const char* key) {
    static const std::map<std::string, std::string> formats = {
        {"IDL_RES_TRG_STAT_POSTTRG_SEC", "%d s left"}, {"IDL_RES_FRM_SAMPLINGCOUNT", "%d samples"},
        {"IDL_RES_FRM_CURSORPOS", "%d / %d"},          {"IDL_RES_FRM_TIMEDISTANCE_TRIGGER", "T%+.3f"},
        {"IDL_RES_FRM_TIMEDISTANCE_HEAD", "H%.3f"},    {"IDL_RES_FRM_CURSORTIME", "C%.3f"},
        {"IDL_RES_DTC_NUM_NONEZERO", "(%d)"},          {"IDL_RES_FORMAT_LOCALE_TIME", "%H:%M:%S"},
    };
    if (auto it = formats.find(key); it != formats.end()) return it->second;
    // An unknown key comes back visibly marked, so a test can tell which text was asked for.
    return std::string("<") + key + ">";
}
